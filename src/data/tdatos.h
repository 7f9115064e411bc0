#pragma once
// The data module: the one connection of the program and every shared dataset, opened in a
// fixed order, described by the metadata table and guarded by the record rules.
#include "database.h"
#include "dataset.h"

#include <QHash>
#include <QObject>
#include <array>

/// Where and how to connect, from the two configuration files.
struct ConexionConfig
{
    QString host;       ///< empty: embedded, the file is opened by this process
    QString dataFolder; ///< folder of the database file
    QString database;   ///< full path; when empty, dataFolder + "/Datos" + kDbVersion + ".fdb"
    QString user;       ///< database user; empty: SYSDBA
    QString password;   ///< empty: the server's factory default
    QString textFolder; ///< where the text-table file named in the settings lives
};

/// Fixed part of the database file name.
inline constexpr const char *kDbVersion = "25";

class TDatos;
/// Installs record rules into a data module. The data module installs the rules of its own
/// datasets; the subsystems' rules come from above it (instalaReglasSubsistemas in
/// core/subsistemas.h), since the data layer includes no subsystem.
using InstalaReglas = void (*)(TDatos &);

class TDatos : public QObject
{
    Q_OBJECT
public:
    /// reglas installs the subsystems' record rules once the datasets exist; null only for a
    /// data module that needs none of them.
    explicit TDatos(InstalaReglas reglas, QObject *parent = nullptr);
    ~TDatos() override;
    /// The single instance (created by whoever starts the program).
    static TDatos *instance();

    /// Connects and runs the opening sequence. Throws DbError naming the database when the
    /// connection fails; errors of single start-up datasets are ignored (they stay closed).
    void abrir(const ConexionConfig &cfg);
    void cerrar();
    bool conectado() const { return m_db.isOpen(); }
    Database &db() { return m_db; }
    QString textTableError() const { return m_textError; }

    /// Next value of a counter (NEW_ID); each call uses one value.
    int nuevoId(const QString &nombre);

    /// The metadata step on a dataset (labels, formats, required flags from CAMPOS).
    void ponCampos(Dataset &ds);
    void AfterOpen(Dataset &ds);
    /// Re-reads CAMPOS (after the metadata was edited).
    void cargaMetadatos();

    /// Shared delete confirmation: asks text 31, refuses silently on no.
    void beforeDelete(Dataset &ds);
    /// Shared store/edit/delete error handler.
    void error(Dataset &ds, const DbError &e, DataAction action);

    /// Category colours (Windows BGR values) and names for the agenda, categories 0-9.
    void cargaCategorias();
    std::array<int, 10> categoriaColor;
    std::array<QString, 10> categoriaNombre;

    /// The current user: ID of the first row of USUARIOS (0 when there is none).
    int usuarioActual() const { return m_usuario; }

    /// Window placement per user (FORMS rows: section = window name).
    QHash<QString, QString> leeSeccion(const QString &seccion);
    void grabaSeccion(const QString &seccion, const QHash<QString, QString> &valores);

    /// Edit format of money fields, from the system's currency decimals (set at start-up).
    void setFormatoMoneda(const QString &formato) { m_formatoMoneda = formato; }
    QString formatoMoneda() const { return m_formatoMoneda; }

    /// Settings derived from EMPRESA: code width and price rounding factor.
    void leeAjustes();
    int digitos() const { return m_digitos; }
    int factorPrecio() const { return m_factor; }
    static int factorDeDecimales(const QVariant &decimalesB);

    /// Advances an EMPRESA counter column by one in one atomic committed statement and returns
    /// the new value; ZEmp is updated in memory without becoming a pending change.
    int incrementaContador(const QString &columna);

    /// All datasets in design order.
    const QList<Dataset *> &datasets() const { return m_all; }
    Dataset *dataset(const QString &name) const;

