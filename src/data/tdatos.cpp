/*
 * Builds the program's one database connection and every shared dataset from a table of
 * definitions, then opens them in a fixed sequence and applies per-field labels and formats read
 * from CAMPOS. The constructor creates the datasets and installs record rules. abrir connects,
 * reads the version, metadata and settings, and checks the schema before opening the start-up
 * datasets, reading settings and loading categories. A global pointer holds the current module,
 * and each module remembers the one it replaced. The free functions use that module for counters,
 * the access log and the shared store-or-cancel questions of record windows.
 */
#include "tdatos.h"

#include "claves.h"
#include "esquema.h"
#include "formato.h"
#include "mensajes.h"
#include "traduccion.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {
// The module most recently constructed and not yet destroyed; Datos() and grabaLOPD reach the data
// layer through it.
TDatos *g_instance = nullptr;
// Only ever incremented, so each module's connection gets a distinct name: the first is quelmar0,
// the next quelmar1, and so on.
int g_connections = 0;
} // namespace

// One row of the design table in creaDatasets; make turns it into a configured Dataset.
struct TDatos::Def
{
    // Address of the TDatos member pointer that receives the created dataset.
    Dataset **member;
    const char *name;
    const char *sql;
    // Table name used as the prefix of CAMPOS lookups; when empty, make installs no metadata hook.
    const char *metadata;
    const char *orderBy;
    // atStart puts the dataset in m_atStart for abreTablas, readOnly also withholds the shared
    // error handler, and cached turns on cached updates.
    bool atStart;
    bool readOnly;
    bool cached;
};

// m_previous is initialised from g_instance before the body overwrites it, so the destructor can
// hand the global back.
TDatos::TDatos(InstalaReglas reglas, QObject *parent)
    : QObject(parent), m_db(QStringLiteral("quelmar%1").arg(g_connections++)), m_previous(g_instance)
{
    g_instance = this;
    // These colours and the generated names stay until cargaCategorias reads ZCat successfully.
    categoriaColor = {0x800000, 0x0000FF, 0x00FFFF, 0x00FF00, 0x800080,
                      0x808000, 0xFF00FF, 0x008080, 0xFFFF00, 0x000080};
    for (int i = 0; i < 10; ++i)
        categoriaNombre[i] = QStringLiteral("Category %1").arg(i);
    // The dataset members are set only here, so the module's own rules and then the caller's
    // reglas must come after this call.
    creaDatasets();
    instalaReglas();
    if (reglas) reglas(*this);
    // requiredMessage belongs to Dataset, not to this module, so the last module constructed sets
    // it for all datasets. It shows the field's label, or its name when the label is empty,
    // followed by translated text 273.
    Dataset::requiredMessage = [](const FieldDef &d) {
        mensaje((d.label.isEmpty() ? d.name : d.label) + buscaTraduccion(QStringLiteral("273")));
    };
}

// The global is restored only when this module is still the current one; destroying an older
// module first leaves the newer one in place.
TDatos::~TDatos()
{
    cerrar();
    if (g_instance == this) g_instance = m_previous;
}

// Null before any module exists and after the last one is destroyed; grabaLOPD checks for that.
TDatos *TDatos::instance()
{
    return g_instance;
}

