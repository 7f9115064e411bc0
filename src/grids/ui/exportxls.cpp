/*
 * Writes a grid's list to an .xlsx workbook with libxlsxwriter and runs the user's export around
 * it. escribeXlsx picks the visible columns bound to fields and gives each a cell format from its
 * field type and display mask. It then writes the header row and every record in order, widening
 * columns as it goes. exportarXLS confirms, gets a path from the replaceable chooser in eligeRuta,
 * runs escribeXlsx under a wait cursor, then tries to open the result.
 */
#include "exportxls.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/mensajes.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "metagrid.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <xlsxwriter.h>

namespace {

/// Restores the arrow whatever way the export ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

/// The spreadsheet's number format for one of our display masks (",0.00", "0.##", ",0.## %").
QByteArray excelNumberFormat(const QString &mask)
{
    static const QRegularExpression re(QStringLiteral("^([^#0,.]*)([#0,.]+)(.*)$"));
    const auto m = re.match(mask);
    // A mask with no #, 0, comma or dot falls back to two decimals with thousands grouping.
    if (!m.hasMatch()) return "#,##0.00";
    const QString num = m.captured(2);
    // Any comma in the number part turns on grouping, and the integer part is always reduced to a
    // single 0.
    QString out = num.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    const int dot = num.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        QString dec;
        // Only 0 and # after the dot become decimal places, so a dot followed by neither adds no
        // decimal part.
        for (int i = dot + 1; i < num.size(); ++i)
            if (num.at(i) == QLatin1Char('0') || num.at(i) == QLatin1Char('#')) dec += num.at(i);
        if (!dec.isEmpty()) out += QLatin1Char('.') + dec;
    }
    auto literal = [](QString s) {
        s = s.trimmed();
        if (s.isEmpty()) return QString();
        s.replace(QLatin1Char('"'), QString());
        return QStringLiteral("\"%1\"").arg(s);
    };
    const QString pre = literal(m.captured(1));
    const QString post = literal(m.captured(3));
    return (pre + out + (post.isEmpty() ? QString() : QStringLiteral("\\ ") + post)).toUtf8();
}

/// Our date masks use "nn" for minutes; the spreadsheet reads "mm" after hours as minutes.
QByteArray excelDateFormat(const QString &mask)
{
    // An empty mask takes a day/month/year hours:minutes default, and every nn becomes mm, so
    // "dd/mm/yyyy hh:nn" turns into "dd/mm/yyyy hh:mm".
    QString f = mask.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : mask;
    f.replace(QLatin1String("nn"), QLatin1String("mm"));
    f.replace(QLatin1String("NN"), QLatin1String("mm"));
    return f.toUtf8();
}

QString sheetName(const QString &title)
{
    QString s = title;
    // Removes the characters a sheet name may not hold; the name is cut to 31 characters, and an
    // empty result gets a fixed name.
    s.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\']")));
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Hoja1") : s;
}

} // namespace

