#pragma once
// The statements and sums of the treasury window: the journal of a year (income and expenses,
// collections and payments, or the forecast) by quarter, its monthly totals, the VAT and
// withholding rows, and the annual declaration of operations with third parties.
#include <QList>
#include <QString>
#include <QVector>

class Dataset;
class Database;

/// The months a quarter entry covers: 0 the whole year (no month condition), 1 to 4 a quarter.
struct FiltroTrimestre
{
    QString meses; ///< "4,5,6"; empty for the whole year
    int primero = 1;
    int ultimo = 12;
};
FiltroTrimestre filtroTrimestre(int entrada);

/// The journal's view by mode: 0 income and expenses (VDIARIO), 1 collections and payments
/// (VTESORERIA), 2 the forecast (VPREVISION).
QString vistaDiario(int modo);

/// The journal rows of a year and quarter, by date and kind.
QString sentenciaDiario(const QString &vista, int anio, const FiltroTrimestre &f);
/// The journal rows of one month.
QString sentenciaDiarioMes(const QString &vista, int anio, int mes);
/// The VAT and withholding rows (VDIARIO) of a year and quarter.
QString sentenciaIva(int anio, const FiltroTrimestre &f);
/// The declaration of operations with third parties of the year in parameters :ANIO and
/// :ANIO2: customers (TIPO 1) and suppliers (TIPO 2) whose operations reach 3,005.06 in the
/// year, with their quarters. Proforma invoices are no operations and stay out.
QString sentencia347();

/// One row of the month table.
struct FilaMes
{
    int mes = 0;
    QString nombre; ///< the locale's month name, first letter capital
    QString nom;    ///< its first three characters
    double debe = 0;
    double haber = 0;
};

/// The month table of a quarter from the journal rows already read (DEBE and HABER summed by
/// MES): every month of the quarter is listed, with 0 when it has no rows.
QVector<FilaMes> mesesDe(Dataset &diario, const FiltroTrimestre &f);

/// The years offered: from the first year with an invoice or expense to the current year (the
/// current year alone on an empty database).
QList<int> aniosTesoreria(Database &db);
