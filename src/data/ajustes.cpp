/*
 * Checks and converts what the settings row accepts. Edited document counters are compared with
 * the highest number already issued in VENTAS for their kind and series. The working days move
 * between a seven-character string and flags. The function also supplies mail server presets and
 * checks a text-table file. instalaReglasAjustes ties the counter check to typing into each
 * counter column of ZEmp, so a refused value shows its message instead of being stored.
 */
#include "data/ajustes.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QFileInfo>

const QList<DefContador> &contadoresEditables()
{
    // An empty series makes the check below look at every series of the kind, as PRESUPUESTO does.
    static const QList<DefContador> c = {{"PRESUPUESTO", "PV", ""},
                                         {"FACTURA_A", "FV", "A"},
                                         {"FACTURA_B", "FV", "B"},
                                         {"FACTURA_R", "FV", "R"},
                                         {"PROFORMA", "FV", "P"}};
    return c;
}

QString compruebaContador(Database &db, const QString &columna, const QString &texto)
{
    const DefContador *def = nullptr;
    for (const DefContador &d : contadoresEditables())
        if (columna.compare(QLatin1String(d.columna), Qt::CaseInsensitive) == 0) def = &d;
    // An unknown column returns a message instead of throwing.
    if (!def) return buscaTraduccion(QStringLiteral("6820")).arg(columna);
    const QString t = texto.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // toLongLong accepts a sign, which the digit scan refuses: "-3" and "+5" fail, and so does an
    // empty text. The cap keeps the value within a 32-bit int, so "2147483648" is refused.
    bool digitos = !t.isEmpty();
    for (const QChar c : t)
        if (!c.isDigit()) digitos = false;
    if (!ok || !digitos || n > 2147483647) return buscaTraduccion(QStringLiteral("6821")).arg(t);
    QString sql = QStringLiteral("SELECT MAX(NUMERO) FROM VENTAS WHERE TIPO = ?");
    QVariantList params{QLatin1String(def->tipo)};
    // This tests for a non-empty C string, so a series condition is added only for series-specific
    // counters.
    if (*def->serie) {
        sql += QStringLiteral(" AND SERIE = ?");
        params << QLatin1String(def->serie);
    }
    const QVariant max = db.scalar(sql, params);
    // MAX over no rows is NULL, so any number passes while nothing of that kind has been issued. A
    // value equal to the maximum passes: with 120 issued, "120" passes and "119" is refused.
    if (max.isValid() && !max.isNull() && n < max.toLongLong())
        return buscaTraduccion(QStringLiteral("6822")).arg(t, max.toString());
    return QString();
}

QString normalizaDias(const QString &dias)
{
    QString out;
    // Each position is '1' only for a literal '1'; missing positions become '0': "11111" gives
    // "1111100".
    for (int i = 0; i < 7; ++i)
        out += i < dias.size() && dias.at(i) == QLatin1Char('1') ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QList<bool> diasMarcados(const QString &dias)
{
    const QString d = normalizaDias(dias);
    QList<bool> out;
    for (const QChar c : d)
        out << (c == QLatin1Char('1'));
    return out;
}

QString diasDeMarcas(const QList<bool> &marcas)
{
    QString out;
    for (int i = 0; i < 7; ++i)
        out += i < marcas.size() && marcas.at(i) ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

bool presetCorreo(int outlook, QString &servidor, QString &puerto)
{
    // Other route values return false and leave servidor and puerto as they were.
    if (outlook == 3) {
        servidor = QStringLiteral("smtp.gmail.com");
        puerto = QStringLiteral("587");
        return true;
    }
    if (outlook == 4) {
        servidor = QStringLiteral("smtp-mail.outlook.com");
        puerto = QStringLiteral("25");
        return true;
    }
    return false;
}

QString compruebaTablaTextos(const QString &fichero)
{
    const QFileInfo fi(fichero);
    if (!fi.isFile() || !fi.isReadable()) return buscaTraduccion(QStringLiteral("6823")).arg(fichero);
    TextTable t;
    // A file that fails to load and a table with no texts are both refused.
    if (!t.load(fichero) || t.size() == 0) return buscaTraduccion(QStringLiteral("6824")).arg(fi.fileName());
    return QString();
}

void instalaReglasAjustes(TDatos &datos)
{
    TDatos *d = &datos;
    for (const DefContador &c : contadoresEditables()) {
        const QString columna = QLatin1String(c.columna);
        d->ZEmp->onSetText(columna, [d, columna](Field &f, const QString &text) {
            const QString error = compruebaContador(d->db(), columna, text);
            if (!error.isEmpty()) {
                mensaje(error);
                abortSilently();
            }
            // The trimmed text is stored, the same form compruebaContador checked. The header says
            // a refused text leaves the field as it was after its message.
            f.setAsString(text.trimmed());
        });
    }
}