void TDatos::creaDatasets()
{
    // Design order: the start-up datasets in their opening order, then the others.
    const Def defs[] = {
        {&ZGrid, "ZGrid", "SELECT * FROM GRIDS", "", "", true, false, false},
        {&ZEmp, "ZEmp", "SELECT * FROM EMPRESA", "EMPRESA", "", true, false, false},
        {&ZFPago, "ZFPago", "SELECT * FROM FPAGO", "FPAGO", "DESCRIPCION", true, false, false},
        {&ZBscUsr, "ZBscUsr", "SELECT * FROM USUARIOS", "", "", true, true, false},
        {&ZUsrCol, "ZUsrCol", "SELECT * FROM USR_COLUMNS", "", "", true, false, false},
        {&ZGrids, "ZGrids", "SELECT * FROM GRIDS", "", "", true, false, false},
        {&ZColUsrGrid, "ZColUsrGrid", "SELECT * FROM USR_COLUMNS", "", "", true, false, false},
        {&ZDBStorage, "ZDBStorage", "SELECT * FROM FORMS WHERE USUARIO = :USUARIO", "", "", true, false,
         false},
        {&ZPais, "ZPais", "SELECT * FROM PAISES", "PAIS", "DESCRIPCION", true, false, false},
        {&ZSector, "ZSector", "SELECT * FROM SECTOR", "SECTOR", "DESCRIPCION", true, false, false},
        {&ZCat, "ZCat", "SELECT * FROM CATEGORIAS ORDER BY ID", "", "", true, false, false},
        {&ZGrupo, "ZGrupo", "SELECT * FROM GRUPO", "GRUPO", "DESCRIPCION", true, false, false},
        {&ZFamilia, "ZFamilia", "SELECT * FROM FAMILIA", "FAMILIA", "DESCRIPCION", true, false, false},
        {&ZTipoGasto, "ZTipoGasto", "SELECT * FROM TIPO_GASTO", "TIPO_GASTO", "DESCRIPCION", true, false,
         false},
        {&ZForm, "ZForm", "SELECT * FROM FORMULARIOS", "", "", true, false, false},
        {&ZGrupo_Origen, "ZGrupo_Origen", "SELECT * FROM GRUPO_ORIGEN", "", "", true, true, false},
        {&ZTipoIncidencia, "ZTipoIncidencia", "SELECT * FROM TIPO_INCIDENCIA", "", "DESCRIPCION", true, false,
         false},
        {&ZFiltro, "ZFiltro", "SELECT * FROM FILTRO", "FILTRO", "", true, false, false},
        {&ZUsu, "ZUsu", "SELECT * FROM USUARIOS", "USUARIOS", "", true, false, false},
        {&ZAgentes, "ZAgentes", "SELECT * FROM AGENTES", "AGENTES", "DESCRIPCION", true, false, false},
        {&ZCuentas, "ZCuentas", "SELECT * FROM CUENTAS", "CUENTAS", "CUENTA", true, false, false},
        {&ZRes, "ZRes", "SELECT * FROM RECURSOS", "RECURSOS", "", true, false, false},
        {&ZBscServicio, "ZBscServicio", "SELECT * FROM ARTICULOS WHERE BONO = 0 AND ACTIVO = 1", "",
         "DESCRIPCION", true, true, false},
        {&ZEnviado, "ZEnviado", "SELECT * FROM ENVIADO", "ENVIADO", "", true, false, false},

        {&ZTablas, "ZTablas", "SELECT * FROM TABLAS", "TABLAS", "", false, false, false},
        {&ZCampos, "ZCampos", "SELECT * FROM CAMPOS", "CAMPOS", "", false, false, false},
        {&ZCarpetas, "ZCarpetas", "SELECT * FROM PLANTILLA WHERE TIPO = 1", "PLANTILLA", "", false, false,
         false},
        {&ZLista, "ZLista", "", "", "", false, true, false},
        {&ZCli, "ZCli", "SELECT * FROM CLIENTES", "CLIENTES", "", false, false, false},
        {&ZArt, "ZArt", "SELECT * FROM ARTICULOS", "ARTICULOS", "", false, false, false},
        {&ZInsCom, "ZInsCom", "SELECT * FROM ENVIOS_DETALLE WHERE ID = :ID", "", "", false, false, false},
        {&ZInf, "ZInf", "SELECT * FROM INFORMES", "", "", false, true, false},
        {&ZBscTabla, "ZBscTabla", "SELECT * FROM TABLAS WHERE NOMBRE = :NOMBRE", "", "", false, true, false},
        {&ZColGrid, "ZColGrid",
         "SELECT * FROM VGRIDS WHERE GRID = :GRID AND USUARIO = :USUARIO ORDER BY VISIBLE,POSICION,IDCAMPO",
         "", "", false, true, false},
        {&ZCol, "ZCol", "SELECT * FROM CAMPOS", "", "", false, true, false},
        {&ZEnv, "ZEnv", "SELECT * FROM ENVIOS_DETALLE WHERE ORIGEN = :ID", "ENVIOS_DETALLE", "", false, false,
         false},
        {&ZEnvios, "ZEnvios", "SELECT * FROM ENVIOS WHERE ID = :ID", "", "", false, false, false},
        {&ZSeguimiento, "ZSeguimiento", "SELECT * FROM VSEG_FICHA", "VSEGUIMIENTO_CLIENTE", "", false, true,
         false},
        {&ZSeg, "ZSeg", "SELECT * FROM SEGUIMIENTO", "SEGUIMIENTO", "", false, false, false},
        {&ZCab, "ZCab", "SELECT * FROM VENTAS", "VENTAS", "", false, false, true},
        {&ZBscCli, "ZBscCli", "SELECT * FROM CLIENTES WHERE ACTIVO = 1 AND SEGURO = 0 ORDER BY NOMBRE",
         "VBUSCA_CLIENTES", "", false, true, false},
        {&ZLin, "ZLin", "SELECT * FROM LIN_VEN", "LIN_VEN", "", false, false, true},
        {&ZArticulos, "ZArticulos", "SELECT * FROM ARTICULOS", "", "", false, true, false},
        {&ZBscProve, "ZBscProve", "SELECT * FROM PROVEEDORES ORDER BY NOMBRE", "VBUSCA_PROVEEDORES", "",
         false, true, false},
        {&ZProve, "ZProve", "SELECT * FROM PROVEEDORES", "PROVEEDORES", "", false, false, false},
        {&ZOtros, "ZOtros", "SELECT * FROM OTROS", "OTROS", "", false, false, false},
        {&ZGasto, "ZGasto", "SELECT * FROM GASTOS", "GASTOS", "", false, false, false},
        {&ZProvincia, "ZProvincia", "SELECT * FROM PROVINCIAS", "PROVINCIAS", "DESCRIPCION", false, false,
         false},
        {&ZPres, "ZPres", "SELECT * FROM VENTAS", "VENTAS", "", false, false, true},
        {&ZLinPres, "ZLinPres", "SELECT * FROM LIN_VEN", "LIN_VEN", "", false, false, true},
        {&ZVer, "ZVer", "SELECT * FROM VERSION", "", "", false, true, false},
        {&ZPlantillas, "ZPlantillas", "SELECT * FROM PLANTILLA", "PLANTILLA", "", false, false, false},
        {&ZBscOtros, "ZBscOtros", "SELECT * FROM VOTROS", "VOTROS", "", false, true, false},
        {&ZLOPD, "ZLOPD", "SELECT * FROM LOPD", "", "", false, false, false},
        {&ZDoc, "ZDoc", "SELECT * FROM DOCUMENTOS", "DOCUMENTOS", "", false, false, false},
        {&ZFolders, "ZFolders", "SELECT * FROM CARPETAS", "CARPETAS", "", false, false, false},
        {&ZRemesa, "ZRemesa", "SELECT * FROM REMESA", "REMESA", "", false, false, false},
        {&ZBscSeguro, "ZBscSeguro", "SELECT * FROM VSEGURO", "VSEGURO", "NOMBRE", false, true, false},
        {&ZBscCliSeg, "ZBscCliSeg", "SELECT * FROM VCLI_SEG", "", "", false, true, false},
        {&ZAgenCli, "ZAgenCli", "SELECT * FROM VAGENDA", "VAGENDA", "", false, true, false},
        {&ZVentas, "ZVentas", "SELECT * FROM VVENTAS", "VVENTAS", "", false, true, false},
        {&ZCompras, "ZCompras", "SELECT * FROM VCOMPRAS", "VCOMPRAS", "", false, true, false},
        {&ZBscAgen, "ZBscAgen", "SELECT * FROM VAGENDA", "VAGENDA", "", false, true, false},
        {&ZFactura_Seguro, "ZFactura_Seguro", "SELECT * FROM VFACTURA_SEGURO", "VVENTAS", "", false, true,
         false},
        {&ZCli_Seg, "ZCli_Seg", "SELECT * FROM CLIENTES", "", "", false, true, false},
        {&ZAgen_Pend, "ZAgen_Pend", "SELECT * FROM VAGENDA", "", "", false, true, false},
        {&ZServ_Cia, "ZServ_Cia", "SELECT * FROM SERV_CIA", "SERV_CIA", "", false, false, false},
        {&ZSmsPend, "ZSmsPend",
         "SELECT * FROM VAGENDA WHERE FECHA = :FECHA AND ID NOT IN (SELECT DISTINCT ANOTACION FROM SMS) "
         "AND MOVIL LIKE ('6%')",
         "VAGENDA", "INICIO", false, true, false},
        {&ZSms, "ZSms", "SELECT * FROM SMS", "SMS", "", false, false, false},
        {&ZSmsEnv, "ZSmsEnv", "SELECT * FROM SMS WHERE FECHA = :FECHA", "SMS", "NOMBRE", false, true, false},
    };
    // m_all keeps every dataset in table order for dataset() and cerrar(). m_atStart keeps only
    // the start-up rows, and abreTablas opens them in that order.
    for (const Def &d : defs) {
        Dataset *ds = make(d);
        *d.member = ds;
        m_all << ds;
        if (d.atStart) m_atStart << ds;
    }
    // The agenda look-ups show the start as a time of day.
    for (Dataset *ds : {ZBscAgen, ZSmsPend}) {
        // This replaces the hook that make installed, because both datasets have a metadata name.
        // ponCampos is therefore called first, so that its date format on INICIO is overridden
        // here afterwards.
        ds->onFieldsReady = [this](Dataset &x) {
            ponCampos(x);
            const int i = x.fieldIndex(QStringLiteral("INICIO"));
            // A negative index means the result has no INICIO column; nothing is changed then.
            if (i >= 0) {
                x.fieldDef(i).displayFormat = QStringLiteral("hh:nn");
                x.fieldDef(i).label = buscaTraduccion(QStringLiteral("241"));
            }
        };
    }
    // These key fields are set after creation; ZLOPD is given an empty list.
    ZArt->setKeyFields({QStringLiteral("ARTICULO")});
    ZLOPD->setKeyFields({});
    ZUsrCol->setKeyFields({QStringLiteral("ID"), QStringLiteral("USUARIO")});
    ZColUsrGrid->setKeyFields({QStringLiteral("ID"), QStringLiteral("USUARIO")});
    ZCat->setKeyFields({QStringLiteral("ID")});
}