bool escribeXlsx(const DatasetModel &grid, const QString &path, const QString &hoja, QString *error)
{
    // Every failure path deletes whatever file exists at path, so a failed export leaves no
    // partial workbook.
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        QFile::remove(path);
        return false;
    };
    const Dataset *ds = grid.dataset();
    if (!ds || !ds->isOpen()) return fail(QStringLiteral("the list is not open"));

    // Spreadsheet column i shows model column cols[i]; hidden columns and columns without a field
    // are left out.
    QVector<int> cols;
    for (int c = 0; c < grid.columns().size(); ++c)
        if (grid.column(c).visible && grid.fieldIndexOf(c) >= 0) cols << c;

    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE; // rows go to disk as they are written: a long list stays small
    opt.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(file.constData(), &opt);
    if (!wb) return fail(QStringLiteral("cannot create %1").arg(path));
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName(hoja).toUtf8().constData());
    if (!ws) {
        workbook_close(wb);
        return fail(QStringLiteral("cannot add the sheet"));
    }

    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_bg_color(head, 0xDCE6F1);
    format_set_bottom(head, LXW_BORDER_THIN);

    // One cell format per column, chosen from the field's kind and display mask.
    const int n = cols.size();
    QVector<lxw_format *> fmt(n, nullptr);
    QVector<int> kind(n, 0); // 0 text, 1 number, 2 date
    QVector<int> width(n, 0);
    for (int i = 0; i < n; ++i) {
        const int c = cols[i];
        const FieldDef &def = ds->fieldDef(grid.fieldIndexOf(c));
        width[i] = grid.column(c).titulo.size();
        switch (def.type) {
        case QMetaType::Double:
        case QMetaType::Float:
            kind[i] = 1;
            fmt[i] = workbook_add_format(wb);
            // Currency fields get a fixed two-decimal format with a currency symbol; other floats
            // translate their own mask, or ",0.00" when they have none.
            if (def.currency)
                format_set_num_format(fmt[i], "#,##0.00\\ \"\u20AC\"");
            else
                format_set_num_format(fmt[i],
                                      excelNumberFormat(def.displayFormat.isEmpty() ? QStringLiteral(",0.00")
                                                                                    : def.displayFormat)
                                          .constData());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            kind[i] = 1;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            kind[i] = 2;
            fmt[i] = workbook_add_format(wb);
            format_set_num_format(fmt[i], excelDateFormat(def.displayFormat).constData());
            format_set_align(fmt[i], LXW_ALIGN_LEFT);
            break;
        default:
            break;
        }
    }

    // The header and then every record are written top to bottom, because constant-memory mode
    // flushes rows as it goes and needs cells in row order; the first error stops all further
    // writing.
    lxw_error err = LXW_NO_ERROR;
    for (int i = 0; i < n && err == LXW_NO_ERROR; ++i)
        err = worksheet_write_string(ws, 0, lxw_col_t(i), grid.column(cols[i]).titulo.toUtf8().constData(),
                                     head);

    const int rows = ds->recordCount();
    for (int r = 0; r < rows && err == LXW_NO_ERROR; ++r) {
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (int i = 0; i < n && err == LXW_NO_ERROR; ++i) {
            const int c = cols[i];
            const QVariant v = grid.cellValue(r, c);
            if (v.isNull()) continue;
            const lxw_col_t xc = lxw_col_t(i);
            if (kind[i] == 1) {
                err = worksheet_write_number(ws, xr, xc, v.toDouble(), fmt[i]);
                // The width follows the grid's displayed text rather than the stored number, since
                // the column must fit what is shown.
                width[i] = qMax(width[i], grid.cellText(r, c).size());
            } else if (kind[i] == 2) {
                const QDateTime dt =
                    v.userType() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                if (!dt.isValid()) continue;
                lxw_datetime x{dt.date().year(),   dt.date().month(),
                               dt.date().day(),    dt.time().hour(),
                               dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                err = worksheet_write_datetime(ws, xr, xc, &x, fmt[i]);
                width[i] = qMax(width[i], grid.cellText(r, c).size());
            } else {
                // A cell holds at most 32767 characters.
                const QString t = grid.cellText(r, c).left(32767);
                if (t.isEmpty()) continue;
                err = worksheet_write_string(ws, xr, xc, t.toUtf8().constData(), nullptr);
                width[i] = qMax(width[i], t.size());
            }
        }
    }
    // Width is the longest text plus 2, kept between 6 and 60; a 5-character title with a longest
    // cell of 10 gives 12.
    for (int i = 0; i < n && err == LXW_NO_ERROR; ++i)
        err = worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), qBound(6, width[i] + 2, 60), nullptr);
    if (err == LXW_NO_ERROR && n > 0) {
        // The autofilter spans row 0, the titles, down to row rows, the last record. Nothing is
        // frozen or filtered when no column was exported.
        worksheet_freeze_panes(ws, 1, 0);
        worksheet_autofilter(ws, 0, 0, lxw_row_t(rows), lxw_col_t(n - 1));
    }
    // Closing writes the file; it also frees the workbook whatever happened before.
    const lxw_error closed = workbook_close(wb);
    if (err != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(err)));
    if (closed != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(closed)));
    return true;
}

namespace {

EligeRutaXlsx &eligeRuta()
{
    // Holds the chooser given to setEligeRutaXlsx; while it is empty, exportarXLS falls back to
    // the save dialog.
    static EligeRutaXlsx f;
    return f;
}

QString dialogoGuardar(QWidget *parent, const QString &propuesta)
{
    return QFileDialog::getSaveFileName(parent, buscaTraduccion(542), propuesta, buscaTraduccion(5646));
}

/// Whether the desktop names a program for spreadsheets; unknown (no xdg-mime) counts as yes,
/// and opening is then left to try.
bool hayProgramaXlsx()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return true;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    // A query still running after 3 seconds is killed and counted as yes, leaving the attempt to
    // openUrl.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

void setEligeRutaXlsx(EligeRutaXlsx elige)
{
    eligeRuta() = std::move(elige);
}

QString rutaPropuestaXlsx(const QString &titulo)
{
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) carpeta = QDir::homePath();
    // Characters not allowed in file names, and control characters, become spaces that simplified
    // then collapses, so "A/B: C" gives "A B C"; an empty result takes a fixed name.
    static const QRegularExpression prohibidos(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString nombre = QString(titulo).replace(prohibidos, QStringLiteral(" ")).simplified();
    if (nombre.isEmpty()) nombre = QStringLiteral("Quelmar");
    return QDir(carpeta).filePath(nombre + QStringLiteral(".xlsx"));
}

QString exportarXLS(MetaGrid *grid)
{
    if (!grid || !Confirm(buscaTraduccion(550))) return QString();
    const QString title = grid->window() ? grid->window()->windowTitle() : QString();
    const EligeRutaXlsx elige = eligeRuta() ? eligeRuta() : EligeRutaXlsx(dialogoGuardar);
    QString path = elige(grid->window(), rutaPropuestaXlsx(title));
    if (path.isEmpty()) return QString();
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    QString error;
    {
        const WaitCursor wait;
        if (!escribeXlsx(*grid->model(), path, title, &error)) path.clear();
    }
    if (path.isEmpty()) {
        MostrarError(buscaTraduccion(542), error);
        return QString();
    }
    // An unset or non-numeric variable reads as 0 and the file is opened; any other number only
    // writes it.
    if (qEnvironmentVariableIntValue("QUELMAR_NO_OPEN") == 0) {
        // When no handler is registered or opening fails, the user is told where the file was
        // written instead.
        if (!hayProgramaXlsx() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            mensaje(buscaTraduccion(5645).arg(QDir::toNativeSeparators(path)));
    }
    return path;
}
