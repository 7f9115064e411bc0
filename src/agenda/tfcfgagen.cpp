/*
 * Builds a two-tab dialog whose controls are bound to fields of the shared ZEmp row: default days
 * and granularity on one tab, and the SMS gateway address, user, password and text on the other. A
 * test button sends one message to the number typed in ETest. actualizaTest enables that button
 * and runs on every record change and each time the dialog is shown. accept stores the row when it
 * is in edit and stays open if storing fails; reject cancels the edits.
 */
#include "agenda/tfcfgagen.h"

#include "agenda/sms.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "shell/dbcombobox.h"
#include "shell/dbedit.h"
#include "shell/dbmemo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFCfgAgen::TFCfgAgen(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FCfgAgen"));
    setWindowTitle(QStringLiteral("136"));
    Dataset *emp = Datos()->ZEmp;
    Paginas = new QTabWidget(JvPanel1);
    Paginas->setObjectName(QStringLiteral("Paginas"));

    auto *pgAgenda = new QWidget;
    pgAgenda->setObjectName(QStringLiteral("pgAgenda"));
    JvDBDias = new DBComboBox(emp, QStringLiteral("DIAS_DEF"));
    JvDBDias->setObjectName(QStringLiteral("JvDBDias"));
    QStringList dias;
    // The days list shows and stores the same values, 1 to 7.
    for (int i = 1; i <= 7; ++i)
        dias << QString::number(i);
    JvDBDias->setItems(dias, dias);
    JvDBGran = new DBComboBox(emp, QStringLiteral("GRANULARITY"));
    JvDBGran->setObjectName(QStringLiteral("JvDBGran"));
    // Shown texts and stored values are paired by position: choosing "15 min." writes 15 to
    // GRANULARITY.
    JvDBGran->setItems({QStringLiteral("10 min."), QStringLiteral("15 min."), QStringLiteral("20 min."),
                        QStringLiteral("30 min."), QStringLiteral("60 min.")},
                       {QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                        QStringLiteral("30"), QStringLiteral("60")});
    auto *fa = new QFormLayout(pgAgenda);
    fa->addRow(QStringLiteral("2017"), JvDBDias);
    fa->addRow(QStringLiteral("2018"), JvDBGran);
    Paginas->addTab(pgAgenda, QStringLiteral("182"));

    auto *pgSms = new QWidget;
    pgSms->setObjectName(QStringLiteral("pgSms"));
    DBUrlSMS = new DBEdit(emp, QStringLiteral("URL_SMS"));
    DBUrlSMS->setObjectName(QStringLiteral("DBUrlSMS"));
    DBUrlSMS->setPlaceholderText(QStringLiteral("https://"));
    DBUsrSMS = new DBEdit(emp, QStringLiteral("USR_SMS"));
    DBUsrSMS->setObjectName(QStringLiteral("DBUsrSMS"));
    DBUsrSMS->setMaxLength(50);
    DBPassSMS = new DBEdit(emp, QStringLiteral("PASS_SMS"));
    DBPassSMS->setObjectName(QStringLiteral("DBPassSMS"));
    DBPassSMS->setMaxLength(25);
    DBPassSMS->setEchoMode(QLineEdit::Password); // never shown in the clear
    DBTxtSMS = new DBMemo(emp, QStringLiteral("TEXTO_SMS"));
    DBTxtSMS->setObjectName(QStringLiteral("DBTxtSMS"));
    ETest = new QLineEdit;
    ETest->setObjectName(QStringLiteral("ETest"));
    btTest = new QPushButton(QStringLiteral("2021"));
    btTest->setObjectName(QStringLiteral("btTest"));
    auto *filaTest = new QHBoxLayout;
    filaTest->addWidget(ETest, 1);
    filaTest->addWidget(btTest);
    auto *fs = new QFormLayout(pgSms);
    fs->addRow(QStringLiteral("6350"), DBUrlSMS);
    fs->addRow(QStringLiteral("140"), DBUsrSMS);
    fs->addRow(QStringLiteral("8"), DBPassSMS);
    fs->addRow(QStringLiteral("2020"), DBTxtSMS);
    fs->addRow(QStringLiteral("2021"), filaTest);
    Paginas->addTab(pgSms, QStringLiteral("2016"));

    auto *v = new QVBoxLayout(JvPanel1);
    v->addWidget(Paginas);
    connect(emp, &Dataset::recordChanged, this, &TFCfgAgen::actualizaTest);
    // A test message with what the window holds now (stored or not), so the settings can be
    // tried before they are kept.
    connect(btTest, &QPushButton::clicked, this, [this] {
        Dataset *e = Datos()->ZEmp;
        // movilSms turns what was typed into the number to send to. An empty result stops with
        // message 6361 before the address is checked.
        const QString movil = movilSms(ETest->text());
        if (movil.isEmpty()) {
            mensaje(buscaTraduccion(6361));
            return;
        }
        const QString url = DBUrlSMS->text();
        // The address comes from the edit control and must pass direccionSmsSegura before anything
        // is sent.
        if (!direccionSmsSegura(url)) {
            mensaje(buscaTraduccion(6351));
            return;
        }
        // The text is built by calcTxtSms against today's date. User and password are read from
        // the row's fields.
        const RespuestaSms r = enviaSMS(
            url, movil, calcTxtSms(e->field(QStringLiteral("TEXTO_SMS")).asString(), QDate::currentDate()),
            e->field(QStringLiteral("USR_SMS")).asString(), e->field(QStringLiteral("PASS_SMS")).asString());
        // On success, at most the first 255 characters of the reply are shown. An error fills the
        // placeholder of message 6352.
        mensaje(r.error.isEmpty() ? r.cuerpo.left(255) : buscaTraduccion(6352).arg(r.error));
    });
    traduceVentana();
    resize(520, 360);
}

void TFCfgAgen::actualizaTest()
{
    Dataset *emp = Datos()->ZEmp;
    // The button starts off for a closed or empty row, and each of the three fields must be
    // non-empty. The URL is not part of this check.
    bool lleno = emp->isOpen() && !emp->isEmpty();
    for (const char *c : {"USR_SMS", "PASS_SMS", "TEXTO_SMS"})
        lleno = lleno && !emp->field(QLatin1String(c)).asString().isEmpty();
    btTest->setEnabled(lleno);
}

void TFCfgAgen::showEvent(QShowEvent *e)
{
    TFDlg::showEvent(e);
    // The combos are refreshed so they show the row's values at the moment the dialog appears. The
    // first tab is always the one selected.
    JvDBDias->refresh();
    JvDBGran->refresh();
    Paginas->setCurrentIndex(0);
    actualizaTest();
}

void TFCfgAgen::accept()
{
    Dataset *emp = Datos()->ZEmp;
    if (emp->isEditing() && !emp->post()) return; // refused: its message was shown, the edits stay
    TFDlg::accept();
}

void TFCfgAgen::reject()
{
    Dataset *emp = Datos()->ZEmp;
    // Any way of closing other than OK discards the row's pending edits before the dialog closes.
    if (emp->isEditing()) emp->cancel();
    TFDlg::reject();
}
