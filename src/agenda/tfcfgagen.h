#pragma once
// The agenda settings: how the day view is laid out and how SMS reminders reach the gateway,
// bound to the settings row. The opener puts the row into edit; OK stores it, any other way of
// closing discards the edits.
#include "shell/tfdlg.h"

class DBComboBox;
class DBEdit;
class DBMemo;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TFCfgAgen : public TFDlg
{
    Q_OBJECT
public:
    explicit TFCfgAgen(QWidget *parent = nullptr);

    QTabWidget *Paginas;
    DBComboBox *JvDBDias, *JvDBGran;
    DBEdit *DBUsrSMS, *DBPassSMS, *DBUrlSMS;
    DBMemo *DBTxtSMS;
    QLineEdit *ETest;
    QPushButton *btTest;

    /// The test button may act only while user, password and text are all filled in.
    void actualizaTest();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *) override;
};
