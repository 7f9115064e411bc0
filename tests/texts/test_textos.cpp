// The text tables shipped with the installation: they load, they agree with each other, they fit
// the table the program keeps them in, and they give the installation's own data its captions.
#include "data/formato.h"
#include "data/traduccion.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// When the QUELMAR_INSTALL environment variable is set and non-empty, it replaces the directory
// compiled in as QUELMAR_INSTALL_DIR, so the same test can check another installation tree.
QString installDir()
{
    const QString env = qEnvironmentVariable("QUELMAR_INSTALL");
    return env.isEmpty() ? QStringLiteral(QUELMAR_INSTALL_DIR) : env;
}

// For "es" this gives <install>/texts/textos_es.xml. Every case names its table through here, so
// each one reads the same file the installation ships.
QString tablePath(const QString &lang)
{
    return installDir() + QStringLiteral("/texts/textos_") + lang + QStringLiteral(".xml");
}

// One <texto> element of a table: the key comes from its recurso attribute and the text from its
// content.
struct Entry
{
    QString key;
    QString text;
};

// The rows exactly as written, duplicates included, read independently of the program's loader.
QList<Entry> readRows(const QString &path)
{
    QList<Entry> rows;
    QFile f(path);
    // A table that cannot be opened yields an empty list, which fails the more-than-500-rows check
    // in loadsAndFits.
    if (!f.open(QIODevice::ReadOnly)) return rows;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Only texto elements are collected, at any depth. readElementText reads through the end
        // tag, so nested markup cannot split a text. A missing recurso attribute gives an empty
        // key, which loadsAndFits rejects.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("texto")) {
            const QString key = xml.attributes().value(QLatin1String("recurso")).toString();
            rows.push_back({key, xml.readElementText()});
        }
    }
    return rows;
}

// Column name -> value of every one-line INSERT into `table` of an installation script.
QList<QHash<QString, QString>> insertsInto(const QString &script, const QString &table)
{
    QList<QHash<QString, QString>> out;
    QFile f(installDir() + QStringLiteral("/sql/") + script);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    // One statement per line only: group 1 is the table, group 2 the column list, and group 3
    // everything between "VALUES (" and the final ");". For example, "INSERT INTO CAMPOS (ID,
    // TITULO) VALUES (1, 'a,b');" gives CAMPOS, "ID, TITULO" and "1, 'a,b'". A statement spread
    // over several lines does not match and is skipped.
    const QRegularExpression re(QStringLiteral("^INSERT INTO (\\w+) \\(([^)]*)\\) VALUES \\((.*)\\);\\s*$"));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        const QRegularExpressionMatch m = re.match(line);
        // The table name is compared without regard to case, so "campos" in a script still counts
        // as CAMPOS.
        if (!m.hasMatch() || m.captured(1).compare(table, Qt::CaseInsensitive) != 0) continue;
        // Column names are split on every comma. Values need the quote-aware scan below.
        const QStringList cols = m.captured(2).split(QLatin1Char(','));
        QStringList vals;
        QString cur;
        bool quoted = false;
        const QString v = m.captured(3);
        // A comma ends a value only outside quotes. Inside quotes, a doubled quote stands for one
        // quote character. Quote marks themselves are dropped, so 'O''Brien' becomes O'Brien and
        // 'a,b' stays the single value a,b.
        for (int i = 0; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c == QLatin1Char('\'')) {
                if (quoted && i + 1 < v.size() && v.at(i + 1) == QLatin1Char('\'')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (c == QLatin1Char(',') && !quoted) {
                vals << cur.trimmed();
                cur.clear();
            } else {
                cur += c;
            }
        }
        // The last value has no comma after it, so it is pushed after the loop.
        vals << cur.trimmed();
        QHash<QString, QString> row;
        // Column names are trimmed and upper-cased, so callers can look up "TITULO" whatever case
        // the script uses. Pairing stops at the shorter list, so surplus columns or values are
        // dropped.
        for (int i = 0; i < cols.size() && i < vals.size(); ++i)
            row.insert(cols.at(i).trimmed().toUpper(), vals.at(i));
        out << row;
    }
    return out;
}

} // namespace

// Several cases reload the process-wide TextTable::instance(). Each case therefore loads the table
// it checks rather than relying on what an earlier case left behind.
class TestTextos : public QObject
{
    Q_OBJECT

    QHash<QString, QList<Entry>> m_rows; // by language

private slots:
    // Both tables are read once, by readRows rather than by the loader, so later comparisons use a
    // reference the code under test did not produce.
    void initTestCase()
    {
        for (const QString &lang : {QStringLiteral("es"), QStringLiteral("en")})
            m_rows.insert(lang, readRows(tablePath(lang)));
    }
    // Leaves no loaded table in the singleton after the last case.
    void cleanupTestCase() { TextTable::instance().clear(); }

