#pragma once
// The main window: a frame of child windows under a ribbon of actions, with the four-panel
// status line. Closing it ends the program.
//
// Windows of the other subsystems reach the ribbon through a registry of factories keyed by
// class name ("TFBscClientes"): registraVentana() from the start-up's window list
// (arranque_ventanas.cpp) enables the action that opens that class. Child windows are found
// again by their object name, the class name without its first letter ("FBscClientes").
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QStackedWidget;
class TCinta;
class TFAcerca;

/// Creates a window of one class; parent is the main window for modal windows and null for
/// child windows (the frame adopts them).
using FabricaVentana = std::function<QWidget *(QWidget *parent)>;
/// Registers the window of a class; a ribbon action for that class is enabled from then on.
void registraVentana(const QString &clase, FabricaVentana fabrica);
/// The factory of a class, or an empty function when no window of that class exists yet.
FabricaVentana fabricaVentana(const QString &clase);
/// The classes registered so far, sorted (tests walk every window through it).
QStringList ventanasRegistradas();

/// Drives the progress bar of the status line: the bar shows pos of max; max <= 0 returns the
/// panel to text. Pending paint events are processed (user input is not, so a click cannot
/// start other work in the middle of the loop). Does nothing without a main window.
void barraProgreso(int pos, int max);

/// A status-line text a subsystem supplies (the invoice records waiting to be sent), read when the
/// main window is shown and every half minute; empty text hides it.
void registraTextoEstado(std::function<QString()> fn);

class TFPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFPrincipal(QWidget *parent = nullptr);
    ~TFPrincipal() override;

    /// The main window of the run, null before it exists.
    static TFPrincipal *instance();

    /// Open-or-raise: the child window of a class, restored when minimised and brought
    /// forward, or created through its registered factory (or crea) as a maximised child.
    /// Null when the class has no window.
    QWidget *abreHija(const QString &clase, const FabricaVentana &crea = FabricaVentana());
    /// The open child window of a class, or null.
    QWidget *hija(const QString &clase) const;
    QList<QWidget *> hijas() const;

    /// The status-line progress bar (see barraProgreso).
    void progreso(int pos, int max);

    /// Without a connection: the data actions stay disabled and the reason shows in the
    /// status line.
    void setMotivoSinDatos(const QString &motivo);
    QString motivoSinDatos() const { return m_motivo; }
    /// Enables each action whose window is registered (all of them need the database, except
    /// the about window).
    void actualizaAcciones();

    /// Another start asked for this window: restored if minimised, raised and activated.
    void traeAlFrente();

    /// An action by name ("alClientes"); null when there is none.
    QAction *accion(const QString &nombre) const;
    QList<QAction *> accionesCinta() const { return m_acciones; }

    /// A picture that list windows draw in grid cells: imgPendiente, imgDoc, imgPdf, imgWord,
    /// imgOk, imgMail, imgAttach, imgTxt, imgExcel.
    static QIcon imagen(const QString &nombre);

    QMdiArea *MDI;
    TCinta *Cinta;
    QLabel *lbWeb;
    // Status line LineaEstado: database path, progress, free, reports folder.
    QLabel *panel1;
    QStackedWidget *panel2;
    QProgressBar *Barra;
    QLabel *panel3;
    QLabel *panel4;
    QLabel *lbEstadoExtra;

    // Ribbon actions.
    QAction *alCfg, *alClientes, *alProductos, *alAgenda, *alSeguro, *alPresupuesto, *alFactura, *alRemesa,
        *alProveedor, *alGastos, *alTesoreria, *alOtros, *alSeguimiento, *alAcercaDe;
    // Keyboard-only editing and navigation. First and prior record go to the nearest widget,
    // from the focus outwards and then the active child window, that has the invokable
    // method primerRegistro() or registroAnterior().
    QAction *DataSetFirst, *DataSetPrior, *EditCopy, *EditCut, *EditPaste, *EditUndo;

signals:
    /// The window has been shown and painted for the first time.
    void mostrada();
    /// traeAlFrente ran (a second start asked for this window).
    void traida();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    enum class Modo { Hija, Modal, Ajustes, Acerca };
    struct DefAccion;
    static const DefAccion kAcciones[];

    void creaCinta();
    void creaEstado();
    void creaTeclado();
    void ejecuta(const DefAccion &d);
    void abreModal(QWidget *w);
    void colocaEnlace();
    void pintaFondo();
    void invocaNavegacion(const char *metodo);
    void invocaEdicion(const char *metodo);
    QMdiSubWindow *subventana(const QString &clase) const;

    QList<QAction *> m_acciones;
    QString m_motivo;
    bool m_mostrada = false;
    QPointer<QWidget> m_cfg;
    TFAcerca *m_acerca = nullptr;
};
