#pragma once
// The text table: every text the user sees is looked up by its identifier.
#include <QHash>
#include <QString>

/// The text of an identifier, or the identifier itself when the table has none.
QString buscaTraduccion(const QString &id);
inline QString buscaTraduccion(int id)
{
    return buscaTraduccion(QString::number(id));
}

class TextTable
{
public:
    static TextTable &instance();
    /// Loads an XML file of <texto recurso="id">text</texto> rows; false (table emptied, error
    /// kept) when the file is missing or malformed.
    bool load(const QString &file);
    void clear()
    {
        m_texts.clear();
        m_idioma.clear();
    }
    /// The language of the loaded table ("es", "en"): the idioma attribute of its root element,
    /// else the suffix of a file named like textos_en.xml; empty when neither says.
    QString idioma() const { return m_idioma; }
    void setIdioma(const QString &idioma) { m_idioma = idioma; }
    void insert(const QString &id, const QString &text) { m_texts.insert(id.toLower(), text); }
    /// Keys are compared without regard to case; an unknown key or an empty text gives the key.
    QString lookup(const QString &id) const
    {
        if (id.isEmpty()) return id;
        const QString t = m_texts.value(id.toLower());
        return t.isEmpty() ? id : t;
    }
    bool contains(const QString &id) const { return m_texts.contains(id.toLower()); }
    int size() const { return m_texts.size(); }
    QString lastError() const { return m_error; }

private:
    QHash<QString, QString> m_texts;
    QString m_error;
    QString m_idioma;
};
