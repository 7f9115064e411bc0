#pragma once
// The list-and-search window every list of the program derives from: the grid of the window's
// metadata over "SELECT * FROM <view>", the filter builder with its stored default filter and
// quick searches, find as you type over the visible columns, the active selector, row
// selection with footers, the reports and templates of the grid's report group, and an action
// bar (new, edit, delete, reload, optionally invoice) that a subclass fills through a
// description of its record cursor and record window plus a few virtual hooks.
#include "grids/datasetmodel.h"

#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <functional>

class Dataset;
class MarcaFiltro;
class MetaGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QStyleOptionViewItem;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TFFiltro;

/// What a list window knows of its records: the data-module dataset its record window edits,
/// the key that links a list row to it, the routines that load one record and prepare a new
/// one, the record window's class and the delete questions.
struct DefBusqueda
{
    QString ventana;                      ///< object name, also the grid's window name ("FBscClientes")
    std::function<Dataset *()> cursor;    ///< record cursor (Datos()->ZCli)
    QString clave = QStringLiteral("ID"); ///< list column and cursor column of the key
    std::function<bool(const QVariant &)> busca; ///< loads one record by key; true when found
    std::function<void()> nuevo;                 ///< prepares a new record in the cursor
    QString claseFicha;             ///< record window class ("TFClientes"), made by fabricaVentana
    bool fichaEnEdicion = true;     ///< the cursor is put into edit before the window shows
    QString textoBorraUno;          ///< delete question subject, one row (text id)
    QString textoBorraVarios;       ///< delete question subject, several rows (text id)
    bool captionsLiterales = false; ///< "&Nuevo", "&Modificar", "&Borrar", "&Recargar"
    bool accionFactura = false;     ///< the invoice action (caption text 80) is shown
};

/// A report of a list's report tree with the list's selection, as the report module takes it.
struct InformeDeLista
{
    QString plantilla; ///< template name (INFORME)
    int grupo = 0;     ///< report group (GRUPO)
    QString vista;     ///< the report's view (TABLA)
    QString orderBy;   ///< the report's order, else the list's sort field
    QString claves;    ///< selected rows' keys (listaSeleccion), empty for all
    QString where;     ///< the list's condition
};

class TFBusqueda : public QWidget
{
    Q_OBJECT
public:
    /// Installed by the report module's windows (the grid family knows no subsystem): preview
    /// or print a report of the tree, and open the designer on one. Unset, the report actions
    /// stay disabled.
    static std::function<void(const InformeDeLista &, bool imprimir)> imprimeInformeLista;
    static std::function<void(const InformeDeLista &)> disenaInformeLista;

    explicit TFBusqueda(const DefBusqueda &def, QWidget *parent = nullptr);
    ~TFBusqueda() override;

    const DefBusqueda &definicion() const { return m_def; }

    // --- state ---
    QString vista() const { return m_vista; }
    QString grupoInformes() const { return m_grupoInformes; }
    QString tipoClave() const { return m_tipoClave; }
    /// The text after WHERE of the list statement (empty: no condition).
    QString condicion() const { return m_condicion; }
    void setCondicion(const QString &c)
    {
        m_condicion = c;
        m_condicionDelFiltro = false;
    }
    /// Document kind for document generation ("PV", "FV"; empty in the base).
    QString tipoDocumento() const { return m_tipoDoc; }
    void setTipoDocumento(const QString &t) { m_tipoDoc = t; }
    /// The list's own query (read only, over the view).
    Dataset *ZBusca() const { return m_lista; }
    DatasetModel *modelo() const;
    /// Grid column last clicked with the right button (0 after any other click).
    int columnaDerecha() const;