// Every dataset shares m_db and takes this module as parent, so the datasets live as long as the
// module does.
Dataset *TDatos::make(const Def &d)
{
    auto *ds = new Dataset(&m_db, QString::fromLatin1(d.name), this);
    ds->setSql(QString::fromLatin1(d.sql));
    ds->setMetadataName(QString::fromLatin1(d.metadata));
    ds->setOrderBy(QString::fromLatin1(d.orderBy));
    ds->setReadOnly(d.readOnly);
    ds->setCachedUpdates(d.cached);
    // Datasets without a metadata name get no hook; ZEmp's hook is swapped for AfterOpen later, in
    // abrir.
    if (!ds->metadataName().isEmpty()) ds->onFieldsReady = [this](Dataset &x) { ponCampos(x); };
    // Read-only datasets are left without the shared error handler.
    if (!d.readOnly) ds->onError = [this](Dataset &x, const DbError &e, DataAction a) { error(x, e, a); };
    return ds;
}

// Linear search on the objectName that make sets from Def.name; returns nullptr when no dataset
// has that name.
Dataset *TDatos::dataset(const QString &name) const
{
    for (Dataset *ds : m_all)
        if (ds->objectName() == name) return ds;
    return nullptr;
}

void TDatos::abrir(const ConexionConfig &cfg)
{
    // The configuration is kept before anything is closed, so it is stored even when opening then
    // fails.
    m_cfg = cfg;
    // Closing first lets abrir run again on a module that is already connected.
    cerrar();
    DbLocation loc;
    loc.host = cfg.host;
    // With database empty and dataFolder C:/d, the path becomes C:/d/Datos25.fdb, since kDbVersion
    // is "25"; a non-empty database is used exactly as given.
    loc.path =
        cfg.database.isEmpty()
            ? QDir(cfg.dataFolder)
                  .filePath(QStringLiteral("Datos") + QLatin1String(kDbVersion) + QStringLiteral(".fdb"))
            : cfg.database;
    // Only the embedded case, with an empty host, is made absolute and checked on disk. With a
    // host, the path is passed on unchanged.
    if (loc.host.isEmpty()) {
        loc.path = QFileInfo(loc.path).absoluteFilePath();
        // The embedded engine would create nothing, but its message does not say which file.
        if (!QFileInfo::exists(loc.path))
            throw DbError(-902, QStringLiteral("The database %1 does not exist").arg(loc.path));
    }
    // An empty user is replaced by SYSDBA; the password is passed as given, even when empty.
    m_db.open(loc, cfg.user.isEmpty() ? QStringLiteral("SYSDBA") : cfg.user, cfg.password);

    // conecta: version, metadata and settings, then the text table named by the settings.
    ZVer->open();
    ZCol->open();
    cargaMetadatos();
    // ZEmp is opened here only to read RECURSO and is closed again below. abreTablas reopens it
    // after its hook becomes AfterOpen, so the money edit format reaches it.
    ZEmp->open();
    m_textError.clear();
    // An empty EMPRESA table means no text table is loaded.
    const QString recurso = ZEmp->isEmpty() ? QString() : ZEmp->field(QStringLiteral("RECURSO")).asString();
    if (!recurso.isEmpty()) {
        // A relative resource name is resolved against textFolder.
        const QString path = QDir::isAbsolutePath(recurso) ? recurso : QDir(cfg.textFolder).filePath(recurso);
        // A failed load does not stop the opening; the error is kept for textTableError and
        // cleared on the next abrir.
        if (!TextTable::instance().load(path)) m_textError = TextTable::instance().lastError();
    }
    ZEmp->close();
    // A database of another schema version is not worked on; the text table is loaded by now,
    // so the user reads what to do in the clinic's language.
    const QString aviso = avisoVersionEsquema(versionEsquema(m_db), loc.display());
    // A non-empty warning means the schema does not match. Everything is closed again and the
    // warning is thrown as a DbError with code 0.
    if (!aviso.isEmpty()) {
        cerrar();
        throw DbError(0, aviso);
    }
    ZEmp->onFieldsReady = [this](Dataset &x) { AfterOpen(x); };
    // abreTablas must come first: it opens ZEmp, which leeAjustes reads, and it sets the user,
    // which leeSeccion and grabaSeccion use.
    abreTablas();
    leeAjustes();
    cargaCategorias();
}