    void loadsAndFits_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void loadsAndFits()
    {
        QFETCH(QString, lang);
        TextTable &t = TextTable::instance();
        // On a failed load, lastError() supplies the failure message.
        QVERIFY2(t.load(tablePath(lang)), qPrintable(t.lastError()));
        const QList<Entry> &rows = m_rows.value(lang);
        // Besides catching a table that is missing or was cut short, this rules out passing
        // trivially on an empty file.
        QVERIFY(rows.size() > 500);
        // A key written twice would silently lose one text in the loader's table.
        QCOMPARE(t.size(), rows.size());
        for (const Entry &e : rows) {
            // Each key must be 1 to 10 characters long and each text non-blank and at most 250
            // characters. The failure message names the offending key.
            QVERIFY2(!e.key.isEmpty() && e.key.size() <= 10, qPrintable(e.key));
            QVERIFY2(!e.text.trimmed().isEmpty(), qPrintable(QStringLiteral("empty text for ") + e.key));
            QVERIFY2(e.text.size() <= 250, qPrintable(QStringLiteral("text too long for ") + e.key));
            // lookup must return the text exactly as written, so the loader may not trim it.
            // spotChecks relies on this for texts that are joined to others.
            QCOMPARE(t.lookup(e.key), e.text);
        }
    }

    void sameKeysInBothTables()
    {
        QSet<QString> es, en;
        // Keys are lower-cased on both sides, so "a1" in one table and "A1" in the other count as
        // the same key.
        for (const Entry &e : m_rows.value(QStringLiteral("es")))
            es.insert(e.key.toLower());
        for (const Entry &e : m_rows.value(QStringLiteral("en")))
            en.insert(e.key.toLower());
        // Copies are taken because subtract changes the set it is called on. Each message lists
        // every key missing from the other table.
        QStringList onlyEs = QSet<QString>(es).subtract(en).values();
        QStringList onlyEn = QSet<QString>(en).subtract(es).values();
        QVERIFY2(onlyEs.isEmpty(),
                 qPrintable(QStringLiteral("only in es: ") + onlyEs.join(QLatin1Char(' '))));
        QVERIFY2(onlyEn.isEmpty(),
                 qPrintable(QStringLiteral("only in en: ") + onlyEn.join(QLatin1Char(' '))));
    }