    // Opened at start, in this order.
    Dataset *ZGrid, *ZEmp, *ZFPago, *ZBscUsr, *ZUsrCol, *ZGrids, *ZColUsrGrid, *ZDBStorage, *ZPais, *ZSector,
        *ZCat, *ZGrupo, *ZFamilia, *ZTipoGasto, *ZForm, *ZGrupo_Origen, *ZTipoIncidencia, *ZFiltro, *ZUsu,
        *ZAgentes, *ZCuentas, *ZRes, *ZBscServicio, *ZEnviado;
    // Opened on demand.
    Dataset *ZTablas, *ZCampos, *ZCarpetas, *ZLista, *ZCli, *ZArt, *ZInsCom, *ZInf, *ZBscTabla, *ZColGrid,
        *ZCol, *ZEnv, *ZEnvios, *ZSeguimiento, *ZSeg, *ZCab, *ZBscCli, *ZLin, *ZArticulos, *ZBscProve,
        *ZProve, *ZOtros, *ZGasto, *ZProvincia, *ZPres, *ZLinPres, *ZVer, *ZPlantillas, *ZBscOtros, *ZLOPD,
        *ZDoc, *ZFolders, *ZRemesa, *ZBscSeguro, *ZBscCliSeg, *ZAgenCli, *ZVentas, *ZCompras, *ZBscAgen,
        *ZFactura_Seguro, *ZCli_Seg, *ZAgen_Pend, *ZServ_Cia, *ZSmsPend, *ZSms, *ZSmsEnv;

private:
    struct Def;
    Dataset *make(const Def &d);
    void creaDatasets();
    void instalaReglas();
    void abreTablas();
    void applyMetadata(Dataset &ds, bool afterOpen);

    Database m_db;
    QList<Dataset *> m_all;
    QList<Dataset *> m_atStart;
    struct Meta
    {
        QString titulo, mascara, mascaraEdicion;
        bool moneda = false, requerido = false;
    };
    QHash<QString, Meta> m_meta; ///< key: TABLA + '\n' + CAMPO
    int m_usuario = 0;
    int m_digitos = 5;
    int m_factor = 1000;
    QString m_formatoMoneda = QStringLiteral("0.00");
    QString m_textError;
    ConexionConfig m_cfg;
    TDatos *m_previous = nullptr;
};

/// Advances an EMPRESA counter column on any connection (see TDatos::incrementaContador);
/// id selects the settings row when the table has one.
int avanzaContador(Database &db, const QString &columna, const QVariant &id = QVariant());

/// True for the counters that number issued invoices (series A, B and R): correlative by law, so
/// drawn only by tomaContador inside the transaction that stores the document.
bool contadorSinHuecos(const QString &columna);

/// Advances a gap-free counter inside the transaction open on db (std::logic_error when none is)
/// and returns the new value. Undoing that transaction gives the number back. Waits for another
/// workstation's store that holds the settings row (at most the lock timeout, then DbError "in
/// use").
int tomaContador(Database &db, const QString &columna, const QVariant &id = QVariant());

/// Headline of the error window for a database error, chosen by its kind.
QString titularError(const DbError &e);
/// The shared handler's error window: the headline by kind, the code and message as detail.
/// Used by the datasets' error handler and by every other place a DbError reaches the user.
void muestraErrorDb(const DbError &e);

/// Shorthand for the data module.
inline TDatos *Datos()
{
    return TDatos::instance();
}

/// Access-log entry (LOPD); a refused store is dropped silently.
void grabaLOPD(int id, const QString &operacion, const QString &destino, const QString &descripcion);

/// Pending-change handling of record windows. grabaDatos asks text 146 when the record has
/// unsaved changes and stores or cancels; true when the window may close.
bool grabaDatos(Dataset &ds);
/// As grabaDatos, with a Yes/No/Cancel question: Cancel keeps the window open.
/// For cached datasets: when something is pending asks text 146; yes applies, no discards.
/// True when every dataset ends in browse state.
bool grabaDatos2(const QList<Dataset *> &sets);
/// Applies the pending changes of cached datasets in one transaction. On failure rolls back,
/// shows text 32 and returns false with the changes still pending.
bool grabaDatosCache(const QList<Dataset *> &sets);
/// Drops the pending changes of cached datasets.
void cancelaDatosCache(const QList<Dataset *> &sets);
