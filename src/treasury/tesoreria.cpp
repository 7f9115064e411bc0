/*
 * Builds the SQL text for the treasury window's journal, VAT and third-party declaration queries,
 * and turns journal rows already read into per-month totals. filtroTrimestre turns a quarter entry
 * into a month list and a first-to-last range; condicion puts the list into the statement and
 * mesesDe uses the range, so the query and the month table cover the same months. aniosTesoreria
 * reads the earliest sale and expense dates to bound the year list. The statements embed only
 * numbers the code produces, or the named parameters :ANIO and :ANIO2 that the caller of
 * sentencia347 must bind.
 */
#include "treasury/tesoreria.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QDate>
#include <QLocale>
#include <cmath>

// Example: entrada 3 gives primero 7, ultimo 9 and meses "7,8,9". Any other entry, 0 included,
// keeps the defaults 1 to 12 with empty meses, so no month condition is added.
FiltroTrimestre filtroTrimestre(int entrada)
{
    FiltroTrimestre f;
    if (entrada >= 1 && entrada <= 4) {
        f.primero = (entrada - 1) * 3 + 1;
        f.ultimo = f.primero + 2;
        f.meses = QStringLiteral("%1,%2,%3").arg(f.primero).arg(f.primero + 1).arg(f.ultimo);
    }
    return f;
}

// Any mode other than 1 or 2, negative or unknown ones included, falls back to VDIARIO.
QString vistaDiario(int modo)
{
    switch (modo) {
    case 1:
        return QStringLiteral("VTESORERIA");
    case 2:
        return QStringLiteral("VPREVISION");
    default:
        return QStringLiteral("VDIARIO");
    }
}

namespace {

QString condicion(int anio, const FiltroTrimestre &f)
{
    // Both values are numbers the program made: the statement is fixed text around them.
    QString s = QStringLiteral(" WHERE ANIO = ") + QString::number(anio);
    // With an empty month list the condition restricts the year only.
    if (!f.meses.isEmpty()) s += QStringLiteral(" AND MES IN (") + f.meses + QLatin1Char(')');
    return s;
}

} // namespace

QString sentenciaDiario(const QString &vista, int anio, const FiltroTrimestre &f)
{
    return QStringLiteral("SELECT * FROM ") + vista + condicion(anio, f) +
           QStringLiteral(" ORDER BY FECHA, IG");
}

QString sentenciaDiarioMes(const QString &vista, int anio, int mes)
{
    return QStringLiteral("SELECT * FROM ") + vista + QStringLiteral(" WHERE ANIO = ") +
           QString::number(anio) + QStringLiteral(" AND MES = ") + QString::number(mes) +
           QStringLiteral(" ORDER BY FECHA, IG");
}

// The VAT rows always come from VDIARIO, whatever view the journal is showing.
QString sentenciaIva(int anio, const FiltroTrimestre &f)
{
    return sentenciaDiario(QStringLiteral("VDIARIO"), anio, f);
}

QString sentencia347()
{
    // The threshold is compared in cents: amounts are doubles, and 2000.00 + 1005.06 must reach
    // 3005.06 whatever the last bit of their sum.
    const auto bloque = [](int tipo, const char *vista, const char *extra) {
        QString s = QStringLiteral("SELECT %1 AS TIPO, A.ANIO, A.CIF, A.NOMBRE, SUM(A.TOTAL) AS IMPORTE,\n")
                        .arg(tipo);
        // Each quarter's subquery has its own alias, B to E, so its columns are never confused
        // with the outer row A it is matched against.
        const char *alias[] = {"B", "C", "D", "E"};
        const char *meses[] = {"1,2,3", "4,5,6", "7,8,9", "10,11,12"};
        for (int t = 0; t < 4; ++t)
            s +=
                QStringLiteral(
                    "  (SELECT SUM(TOTAL) FROM %1 %2 WHERE A.CIF = %2.CIF AND A.ANIO = %2.ANIO AND %2.MES IN "
                    "(%3)%4) AS T%5%6\n")
                    .arg(
                        QLatin1String(vista), QLatin1String(alias[t]), QLatin1String(meses[t]),
                        *extra
                            ? QStringLiteral(" AND COALESCE(%1.PROFORMA, 0) = 0").arg(QLatin1String(alias[t]))
                            : QString())
                    .arg(t + 1)
                    .arg(t < 3 ? QStringLiteral(",") : QString());
        s += QStringLiteral("FROM %1 A\nWHERE A.ANIO = :%2%3\nGROUP BY A.ANIO, A.CIF, A.NOMBRE\n"
                            "HAVING CAST(SUM(A.TOTAL) AS NUMERIC(18, 2)) >= 3005.06\n")
                 .arg(QLatin1String(vista), tipo == 1 ? QStringLiteral("ANIO") : QStringLiteral("ANIO2"),
                      *extra ? QStringLiteral(" AND COALESCE(A.PROFORMA, 0) = 0") : QString());
        return s;
    };
    // The leading SELECT from DUMMY_T1 gives the union its column names and order; ORDER BY
    // 1,2,3,4 sorts by TIPO, ANIO, CIF and NOMBRE.
    return QStringLiteral(
               "SELECT TIPO, ANIO, CIF, NOMBRE, IMPORTE, T1, T2, T3, T4 FROM DUMMY_T1\nUNION ALL\n") +
           bloque(1, "VFACTURAS_VENTAS", "proforma") + QStringLiteral("UNION ALL\n") +
           bloque(2, "VGASTOS", "") + QStringLiteral("ORDER BY 1,2,3,4");
}