    // --- operations ---
    /// The generic show: columns, filter fields, quick searches, default filter, reports tree.
    /// Subclasses run it first, then open the list (recargaLista). Runs once, from the first
    /// show event, unless called before.
    virtual void FormShow();
    /// Rebuilds the statement from view and condition and reopens; footers over all rows.
    void recargaLista();
    /// Reopens the list with its current statement; the sort field survives.
    virtual void aReloadExecute();
    /// Reopens keeping the position on the record last edited; refills the filter lists.
    virtual void refrescaLista();
    /// Re-reads only the rows of these keys (what a record window stored or deleted) and goes
    /// to irA's row when it is listed; the rest of the list keeps its rows, order, filters,
    /// ticks and position.
    void refrescaFilas(const QVariantList &claves, const QVariant &irA = QVariant());
    /// Find: from the first row, or from the row after the current one. True when found.
    bool buscaTexto(bool desdeInicio);
    /// Find next (the Siguiente label).
    bool SiguienteClick();
    /// Keys of the selected rows for reports: empty for all or none, quoted for text keys.
    QString listaSeleccion() const;
    /// Keys of the selected rows for document generation (never quoted).
    QString listaMarcados() const;
    void abreInformes();
    void abrePlantillas();
    /// The report of the tree's current leaf with this list's selection; false on a folder.
    bool informeActual(InformeDeLista &out) const;
    /// Preview (or print) and design of the tree's current report.
    void previewInforme(bool imprimir);
    void disenaInforme();
    /// Active selector: entry 0 "ACTIVO = 1", 1 "ACTIVO = 0", 2 none; then recargaLista.
    virtual void cbActivosChange();
    /// Footer toggles of the grid menu on the right-clicked column.
    void alternaPieColumna(FooterKind kind);
    /// Enabling of the toolbar and action bar after every data change of the list.
    virtual void ActiveSourceDataChange();
    /// Sorts by the column bound to a field as a click on its title would (marks cleared
    /// first); false when no column is bound to it.
    bool ordenaComoTitulo(const QString &campo);
    /// Shows the floating filter panel.
    void muestraPanelFiltro();
    /// What filters the list now, in words (the applied filter's lines and the filter-bar
    /// values, joined with "and"); empty when nothing filters it.
    QString filtroEnPalabras() const;
    /// The one-click remove of the filter marker: the applied filter's conditions and the
    /// filter-bar values go, and the list reloads unfiltered (the stored default is kept).
    void quitaFiltros();

    // --- actions (the action bar) ---
    virtual void alNewExecute();
    virtual void alEditExecute();
    virtual void alDelExecute();
    virtual void alFactExecute() {}
    /// Asks text 549; on yes the subclass copies the record (duplica) and the list lands on it.
    virtual void btDupClick();
    virtual void btFichaClick() {}
    virtual void btDocumentClick() {}
    /// Mails the current row's stored document to the row's address.
    void btEnvEmailClick();
    /// How a row's document is mailed (address, name, document id of PDF): the mail subsystem
    /// installs it, since the grid family knows no subsystem.
    static std::function<void(const QString &, const QString &, int)> enviaCorreoFila;
    /// Opens the template window (installed by the mail subsystem).
    static std::function<void()> abreVentanaPlantillas;
    /// Mail merge over the list's chosen rows (installed by the mail subsystem).
    static std::function<void(TFBusqueda *)> combinaCorreoLista;

    /// Generate documents for the selected rows (later: document store).
    virtual void btToPdfClick();

    // --- per-user placement (FORMS, section = window name) ---
    void guardaEstado();
    void restauraEstado();

