/*
 * Prepares and shows reports from XML templates in the reports folder, fed from a fixed set of
 * read-only datasets, each registered under the source name the templates use. A caller first
 * builds a group's statement with sentencia and places it with selecciona in that group's dataset,
 * usually left pending in m_seleccion. Then muestraPlantilla either previews a first page laid out
 * from the first rows, through anticipo, or reads the whole selection, prepares the document and
 * hands it to the muestra, muestraAnticipo or disena callbacks. antesDeBanda, given each band and
 * the engine, keeps m_motor and fills the invoice and quote totals, which variable answers
 * together with company data and the texts set by the treasury selection. generaPDF and
 * pdfImagenes render to PDF, and generaPDF files the result in the document store.
 */
#include "informes.h"

#include "treasury/tesoreria.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"
#include "mail/lib01_docs.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

using namespace informe;

namespace {

// The first TInformes built becomes the instance. The destructor clears it only when it is that
// same object, so a second object neither replaces nor clears the first.
TInformes *g_informes = nullptr;

/// Texts templates may name by their identifier, so captions follow the user's language.
bool esTextoDePlantilla(const QString &n)
{
    // Only 1 to 5 digits match: "635" is looked up as a translation id, while "A635" or "123456"
    // is not, so variable returns false for such names.
    static const QRegularExpression re(QStringLiteral("^\\d{1,5}$"));
    return re.match(n).hasMatch();
}

/// A key list as SQL text: integers only, or quoted texts for text keys.
bool listaClaves(const QString &claves, bool texto, QString &out)
{
    // Empty parts are skipped before trimming, so "1,,2" gives "1,2", but a part of only blanks is
    // still seen: as an integer it fails the pattern, and as text it becomes ''.
    QStringList partes;
    // Up to ten digits with an optional minus sign, matched in full. For example, "3, 7" gives
    // "3,7", while "3;7" is one part that fails, so the whole list is refused.
    static const QRegularExpression reEntero(QStringLiteral("^-?\\d{1,10}$"));
    for (QString c : claves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        c = c.trimmed();
        if (texto) {
            // A part already wrapped in quotes is unwrapped and its doubled quotes undone first.
            // So 'O''Brien' and O'Brien both end as 'O''Brien' instead of being quoted twice.
            if (c.size() >= 2 && c.startsWith(QLatin1Char('\'')) && c.endsWith(QLatin1Char('\'')))
                c = c.mid(1, c.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            partes << QLatin1Char('\'') + QString(c).replace(QLatin1Char('\''), QStringLiteral("''")) +
                          QLatin1Char('\'');
        } else {
            if (!reEntero.match(c).hasMatch()) return false;
            partes << c;
        }
    }
    // On success out holds, for example, "3,7" or "'A1','B2'". After an integer failure out keeps
    // whatever it held before.
    out = partes.join(QLatin1Char(','));
    return !partes.isEmpty();
}

/// An order text is column names, commas and ASC/DESC; nothing else reaches the statement.
bool ordenValido(const QString &o)
{
    // Accepts identifiers, each optionally followed by ASC or DESC in any case, separated by
    // commas with any blanks around them. "SERIE,FECHA desc" passes, while "1", "FECHA; X" or a
    // function call fails.
    static const QRegularExpression re(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_$]*(\\s+(ASC|DESC))?(\\s*,"
                                                      "\\s*[A-Za-z_][A-Za-z0-9_$]*(\\s+(ASC|DESC))?)*\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(o).hasMatch();
}

// Maps a report group to the view its statement reads. Groups 500, 550 and 700 have two views each
// and take the first only when vista names it, ignoring case; any other vista, even an empty one,
// gives the second. An unknown group gives an empty string, which sentencia turns into an error
// and disenaInforme into no sample.
QString vistaGrupo(int grupo, const QString &vista)
{
    switch (grupo) {
    case 100:
        return QStringLiteral("VCLIENTES");
    case 101:
        return QStringLiteral("VSEGURO");
    case 200:
        return QStringLiteral("VPROVEEDORES");
    case 300:
        return QStringLiteral("VOTROS");
    case 400:
        return QStringLiteral("VARTICULOS");
    case 500:
        return vista.compare(QLatin1String("VPRESUPUESTOS"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("VPRESUPUESTOS")
                   : QStringLiteral("VPRESUPUESTOS_VENTAS");
    case 550:
        return vista.compare(QLatin1String("VFACTURAS"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("VFACTURAS")
                   : QStringLiteral("VFACTURAS_VENTAS");
    case 600:
        return QStringLiteral("VGASTOS");
    case 700:
        return vista.compare(QLatin1String("VTAREAS"), Qt::CaseInsensitive) == 0 ? QStringLiteral("VTAREAS")
                                                                                 : QStringLiteral("VAGENDA");
    case 750:
        return QStringLiteral("CONTACTOS");
    case 900:
        return QStringLiteral("VSEGUIMIENTO");
    default:
        return QString();
    }
}

// A quoted literal with the month first, then the day, then a four-digit year, followed by hours,
// minutes and seconds only when conHora is set.
QString fechaSql(const QDateTime &t, bool conHora)
{
    return QLatin1Char('\'') +
           t.toString(conHora ? QStringLiteral("MM/dd/yyyy hh:mm:ss") : QStringLiteral("MM/dd/yyyy")) +
           QLatin1Char('\'');
}

} // namespace

// Normalises the program folder to end in a slash, then builds one read-only dataset per report
// source and pairs each in m_fuentes with its template source name. The company dataset ZEmp is
// taken from the data module rather than created here, and it is appended last.
TInformes::TInformes(TDatos *datos, const QString &carpetaPrograma, QObject *parent)
    : QObject(parent), m_datos(datos), m_carpeta(carpetaPrograma)
{
    if (!m_carpeta.isEmpty() && !m_carpeta.endsWith(QLatin1Char('/'))) m_carpeta += QLatin1Char('/');
    // Each dataset is given this object as parent. The order of m_fuentes is the order in which
    // preparaPlantilla hands the sources to the engine.
    const auto crea = [this](const char *nombre, const char *fuente, const QString &sql) {
        auto *ds = new Dataset(&m_datos->db(), QString::fromLatin1(nombre), this);
        ds->setReadOnly(true);
        ds->setSql(sql);
        m_fuentes.append({QString::fromLatin1(fuente), ds});
        return ds;
    };
    ZCli = crea("ZCli", "frxDBCli", QStringLiteral("SELECT * FROM VCLIENTES"));
    ZProv = crea("ZProv", "frxDBProv", QStringLiteral("SELECT * FROM VPROVEEDORES"));
    ZOtros = crea("ZOtros", "frxDBOtros", QStringLiteral("SELECT * FROM VOTROS"));
    ZArt = crea("ZArt", "frxDBArt", QStringLiteral("SELECT * FROM VARTICULOS"));
    ZPres = crea("ZPres", "frxDBPres", QStringLiteral("SELECT * FROM VPRESUPUESTOS"));
    ZLisPres = crea("ZLisPres", "frxDBLisPres", QStringLiteral("SELECT * FROM VPRESUPUESTOS_VENTAS"));
    ZFac = crea("ZFac", "frxDBFac", QStringLiteral("SELECT * FROM VFACTURAS"));
    ZLisFac = crea("ZLisFac", "frxDBLisFac", QStringLiteral("SELECT * FROM VFACTURAS_VENTAS"));
    ZGastos = crea("ZGastos", "frxDBGastos", QStringLiteral("SELECT * FROM VGASTOS"));
    ZAgenda = crea("ZAgenda", "frxDBAgenda", QStringLiteral("SELECT * FROM VAGENDA"));
    ZTareas = crea("ZTareas", "frxDBTareas", QStringLiteral("SELECT * FROM VTAREAS"));
    ZContactos = crea("ZContactos", "frxDBContactos", QStringLiteral("SELECT * FROM CONTACTOS"));
    ZSeg = crea("ZSeg", "frxDBSeg", QStringLiteral("SELECT * FROM VSEGUIMIENTO"));
    ZDiario = crea("ZDiario", "frxDBDiario", QStringLiteral("SELECT * FROM VDIARIO"));
    // ZIvaIrpf starts on the same view as ZDiario. seleccionaTesoreria later gives each its own
    // statement, and NOMBRE_MES reads whichever of the two is open.
    ZIvaIrpf = crea("ZIvaIrpf", "frxDBIvaIrpf", QStringLiteral("SELECT * FROM VDIARIO"));
    // Z347 gets no statement here; seleccionaTesoreria sets it from sentencia347 and its year
    // parameters before opening it.
    Z347 = crea("Z347", "frxDB347", QString());
    m_fuentes.append({QStringLiteral("frxDBEmp"), m_datos->ZEmp});
    if (!g_informes) g_informes = this;
}

TInformes::~TInformes()
{
    if (g_informes == this) g_informes = nullptr;
}

TInformes *TInformes::instance()
{
    return g_informes;
}

QString TInformes::carpetaInformes() const
{
    // Falls back to Data/Reports/ under the program folder until ponCarpetaInformes sets another
    // folder. Setting an empty folder there brings the fallback back.
    return m_carpetaInformes.isEmpty() ? m_carpeta + QStringLiteral("Data/Reports/") : m_carpetaInformes;
}

void TInformes::ponCarpetaInformes(const QString &dir)
{
    m_carpetaInformes = dir;
    // The trailing slash lets archivoPlantilla append the name directly, so a folder "rep" and the
    // template "lIG1" give "rep/lIG1.xml".
    if (!m_carpetaInformes.isEmpty() && !m_carpetaInformes.endsWith(QLatin1Char('/')))
        m_carpetaInformes += QLatin1Char('/');
}

QString TInformes::archivoPlantilla(const QString &nombre) const
{
    return carpetaInformes() + nombre + QStringLiteral(".xml");
}

QList<QPair<QString, Dataset *>> TInformes::fuentes() const
{
    return m_fuentes;
}

// Builds the group's SELECT in up to three lines. A key list takes precedence over the free
// filter. The filter is used only for groups 500, 550, 600 and 900, and the order only when
// ordenValido accepts it. Any failure returns an empty string and, when error is given, a message
// naming the cause.
QString TInformes::sentencia(int grupo, const QString &vista, const QString &claves, const QString &where,
                             const QString &orderBy, QString *error)
{
    const QString v = vistaGrupo(grupo, vista);
    if (v.isEmpty()) {
        if (error) *error = QStringLiteral("unknown report group ") + QString::number(grupo);
        return QString();
    }
    QStringList lineas{QStringLiteral("SELECT * FROM ") + v};
    if (!claves.trimmed().isEmpty()) {
        QString lista;
        // Products are keyed by the ARTICULO column, so only group 400 quotes its keys as text;
        // every other group filters ID by integers.
        const bool producto = grupo == 400;
        if (!listaClaves(claves, producto, lista)) {
            if (error) *error = QStringLiteral("the key list is not a list of keys: ") + claves;
            return QString();
        }
        lineas << (producto ? QStringLiteral("WHERE ARTICULO IN (") : QStringLiteral("WHERE ID IN (")) +
                      lista + QLatin1Char(')');
    } else if (!where.trimmed().isEmpty() && (grupo == 500 || grupo == 550 || grupo == 600 || grupo == 900)) {
        // The filter is appended exactly as the caller wrote it. It is dropped when keys are
        // given, and also for every other group.
        lineas << QStringLiteral("WHERE ") + where.trimmed();
    }
    if (!orderBy.trimmed().isEmpty()) {
        if (!ordenValido(orderBy)) {
            if (error) *error = QStringLiteral("the order is not a list of columns: ") + orderBy;
            return QString();
        }
        lineas << QStringLiteral("ORDER BY ") + orderBy.trimmed();
    }
    // Lines are joined with newlines. For example, group 200 with keys "4,9" and order "NOMBRE"
    // gives "SELECT * FROM VPROVEEDORES", "WHERE ID IN (4,9)" and "ORDER BY NOMBRE".
    return lineas.join(QLatin1Char('\n'));
}

// Picks the dataset for a group, resolving the two-view groups through vistaGrupo so the dataset
// matches the view sentencia chose. Groups 100 and 101 share ZCli even though 101 reads VSEGURO.
// An unknown group gives null.
Dataset *TInformes::datosGrupo(int grupo, const QString &vista) const
{
    switch (grupo) {
    case 100:
    case 101:
        return ZCli;
    case 200:
        return ZProv;
    case 300:
        return ZOtros;
    case 400:
        return ZArt;
    case 500:
        return vistaGrupo(500, vista) == QLatin1String("VPRESUPUESTOS") ? ZPres : ZLisPres;
    case 550:
        return vistaGrupo(550, vista) == QLatin1String("VFACTURAS") ? ZFac : ZLisFac;
    case 600:
        return ZGastos;
    case 700:
        return vistaGrupo(700, vista) == QLatin1String("VTAREAS") ? ZTareas : ZAgenda;
    case 750:
        return ZContactos;
    case 900:
        return ZSeg;
    default:
        return nullptr;
    }
}

namespace {

// A group's query on a new statement, closed and with no row limit.
void ponSentencia(Dataset *ds, const QString &sql)
{
    // Closing first makes the new statement take effect on the next open. Clearing the row cap
    // makes that open read every row.
    ds->close();
    ds->setFetchLimit(0);
    ds->setSql(sql);
}

} // namespace

// Drops any pending selection, then gives the group's dataset its new statement. With abrir it
// opens at once; otherwise it stays closed in m_seleccion, so muestraPlantilla can decide whether
// to read only the first rows. An unknown group leaves nothing pending.
void TInformes::selecciona(int grupo, const QString &vista, const QString &sql, bool abrir)
{
    m_seleccion = nullptr;
    Dataset *ds = datosGrupo(grupo, vista);
    if (!ds) return;
    ponSentencia(ds, sql);
    if (abrir)
        ds->open();
    else
        m_seleccion = ds;
}

void TInformes::completaSeleccion()
{
    // Taking the pending dataset and clearing m_seleccion in one step makes this run at most once
    // per selection. An open dataset that already holds every row is kept; a closed or truncated
    // one is reopened in full.
    Dataset *ds = std::exchange(m_seleccion, nullptr);
    if (!ds) return;
    ds->setFetchLimit(0);
    if (ds->isOpen() && !ds->isTruncated()) return;
    ds->close();
    ds->open();
}

// Tries to lay out the first page from the first kFilasAnticipo rows. It returns that page only
// when more rows remain and the page came out partial, leaving the truncated dataset pending.
// Otherwise it leaves the selection fully read, or already complete, and returns null so the
// caller prepares the whole report.
std::shared_ptr<Documento> TInformes::anticipo(const QString &plantilla)
{
    Dataset *ds = m_seleccion;
    if (!ds) return nullptr;
    // A sort made in memory needs every row before the first.
    if (!ds->orderBy().isEmpty()) {
        completaSeleccion();
        return nullptr;
    }
    ds->close();
    ds->setFetchLimit(kFilasAnticipo);
    // If opening fails, the cap is removed and the selection is dropped before the error is
    // rethrown, so no later call finds a capped dataset pending.
    try {
        ds->open();
    } catch (...) {
        ds->setFetchLimit(0);
        m_seleccion = nullptr;
        throw;
    }
    ds->setFetchLimit(0);
    if (!ds->isTruncated()) {
        // Short: this is the whole selection.
        m_seleccion = nullptr;
        return nullptr;
    }
    const QString archivo = archivoPlantilla(plantilla);
    Plantilla p;
    ErrorPlantilla e;
    std::shared_ptr<Documento> doc;
    // The template is laid out with a limit of one page. A load or layout failure leaves doc null
    // and falls through to reading everything; the full preparation then reports the error.
    if (cargaPlantilla(archivo, p, e)) doc = preparaPlantilla(p, archivo, e, 1);
    // Only a first page the first rows filled is the report's own first page.
    if (doc && doc->parcial()) return doc;
    completaSeleccion();
    return nullptr;
}

std::shared_ptr<Documento> TInformes::prepara(const QString &plantilla, ErrorPlantilla &error)
{
    const QString archivo = archivoPlantilla(plantilla);
    Plantilla p;
    if (!cargaPlantilla(archivo, p, error)) return nullptr;
    return preparaPlantilla(p, archivo, error);
}

// Refreshes or opens the company row so its fields are current. It then wires every source in
// m_fuentes through a new FuenteDataset adapter, adds the merge source and runs the engine with
// this object as host. The adapters live in m_adaptadores, which is cleared at the next run.
std::shared_ptr<Documento> TInformes::preparaPlantilla(const Plantilla &p, const QString &archivo,
                                                       ErrorPlantilla &error, int limitePaginas)
{
    if (m_datos->ZEmp->isOpen())
        m_datos->ZEmp->refresh();
    else
        m_datos->ZEmp->open();
    Motor motor(p, archivo);
    m_adaptadores.clear();
    for (const auto &f : m_fuentes) {
        m_adaptadores.push_back(std::make_unique<FuenteDataset>(f.second));
        motor.ponFuente(f.first, m_adaptadores.back().get());
    }
    motor.ponFuente(QStringLiteral("frxDBMerge"), m_merge);
    motor.ponAnfitrion(this);
    // The engine is a local object, so m_motor is cleared before and after the run. A pointer kept
    // past the return would dangle; with it null, fila reads row 0 instead.
    m_motor = nullptr;
    int dec = 2;
    const QString fm = m_datos->formatoMoneda();
    // Currency decimals are the characters after the point in the money format: "0.00" gives 4 - 1
    // - 1 = 2, and a format without a point keeps 2.
    if (fm.contains(QLatin1Char('.'))) dec = int(fm.size() - fm.indexOf(QLatin1Char('.')) - 1);
    motor.ponDecimalesMoneda(dec);
    motor.ponLimitePaginas(limitePaginas);
    // Totals state is reset for each run. The master band's source is remembered so antesDeBanda
    // knows whether the report iterates invoices or quotes; with several master bands the last one
    // found wins.
    m_pie = false;
    m_totales.clear();
    m_fuenteMaestra.clear();
    for (const Banda &b : p.bandas)
        if (b.tipo == TipoBanda::Maestro) m_fuenteMaestra = b.fuente;
    std::shared_ptr<Documento> doc = motor.prepara(error);
    m_motor = nullptr;
    return doc;
}

// A missing template is reported only when avisaFalta is set. With a pending selection, a screen
// preview with a muestraAnticipo callback first tries anticipo; printing, a missing callback or an
// empty result reads the whole selection first. Returns false when the template is missing or
// fails, or when no muestra callback is set.
bool TInformes::muestraPlantilla(const QString &plantilla, bool imprimir, bool avisaFalta)
{
    const QString archivo = archivoPlantilla(plantilla);
    if (!QFileInfo::exists(archivo)) {
        if (avisaFalta) mensaje(buscaTraduccion(635) + QLatin1Char(' ') + QDir::toNativeSeparators(archivo));
        return false;
    }
    if (m_seleccion) {
        if (!imprimir && muestraAnticipo) {
            // A long report shows its first page before the rest is read and laid out.
            Dataset *ds = m_seleccion;
            const QString sql = ds->sql();
            if (std::shared_ptr<Documento> primera = anticipo(plantilla)) {
                muestraAnticipo(primera, plantilla,
                                [this, plantilla, ds, sql]() -> std::shared_ptr<Documento> {
                                    // The same selection again, whatever was selected meanwhile.
                                    if (m_seleccion == ds) m_seleccion = nullptr;
                                    ErrorPlantilla e;
                                    std::shared_ptr<Documento> doc;
                                    try {
                                        // Reapplying the captured statement removes the preview's
                                        // row cap and undoes any statement set in between. The
                                        // full report is then prepared from all rows; a database
                                        // error is shown and gives null.
                                        ponSentencia(ds, sql);
                                        ds->open();
                                        doc = prepara(plantilla, e);
                                    } catch (const DbError &err) {
                                        MostrarError(buscaTraduccion(32), err.message());
                                        return nullptr;
                                    }
                                    if (!doc) MostrarError(buscaTraduccion(6000), e.texto());
                                    return doc;
                                });
                // The full document is built only by the lambda passed above, not here.
                return true;
            }
        }
        completaSeleccion();
    }
    ErrorPlantilla e;
    std::shared_ptr<Documento> doc = prepara(plantilla, e);
    if (!doc) {
        MostrarError(buscaTraduccion(6000), e.texto());
        return false;
    }
    // Without a muestra callback the prepared document is dropped and false is returned.
    if (!muestra) return false;
    muestra(doc, imprimir, plantilla);
    return true;
}

// Group 750 always prints every contact ordered by USERFIELD0, ignoring keys, filter and order.
// Group 700 selects nothing here, so the template reads whatever the agenda datasets already hold.
// Every other group builds its statement with sentencia and leaves it pending for
// muestraPlantilla.
bool TInformes::imprimeInforme(const QString &plantilla, const QString &claves, bool imprimir, int grupo,
                               const QString &where, const QString &orderBy, const QString &vista)
{
    // Clears the text a treasury selection may have set, so the Limites variable prints empty in
    // these reports.
    m_limites.clear();
    const QString archivo = archivoPlantilla(plantilla);
    if (!QFileInfo::exists(archivo)) {
        mensaje(buscaTraduccion(635) + QLatin1Char(' ') + QDir::toNativeSeparators(archivo));
        return false;
    }
    if (grupo == 750) {
        selecciona(750, vista, QStringLiteral("SELECT * FROM CONTACTOS\nORDER BY USERFIELD0"));
    } else if (grupo != 700) {
        QString error;
        const QString sql = sentencia(grupo, vista, claves, where, orderBy, &error);
        if (sql.isEmpty()) {
            MostrarError(buscaTraduccion(6000), error);
            return false;
        }
        selecciona(grupo, vista, sql, false);
    }
    return muestraPlantilla(plantilla, imprimir, true);
}

// preset 0 means no date range. completada 0 or 1 keeps only tasks with that flag, and any other
// value keeps them all. Tasks compare dates only on VENCIMIENTO, while agenda entries run from the
// start of desde to 23:59:59 of hasta, so the last day is included whole.
bool TInformes::imprimeAgenda(const QString &plantilla, const QString &vista, bool imprimir, int preset,
                              const QDate &desde, const QDate &hasta, int completada)
{
    const QString archivo = archivoPlantilla(plantilla);
    if (!QFileInfo::exists(archivo)) {
        mensaje(buscaTraduccion(635) + QLatin1Char(' ') + QDir::toNativeSeparators(archivo));
        return false;
    }
    QStringList sql;
    if (vista.compare(QLatin1String("VTAREAS"), Qt::CaseInsensitive) == 0) {
        sql << QStringLiteral("SELECT * FROM VTAREAS");
        bool hayWhere = false;
        if (preset != 0) {
            sql << QStringLiteral("WHERE VENCIMIENTO between ") + fechaSql(desde.startOfDay(), false) +
                       QStringLiteral(" and ") + fechaSql(hasta.startOfDay(), false);
            hayWhere = true;
        }
        // With preset 0 and completada 1 this gives "WHERE COMPLETADA = 1"; with a range it
        // becomes "AND COMPLETADA = 1" after the BETWEEN line.
        if (completada == 0 || completada == 1)
            sql << (hayWhere ? QStringLiteral("AND COMPLETADA = ") : QStringLiteral("WHERE COMPLETADA = ")) +
                       QString::number(completada);
        sql << QStringLiteral("ORDER BY VENCIMIENTO");
    } else {
        sql << QStringLiteral("SELECT * FROM VAGENDA");
        if (preset != 0)
            sql << QStringLiteral("WHERE inicio between ") + fechaSql(desde.startOfDay(), true) +
                       QStringLiteral(" and ") + fechaSql(QDateTime(hasta, QTime(23, 59, 59)), true);
        sql << QStringLiteral("ORDER BY INICIO, RECURSO");
    }
    // Left pending under group 700, where datosGrupo picks ZTareas or ZAgenda from vista, just as
    // vistaGrupo picks the view.
    selecciona(700, vista, sql.join(QLatin1Char('\n')), false);
    return muestraPlantilla(plantilla, imprimir, true);
}

bool TInformes::imprimeFichero(const QString &plantilla, bool imprimir)
{
    return muestraPlantilla(plantilla, imprimir, false);
}

// Reads the template name from the company row. Quotes use P_PRESUPUESTO, and series R and P use
// their own columns. Series B uses P_FACTURA_B only when printing, and everything else uses
// P_FACTURA_A. A closed or empty company row gives an empty name.
QString TInformes::plantillaDocumento(const QString &tipo, const QString &serie, bool paraPdf) const
{
    Dataset *emp = m_datos->ZEmp;
    const auto col = [emp](const char *c) {
        return emp->isOpen() && !emp->isEmpty() ? emp->field(QString::fromLatin1(c)).asString().trimmed()
                                                : QString();
    };
    if (tipo == QLatin1String("PV")) return col("P_PRESUPUESTO");
    if (serie == QLatin1String("R")) return col("P_FACTURA_R");
    if (serie == QLatin1String("P")) return col("P_PROFORMA");
    // The stored PDF of a series B invoice uses the series A template; printing uses B's own.
    if (serie == QLatin1String("B") && !paraPdf) return col("P_FACTURA_B");
    return col("P_FACTURA_A");
}

bool TInformes::imprimeDocumento(const QString &tipo, int id, bool imprimir)
{
    // The id is passed as the only key, so sentencia filters the view to that one document.
    if (tipo == QLatin1String("PV")) {
        // The lines in their order, as on the invoice.
        return imprimeInforme(plantillaDocumento(tipo, QString(), false), QString::number(id), imprimir, 500,
                              QString(), QStringLiteral("SERIE,FECHA,NUMERO,ORDEN"),
                              QStringLiteral("VPRESUPUESTOS"));
    }
    // The invoice's series selects its template. When the query yields no value the series is
    // empty and the series A template is used.
    const QString serie = m_datos->db()
                              .scalar(QStringLiteral("SELECT SERIE FROM VENTAS WHERE ID = ?"), {id})
                              .toString()
                              .trimmed();
    return imprimeInforme(plantillaDocumento(tipo, serie, false), QString::number(id), imprimir, 550,
                          QString(), QStringLiteral("SERIE,FECHA,NUMERO,ORDEN"), QStringLiteral("VFACTURAS"));
}

// Only PV and FV are accepted. Returns the document store id of the PDF, or -1 on any failure;
// template, export and store failures also show an error.
int TInformes::generaPDF(int id, const QString &tipo)
{
    const bool quote = tipo == QLatin1String("PV");
    if (!quote && tipo != QLatin1String("FV")) return -1;
    const auto cab = m_datos->db().exec(
        QStringLiteral("SELECT PDF, ORIGEN, NUMDOCU, SERIE FROM VENTAS WHERE ID = ? AND TIPO = ?"),
        {id, tipo});
    if (cab.rows.isEmpty()) return -1;
    // The header's dataset is reopened on this one document, with its lines in ORDEN, so the
    // template sees only it. Any earlier statement in ZPres or ZFac is replaced.
    Dataset *ds = quote ? ZPres : ZFac;
    ds->close();
    ds->setSql(QStringLiteral("SELECT * FROM ") +
               (quote ? QStringLiteral("VPRESUPUESTOS") : QStringLiteral("VFACTURAS")) +
               QStringLiteral("\nWHERE ID = :ID\nORDER BY ORDEN"));
    ds->setParam(QStringLiteral("ID"), id);
    ds->open();
    // paraPdf is true here, so a series B invoice is filed with the series A template.
    const QString plantilla = plantillaDocumento(tipo, cab.rows[0][3].toString().trimmed(), true);
    // The template is read and laid out before the store gets a row, so a broken template
    // leaves nothing behind.
    ErrorPlantilla e;
    std::shared_ptr<Documento> doc = prepara(plantilla, e);
    if (!doc) {
        MostrarError(buscaTraduccion(6000), e.texto());
        return -1;
    }
    const int pdf = cab.rows[0][0].toInt();
    const int origen = cab.rows[0][1].toInt();
    const QString numdocu = cab.rows[0][2].toString();
    // Rendered first and filed after, through the document store: a render or disk failure
    // leaves neither a row without its file nor a file without its row.
    QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/quelmar-pdf-XXXXXX.pdf"));
    // The temporary file is opened only to create its unique name, then closed so the exporter can
    // write to that path. It is removed when tmp goes out of scope.
    if (!tmp.open()) return -1;
    tmp.close();
    QString error;
    if (!doc->exportaPdf(tmp.fileName(), &error)) {
        MostrarError(buscaTraduccion(6000), error);
        return -1;
    }
    QFile f(tmp.fileName());
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    f.close();
    Database &db = m_datos->db();
    int docId = -1;
    // The PDF id stored on the sale is reused only if buscaDoc still finds it; otherwise a new
    // store row is created.
    if (pdf > 0 && buscaDoc(pdf)) {
        // The same document gives the same store row: its file is replaced.
        if (!ponDatosDoc(db, m_carpeta, pdf, bytes, QStringLiteral("documento.PDF"), &error)) {
            MostrarError(buscaTraduccion(6604), error);
            return -1;
        }
        docId = pdf;
    } else {
        DatosDocumento d;
        d.idFicha = origen;
        // The store type depends only on quote versus invoice. origen links the row back to this
        // sale, idFicha takes the header's ORIGEN, and the description is the translated document
        // word followed by the document number.
        d.tipo = quote ? 1 : 4;
        d.origen = id;
        d.fecha = QDate::currentDate();
        d.descripcion = buscaTraduccion(quote ? 78 : 44) + QStringLiteral(": ") + numdocu;
        docId = archivaDatos(db, m_carpeta, bytes, QStringLiteral("documento.PDF"), d, &error);
        if (docId < 0) {
            MostrarError(buscaTraduccion(6604), error);
            return -1;
        }
    }
    buscaDoc(docId);
    return docId;
}

namespace {

/// Page images of a scan, as the "scanner" template reads them.
class FuentePaginas : public Fuente
{
public:
    // Exposes the image paths as rows of a single IMAGEN column, matched ignoring case, at index
    // 0. Any other field name returns -1, and a row out of range gives an empty value.
    explicit FuentePaginas(const QStringList &archivos) : m_archivos(archivos) {}
    int filas() const override { return int(m_archivos.size()); }
    int campo(const QString &nombre) const override
    {
        return nombre.compare(QLatin1String("IMAGEN"), Qt::CaseInsensitive) == 0 ? 0 : -1;
    }
    QVariant valor(int fila, int) const override { return m_archivos.value(fila); }

private:
    QStringList m_archivos;
};

} // namespace

// Every image is checked as readable before anything is laid out, and paths are made absolute so
// the engine does not depend on the current folder. The scanner template runs only on
// frxDBPaginas, without the datasets or host that preparaPlantilla wires; the first failure fills
// error and returns false.
bool TInformes::pdfImagenes(const QStringList &imagenes, const QString &archivo, QString *error) const
{
    auto falla = [error](const QString &m) {
        if (error) *error = m;
        return false;
    };
    if (imagenes.isEmpty()) return falla(QStringLiteral("no pages to write"));
    QStringList rutas;
    for (const QString &img : imagenes) {
        QImageReader r(img);
        if (!r.canRead())
            return falla(QStringLiteral("cannot read the page image %1: %2")
                             .arg(QDir::toNativeSeparators(img), r.errorString()));
        rutas << QFileInfo(img).absoluteFilePath();
    }
    const QString nombre = archivoPlantilla(QStringLiteral("scanner"));
    if (!QFileInfo::exists(nombre))
        return falla(buscaTraduccion(635) + QLatin1Char(' ') + QDir::toNativeSeparators(nombre));
    Plantilla p;
    ErrorPlantilla e;
    if (!cargaPlantilla(nombre, p, e)) return falla(e.texto());
    FuentePaginas paginas(rutas);
    Motor motor(p, nombre);
    motor.ponFuente(QStringLiteral("frxDBPaginas"), &paginas);
    std::shared_ptr<Documento> doc = motor.prepara(e);
    if (!doc) return falla(e.texto());
    return doc->exportaPdf(archivo, error);
}

// Treasury reports always go to the screen. An invalid month list or an unknown type shows nothing
// and returns false.
bool TInformes::imprimeTesoreria(int anio, const QString &meses, int tipo)
{
    const QString plantilla = seleccionaTesoreria(anio, meses, tipo);
    return !plantilla.isEmpty() && muestraPlantilla(plantilla, false, true);
}

// Months must pass as integer keys, so "1,2,3" gives MES IN (1,2,3), and anything else returns an
// empty name. Types 1 to 3 read VDIARIO, VTESORERIA or VPREVISION into ZDiario for lIG1; type 4
// runs sentencia347 in Z347 for l347; type 5 reads VDIARIO into ZIvaIrpf for limp1.
QString TInformes::seleccionaTesoreria(int anio, const QString &meses, int tipo)
{
    QString lista;
    if (!listaClaves(meses, false, lista)) return QString();
    // The year becomes the Limites variable, e.g. the translated caption, a colon and 2024 style
    // year number.
    m_limites = buscaTraduccion(551) + QStringLiteral(": ") + QString::number(anio);
    const auto diario = [&](const char *vista) {
        return QStringLiteral("SELECT * FROM ") + QLatin1String(vista) + QStringLiteral(" WHERE ANIO = ") +
               QString::number(anio) + QStringLiteral(" AND MES IN (") + lista +
               QStringLiteral(") ORDER BY FECHA, IG");
    };
    QString plantilla;
    switch (tipo) {
    case 1:
    case 2:
    case 3: {
        const char *vistas[] = {"VDIARIO", "VTESORERIA", "VPREVISION"};
        ZDiario->close();
        // vistas[tipo - 1] maps types 1, 2 and 3 to the three views in order, which is why only
        // those types reach this index.
        ZDiario->setSql(diario(vistas[tipo - 1]));
        ZDiario->open();
        m_titulo = buscaTraduccion(tipo == 1 ? 555 : tipo == 2 ? 559 : 560);
        plantilla = QStringLiteral("lIG1");
        break;
    }
    case 4: {
        m_tipo347 = 0;
        Z347->close();
        // The window's own statement: what it shows is what prints (proformas stay out).
        Z347->setSql(sentencia347());
        // The statement takes the year under two parameters, ANIO and ANIO2, both set to the same
        // value.
        Z347->setParam(QStringLiteral("ANIO"), anio);
        Z347->setParam(QStringLiteral("ANIO2"), anio);
        Z347->open();
        plantilla = QStringLiteral("l347");
        break;
    }
    case 5:
        ZIvaIrpf->close();
        ZIvaIrpf->setSql(diario("VDIARIO"));
        ZIvaIrpf->open();
        plantilla = QStringLiteral("limp1");
        break;
    default:
        return QString();
    }
    return plantilla;
}

// Opens the designer on an existing template with a small sample selected: the first 50 rows for
// document groups and 10 for the rest. Groups 101 and 900, and unknown groups, get no sample. A
// database error is shown and the designer is not opened; nothing happens without a disena
// callback.
void TInformes::disenaInforme(const QString &plantilla, const QString &vista, int grupo)
{
    const QString archivo = archivoPlantilla(plantilla);
    if (!QFileInfo::exists(archivo)) return;
    const QString v = vistaGrupo(grupo, vista);
    if (!v.isEmpty() && grupo != 101 && grupo != 900) {
        const bool documentos = grupo == 500 || grupo == 550 || grupo == 600 || grupo == 700 || grupo == 750;
        try {
            selecciona(grupo, vista,
                       QStringLiteral("SELECT FIRST ") +
                           (documentos ? QStringLiteral("50") : QStringLiteral("10")) +
                           QStringLiteral(" * FROM ") + v);
        } catch (const DbError &e) {
            MostrarError(buscaTraduccion(32), e.message());
            return;
        }
    }
    if (disena) disena(archivo);
}

// ---------------------------------------------------------------- variables and totals

QString TInformes::moneda(double v) const
{
    // Unlike preparaPlantilla, a money format without a point gives 0 decimals here; "0.00" still
    // gives 2.
    return formatea(v, QStringLiteral("money"), [this] {
        const QString fm = m_datos->formatoMoneda();
        return fm.contains(QLatin1Char('.')) ? int(fm.size() - fm.indexOf(QLatin1Char('.')) - 1) : 0;
    }());
}

// Fills m_totales from one row of an invoice or quote dataset, clamped into range, so fila 7 on a
// 3-row dataset reads row 2. Each amount is stored only when it is non-zero, so Base2 stays empty
// for an invoice with one VAT group. Total and FormaPago are always stored, and missing columns
// read as 0 or empty.
void TInformes::preparaTotales(Dataset *ds, int fila)
{
    if (!ds || !ds->isOpen() || ds->isEmpty()) return;
    fila = qBound(0, fila, ds->recordCount() - 1);
    const auto num = [&](const char *c) {
        const int i = ds->fieldIndex(QString::fromLatin1(c));
        return i >= 0 ? ds->valueAt(fila, i).toDouble() : 0.0;
    };
    const auto txt = [&](const char *c) {
        const int i = ds->fieldIndex(QString::fromLatin1(c));
        return i >= 0 ? ds->valueAt(fila, i).toString().trimmed() : QString();
    };
    for (int g = 1; g <= 4; ++g) {
        // The column name is built as text: g = 2 reads BASED2 and stores it as Base2.
        const double b = num(QStringLiteral("BASED%1").arg(g).toLatin1().constData());
        if (b != 0) m_totales.insert(QStringLiteral("Base%1").arg(g), moneda(b));
    }
    for (int g = 1; g <= 3; ++g) {
        const double imp = num(QStringLiteral("IMPIVA%1").arg(g).toLatin1().constData());
        if (imp != 0) {
            m_totales.insert(QStringLiteral("Iva%1").arg(g),
                             formatNumber(num(QStringLiteral("IVA%1").arg(g).toLatin1().constData()),
                                          QStringLiteral("## %")));
            m_totales.insert(QStringLiteral("ImpIva%1").arg(g), moneda(imp));
        }
        // The surcharge prints like the VAT beside it: an invoice to a customer under the
        // surcharge scheme must show it.
        const double re = num(QStringLiteral("IMPRE%1").arg(g).toLatin1().constData());
        if (re != 0) {
            m_totales.insert(QStringLiteral("Re%1").arg(g),
                             formatNumber(num(QStringLiteral("RE%1").arg(g).toLatin1().constData()),
                                          QStringLiteral("0.## %")));
            m_totales.insert(QStringLiteral("ImpRe%1").arg(g), moneda(re));
        }
    }
    // Discount and withholding are stored only when their amount is non-zero, with the rate taken
    // from DESCUENTO or IRPF.
    if (num("IMPDESCUENTO") != 0) {
        m_totales.insert(QStringLiteral("Dto"), formatNumber(num("DESCUENTO"), QStringLiteral("## %")));
        m_totales.insert(QStringLiteral("ImpDto"), moneda(num("IMPDESCUENTO")));
    }
    if (num("IMPIRPF") != 0) {
        m_totales.insert(QStringLiteral("Irpf"), formatNumber(num("IRPF"), QStringLiteral("##")));
        m_totales.insert(QStringLiteral("ImpIrpf"), moneda(num("IMPIRPF")));
    }
    m_totales.insert(QStringLiteral("Total"), moneda(num("TOTAL")));
    QString fp = txt("FORMAPAGO");
    // When an account is present, it follows the payment method after three spaces.
    if (!txt("CUENTA").isEmpty()) fp += QStringLiteral("   ") + txt("CUENTA");
    m_totales.insert(QStringLiteral("FormaPago"), fp);
}

// Reads a column at the engine's current row for the named source, clamped into the dataset.
// Outside a run m_motor is null and row 0 is read. An unknown column or an empty dataset gives an
// invalid QVariant.
QVariant TInformes::fila(Dataset *ds, const char *fuente, const char *campo) const
{
    const int i = ds->fieldIndex(QString::fromLatin1(campo));
    if (i < 0 || ds->isEmpty()) return QVariant();
    const int r = m_motor ? m_motor->filaActual(QString::fromLatin1(fuente)) : 0;
    return ds->valueAt(qBound(0, r, ds->recordCount() - 1), i);
}

// Remembers the engine for fila and variable. A group header starts a new document's totals and a
// group footer enables them, so totals variables print empty until the footer band.
void TInformes::antesDeBanda(const Banda &banda, const Motor &motor)
{
    m_motor = &motor;
    if (banda.tipo == TipoBanda::CabeceraGrupo) {
        m_pie = false;
        m_totales.clear();
        // Totals come from the document the report iterates; a quote or invoice selection left
        // open by an earlier report must not lend its amounts to this one.
        const bool fac = m_fuenteMaestra.compare(QLatin1String("frxDBFac"), Qt::CaseInsensitive) == 0;
        const bool pres = m_fuenteMaestra.compare(QLatin1String("frxDBPres"), Qt::CaseInsensitive) == 0;
        // With master frxDBFac only ZFac is read, and with frxDBPres only ZPres. With any other
        // master, each open one is read; when both are open, ZPres overwrites ZFac's values for
        // shared names.
        if (fac || (!pres && ZFac->isOpen()))
            preparaTotales(ZFac, motor.filaActual(QStringLiteral("frxDBFac")));
        if (pres || (!fac && ZPres->isOpen()))
            preparaTotales(ZPres, motor.filaActual(QStringLiteral("frxDBPres")));
    } else if (banda.tipo == TipoBanda::PieGrupo) {
        m_pie = true;
    }
}

// Returns true for every name it owns, even when the value is empty, and false for names it does
// not know.
bool TInformes::variable(const QString &nombre, QString &valor)
{
    // Built once on first use: the six fixed names, Base1 to Base4, and the VAT and surcharge rate
    // and amount names for groups 1 to 3.
    static const QSet<QString> totales = [] {
        QSet<QString> s{QStringLiteral("Dto"),     QStringLiteral("ImpDto"), QStringLiteral("Irpf"),
                        QStringLiteral("ImpIrpf"), QStringLiteral("Total"),  QStringLiteral("FormaPago")};
        for (int i = 1; i <= 4; ++i)
            s << QStringLiteral("Base%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            s << QStringLiteral("Iva%1").arg(i) << QStringLiteral("ImpIva%1").arg(i)
              << QStringLiteral("Re%1").arg(i) << QStringLiteral("ImpRe%1").arg(i);
        return s;
    }();
    if (totales.contains(nombre)) {
        // Totals print only after a group footer has set m_pie; in headers and details they are
        // empty strings.
        valor = m_pie ? m_totales.value(nombre) : QString();
        return true;
    }
    Dataset *emp = m_datos->ZEmp;
    const auto empresa = [emp](const char *c) {
        return emp->isOpen() && !emp->isEmpty() ? emp->field(QString::fromLatin1(c)).asString() : QString();
    };
    if (nombre == QLatin1String("date_short")) {
        valor = programLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        return true;
    }
    if (nombre == QLatin1String("lopd")) {
        valor = empresa("TXT_LOPD");
        return true;
    }
    if (nombre == QLatin1String("inscription")) {
        valor = empresa("INSCRITO");
        return true;
    }
    if (nombre == QLatin1String("Limites")) {
        valor = m_limites;
        return true;
    }
    if (nombre.compare(QLatin1String("TITULO"), Qt::CaseInsensitive) == 0) {
        valor = m_titulo;
        return true;
    }
    if (nombre.compare(QLatin1String("NOMBRE_MES"), Qt::CaseInsensitive) == 0) {
        // ZDiario is preferred when both are open. The month name is capitalised on its first
        // letter only, so a locale name given in capitals prints with the rest in lower case; a
        // month outside 1 to 12 prints empty.
        Dataset *ds = ZDiario->isOpen() ? ZDiario : ZIvaIrpf->isOpen() ? ZIvaIrpf : nullptr;
        valor.clear();
        if (ds && !ds->isEmpty()) {
            const int mes = fila(ds, ds == ZDiario ? "frxDBDiario" : "frxDBIvaIrpf", "MES").toInt();
            if (mes >= 1 && mes <= 12) {
                const QString n = programLocale().monthName(mes, QLocale::LongFormat);
                valor = n.left(1).toUpper() + n.mid(1).toLower();
            }
        }
        return true;
    }
    if (nombre == QLatin1String("PIE")) {
        valor.clear();
        return true;
    }
    const auto tasa = [&](const char *c) {
        return formatNumber(emp->field(QString::fromLatin1(c)).asFloat(), QStringLiteral("0.##"));
    };
    // Two-letter names choose the rate column by their last letter (N, R or S) and the caption by
    // their first (B or I). The rate comes from the company row and is left out when that row is
    // closed or empty.
    if (nombre == QLatin1String("BN") || nombre == QLatin1String("BR") || nombre == QLatin1String("BS") ||
        nombre == QLatin1String("IN") || nombre == QLatin1String("IR") || nombre == QLatin1String("IS")) {
        const char *col = nombre.endsWith(QLatin1Char('N'))   ? "IVA_GENERAL"
                          : nombre.endsWith(QLatin1Char('R')) ? "IVA_REDUCIDO"
                                                              : "IVA_SUPERREDUCIDO";
        valor = buscaTraduccion(nombre.startsWith(QLatin1Char('B')) ? 45 : 636) + QLatin1Char(' ') +
                (emp->isOpen() && !emp->isEmpty() ? tasa(col) : QString());
        return true;
    }
    if (nombre == QLatin1String("EX")) {
        valor = buscaTraduccion(299);
        return true;
    }
    if (nombre == QLatin1String("TIPO_347")) {
        valor.clear();
        if (Z347->isOpen() && !Z347->isEmpty())
            valor = buscaTraduccion(fila(Z347, "frxDB347", "TIPO").toInt() == 1 ? 100 : 143);
        return true;
    }
    // Checked last, so a numeric name reaches the translation table only when no other variable
    // matched it.
    if (esTextoDePlantilla(nombre)) {
        valor = buscaTraduccion(nombre);
        return true;
    }
    return false;
}
