/*
 * Answers the program's message calls with Qt message boxes. instalaMensajesQt creates one
 * instance, keeps it in g_sink and registers it with setMessageSink. Every box goes through box,
 * which is modal, parented on the active window and captioned from the text table. Errors use a
 * TFError window, created on first use and reused.
 */
#include "mensajesqt.h"

#include "busy.h"
#include "data/traduccion.h"
#include "tferror.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Set only by instalaMensajesQt and cleared by the destructor.
MensajesQt *g_sink = nullptr;

// Boxes belong to the application: the window in front is their parent so they stay over it.
int box(QMessageBox::Icon icon, const char *caption, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def,
        QMessageBox::StandardButton escape)
{
    // The caption is a text-table key; with no active window the box has no parent.
    QMessageBox mb(icon, buscaTraduccion(QLatin1String(caption)), text, buttons,
                   QApplication::activeWindow());
    mb.setObjectName(QStringLiteral("FMensaje"));
    // Plain text, so a message containing "<" is never read as markup.
    mb.setTextFormat(Qt::PlainText);
    mb.setDefaultButton(def);
    mb.setEscapeButton(escape);
    // Returns the pressed button; Escape gives the escape button.
    return mb.exec();
}

} // namespace

MensajesQt::MensajesQt() = default;

MensajesQt::~MensajesQt()
{
    // The error window belongs to this object.
    delete m_error;
    // Unregisters only while still installed, so no registration is left pointing at a destroyed
    // object.
    if (messageSink() == this) setMessageSink(nullptr);
    if (g_sink == this) g_sink = nullptr;
}

void MensajesQt::mensaje(const QString &text)
{
    box(QMessageBox::Critical, "909", text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void MensajesQt::aviso(const QString &text)
{
    box(QMessageBox::Critical, "908", text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

bool MensajesQt::confirm(const QString &text)
{
    return box(QMessageBox::Question, "906", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
               QMessageBox::No) == QMessageBox::Yes;
}

Answer MensajesQt::question(const QString &text)
{
    // Escape gives Cancel, and the default branch maps any other result to Cancel too.
    switch (box(QMessageBox::Question, "907", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void MensajesQt::mostrarError(const QString &headline, const QString &detail)
{
    if (!m_error) m_error = new TFError;
    // The kept window cannot show twice at once: an error raised while it is up (by a timer, a
    // repaint) gets a plain box instead of being lost.
    if (m_error->isVisible()) {
        // Caption key "95"; headline and detail are joined by a blank line.
        box(QMessageBox::Critical, "95", headline + QStringLiteral("\n\n") + detail, QMessageBox::Ok,
            QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    m_error->muestra(headline, detail);
}

void MensajesQt::busyBegin(const QString &text)
{
    BusyBegin(text, QApplication::activeWindow());
}

bool MensajesQt::busyEnd()
{
    return BusyEnd(false);
}

void MensajesQt::progress(int pos, int max)
{
    // With no progress callback set, progress is ignored.
    if (m_progress) m_progress(pos, max);
}

MensajesQt *instalaMensajesQt()
{
    // Later calls reuse the same instance and register it again.
    if (!g_sink) g_sink = new MensajesQt;
    setMessageSink(g_sink);
    return g_sink;
}

MensajesQt *mensajesQt()
{
    return g_sink;
}