void TDatos::cerrar()
{
    for (Dataset *ds : m_all)
        ds->close();
    m_db.close();
}

// ZEmp is opened before the loop, so the loop skips it as already open.
void TDatos::abreTablas()
{
    ZEmp->open();
    for (Dataset *ds : m_atStart) {
        if (ds->isOpen()) continue;
        // Failures are swallowed one dataset at a time, so one bad table does not stop the
        // datasets after it.
        try {
            ds->open();
        } catch (const std::exception &) {
            // A start-up dataset that cannot open stays closed; its window will say why.
        }
        // The user is taken from the ID of ZBscUsr's current row right after it opens; an empty
        // result gives user 0.
        if (ds == ZBscUsr)
            m_usuario = ZBscUsr->isEmpty() ? 0 : ZBscUsr->field(QStringLiteral("ID")).asInteger();
    }
}

// Each call consumes one value of the named generator, even when the row that used it is never
// stored.
int TDatos::nuevoId(const QString &nombre)
{
    return m_db.newId(nombre);
}

void TDatos::cargaMetadatos()
{
    // The cache is rebuilt from scratch, so CAMPOS rows deleted since the last call disappear from
    // it.
    m_meta.clear();
    if (!ZCol->isOpen()) ZCol->open();
    const int iT = ZCol->fieldIndex(QStringLiteral("TABLA")), iC = ZCol->fieldIndex(QStringLiteral("CAMPO")),
              iTit = ZCol->fieldIndex(QStringLiteral("TITULO")),
              iM = ZCol->fieldIndex(QStringLiteral("MASCARA")),
              iME = ZCol->fieldIndex(QStringLiteral("MASCARA_EDICION")),
              iMon = ZCol->fieldIndex(QStringLiteral("MONEDA")),
              iR = ZCol->fieldIndex(QStringLiteral("REQUERIDO"));
    // The key is TABLA, a newline and CAMPO; for example, VENTAS and TOTAL give "VENTAS\nTOTAL". A
    // later row with the same pair replaces the earlier one.
    for (int r = 0; r < ZCol->recordCount(); ++r) {
        Meta m;
        m.titulo = dbText(ZCol->valueAt(r, iTit));
        m.mascara = dbText(ZCol->valueAt(r, iM));
        m.mascaraEdicion = dbText(ZCol->valueAt(r, iME));
        // Only a value that converts to 1 counts as true; 0, 2 or null give false.
        m.moneda = ZCol->valueAt(r, iMon).toInt() == 1;
        m.requerido = ZCol->valueAt(r, iR).toInt() == 1;
        // Exact, case-sensitive match on both names.
        m_meta.insert(dbText(ZCol->valueAt(r, iT)) + QLatin1Char('\n') + dbText(ZCol->valueAt(r, iC)), m);
    }
}