QVector<FilaMes> mesesDe(Dataset &diario, const FiltroTrimestre &f)
{
    QVector<FilaMes> out;
    const QLocale loc;
    // Every month of the range gets a row before any data is read, so a month without rows still
    // appears with 0.
    for (int m = f.primero; m <= f.ultimo; ++m) {
        FilaMes fila;
        fila.mes = m;
        const QString n = loc.standaloneMonthName(m, QLocale::LongFormat).toLower();
        // The locale's name is lowered and then its first letter raised, e.g. "enero" becomes
        // "Enero" with nom "Ene"; an empty name stays empty.
        fila.nombre = n.isEmpty() ? n : n.left(1).toUpper() + n.mid(1);
        fila.nom = fila.nombre.left(3);
        out << fila;
    }
    // A closed dataset or one without MES, DEBE or HABER gives the month rows with zero sums.
    if (!diario.isOpen()) return out;
    const int iMes = diario.fieldIndex(QStringLiteral("MES"));
    const int iDebe = diario.fieldIndex(QStringLiteral("DEBE"));
    const int iHaber = diario.fieldIndex(QStringLiteral("HABER"));
    if (iMes < 0 || iDebe < 0 || iHaber < 0) return out;
    // Summed in cents: a year of rows must add up to what the view's own SUM gives.
    QVector<qint64> debe(out.size()), haber(out.size());
    for (int r = 0; r < diario.recordCount(); ++r) {
        // Rows outside the quarter are skipped: with months 4 to 6, MES 7 gives index 3, past the
        // end.
        const int i = diario.valueAt(r, iMes).toInt() - f.primero;
        if (i < 0 || i >= out.size()) continue;
        // Each amount is rounded to whole cents before adding, so 0.10 and 0.20 add to exactly 30
        // cents and divide back to 0.3.
        debe[i] += std::llround(diario.valueAt(r, iDebe).toDouble() * 100);
        haber[i] += std::llround(diario.valueAt(r, iHaber).toDouble() * 100);
    }
    for (int i = 0; i < out.size(); ++i) {
        out[i].debe = debe[i] / 100.0;
        out[i].haber = haber[i] / 100.0;
    }
    return out;
}

QList<int> aniosTesoreria(Database &db)
{
    // Starts from the current year, so an empty database or dates only in later years still offer
    // the current year.
    const int actual = QDate::currentDate().year();
    int primero = actual;
    // MIN of an indexed date is read from the index: the window opens without scanning the year.
    for (const char *sql : {"SELECT MIN(FECHA) FROM VENTAS", "SELECT MIN(FECHA) FROM GASTOS"}) {
        const QDate d = db.scalar(QLatin1String(sql)).toDate();
        // A null date converts to an invalid QDate and is ignored, as are years up to 1900; only
        // years before the current one move the start back.
        if (d.isValid() && d.year() > 1900 && d.year() < primero) primero = d.year();
    }
    QList<int> out;
    for (int a = primero; a <= actual; ++a)
        out << a;
    return out;
}
