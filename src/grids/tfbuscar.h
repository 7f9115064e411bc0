#pragma once
// The lookup pickers: a small modal window over one table or view that lets the user choose a
// row (or several) while working in a record window: the patient of a quote, the supplier of an
// expense, the product of a line, the services an insurer covers, the original invoice of a
// rectifying invoice. Each member is created once and kept; every showing rebuilds its columns
// from the grid metadata and reloads its rows, so layout and record changes appear at once.
//
// Caller protocol:
//   auto *p = TFBuscarCliente::instancia(this);
//   p->setClaveInicial(id);            // or setArticuloInicial(code); optional
//   p->setCondicion("ACTIVO = 1");     // optional; only for this showing
//   if (p->exec() == QDialog::Accepted) id = p->lista()->field("ID").asInteger();
// Multi-selection pickers: walk filasSeleccionadas() and read p->valor(row, "ARTICULO").
// A window that may not include the members' header reaches the same kept picker through the
// window registry: TFBuscar *p = picker("TFBuscarProveedor", this); (null when not registered;
// never delete it). A kept picker remembers nothing of a caller: when it closes, the condition,
// the initial key and the criteria of its panel go back to none, so every caller starts from its
// own condition. What the user arranged (sort, column layout, place) stays.
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QVector>

class Dataset;
class FormPlacement;
class MarcaFiltro;
class MetaGrid;
class QAction;
class QPushButton;
class QToolBar;
class QWidget;
class TDatos;

class TFBuscar : public QDialog
{
    Q_OBJECT
public:
    /// nombre is the window name under which the grid's metadata is kept ("FBuscarCliente").
    explicit TFBuscar(const QString &nombre, QWidget *parent = nullptr);
    ~TFBuscar() override;

    // --- caller protocol ---
    /// Identifier (ID) on which the list is positioned after loading; 0: none.
    void setClaveInicial(int id);
    int claveInicial() const { return m_claveInicial; }
    /// Product code (ARTICULO) on which the list is positioned after loading; empty: none.
    void setArticuloInicial(const QString &codigo);
    QString articuloInicial() const { return m_articuloInicial; }
    /// The caller's condition: text placed after WHERE in the list statement; empty: every row.
    /// It is SQL written by the program: values in it go through sqlQuote. It holds for the
    /// next showing only.
    void setCondicion(const QString &condicion);
    /// What the list statement is filtered by: the caller's condition and the criteria of the
    /// member's panel, both when both are set.
    QString condicion() const;
    /// The table or view listed (VISTA of the grid's metadata row).
    QString vista() const { return m_vista; }
    /// The picker's list; after OK its current row is the chosen one.
    Dataset *lista() const;
    /// Ticked rows of a multi-selection picker, in list order.
    QVector<int> filasSeleccionadas() const;
    /// A field of any row of the list (for walking the selection).
    QVariant valor(int fila, const QString &campo) const;

    // --- operations ---
    /// Rebuilds the columns and their lists, sets the sort and loads the list (the show step).
    virtual void FormShow();
    /// Reloads the list with the current condition; the selection is cleared.
    void btRefreshClick();
    /// Reload with the display frozen, keeping nothing but the selection of kept keys.
    void refrescaPicker();
    /// Closes with OK when the list has rows.
    void btSelectClick();
    /// The column chooser and the layout save of the grid menu.
    void N1Click();
    void N1691Click();
    /// Moves the list to the row whose field holds the value; false (no move) when none.
    bool posiciona(const QString &campo, const QVariant &valor);

    virtual void btAddClick();
    virtual void btEditClick();
    virtual void btDelClick();

    void done(int r) override;
    void setVisible(bool visible) override;