    // The table names its language; the typed-value messages of the number and date parser
    // read in it, with the value and the field's label.
    void languageAndConversionMessages_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("numero");
        QTest::newRow("es") << QStringLiteral("es")
                            << QStringLiteral("'31/02/2020' no es una fecha válida para Fecha de nacimiento")
                            << QStringLiteral("'1,2,3' no es un número válido para Fecha de nacimiento");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("'31/02/2020' is not a valid date for Fecha de nacimiento")
                            << QStringLiteral("'1,2,3' is not a valid number for Fecha de nacimiento");
    }
    void languageAndConversionMessages()
    {
        QFETCH(QString, lang);
        QFETCH(QString, fecha);
        QFETCH(QString, numero);
        TextTable &t = TextTable::instance();
        QVERIFY(t.load(tablePath(lang)));
        // idioma() must report the same code the file name carries, for example "es".
        QCOMPARE(t.idioma(), lang);
        FieldDef d;
        d.name = QStringLiteral("FECHANAC");
        d.label = QStringLiteral("Fecha de nacimiento");
        // The lambda returns the ConversionError message, or an empty string when textToValue
        // accepts the text. A value that wrongly parses therefore fails the comparison instead of
        // passing silently.
        const auto mensaje = [&d](const QString &texto) {
            try {
                textToValue(d, texto);
            } catch (const ConversionError &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // The same field is used with two types. Its label, not its name FECHANAC, must appear in
        // both messages.
        d.type = QMetaType::QDate;
        QCOMPARE(mensaje(QStringLiteral("31/02/2020")), fecha);
        d.type = QMetaType::Double;
        QCOMPARE(mensaje(QStringLiteral("1,2,3")), numero);
    }

    // Texts that are joined to others must keep their leading blank through the loader, and the
    // joins must read as sentences.
    void spotChecks()
    {
        TextTable &t = TextTable::instance();
        QVERIFY(t.load(tablePath(QStringLiteral("es"))));
        QCOMPARE(t.lookup(QStringLiteral("1")), QStringLiteral("Quelmar"));
        QVERIFY(t.lookup(QStringLiteral("31")).startsWith(QStringLiteral("¿")));
        QVERIFY(t.lookup(QStringLiteral("31")).endsWith(QLatin1Char('?')));
        QCOMPARE(t.lookup(QStringLiteral("255")) + t.lookup(QStringLiteral("273")),
                 QStringLiteral("Apellidos es un dato obligatorio"));
        QCOMPARE(t.lookup(QStringLiteral("2000")) + t.lookup(QStringLiteral("296")),
                 QStringLiteral("Nº Historia ya existe"));
        // Here the caller adds both the blank and the closing mark. So key 30 may not end in a
        // blank, and key 44 may neither start with a blank nor end with "?"; otherwise the
        // sentence would show two of them.
        QCOMPARE(t.lookup(QStringLiteral("30")) + QLatin1Char(' ') + t.lookup(QStringLiteral("44")) +
                     QLatin1Char('?'),
                 QStringLiteral("¿Borrar Factura?"));
        // The placeholder is one that QString::arg fills. Each table is checked on a different
        // key: 420 here, 421 for English.
        QVERIFY(t.lookup(QStringLiteral("420")).contains(QStringLiteral("%1")));

        // Loading replaces the Spanish table in the singleton. In English, key 31 is checked only
        // for its closing question mark.
        QVERIFY(t.load(tablePath(QStringLiteral("en"))));
        QCOMPARE(t.lookup(QStringLiteral("1")), QStringLiteral("Quelmar"));
        QVERIFY(t.lookup(QStringLiteral("31")).endsWith(QLatin1Char('?')));
        QCOMPARE(t.lookup(QStringLiteral("255")) + t.lookup(QStringLiteral("273")),
                 QStringLiteral("Surname is required"));
        QVERIFY(t.lookup(QStringLiteral("421")).contains(QStringLiteral("%1")));
    }

    // Every caption the installation scripts name by identifier has a text in both tables.
    void installationCaptionsCovered()
    {
        struct Source
        {
            const char *script;
            const char *table;
            const char *column;
        };
        // Each entry names a script under <install>/sql, the table whose INSERTs are read, and the
        // column holding the caption identifier.
        const Source sources[] = {
            {"50_metadata.sql", "CAMPOS", "TITULO"},
            {"60_reports.sql", "INFORMES", "NOMBRE"},
            {"40_seed.sql", "CAMPOS_COMBINACION", "TRADUCCION"},
        };
        // Only values made entirely of digits count as text keys. Other values, such as literal
        // captions or an unquoted NULL, are skipped.
        const QRegularExpression number(QStringLiteral("^\\d+$"));
        for (const QString &lang : {QStringLiteral("es"), QStringLiteral("en")}) {
            QSet<QString> keys;
            for (const Entry &e : m_rows.value(lang))
                keys.insert(e.key);
            for (const Source &s : sources) {
                const auto rows = insertsInto(QString::fromLatin1(s.script), QString::fromLatin1(s.table));
                // A script with no matching one-line INSERT fails the test. A renamed table or a
                // reformatted script therefore cannot pass by checking nothing.
                QVERIFY2(!rows.isEmpty(), s.script);
                for (const auto &row : rows) {
                    const QString id = row.value(QString::fromLatin1(s.column));
                    if (number.match(id).hasMatch())
                        QVERIFY2(keys.contains(id),
                                 qPrintable(lang + QStringLiteral(": no text for ") + id +
                                            QStringLiteral(" of ") + QString::fromLatin1(s.script)));
                }
            }
        }
    }

    // Mail merge finds "[group.field]" by the translated labels: two fields of one group with the
    // same label, or a label with a bracket, would make a placeholder unreachable.
    void mergeLabelsDistinct()
    {
        const auto rows = insertsInto(QStringLiteral("40_seed.sql"), QStringLiteral("CAMPOS_COMBINACION"));
        QVERIFY(!rows.isEmpty());
        for (const QString &lang : {QStringLiteral("es"), QStringLiteral("en")}) {
            QHash<QString, QString> byKey;
            for (const Entry &e : m_rows.value(lang))
                byKey.insert(e.key, e.text);
            QHash<QString, QSet<QString>> labelsByGroup;
            for (const auto &row : rows) {
                // An identifier with no text gives an empty label. Two such identifiers in one
                // group would then also be reported as duplicates.
                const QString label = byKey.value(row.value(QStringLiteral("TRADUCCION")));
                QVERIFY(!label.contains(QLatin1Char('[')) && !label.contains(QLatin1Char(']')));
                // PADRE groups the fields. A label may repeat across groups but not within one.
                QSet<QString> &seen = labelsByGroup[row.value(QStringLiteral("PADRE"))];
                // Labels are compared lower-cased, so "Nombre" and "nombre" collide.
                QVERIFY2(!seen.contains(label.toLower()), qPrintable(lang + QStringLiteral(": ") + label));
                seen.insert(label.toLower());
            }
        }
    }

    // The settings row of a new installation names the Spanish table; it must be shipped.
    void defaultTableShipped()
    {
        QFile seed(installDir() + QStringLiteral("/sql/40_seed.sql"));
        QVERIFY(seed.open(QIODevice::ReadOnly));
        // Only the first quoted textos_<word>.xml name anywhere in the seed script is checked.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("'(textos_\\w+\\.xml)'"))
                                              .match(QString::fromUtf8(seed.readAll()));
        QVERIFY(m.hasMatch());
        QVERIFY2(QFile::exists(installDir() + QStringLiteral("/texts/") + m.captured(1)),
                 qPrintable(m.captured(1)));
    }
};

// The test's main() runs without a GUI application object.
QTEST_GUILESS_MAIN(TestTextos)
#include "test_textos.moc"