// Fields that have no CAMPOS row under the dataset's metadata name are left untouched.
void TDatos::applyMetadata(Dataset &ds, bool afterOpen)
{
    const QString t = ds.metadataName();
    if (t.isEmpty()) return;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        FieldDef &f = ds.fieldDef(i);
        auto it = m_meta.constFind(t + QLatin1Char('\n') + f.name);
        if (it == m_meta.constEnd()) continue;
        const Meta &m = *it;
        // Dates and timestamps take the stored mask, or dd/mm/yyyy hh:nn when the mask is empty.
        if (f.type == QMetaType::QDate || f.type == QMetaType::QDateTime) {
            f.displayFormat = m.mascara.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : m.mascara;
        } else if (f.type == QMetaType::Double || f.type == QMetaType::Float) {
            // Money fields are flagged as currency. They get the module's money edit format only
            // on the AfterOpen path, and a non-empty MASCARA_EDICION set just below replaces it.
            if (m.moneda) {
                f.currency = true;
                if (afterOpen) f.editFormat = m_formatoMoneda;
            } else if (!m.mascara.isEmpty()) {
                f.displayFormat = m.mascara;
            }
            if (!m.mascaraEdicion.isEmpty()) f.editFormat = m.mascaraEdicion;
        }
        // The metadata can only turn the required flag on; a field already required stays
        // required.
        if (m.requerido) f.required = true;
        // The label of every matched field is replaced by the translation of TITULO, whatever type
        // the field has.
        f.label = buscaTraduccion(m.titulo);
    }
}

