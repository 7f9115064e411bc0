#pragma once
// The error-report window: what went wrong in one line, and folded away the technical report
// (exception, thread, call stack, system, modules) that can be copied, mailed to support and is
// appended to the report log. Its end button ends the program at once. Installed at start-up
// before any other window, as the viewer of every exception that reaches the event loop.
#include "informe_error.h"

#include <QDialog>
#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TExceptionDialogMail : public QDialog
{
    Q_OBJECT
public:
    explicit TExceptionDialogMail(QWidget *parent = nullptr);

    /// Fills the window from the exception (its stack is that of the calling thread, captured
    /// now) and appends the report to the report log.
    void rellena(std::exception_ptr e);
    /// Fills the window from a report made elsewhere (a worker thread's, handed over).
    void rellena(const InformeError &informe);

    /// The message as shown: the exception's message, or its class when it has none, ending in
    /// "." with line breaks as carriage return and line feed.
    QString mensajeMostrado() const;
    /// The report as shown (secrets masked).
    QString informe() const;
    /// What Ctrl+C puts on the clipboard: the message, a line break, the report.
    QString textoCopiado() const;
    /// Whether the report was appended to the report log.
    bool guardado() const { return m_guardado; }

    void DetailsBtnClick();
    /// Ctrl+C anywhere in the window.
    void copia();
    /// Asks text 423; on yes the program ends at once (salida).
    void btOkClick();
    /// Hands the report to the mail hook (subject "Error en " and the company's name).
    void btMailClick();

    /// Sends the report as a message to support: subject and body. Installed by the mail
    /// subsystem; while empty the mail button stays disabled. True when the message went out (or
    /// the mail client took it).
    static std::function<bool(const QString &asunto, const QString &cuerpo)> enviaInforme;
    /// Ends the program with the given code at once, without closing windows; tests put a
    /// recorder here.
    static std::function<void(int)> salida;

    /// Installs the window as the viewer of exceptions at the event loop's boundary.
    static void instala();

    QLabel *TextLabel;
    QPushButton *DetailsBtn;
    QPlainTextEdit *DetailsMemo;
    QPushButton *btOk;
    QPushButton *btMail;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void ponDetalles(bool visibles);

    QString m_mensaje;
    QString m_informe;
    bool m_guardado = false;
};
