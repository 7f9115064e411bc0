/*
 * Loads the single process-wide text table from an XML file and answers lookups of user-facing
 * texts by identifier. buscaTraduccion goes through the TextTable returned by instance(), so
 * whatever load or insert put there is what every caller sees.
 */
#include "traduccion.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

QString buscaTraduccion(const QString &id)
{
    return TextTable::instance().lookup(id);
}

TextTable &TextTable::instance()
{
    // A function-local static is built on the first call and is the same object for every caller
    // after that.
    static TextTable table;
    return table;
}

bool TextTable::load(const QString &file)
{
    // Cleared before reading, so a failed load leaves an empty table and an idioma of nothing, not
    // the previous file's.
    m_texts.clear();
    m_error.clear();
    m_idioma.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read the text table %1: %2").arg(file, f.errorString());
        return false;
    }
    QXmlStreamReader xml(&f);
    QHash<QString, QString> texts;
    QString idioma;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("textos"))
            idioma = xml.attributes().value(QLatin1String("idioma")).toString().trimmed().toLower();
        if (xml.isStartElement() && xml.name() == QLatin1String("texto")) {
            const QString id = xml.attributes().value(QLatin1String("recurso")).toString();
            // Keys are stored lowercased so lookup can ignore case; a repeated recurso keeps the
            // text of its last row.
            texts.insert(id.toLower(), xml.readElementText());
        }
    }
    if (xml.hasError()) {
        m_error = QStringLiteral("The text table %1 is damaged (line %2): %3")
                      .arg(file)
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return false;
    }
    m_texts = texts;
    if (idioma.isEmpty()) {
        static const QRegularExpression sufijo(QStringLiteral("_([A-Za-z]{2})$"));
        const QRegularExpressionMatch m = sufijo.match(QFileInfo(file).completeBaseName());
        // E.g. textos_en.xml has completeBaseName textos_en, so en is captured.
        if (m.hasMatch()) idioma = m.captured(1).toLower();
    }
    m_idioma = idioma;
    return true;
}
