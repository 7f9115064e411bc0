#pragma once
// The filter builder's windows: the floating panel with one row of controls per filterable
// field, the summary of readable lines that can be unchecked or deleted, and the quick-search
// dialog. Every decision is taken by TFiltroDinamico; these only show and collect.
#include "filtro.h"
#include "shell/tfdlg.h"

#include <QHash>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

/// Accepts only what a number edit may hold (digits, a sign, a decimal separator when the field
/// has decimals) and remembers the last refused text, so the edit can say what was refused.
class ValidadorNumero : public QValidator
{
public:
    ValidadorNumero(int decimales, QObject *parent);
    State validate(QString &input, int &pos) const override;
    QString rechazado() const { return m_rechazado; }
    /// The message shown when a keystroke was refused.
    QString mensajeRechazo() const;

private:
    int m_decimales;
    mutable QString m_rechazado;
};

/// A number edit of the builder: letters are refused at the edit, with a message.
QLineEdit *creaEditNumero(int tipo, QWidget *parent);

class TFFiltro : public QWidget
{
    Q_OBJECT
public:
    explicit TFFiltro(QWidget *parent = nullptr);
    ~TFFiltro() override;

    TFiltroDinamico &filtro() { return m_filtro; }
    /// The width that shows every row of fields whole: captions, operators and values.
    int anchoNecesario() const;
    /// Where the values of a field's look-up list come from (buscaColumnLista of the grid).
    void setProveedorListas(std::function<QStringList(int idCampo)> fn) { m_listasDe = std::move(fn); }

    /// Opening a list: loads the grid's default filter, builds the rows, generates the condition
    /// and shows it; returns it.
    QString abreFiltro(int grid, const QString &xmlFolder);
    int grid() const { return m_grid; }

    /// One row of controls per field of the field list, set from the builder's state.
    void creaControles();
    void borraControles();
    /// Sets every control from the builder's state again (after the host translated itself).
    void refresca();

    /// Apply: generates the condition, shows its lines and announces it.
    QString aplica();
    /// The current condition (checked lines).
    QString condicion() const { return m_filtro.condicionMarcada(); }
    /// Clear all: every row to no condition.
    void limpiaTodo();
    /// Store: asks text 543, then stores the condition table as the grid's default filter.
    bool guarda();
    /// Deletes the selected line of the summary.
    void borraLinea();
    /// Quick search on a field: the dialog, then that field's condition is replaced. False when
    /// the field is not in the field list or the dialog was cancelled.
    bool busquedaRapida(int idCampo, const QString &caption);

    /// The summary section (check list, condition memo, delete and clear buttons), for the host
    /// to place in its left column. Owned by this panel unless the host takes it.
    QWidget *resumen() const { return m_resumen; }

    QScrollArea *scrlCampos;
    QWidget *pnlCampos;
    QListWidget *cblFiltro;
    QPlainTextEdit *Memo1;
    QToolButton *btAplicar;
    QToolButton *btGuardar;
    QToolButton *btOcultar;
    QToolButton *btClear;
    QToolButton *btDelLine;
    QToolButton *btClearAll;

signals:
    /// The list must reload with this condition (empty: no condition).
    void condicionCambiada(const QString &condicion);
    /// The panel asks to be hidden (hide button, and Apply).
    void ocultar();
    /// Reset placement: the host moves the panel to 5,5 and sizes it 555 by 425.
    void restablecer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Fila
    {
        QLabel *etiqueta = nullptr;
        QComboBox *operador = nullptr;
        QLineEdit *edit = nullptr;
        QComboBox *lista = nullptr;
        QDateEdit *desde = nullptr;
        QDateEdit *hasta = nullptr;
    };
    void sincronizaFila(int i);
    void operadorElegido(int i, int k);
    void muestraLineas();
    void anuncia();

    TFiltroDinamico m_filtro;
    std::function<QStringList(int)> m_listasDe;
    QVector<Fila> m_filas;
    QHash<int, QStringList> m_listas;
    QPointer<QWidget> m_resumen;
    int m_grid = 0;
    bool m_mostrando = false;
};

/// The quick-search dialog: one field's value (a number, a text or a choice of its list, or two
/// dates); OK is refused while the value is missing or the dates are reversed.
class TFNewFilter : public TFDlg
{
    Q_OBJECT
public:
    TFNewFilter(const TFiltroDinamico::Campo &campo, const QString &caption, const QStringList &valores,
                QWidget *parent = nullptr);
    void accept() override;

    /// The value(s) for fijaCondicion: a number or text, or two dates as "MM/dd/yyyy".
    QString valor1() const;
    QString valor2() const;

    QLabel *lblCampo;
    QLineEdit *nValor;
    QComboBox *cbValor;
    QLineEdit *eValor;
    QWidget *pFechas;
    QDateEdit *dDesde;
    QDateEdit *dHasta;

private:
    TFiltroDinamico::Campo m_campo;
};
