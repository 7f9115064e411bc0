/*
 * Shows an exception report in a modal dialog. The label holds a short message, and the Details
 * button toggles a read-only fixed-width memo with the full report. Ctrl+C copies both, the mail
 * button hands them to the enviaInforme hook, and OK ends the process through salida. instala
 * registers a viewer that builds, fills and runs one dialog per exception.
 */
#include "texceptiondialogmail.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "frontera.h"
#include "traduce.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdlib>

// Empty by default; the constructor reads it only once, to enable the mail button, so setting it
// later leaves dialogs already built unchanged.
std::function<bool(const QString &, const QString &)> TExceptionDialogMail::enviaInforme;
// The default exits at once with the given code, skipping destructors and atexit handlers; the
// hook can be replaced.
std::function<void(int)> TExceptionDialogMail::salida = [](int codigo) { std::_Exit(codigo); };

namespace {

QString titulo()
{
    // A fixed name is used when the application has set none.
    const QString app = QApplication::applicationName().isEmpty() ? QStringLiteral("Quelmar")
                                                                  : QApplication::applicationName();
    return QStringLiteral("%1 - application error").arg(app);
}

// Trims the text, turns every line ending into CR LF and adds a final period. CR LF becomes LF
// first so the lone-CR step cannot double it: "a\r\nb\n" becomes "a\nb", then "a\r\nb.".
QString normaliza(QString m)
{
    m = m.trimmed();
    m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!m.endsWith(QLatin1Char('.'))) m += QLatin1Char('.');
    m.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return m;
}

QString nombreEmpresa()
{
    TDatos *d = Datos();
    // Gives an empty name when there is no data module, or its company table is closed or empty;
    // the mail subject then ends after "Error en ".
    if (!d || !d->ZEmp || !d->ZEmp->isOpen() || d->ZEmp->isEmpty()) return QString();
    return d->ZEmp->field(QStringLiteral("NOMBRE")).asString().trimmed();
}

} // namespace

TExceptionDialogMail::TExceptionDialogMail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExceptionDialogMail"));
    setWindowTitle(titulo());
    setModal(true);

    auto *icono = new QLabel(this);
    icono->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icono->setAlignment(Qt::AlignTop);
    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setWordWrap(true);
    TextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextLabel->setToolTip(QStringLiteral("Use Ctrl+C to copy the report to the clipboard"));
    TextLabel->setMinimumWidth(380);

    DetailsBtn = new QPushButton(QStringLiteral("&Details"), this);
    DetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
    DetailsBtn->setToolTip(QStringLiteral("Show or hide additional information"));
    DetailsBtn->setCheckable(true);
    DetailsBtn->setAutoDefault(false);
    btMail = new QPushButton(QStringLiteral("61"), this);
    btMail->setObjectName(QStringLiteral("btMail"));
    btMail->setToolTip(QStringLiteral("110"));
    btMail->setAutoDefault(false);
    btOk = new QPushButton(QStringLiteral("422"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setAutoDefault(false);

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DetailsMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    DetailsMemo->setMinimumHeight(260);

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(icono);
    arriba->addWidget(TextLabel, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(DetailsBtn);
    botones->addStretch(1);
    botones->addWidget(btMail);
    botones->addWidget(btOk);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addLayout(botones);
    lay->addWidget(DetailsMemo, 1);

    connect(DetailsBtn, &QPushButton::clicked, this, &TExceptionDialogMail::DetailsBtnClick);
    connect(btOk, &QPushButton::clicked, this, &TExceptionDialogMail::btOkClick);
    connect(btMail, &QPushButton::clicked, this, &TExceptionDialogMail::btMailClick);

    // Ctrl+C copies the whole report wherever the focus is, the report's own text included.
    DetailsMemo->installEventFilter(this);
    TextLabel->installEventFilter(this);

    traduce(this);
    btMail->setEnabled(bool(enviaInforme));
    ponDetalles(false);
}

void TExceptionDialogMail::rellena(std::exception_ptr e)
{
    rellena(informeDe(e, titulo(), 1));
}

void TExceptionDialogMail::rellena(const InformeError &inf)
{
    // Takes the first non-empty of message, class and title, and hides secrets before normalizing.
    const QString base = !inf.mensaje.isEmpty() ? inf.mensaje : !inf.clase.isEmpty() ? inf.clase : inf.titulo;
    m_mensaje = normaliza(ocultaSecretos(base));
    m_informe = inf.texto();
    TextLabel->setText(m_mensaje);
    DetailsMemo->setPlainText(m_informe);
    // The report is stored each time the dialog is filled; m_guardado keeps whether that worked.
    m_guardado = guardaInforme(inf, m_mensaje);
}

QString TExceptionDialogMail::mensajeMostrado() const
{
    return m_mensaje;
}

QString TExceptionDialogMail::informe() const
{
    return m_informe;
}

QString TExceptionDialogMail::textoCopiado() const
{
    return m_mensaje + QStringLiteral("\r\n") + m_informe;
}

void TExceptionDialogMail::ponDetalles(bool visibles)
{
    DetailsBtn->setChecked(visibles);
    DetailsMemo->setVisible(visibles);
    adjustSize();
    // When the details are hidden, the height drops back to the size hint so the memo's space is
    // given up.
    if (!visibles) resize(width(), sizeHint().height());
}

void TExceptionDialogMail::DetailsBtnClick()
{
    // Follows the memo's real visibility, not the button's checked state, so the two cannot drift
    // apart.
    ponDetalles(DetailsMemo->isHidden());
}

void TExceptionDialogMail::copia()
{
    QApplication::clipboard()->setText(textoCopiado());
    QApplication::beep();
}

void TExceptionDialogMail::btOkClick()
{
    // Nothing happens unless the question is confirmed; then the process ends only if salida is
    // set, otherwise the dialog stays open.
    if (!Confirm(buscaTraduccion(QStringLiteral("423")))) return;
    if (salida) salida(0);
}

void TExceptionDialogMail::btMailClick()
{
    if (!enviaInforme) return;
    // The body is the same text Ctrl+C copies: the message, CR LF, then the report.
    enviaInforme(QStringLiteral("Error en ") + nombreEmpresa(), textoCopiado());
}

void TExceptionDialogMail::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        copia();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TExceptionDialogMail::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->matches(QKeySequence::Copy)) {
        copia();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TExceptionDialogMail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    QApplication::beep();
    // Scrolls the report back to its start and focuses OK each time the dialog shows.
    DetailsMemo->moveCursor(QTextCursor::Start);
    btOk->setFocus();
}

void TExceptionDialogMail::instala()
{
    setVisorExcepciones([](std::exception_ptr e) {
        // A new stack dialog per exception, parented to the active window; closing it without OK
        // returns from exec and the program goes on.
        TExceptionDialogMail w(QApplication::activeWindow());
        w.rellena(e);
        w.exec();
    });
}