// The plain metadata step: formats and labels, with no money edit format.
void TDatos::ponCampos(Dataset &ds)
{
    applyMetadata(ds, false);
}
// The ZEmp variant, installed in abrir; it also gives money fields the module's money edit format.
void TDatos::AfterOpen(Dataset &ds)
{
    applyMetadata(ds, true);
}

// When the user declines text 31, the delete is aborted without any further message.
void TDatos::beforeDelete(Dataset &)
{
    if (!Confirm(buscaTraduccion(QStringLiteral("31")))) abortSilently();
}

// The error window is always shown first. A reload is offered only for a changed record that still
// exists, on a store from edit state, with no transaction open and after the user agrees to text
// 5353.
void TDatos::error(Dataset &ds, const DbError &e, DataAction action)
{
    muestraErrorDb(e);
    // Another workstation stored this record since it was read: offer to read it again rather
    // than leave the user storing against a copy that can never be stored.
    if (e.kind() == DbErrorKind::Changed && !e.recordGone() && action == DataAction::Post &&
        ds.state() == DsState::Edit && Database::transaccionesAbiertas() == 0 &&
        Confirm(buscaTraduccion(QStringLiteral("5353")))) {
        try {
            // A second failure while rereading is only shown, with text 96 as the headline; it is
            // not passed on.
            ds.reloadCurrent();
        } catch (const DbError &again) {
            MostrarError(buscaTraduccion(QStringLiteral("96")), again.message());
        }
    }
}

// Kinds without their own headline, including Other, end at the generic text 96.
QString titularError(const DbError &e)
{
    switch (e.kind()) {
    case DbErrorKind::InUse:
        return QStringLiteral("Dato en uso");
    case DbErrorKind::KeyViolation:
        return mensajeClaveDuplicada(e); // the field's own "already in use" text
    case DbErrorKind::Changed:
        return buscaTraduccion(QStringLiteral("98"));
    case DbErrorKind::ConnectionLost:
        return buscaTraduccion(QStringLiteral("5400"));
    case DbErrorKind::Other:
        break;
    }
    return buscaTraduccion(QStringLiteral("96"));
}

void muestraErrorDb(const DbError &e)
{
    // The detail line holds the display code, a carriage return and then the driver's message.
    MostrarError(titularError(e), QString::number(e.displayCode()) + QLatin1Char('\r') + e.message());
}

void TDatos::cargaCategorias()
{
    try {
        // Read again each time: another workstation may have changed a colour or a name. Ten
        // rows; a category being edited here is left as it is.
        if (!ZCat->isOpen())
            ZCat->open();
        else if (!ZCat->isEditing() && !ZCat->hasPendingChanges())
            ZCat->refresh();
    } catch (const std::exception &) {
        return; // the values read before (at first the design defaults) stay
    }
    // When the first open failed there is nothing to read, and the earlier values stay as they
    // are.
    if (!ZCat->isOpen()) return;
    // The row reads are bracketed by disableControls and enableControls.
    ZCat->disableControls();
    const int iId = ZCat->fieldIndex(QStringLiteral("ID")), iC = ZCat->fieldIndex(QStringLiteral("COLOR")),
              iD = ZCat->fieldIndex(QStringLiteral("DESCRIPCION"));
    for (int r = 0; r < ZCat->recordCount(); ++r) {
        const int id = ZCat->valueAt(r, iId).toInt();
        // Only IDs from 0 to 9 are used, which keeps the array index in range. When two rows share
        // an ID, the later row wins.
        if (id < 0 || id > 9) continue;
        categoriaColor[id] = ZCat->valueAt(r, iC).toInt();
        categoriaNombre[id] = dbText(ZCat->valueAt(r, iD));
    }
    ZCat->enableControls();
}

// Returns an empty hash when the current user has no rows in the section; for a key that appears
// twice, the last row read wins.
QHash<QString, QString> TDatos::leeSeccion(const QString &seccion)
{
    QHash<QString, QString> out;
    const auto r =
        m_db.exec(QStringLiteral("SELECT CLAVE, VALOR FROM FORMS WHERE USUARIO = ? AND SECCION = ?"),
                  {m_usuario, seccion});
    for (const auto &row : r.rows)
        out.insert(dbText(row.value(0)), dbText(row.value(1)));
    return out;
}

