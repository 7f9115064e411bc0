/*
 * Builds a compose form for one message inside the TFDlg panel and moves a MensajeCorreo in and
 * out of it. carga fills every field from the message; lee writes back only subject, body and
 * attachment, so the recipient stays as loaded. The open button picks the single attachment,
 * starting in the folder of the file already chosen.
 */
#include "tfmail.h"

#include "mail/mime.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

TFMail::TFMail(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QLatin1String(staticMetaObject.className()));
    setWindowTitle(QStringLiteral("110"));
    auto etiqueta = [this](const char *id) { return new QLabel(QString::fromLatin1(id), JvPanel1); };
    Para = new QLineEdit(JvPanel1);
    Para->setObjectName(QStringLiteral("Para"));
    // Shown only: lee never reads this field, so the recipient cannot change here.
    Para->setEnabled(false);
    Subject = new QLineEdit(JvPanel1);
    Subject->setObjectName(QStringLiteral("Subject"));
    Msg = new QPlainTextEdit(JvPanel1);
    Msg->setObjectName(QStringLiteral("Msg"));
    // Tab moves focus to the next field instead of typing a tab into the body.
    Msg->setTabChangesFocus(true);
    FileName = new QLineEdit(JvPanel1);
    FileName->setObjectName(QStringLiteral("FileName"));
    // Read-only, so the attachment changes only through the file picker.
    FileName->setReadOnly(true);
    SpeedButton1 = new QToolButton(JvPanel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1->setAutoRaise(true);

    auto *g = new QGridLayout(JvPanel1);
    g->addWidget(etiqueta("61"), 0, 0);
    g->addWidget(Para, 0, 1, 1, 2);
    g->addWidget(etiqueta("113"), 1, 0);
    g->addWidget(Subject, 1, 1, 1, 2);
    g->addWidget(Msg, 2, 0, 1, 3);
    g->addWidget(etiqueta("616"), 3, 0);
    g->addWidget(FileName, 3, 1);
    g->addWidget(SpeedButton1, 3, 2);
    g->setRowStretch(2, 1);
    g->setColumnStretch(1, 1);
    resize(520, 400);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFMail::SpeedButton1Click);
    traduceVentana();
    Subject->setFocus();
}

void TFMail::carga(const MensajeCorreo &m)
{
    // A name N with address A shows as "N [A]"; with no name only the address is shown.
    Para->setText(m.nombreDestinatario.isEmpty()
                      ? m.destinatario
                      : m.nombreDestinatario + QStringLiteral(" [") + m.destinatario + QLatin1Char(']'));
    Subject->setText(m.asunto);
    Msg->setPlainText(m.texto);
    // Only the first attachment is shown; value(0) gives an empty text when there is none.
    FileName->setText(m.adjuntos.value(0));
}

void TFMail::lee(MensajeCorreo &m) const
{
    m.asunto = Subject->text();
    m.texto = Msg->toPlainText();
    // The list is rebuilt from the one field, so after lee it holds at most one file.
    m.adjuntos.clear();
    if (!FileName->text().isEmpty()) m.adjuntos << FileName->text();
}

void TFMail::SpeedButton1Click()
{
    const QString actual = FileName->text();
    // With no file chosen yet the start folder is empty and the dialog picks its own.
    const QString inicio = actual.isEmpty() ? QString() : QFileInfo(actual).absolutePath();
    const QString f = QFileDialog::getOpenFileName(this, QString(), inicio);
    if (!f.isEmpty()) FileName->setText(f);
}
