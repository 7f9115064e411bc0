#include "traduccion.h"

#include <QFile>
#include <QXmlStreamReader>

QString buscaTraduccion(const QString &id) { return TextTable::instance().lookup(id); }

TextTable &TextTable::instance()
{
    static TextTable table;
    return table;
}

bool TextTable::load(const QString &file)
{
    m_texts.clear();
    m_error.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read the text table %1: %2").arg(file, f.errorString());
        return false;
    }
    QXmlStreamReader xml(&f);
    QHash<QString, QString> texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("texto")) {
            const QString id = xml.attributes().value(QLatin1String("recurso")).toString();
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
    return true;
}
