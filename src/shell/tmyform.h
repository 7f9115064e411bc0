#pragma once
// The record window every form of the program builds on: it edits the current row of one shared
// dataset, offers store and cancel while that row is being edited and close and new otherwise,
// marks the labels of required columns, translates itself and opens where its user left it.
#include <QDialog>
#include <QPointer>

class Dataset;
class FormPlacement;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TMyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMyForm(QWidget *parent = nullptr);
    ~TMyForm() override;

    /// The dataset the window edits; the buttons follow its state from now on.
    void setActiveSource(Dataset *ds);
    Dataset *ActiveSource() const { return m_source; }

    /// Whether btFin may appear (cleared by a window that must not offer closing while browsing).
    void setMostrarFin(bool on);
    bool mostrarFin() const { return m_mostrarFin; }
    /// Whether btNuevo may appear.
    void setMostrarNuevo(bool on);
    bool mostrarNuevo() const { return m_mostrarNuevo; }

    /// Stores into the record what the bound controls still hold (text typed but not yet left).
    /// False when a control's value was refused; its message has been shown.
    bool actualizaRegistro();

    /// Closing (any way: btFin, Escape, the title bar, accept or reject) first asks the close
    /// question; the window stays open when it says no. The placement is stored on the way out.
    void done(int r) override;
    void setVisible(bool visible) override;

    /// "*" when the dataset has a required column of that name, otherwise empty text.
    static QString esObligatorio(Dataset *ds, const QString &campo);

    QTabWidget *PageControl1;
    QWidget *Panel1;
    QPushButton *btOk;
    QPushButton *btNo;
    QPushButton *btFin;
    QPushButton *btNuevo;
    /// The window's status line, left of the buttons: says when the record was stored.
    QLabel *lbEstado;
    FormPlacement *FormStorage;

protected:
    /// Store: the base stores the row when it is being edited. Descendants with several or
    /// cached datasets replace it.
    virtual void btOkClick();
    /// Cancel: the base closes the window with the refuse result when the row is new; after
    /// this runs, the edit of the active source is cancelled. Descendants with more datasets
    /// call it and settle theirs.
    virtual void btNoClick();
    virtual void btNuevoClick();
    virtual void btFinClick();
    /// The close question: by default the pending changes of the edited row (store, discard, or
    /// stay open when the store fails).
    virtual bool formCloseQuery();
    /// Another window took the focus (list windows clear their grid filters here).
    virtual void formDeactivate();
    /// Before the window is shown: translation (once), required-field marks, placement.
    virtual void formShow();

    /// Translates the window now (idempotent); a descendant that sets up combo selections in its
    /// constructor calls it first so the translation does not reset them at show.
    void traduceVentana();
    /// Sets each label with a tag above 0 to "*" when the edited dataset requires the column
    /// of the label's name, empty otherwise.
    void ponMarcasObligatorias();
    /// Shows and hides the buttons by the dataset's state and the two flags.
    void actualizaBotones();

    void changeEvent(QEvent *e) override;

private:
    void pulsaNo();

    QPointer<Dataset> m_source;
    QMetaObject::Connection m_stateConn;
    bool m_mostrarFin = true;
    bool m_mostrarNuevo = true;
    bool m_traducido = false;
    bool m_colocado = false;
    bool m_cerrando = false;
    int m_cierre = -1;
};
