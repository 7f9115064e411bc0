#pragma once
// The plain modal dialog: content in a framed panel, accept and cancel below; it translates
// itself and opens where its user left it.
#include <QDialog>

class FormPlacement;
class QFrame;
class QPushButton;

class TFDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFDlg(QWidget *parent = nullptr);

    void done(int r) override;
    void setVisible(bool visible) override;

    QFrame *JvPanel1;
    QPushButton *btOk;
    QPushButton *btNo;
    FormPlacement *FormStorage;

protected:
    /// Translates the window now (idempotent). Descendants call it at the end of their
    /// constructor, after their widgets exist and before they choose initial selections, since
    /// the translation selects the first item of every combo.
    void traduceVentana();

private:
    bool m_traducido = false;
    bool m_colocado = false;
};