    QToolBar *ToolBar;
    QAction *btAdd, *btEdit, *btDel, *btRefresh;
    QToolBar *DBNavigator1;
    QAction *nbFirst, *nbPrior, *nbNext, *nbLast;
    QWidget *pnCriterios;        ///< criteria panel, hidden unless a member fills it
    MarcaFiltro *pnlEstadoLista; ///< the row count and the filter-bar values in words
    MetaGrid *smDBGridUI;
    QPushButton *btSelect;
    QPushButton *btFin;
    FormPlacement *FormStorage;

protected:
    // What a member says about the records behind its rows. A member without a record window
    // leaves claseFicha empty: add and edit stay disabled.
    /// Class of the record window opened by add and edit ("TFClientes").
    virtual QString claseFicha() const { return QString(); }
    /// Prepares a new record in the shared dataset (nuevoCli).
    virtual void nuevaFicha() {}
    /// Loads the current row's record into the shared dataset (buscaCli); false when gone.
    virtual bool buscaFicha() { return false; }
    /// The shared dataset the record window edits (ZCli).
    virtual Dataset *datasetFicha() const { return nullptr; }
    /// Field by which the list is positioned after the record window closes.
    virtual QString campoPosicion() const { return QStringLiteral("CODIGO"); }
    /// Field that names one record in the list and in the shared dataset: the rows re-read
    /// after the record window closed are found by it.
    virtual QString campoClave() const { return QStringLiteral("ID"); }
    /// Text id naming the record in the delete question (42 for a patient).
    virtual QString textoBorrar() const { return QString(); }
    /// Deletes the record loaded by buscaFicha once the user said yes to the picker's question.
    virtual void borraFicha(Dataset *ds);
    /// CAMPOS name giving the list's fields their labels and formats.
    virtual QString nombreMetadatos() const { return QString(); }
    /// Loads and positions the list at show; the base loads and positions on the initial key.
    virtual void cargaInicial();
    /// Whether the select button may be enabled while the list has rows (a member that needs
    /// ticked rows says so here).
    virtual bool puedeSeleccionar() const { return true; }

    /// The condition of the member's own criteria panel (the boxes, dates, series), combined
    /// with the caller's; a new showing starts without it.
    void setCondicionCriterios(const QString &condicion);
    /// Puts the member's criteria panel back to its design state at the start of a showing.
    virtual void reiniciaCriterios() {}

    /// Multi-row selection with check boxes, kept while the filter bar narrows the rows.
    void setSeleccionMultiple(bool on);
    bool seleccionMultiple() const { return m_multiple; }
    /// Enables the buttons from the state of the list.
    void actualizaEstado();
    /// Positions on the initial ID or ARTICULO; the first row when it is not listed.
    void posicionInicial();

    /// Runs the record window of claseFicha modally over the shared dataset, re-reads the rows
    /// of the records it stored and positions on the record it holds.
    void abreFicha();
    /// Re-reads only the rows of these keys (campoClave) and goes to irA's row when listed.
    void refrescaFilas(const QVariantList &claves, const QVariant &irA = QVariant());

private:
    void creaLista();
    void ajustaAncho();
    void construyeColumnas();
    void carga();
    void onSeleccion();
    void restauraSeleccion();
    QString claveDeFila(int fila) const;

    QString m_vista;
    QString m_condicion;
    QString m_condicionCriterios;
    int m_claveInicial = 0;
    QString m_articuloInicial;
    QPointer<TDatos> m_datos;
    Dataset *m_lista = nullptr;
    bool m_multiple = false;
    QSet<QString> m_marcados;
    bool m_restaurando = false;
    bool m_filtrando = false;
    bool m_colocado = false;
    bool m_traducido = false;
    QString m_tituloDisenado;
};

/// The kept picker of a class through the window registry ("TFBuscarProveedor"); null when the
/// class has no registered factory. The picker belongs to the run: callers never delete it.
TFBuscar *picker(const QString &clase, QWidget *parent = nullptr);

/// Where a kept picker is created: over the main window when there is one (so it lives for the
/// run whatever window asked first), else over the caller.
QWidget *padrePicker(QWidget *parent);

/// The one kept picker of a class (the instancia() of each member).
template <typename T> T *instanciaDe(QPointer<T> &p, QWidget *parent)
{
    if (!p) p = new T(padrePicker(parent));
    return p.data();
}
