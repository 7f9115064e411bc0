#pragma once
// The company settings: the one settings row (ZEmp) on three pages, general data and the bank
// account, taxes, counters and legal texts, then working days, logo, the text-table file and
// the mail route. Created once and kept; the main window puts the row into edit before showing.
#include "data/dataset.h"
#include "tmyform.h"

#include <QList>

class DBComboBox;
class DBEdit;
class DBLookupCombo;
class DBMemo;
class DBRichEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class TFCfg : public TMyForm
{
    Q_OBJECT
public:
    explicit TFCfg(QWidget *parent = nullptr);

    /// The mail-list rule: the server panel only for the SMTP routes (3 and 4), whose server and
    /// port take the route's preset.
    void DBOutlookChange();
    void btProvinciaClick();
    void btCuentaClick();
    /// Loads a picture file into LOGO; a file that is no readable image leaves LOGO as it was.
    bool cargaLogo(const QString &fichero);
    /// Takes a text-table file: refused (message, nothing changed) when it is no readable text
    /// table; one outside the program folder is copied there, since the program reads its text
    /// table from that folder. RECURSO and the box get the file's name.
    bool eligeTextos(const QString &fichero);
    /// The program folder, where text tables are read from (tests point it elsewhere).
    void setCarpetaPrograma(const QString &carpeta) { m_carpeta = carpeta; }

    QWidget *pgGeneral, *pgEconomico, *pgCorreoyOtros;
    DBEdit *DBNombre, *DBCif, *DBDomicilio, *DBPoblacion, *DBCdPostal, *DBTelefono, *DBFax, *DBMail;
    DBLookupCombo *DBPais, *DBProvincia, *DBCuenta;
    QToolButton *btProvincia, *btCuenta;
    DBEdit *DBIvaGeneral, *DBReGeneral, *DBIvaReducido, *DBReReducido, *DBIvaSuper, *DBReSuper, *DBIrpf;
    DBEdit *DBPresupuesto, *DBFacturaA, *DBFacturaB, *DBFacturaR, *DBProforma;
    DBRichEdit *DBLopd;
    DBMemo *DBInscrito;
    QGroupBox *gbDias;
    QList<QCheckBox *> Dias;
    QLabel *imLogo;
    QPushButton *btLogo;
    QLineEdit *edTextos;
    QToolButton *btTextos;
    DBComboBox *DBOutlook;
    QWidget *pCfg;
    DBEdit *DBSmtpUser, *DBSmtpPass, *DBSmtp, *DBSmtpPuerto;

protected:
    void btOkClick() override;
    void btNoClick() override;
    void formShow() override;

private:
    void cargaDias();
    void muestraLogo();
    void paginaCambia();
    Dataset *m_emp;
    QString m_carpeta;
};