// Each key is first updated and inserted only when no row matched, all inside one transaction.
// Keys that are in the table but not in valores are left alone.
void TDatos::grabaSeccion(const QString &seccion, const QHash<QString, QString> &valores)
{
    m_db.transaction([&] {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
            const auto r = m_db.exec(
                QStringLiteral("UPDATE FORMS SET VALOR = ? WHERE USUARIO = ? AND SECCION = ? AND CLAVE = ?"),
                {it.value(), m_usuario, seccion, it.key()});
            // A new row takes its ID from the FORMS generator, so every inserted key consumes one
            // value.
            if (r.affected == 0)
                m_db.exec(QStringLiteral(
                              "INSERT INTO FORMS (ID, USUARIO, SECCION, CLAVE, VALOR) VALUES (?,?,?,?,?)"),
                          {nuevoId(QStringLiteral("FORMS")), m_usuario, seccion, it.key(), it.value()});
        }
    });
}

// A null value gives 1000 and text that is not a number gives 100000. Otherwise "1" gives 10, "2"
// gives 100, "4" gives 10000, both "0" and "3" give 1000, and any other number gives 100000.
int TDatos::factorDeDecimales(const QVariant &decimalesB)
{
    if (decimalesB.isNull()) return 1000;
    bool ok = false;
    const int d = dbText(decimalesB).toInt(&ok);
    if (!ok) return 100000;
    switch (d) {
    case 0:
        return 1000;
    case 1:
        return 10;
    case 2:
        return 100;
    case 3:
        return 1000;
    case 4:
        return 10000;
    default:
        return 100000;
    }
}

void TDatos::leeAjustes()
{
    // With EMPRESA closed or empty, the previous settings are kept; at first these are 5 and 1000.
    if (!ZEmp->isOpen() || ZEmp->isEmpty()) return;
    const int dig = ZEmp->field(QStringLiteral("DIGITOS")).asInteger();
    // A DIGITOS of 0 falls back to a width of 5.
    m_digitos = dig != 0 ? dig : 5;
    m_factor = factorDeDecimales(ZEmp->field(QStringLiteral("DECIMALES_B")).value());
}

int TDatos::incrementaContador(const QString &columna)
{
    QVariant id;
    // The ID stays null when EMPRESA has no open row or no ID column, and the procedures then
    // receive a typed integer null.
    if (ZEmp->isOpen() && !ZEmp->isEmpty() && ZEmp->hasField(QStringLiteral("ID")))
        id = ZEmp->field(QStringLiteral("ID")).value();
    const bool sinHuecos = contadorSinHuecos(columna);
    const int value = sinHuecos ? tomaContador(m_db, columna, id) : avanzaContador(m_db, columna, id);
    if (ZEmp->isOpen() && !ZEmp->isEmpty()) {
        // The in-memory EMPRESA row follows the committed value without becoming a pending change.
        ZEmp->setStoredValue(columna, value);
        if (sinHuecos) {
            QPointer<Dataset> emp(ZEmp);
            // On rollback of a gap-free draw, the shown value goes back by one, provided the
            // dataset still exists and shows the drawn number. For example, a drawn 120 goes back
            // to 119; if a later draw has replaced it, the value is left alone.
            m_db.alDeshacer([emp, columna, value] {
                if (emp && emp->isOpen() && !emp->isEmpty() && emp->field(columna).asInteger() == value)
                    emp->setStoredValue(columna, value - 1);
            });
        }
    }
    return value;
}

int avanzaContador(Database &db, const QString &columna, const QVariant &id)
{
    static const QStringList allowed = {QStringLiteral("HISTORIA"),  QStringLiteral("FACTURA_A"),
                                        QStringLiteral("FACTURA_B"), QStringLiteral("FACTURA_R"),
                                        QStringLiteral("PROFORMA"),  QStringLiteral("PRESUPUESTO")};
    // Any column outside this list is refused before the database is touched.
    if (!allowed.contains(columna))
        throw std::invalid_argument("not a settings counter: " + columna.toStdString());
    // The database advances the counter in a transaction of its own (retrying when another
    // workstation drew at the same moment), so a number is never drawn twice and a caller's
    // transaction, however long, never holds the settings row.
    const QVariant v = db.scalar(QStringLiteral("EXECUTE PROCEDURE AVANZA_CONTADOR(?, ?)"),
                                 {columna, id.isNull() ? QVariant(QMetaType(QMetaType::Int)) : id});
    bool ok = false;
    const int value = v.toInt(&ok);
    // A result that does not convert to an integer is reported as a DbError with code 0.
    if (!ok) throw DbError(0, QStringLiteral("The settings counter %1 gave no value").arg(columna));
    return value;
}

