#pragma once
// The program's own compose window for one message: recipient (fixed), subject, plain-text
// body and one attachment.
#include "shell/tfdlg.h"

struct MensajeCorreo;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TFMail : public TFDlg
{
    Q_OBJECT
public:
    explicit TFMail(QWidget *parent = nullptr);
    /// Shows a message: the recipient as "name [address]", subject, body, first attachment.
    void carga(const MensajeCorreo &m);
    /// Copies subject, body and attachment back into the message.
    void lee(MensajeCorreo &m) const;

    QLineEdit *Para;
    QLineEdit *Subject;
    QPlainTextEdit *Msg;
    QLineEdit *FileName;
    QToolButton *SpeedButton1;

private:
    void SpeedButton1Click();
};
