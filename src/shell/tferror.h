#pragma once
// The error window: a headline and, folded away until asked for, the detail of the error. One
// window serves the whole run, so the choice to see the details carries over to the next error.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFError : public QDialog
{
    Q_OBJECT
public:
    explicit TFError(QWidget *parent = nullptr);

    /// Fills the window and shows it modally.
    void muestra(const QString &headline, const QString &detail);
    bool detallesVisibles() const;

    QLabel *Imagen;
    QLabel *lbMensaje;
    QPlainTextEdit *Memo;
    QPushButton *btOk;
    QPushButton *btDetalles;

private:
    void btDetallesClick();
    void ponAltura(int h);
    QString cerrado() const;
};