bool contadorSinHuecos(const QString &columna)
{
    // Only the three invoice series count as gap-free; every other column goes through
    // avanzaContador.
    return columna == QLatin1String("FACTURA_A") || columna == QLatin1String("FACTURA_B") ||
           columna == QLatin1String("FACTURA_R");
}

int tomaContador(Database &db, const QString &columna, const QVariant &id)
{
    if (!contadorSinHuecos(columna))
        throw std::invalid_argument("not a gap-free counter: " + columna.toStdString());
    // Without an open transaction the drawn number could not be given back, so the call is
    // refused.
    if (!db.inTransaction())
        throw std::logic_error("an invoice number is drawn only inside the transaction that stores it");
    // The third argument passes the connection's lock-wait threshold in milliseconds to the
    // procedure.
    const QVariant v = db.scalar(
        QStringLiteral("EXECUTE PROCEDURE TOMA_CONTADOR(?, ?, ?)"),
        {columna, id.isNull() ? QVariant(QMetaType(QMetaType::Int)) : id, db.lockWaitThresholdMs()});
    bool ok = false;
    const int value = v.toInt(&ok);
    if (!ok) throw DbError(0, QStringLiteral("The settings counter %1 gave no value").arg(columna));
    return value;
}

// ---------------------------------------------------------------- shared routines

void grabaLOPD(int id, const QString &operacion, const QString &destino, const QString &descripcion)
{
    TDatos *d = Datos();
    // With no module or no connection, the log entry is skipped without any message.
    if (!d || !d->conectado()) return;
    Dataset *z = d->ZLOPD;
    try {
        // ZLOPD is reopened with a query filtered on FECHA IS NULL before the new row is appended.
        z->reopen(QStringLiteral("SELECT * FROM LOPD WHERE FECHA IS NULL"));
        // The error handler is saved and cleared so that a failed store shows nothing. It is put
        // back only on the normal path.
        auto old = z->onError;
        z->onError = nullptr; // the access log never bothers the user
        z->append();
        z->field(QStringLiteral("FECHA")).setValue(QDateTime::currentDateTime());
        z->field(QStringLiteral("USR")).setValue(d->usuarioActual());
        z->field(QStringLiteral("ID")).setValue(id);
        // The texts are cut to 15, 25 and 100 characters before they are stored.
        z->field(QStringLiteral("OPERACION")).setValue(operacion.left(15));
        z->field(QStringLiteral("DESTINO")).setValue(destino.left(25));
        z->field(QStringLiteral("DESCRIPCION")).setValue(descripcion.left(100));
        // A refused store is cancelled, so the dataset does not stay in insert state.
        if (!z->post()) z->cancel();
        z->onError = old;
    } catch (const std::exception &) {
        if (z->isEditing()) z->cancel();
    }
}

bool grabaDatos(Dataset &ds)
{
    // A dataset that is not being edited has nothing to store, so the window may close.
    if (!ds.isEditing()) return true;
    if (ds.isModified()) {
        // Yes stores, and a failed store returns false with the record still in edit. No cancels
        // the changes.
        if (Confirm(buscaTraduccion(QStringLiteral("146")))) {
            if (!ds.post()) return false;
        } else {
            ds.cancel();
        }
    } else {
        ds.cancel();
    }
    // True only when the record ended up out of edit state.
    return !ds.isEditing();
}

bool grabaDatos2(const QList<Dataset *> &sets)
{
    bool pending = false;
    // The question is asked when any dataset has cached changes or an edited, modified record.
    for (Dataset *ds : sets)
        if (ds->hasPendingChanges() || (ds->isEditing() && ds->isModified())) pending = true;
    if (pending) {
        if (Confirm(buscaTraduccion(QStringLiteral("146")))) {
            if (!grabaDatosCache(sets)) return false;
        } else {
            cancelaDatosCache(sets);
        }
    }
    // Any dataset still in edit state keeps the window open, even when nothing was pending.
    for (Dataset *ds : sets)
        if (ds->isEditing()) return false;
    return true;
}

bool grabaDatosCache(const QList<Dataset *> &sets)
{
    try {
        // All the datasets' cached changes are applied in one call.
        Dataset::applyUpdates(sets);
    } catch (const DbError &e) {
        mensaje(buscaTraduccion(QStringLiteral("32")) + QLatin1Char('\n') +
                (e.kind() == DbErrorKind::KeyViolation ? mensajeClaveDuplicada(e) : e.message()));
        return false;
    }
    return true;
}

void cancelaDatosCache(const QList<Dataset *> &sets)
{
    for (Dataset *ds : sets) {
        // The record being edited is cancelled before the cached changes are dropped.
        ds->cancel();
        ds->cancelUpdates();
    }
}