    // --- controls ---
    QWidget *Panel14;                                           ///< left column
    QToolButton *hdAcciones, *hdBuscar, *hdFiltro, *hdInformes; ///< section headers 15, 16, 17, 23
    QWidget *pnlAcciones, *pnlBuscar, *pnlFiltro, *pnlInformes;
    QToolBar *barraAcciones;
    QAction *alNew, *alEdit, *alDel, *alReload, *alFact;
    QLineEdit *Search;
    QCheckBox *cbInicio;
    QComboBox *cbMode;
    QLabel *Siguiente;
    QLabel *Label1;
    QComboBox *cbActivos;
    QVBoxLayout *lySelectores; ///< where subclasses add their own selectors (below cbActivos)
    QTabWidget *pgInformes;
    QWidget *pgInf, *pgPlan;
    QTreeWidget *ArbolInf, *ArbolPlan;
    QToolButton *btPreview, *btDesign, *btPdf, *btDocPlan, *btPlantillas;
    QLabel *Titulo;
    QToolButton *btCerrar;
    QToolBar *ToolBar1;
    QToolButton *ToolButton2, *btDup, *btCheck, *btEmail, *btEnvEmail, *btSum, *btFicha, *btDocument,
        *btExcel, *btToPdf, *btOutLook;
    MetaGrid *smDBGridUI;
    /// Above the grid: the row count, and while a filter is on, the filter in words and the
    /// button that removes it.
    MarcaFiltro *pnlEstadoLista;
    QLabel *lbFilas, *lbFiltroActivo;
    QToolButton *btQuitaFiltro;
    /// Under the find box: what a find that matched nothing says.
    QLabel *lbSinResultado;
    TFFiltro *jvFiltro;
    QToolButton *btFiltro; ///< shows the floating filter panel
    QMenu *mnBusquedas;    ///< "Búsquedas ampliadas"
    QMenu *Operations;     ///< the five footer toggles

signals:
    /// The list was reopened (tests and subclasses that keep state per row).
    void listaAbierta();

protected:
    // --- hooks ---
    /// Copies the current row's record; returns the new record's key (null: nothing made).
    virtual QVariant duplica() { return QVariant(); }
    /// Paints one cell of the list; true when it painted it (the default painting is skipped).
    virtual bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
    {
        Q_UNUSED(p)
        Q_UNUSED(opt)
        Q_UNUSED(idx)
        return false;
    }
    /// Deletes the cursor's current record (loaded by key); the base removes it and applies it
    /// at once in one transaction. False when refused or failed.
    virtual bool borraRegistro();
    /// Shows the record window modally over the cursor's record; false when there is none.
    virtual bool muestraFicha();
    /// The key of a list row (list order), null when out of range.
    QVariant claveFila(int fila) const;
    /// A field of a list row (list order), null when the row or the field is not there.
    QVariant valorFila(int fila, const char *campo) const;
    /// The active selector's condition: "ACTIVO = 1", "ACTIVO = 0" or none.
    QString condicionActivos() const;
    /// The related record of the current row (the record whose ID is its ORIGEN): loaded into
    /// its cursor by busca, put into edit and shown modally in the window registered for clase.
    void abreRelacionado(const QString &clase, bool (*busca)(int), Dataset *cursor);
    /// Goes to the list row whose key column holds the value.
    bool irAClave(const QVariant &clave);
    /// Section visibility chosen by a subclass at construction.
    void muestraBuscar(bool on);
    void muestraFiltro(bool on);
    /// The active selector and its label (hidden in the base).
    void muestraActivos(bool on);
    /// Shows or hides a toolbar button.
    void muestraBoton(QToolButton *b, bool on);
    /// A control whose feature is not in this build: it stays disabled whatever the list holds.
    void setNoDisponible(QWidget *control);
    /// A control a subclass provides the feature of after all (undoes setNoDisponible).
    void setDisponible(QWidget *control);

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    DefBusqueda m_def;
    Dataset *m_lista;

private:
    void creaControles();
    void creaIzquierda();
    void creaDerecha();
    void conecta();
    void alternaSeccion(QWidget *pnl, QToolButton *cabecera);
    void congela(bool on);
    void abreLista();
    void ponBusquedasRapidas();
    void abreFiltroGuardado();
    void aplicaCondicionFiltro(const QString &c);
    void busquedaRapida(int idCampo, const QString &caption);
    void arbolInfCambia();
    void arbolPlanCambia();
    void actualizaMenuPie();
    void actualizaMarcaFiltro();
    void marcaBusqueda(bool encontrado);

    QString m_vista, m_grupoInformes, m_tipoClave;
    QString m_condicion;
    bool m_condicionDelFiltro = false; ///< m_condicion is the filter builder's
    QString m_tipoDoc;
    int m_idGrid = 0;
    bool m_mostrado = false;
    bool m_hayGrid = false;
    QList<QAction *> m_accionesPie;
    QAction *m_aBusquedas = nullptr;
    QWidget *m_derecha = nullptr;
    QPointer<QWidget> m_subventana;
    QSet<QWidget *> m_noDisponibles;
};

class TDatos;

/// The description of a list keyed by an integer ID: cursor is the data-module dataset the
/// record window edits, busca loads one record by ID (buscaCli) and nuevo prepares a new one;
/// uno and varios are the text ids of the delete questions.
DefBusqueda defPorId(const char *ventana, Dataset *TDatos::*cursor, const char *claseFicha,
                     bool (*busca)(int), void (*nuevo)(), const char *uno, const char *varios);
