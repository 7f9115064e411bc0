/*
 * Finds, creates and numbers rows of CLIENTES, which holds both patients (SEGURO 0) and insurers
 * (SEGURO 1). Some routines reload the shared dataset ZCli and leave it on the row they found or
 * appended, so a record window bound to ZCli shows that row. The others run their own
 * parameterised queries and leave ZCli as it was. The age, the town of a postal code and the
 * duplicate check work only from the values passed in and the rows they read.
 */
#include "lib01_clientes.h"

#include "data/reglas.h"
#include "data/tdatos.h"

bool buscaCli(int id)
{
    Dataset *z = Datos()->ZCli;
    // The id is formatted as an integer, so the query text holds only digits; the previous
    // contents of ZCli are replaced.
    z->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}

QString codigoCli(int id)
{
    // Goes through buscaCli, so ZCli is left on this patient, or empty when none has the id.
    if (!buscaCli(id)) return QString();
    return Datos()->ZCli->field(QStringLiteral("CODIGO")).asString();
}

bool buscaHistoria(const QString &historia)
{
    // Longer than the column: no patient has it (and the engine would refuse the parameter).
    if (historia.size() > kLargoHistoria) return false;
    // FIRST 1 because only whether a row exists matters.
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT FIRST 1 ID FROM CLIENTES WHERE HISTORIA = ?"), {historia});
    return !r.rows.isEmpty();
}

QString buscaMailCli(int id)
{
    return dbText(Datos()->db().scalar(QStringLiteral("SELECT EMAIL FROM CLIENTES WHERE ID = ?"), {id}));
}

int nextHist()
{
    return Datos()->incrementaContador(QStringLiteral("HISTORIA"));
}

static void nuevaFicha(int seguro)
{
    Dataset *z = Datos()->ZCli;
    // No row has ID -1, so the dataset opens with its columns but no rows, ready for the append.
    z->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = -1"));
    z->append();
    // SEGURO and FECHAALTA are written after the append, on the new row.
    z->field(QStringLiteral("SEGURO")).setValue(seguro);
    z->field(QStringLiteral("FECHAALTA")).setValue(QDate::currentDate());
}

void nuevoCli()
{
    nuevaFicha(0);
}
void nuevoSeg()
{
    nuevaFicha(1);
}

int calcEdad(const QDate &nacimiento, const QDate &hoy)
{
    // An invalid or future birth date gives 0, never a negative age.
    if (!nacimiento.isValid() || nacimiento > hoy) return 0;
    int years = hoy.year() - nacimiento.year();
    // The year difference counts one year too many until the birthday is reached. Example: born on
    // day 20 of month 5, checked on day 19 of month 5 twenty-four years later: 24 - 1 = 23.
    // Someone born on day 29 of month 2 is counted a year older only on day 1 of month 3 in a year
    // without that day.
    if (hoy.month() < nacimiento.month() ||
        (hoy.month() == nacimiento.month() && hoy.day() < nacimiento.day()))
        --years;
    return years;
}

QString buscaCdPostal(const QString &cp)
{
    TDatos *d = Datos();
    // PAIS is read from the company settings only when ZEmp is open and has a row; otherwise the
    // empty country fails the test below.
    const QString pais = d->ZEmp->isOpen() && !d->ZEmp->isEmpty()
                             ? d->ZEmp->field(QStringLiteral("PAIS")).asString()
                             : QString();
    // CDPOSTAL is read only for company country 724. A code longer than kLargoCdPostal cannot
    // match a stored code, so it returns empty without a query.
    if (pais != QLatin1String("724") || cp.size() > kLargoCdPostal) return QString();
    const auto r = d->db().exec(
        QStringLiteral("SELECT CIUDAD, NOM_PUEBLO, NOM_PROVINCIA FROM CDPOSTAL WHERE CDPOSTAL = ?"), {cp});
    if (r.rows.isEmpty()) return QString();
    // Several towns share a code; the capital's row comes first when there is one.
    const Database::Row *row = &r.rows.first();
    // CIUDAD 'S' marks a capital's row; the first such row wins, and without one the first row
    // returned is used.
    for (const auto &x : r.rows)
        if (dbText(x.value(0)) == QLatin1String("S")) {
            row = &x;
            break;
        }
    // A capital's row names the province; where the capital's own name differs (Bilbao in
    // Bizkaia, Vitoria-Gasteiz in Araba) the town column holds it, and that is what belongs in
    // the address.
    const QString pueblo = dbText(row->value(1));
    if (dbText(row->value(0)) == QLatin1String("S")) return pueblo.isEmpty() ? dbText(row->value(2)) : pueblo;
    // A town that is not a capital is returned even when its column is empty.
    return pueblo;
}

namespace {

// Example: " b-12.345 678 " becomes "B12345678".
QString cifComparable(const QString &cif)
{
    QString s;
    for (const QChar c : cif)
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-')) s.append(c.toUpper());
    return s;
}

} // namespace

PosibleDuplicado buscaDuplicadoPaciente(const QString &nom, const QString &ape, const QDate &fechaNac,
                                        const QString &cif, int propio)
{
    PosibleDuplicado d;
    // COALESCE counts rows with a null SEGURO as patients; ID <> ? leaves out the record being
    // checked.
    const QString select = QStringLiteral("SELECT FIRST 1 ID, CODIGO, NOMBRE, FECHANAC, CIF FROM CLIENTES "
                                          "WHERE COALESCE(SEGURO, 0) = 0 AND ID <> ? AND ");
    // Copies the first row into d and records which search found it. An empty result leaves d as
    // it is, so id stays 0.
    const auto toma = [&d](const Database::Result &r, bool porCif) {
        if (r.rows.isEmpty()) return false;
        const auto &f = r.rows.first();
        d.id = f.value(0).toInt();
        d.codigo = dbText(f.value(1)).trimmed();
        d.nombre = dbText(f.value(2)).trimmed();
        d.fechaNac = f.value(3).toDate();
        d.cif = dbText(f.value(4)).trimmed();
        d.porCif = porCif;
        return true;
    };
    Database &db = Datos()->db();
    const QString c = cifComparable(cif);
    if (!c.isEmpty()) {
        // The stored CIF is stripped of blanks, dots and hyphens and upper-cased in SQL, so it is
        // compared in the same form as c.
        const auto r = db.exec(
            select + QStringLiteral("REPLACE(REPLACE(REPLACE(UPPER(CIF), ' ', ''), '.', ''), '-', '') = ?"),
            {propio, c});
        // A tax-id match returns at once; the name search runs only when that search found
        // nothing.
        if (toma(r, true)) return d;
    }
    // First name, surnames and birth date are all needed; with any of them missing, the name
    // search is skipped.
    if (!nom.trimmed().isEmpty() && !ape.trimmed().isEmpty() && fechaNac.isValid()) {
        // UNICODE_CI_AI ignores case and accents; both sides are trimmed before they are compared.
        const auto r =
            db.exec(select + QStringLiteral("FECHANAC = ? AND TRIM(NOM) COLLATE UNICODE_CI_AI = ? AND "
                                            "TRIM(APE) COLLATE UNICODE_CI_AI = ?"),
                    {propio, fechaNac, nom.trimmed(), ape.trimmed()});
        // The result is not needed: d is either filled or left with id 0.
        toma(r, false);
    }
    return d;
}
