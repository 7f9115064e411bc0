/*
 * Edits the single settings row m_emp through data-bound widgets spread over three tab pages. The
 * constructor only builds and binds the widgets. formShow opens the lookup tables, reloads the
 * combos and copies the values that have no bound widget (working days, text-table name, logo)
 * into their controls. A recordChanged handler and the page switch rerun the mail-route rule,
 * which shows or hides the SMTP panel and writes the route's preset server and port. Store
 * (btOkClick) packs the day boxes into DIAS and posts the row, while cancel discards the edit.
 */
#include "tfcfg.h"

#include "data/ajustes.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "dbcombobox.h"
#include "dbedit.h"
#include "dblookupcombo.h"
#include "dbmemo.h"
#include "dbrichedit.h"
#include "grids/tfaux.h"
#include "traduce.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Builds a right-aligned label that carries a text number as its caption, like every other caption
// in this form.
QLabel *etiqueta(const char *key, QWidget *parent)
{
    auto *l = new QLabel(QLatin1String(key), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Builds a flat tool button with the standard contents-view icon. It sits beside a lookup combo
// and opens that combo's reference window.
QToolButton *botonBuscar(QWidget *parent, const char *nombre)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("173"));
    b->setAutoRaise(true);
    return b;
}

// Returns the SHA-256 digest of the whole file, or an empty array when the file can't be opened.
// Two files that both fail to open therefore compare equal.
QByteArray huella(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Choosing a reference row for a column of the settings row (province, bank account).
bool eligeEn(const QString &clase, Dataset *emp, const QString &campo, QWidget *parent)
{
    // The unique_ptr deletes the reference window on every return path. A null window (unknown
    // class) or a cancelled one yields false.
    std::unique_ptr<TFAux> w(creaVentanaAux(clase, parent));
    if (!w || w->exec() != QDialog::Accepted) return false;
    Dataset *ref = w->dataset();
    // Both datasets must be open and on a row (recNo of at least 0); otherwise there is no ID to
    // copy or no row to copy it into.
    if (!ref || !ref->isOpen() || ref->recNo() < 0 || !emp->isOpen() || emp->recNo() < 0) return false;
    if (!emp->isEditing() && !emp->edit()) return false;
    // An Abort raised while assigning is turned into false, and the settings row is left in edit.
    try {
        emp->field(campo).setValue(ref->field(QStringLiteral("ID")).value());
    } catch (const Abort &) {
        return false;
    }
    return true;
}

} // namespace

// m_carpeta starts as the executable's folder. eligeTextos copies text tables there, and the file
// dialogs open there.
TFCfg::TFCfg(QWidget *parent)
    : TMyForm(parent), m_emp(Datos()->ZEmp), m_carpeta(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("FCfg"));
    setWindowTitle(QStringLiteral("136"));
    resize(720, 560);
    // Always store and cancel: the settings row is edited, never browsed nor added to.
    setMostrarFin(false);
    setMostrarNuevo(false);
    TDatos *d = Datos();
    // Makes a DBEdit bound to column col of the settings row under the given parent, with an
    // object name.
    auto edit = [this](QWidget *p, const char *name, const char *col) {
        auto *e = new DBEdit(m_emp, QLatin1String(col), p);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    // --- general page ---
    pgGeneral = new QWidget;
    pgGeneral->setObjectName(QStringLiteral("pgGeneral"));
    PageControl1->addTab(pgGeneral, QStringLiteral("163"));
    auto *gbEmpresa = new QGroupBox(QStringLiteral("133"), pgGeneral);
    DBNombre = edit(gbEmpresa, "DBNombre", "NOMBRE");
    DBCif = edit(gbEmpresa, "DBCif", "CIF");
    DBDomicilio = edit(gbEmpresa, "DBDomicilio", "DOMICILIO");
    DBPoblacion = edit(gbEmpresa, "DBPoblacion", "POBLACION");
    DBCdPostal = edit(gbEmpresa, "DBCdPostal", "CDPOSTAL");
    DBTelefono = edit(gbEmpresa, "DBTelefono", "TELEFONO");
    DBFax = edit(gbEmpresa, "DBFax", "FAX");
    DBMail = edit(gbEmpresa, "DBMail", "MAIL");
    // Stores ZPais.ID in PAIS and shows its DESCRIPCION. Text 76 is shown while PAIS has no
    // matching entry.
    DBPais = new DBLookupCombo(gbEmpresa);
    DBPais->setObjectName(QStringLiteral("DBPais"));
    DBPais->setDataSource(m_emp, QStringLiteral("PAIS"));
    DBPais->setListSource(d->ZPais, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    DBPais->setEmptyText(QStringLiteral("76"));
    DBProvincia = new DBLookupCombo(gbEmpresa);
    DBProvincia->setObjectName(QStringLiteral("DBProvincia"));
    DBProvincia->setDataSource(m_emp, QStringLiteral("PROVINCIA"));
    DBProvincia->setListSource(d->ZProvincia, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    DBProvincia->setEmptyText(QStringLiteral("76"));
    btProvincia = botonBuscar(gbEmpresa, "btProvincia");
    // The grid has four columns (label, field, label, field). Name, address and mail span columns
    // 1 to 3.
    auto *g = new QGridLayout(gbEmpresa);
    g->addWidget(etiqueta("51", gbEmpresa), 0, 0);
    g->addWidget(DBNombre, 0, 1, 1, 3);
    g->addWidget(etiqueta("50", gbEmpresa), 1, 0);
    g->addWidget(DBCif, 1, 1);
    g->addWidget(etiqueta("52", gbEmpresa), 2, 0);
    g->addWidget(DBDomicilio, 2, 1, 1, 3);
    g->addWidget(etiqueta("56", gbEmpresa), 3, 0);
    g->addWidget(DBCdPostal, 3, 1);
    g->addWidget(etiqueta("53", gbEmpresa), 3, 2);
    g->addWidget(DBPoblacion, 3, 3);
    g->addWidget(etiqueta("253", gbEmpresa), 4, 0);
    g->addWidget(DBPais, 4, 1);
    g->addWidget(etiqueta("57", gbEmpresa), 4, 2);
    auto *prov = new QHBoxLayout;
    prov->addWidget(DBProvincia, 1);
    prov->addWidget(btProvincia);
    g->addLayout(prov, 4, 3);
    g->addWidget(etiqueta("58", gbEmpresa), 5, 0);
    g->addWidget(DBTelefono, 5, 1);
    g->addWidget(etiqueta("59", gbEmpresa), 5, 2);
    g->addWidget(DBFax, 5, 3);
    g->addWidget(etiqueta("61", gbEmpresa), 6, 0);
    g->addWidget(DBMail, 6, 1, 1, 3);
    // Only the field columns stretch, so the labels keep their natural width when the window
    // grows.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *gbCuenta = new QGroupBox(QStringLiteral("434"), pgGeneral);
    DBCuenta = new DBLookupCombo(gbCuenta);
    DBCuenta->setObjectName(QStringLiteral("DBCuenta"));
    DBCuenta->setDataSource(m_emp, QStringLiteral("CUENTA"));
    DBCuenta->setListSource(d->ZCuentas, QStringLiteral("ID"), QStringLiteral("IBAN"));
    DBCuenta->setEmptyText(QStringLiteral("76"));
    btCuenta = botonBuscar(gbCuenta, "btCuenta");
    auto *hc = new QHBoxLayout(gbCuenta);
    hc->addWidget(DBCuenta, 1);
    hc->addWidget(btCuenta);
    auto *lg = new QVBoxLayout(pgGeneral);
    lg->addWidget(gbEmpresa);
    lg->addWidget(gbCuenta);
    lg->addStretch(1);

    // --- economic page ---
    pgEconomico = new QWidget;
    pgEconomico->setObjectName(QStringLiteral("pgEconomico"));
    PageControl1->addTab(pgEconomico, QStringLiteral("132"));
    auto *gbImp = new QGroupBox(QStringLiteral("121"), pgEconomico);
    DBIvaGeneral = edit(gbImp, "DBIvaGeneral", "IVA_GENERAL");
    DBReGeneral = edit(gbImp, "DBReGeneral", "RE_GENERAL");
    DBIvaReducido = edit(gbImp, "DBIvaReducido", "IVA_REDUCIDO");
    DBReReducido = edit(gbImp, "DBReReducido", "RE_REDUCIDO");
    DBIvaSuper = edit(gbImp, "DBIvaSuper", "IVA_SUPERREDUCIDO");
    DBReSuper = edit(gbImp, "DBReSuper", "RE_SUPERREDUCIDO");
    DBIrpf = edit(gbImp, "DBIrpf", "IRPF");
    auto *gi = new QGridLayout(gbImp);
    gi->addWidget(new QLabel(QStringLiteral("116"), gbImp), 0, 1);
    gi->addWidget(new QLabel(QStringLiteral("122"), gbImp), 0, 2);
    // Each band lists its label with its IVA and RE editors. The loop places them in rows 1 to 3
    // under the headers in row 0, which leaves r at 4 for the IRPF row.
    const std::pair<const char *, std::pair<DBEdit *, DBEdit *>> filas[] = {
        {"6825", {DBIvaGeneral, DBReGeneral}},
        {"6826", {DBIvaReducido, DBReReducido}},
        {"6827", {DBIvaSuper, DBReSuper}}};
    int r = 1;
    for (const auto &[t, e] : filas) {
        gi->addWidget(etiqueta(t, gbImp), r, 0);
        gi->addWidget(e.first, r, 1);
        gi->addWidget(e.second, r, 2);
        ++r;
    }
    gi->addWidget(etiqueta("117", gbImp), r, 0);
    gi->addWidget(DBIrpf, r, 1);

    auto *gbNum = new QGroupBox(QStringLiteral("124"), pgEconomico);
    DBPresupuesto = edit(gbNum, "DBPresupuesto", "PRESUPUESTO");
    DBFacturaA = edit(gbNum, "DBFacturaA", "FACTURA_A");
    DBFacturaB = edit(gbNum, "DBFacturaB", "FACTURA_B");
    DBFacturaR = edit(gbNum, "DBFacturaR", "FACTURA_R");
    DBProforma = edit(gbNum, "DBProforma", "PROFORMA");
    auto *gn = new QFormLayout(gbNum);
    gn->addRow(QStringLiteral("78"), DBPresupuesto);
    gn->addRow(QStringLiteral("277"), DBFacturaA);
    gn->addRow(QStringLiteral("278"), DBFacturaB);
    gn->addRow(QStringLiteral("276"), DBFacturaR);
    gn->addRow(QStringLiteral("279"), DBProforma);

    // The legal texts share one tab widget so that both can use the page's full width.
    auto *textos = new QTabWidget(pgEconomico);
    textos->setObjectName(QStringLiteral("pgTextos"));
    DBLopd = new DBRichEdit(m_emp, QStringLiteral("TXT_LOPD"), textos);
    DBLopd->setObjectName(QStringLiteral("DBLopd"));
    DBInscrito = new DBMemo(m_emp, QStringLiteral("INSCRITO"), textos);
    DBInscrito->setObjectName(QStringLiteral("DBInscrito"));
    textos->addTab(DBLopd, QStringLiteral("134"));
    textos->addTab(DBInscrito, QStringLiteral("305"));
    auto *le = new QGridLayout(pgEconomico);
    le->addWidget(gbImp, 0, 0);
    le->addWidget(gbNum, 0, 1);
    le->addWidget(textos, 1, 0, 1, 2);
    // Only row 1 stretches, so the text tabs take all leftover height and the tax and counter
    // boxes keep their size.
    le->setRowStretch(1, 1);

    // --- mail and others ---
    pgCorreoyOtros = new QWidget;
    pgCorreoyOtros->setObjectName(QStringLiteral("pgCorreoyOtros"));
    PageControl1->addTab(pgCorreoyOtros, QStringLiteral("137"));
    // The working days travel with the row; the agenda's settings show them.
    gbDias = new QGroupBox(QStringLiteral("155"), pgCorreoyOtros);
    gbDias->setObjectName(QStringLiteral("gbDias"));
    auto *ld = new QHBoxLayout(gbDias);
    for (int i = 0; i < 7; ++i) {
        // The captions are the text numbers 147 to 153, and the object names run from Dia1 to Dia7
        // in the same order.
        auto *c = new QCheckBox(QString::number(147 + i), gbDias);
        c->setObjectName(QStringLiteral("Dia%1").arg(i + 1));
        Dias << c;
        ld->addWidget(c);
    }
    // Hidden here, yet cargaDias still fills the boxes and btOkClick writes them back to DIAS, so
    // the column keeps its value across a store.
    gbDias->hide();

    auto *gbLogo = new QGroupBox(QStringLiteral("156"), pgCorreoyOtros);
    imLogo = new QLabel(gbLogo);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    // The fixed 200 by 100 size is the box that muestraLogo scales the picture into.
    imLogo->setFixedSize(200, 100);
    imLogo->setFrameShape(QFrame::StyledPanel);
    imLogo->setAlignment(Qt::AlignCenter);
    btLogo = new QPushButton(QStringLiteral("156"), gbLogo);
    btLogo->setObjectName(QStringLiteral("btLogo"));
    // Without auto-default this button never becomes the default, so pressing Enter in the form
    // doesn't open the picture chooser.
    btLogo->setAutoDefault(false);
    auto *ll = new QHBoxLayout(gbLogo);
    ll->addWidget(imLogo);
    ll->addWidget(btLogo, 0, Qt::AlignBottom);
    ll->addStretch(1);

    auto *gbTextos = new QGroupBox(QStringLiteral("82"), pgCorreoyOtros);
    edTextos = new QLineEdit(gbTextos);
    edTextos->setObjectName(QStringLiteral("edTextos"));
    // Read-only because the file name only changes through btTextos and eligeTextos, which check
    // the file first.
    edTextos->setReadOnly(true);
    edTextos->setToolTip(QStringLiteral("6835"));
    btTextos = new QToolButton(gbTextos);
    btTextos->setObjectName(QStringLiteral("btTextos"));
    btTextos->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btTextos->setToolTip(QStringLiteral("304"));
    auto *lt = new QHBoxLayout(gbTextos);
    lt->addWidget(edTextos, 1);
    lt->addWidget(btTextos);

    auto *gbCorreo = new QGroupBox(QStringLiteral("Correo"), pgCorreoyOtros);
    DBOutlook = new DBComboBox(m_emp, QStringLiteral("OUTLOOK"), gbCorreo);
    DBOutlook->setObjectName(QStringLiteral("DBOutlook"));
    // The four captions are stored as 1 to 4. DBOutlookChange treats 3 and 4 as the SMTP routes
    // that show pCfg.
    DBOutlook->setItems(
        {QStringLiteral("157"), QStringLiteral("611"), QStringLiteral("612"), QStringLiteral("615")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    pCfg = new QWidget(gbCorreo);
    pCfg->setObjectName(QStringLiteral("pCfg"));
    DBSmtpUser = edit(pCfg, "DBSmtpUser", "SMTP_USER");
    DBSmtpPass = edit(pCfg, "DBSmtpPass", "SMTP_PASS");
    DBSmtpPass->setEchoMode(QLineEdit::Password);
    DBSmtp = edit(pCfg, "DBSmtp", "SMTP");
    // Server and port are read-only because DBOutlookChange writes the route's preset into them.
    DBSmtp->setReadOnly(true);
    DBSmtpPuerto = edit(pCfg, "DBSmtpPuerto", "SMTP_PUERTO");
    DBSmtpPuerto->setReadOnly(true);
    auto *lp = new QFormLayout(pCfg);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addRow(QStringLiteral("140"), DBSmtpUser);
    lp->addRow(QStringLiteral("8"), DBSmtpPass);
    lp->addRow(QStringLiteral("6828"), DBSmtp);
    lp->addRow(QStringLiteral("6829"), DBSmtpPuerto);
    auto *lc = new QFormLayout(gbCorreo);
    lc->addRow(QStringLiteral("292"), DBOutlook);
    lc->addRow(pCfg);

    auto *lo = new QVBoxLayout(pgCorreoyOtros);
    lo->addWidget(gbDias);
    lo->addWidget(gbLogo);
    lo->addWidget(gbTextos);
    lo->addWidget(gbCorreo);
    lo->addStretch(1);

    traduceVentana();
    setActiveSource(m_emp);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { paginaCambia(); });
    connect(btProvincia, &QToolButton::clicked, this, &TFCfg::btProvinciaClick);
    connect(btCuenta, &QToolButton::clicked, this, &TFCfg::btCuentaClick);
    // A negative field index, as well as the OUTLOOK column, reruns the route rule. A PAIS change
    // reloads the province list so that it follows the new country.
    connect(m_emp, &Dataset::recordChanged, this, [this](int campo) {
        if (campo < 0 || campo == m_emp->fieldIndex(QStringLiteral("OUTLOOK"))) DBOutlookChange();
        if (campo == m_emp->fieldIndex(QStringLiteral("PAIS"))) DBProvincia->reloadList();
    });
    connect(btLogo, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, buscaTraduccion(QStringLiteral("304")),
                                                       m_carpeta, buscaTraduccion(QStringLiteral("6831")));
        // An empty path means the chooser was cancelled, and the logo stays as it was.
        if (!f.isEmpty()) cargaLogo(f);
    });
    connect(btTextos, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, buscaTraduccion(QStringLiteral("304")),
                                                       m_carpeta, QStringLiteral("XML (*.xml)"));
        if (!f.isEmpty()) eligeTextos(f);
    });
}

void TFCfg::formShow()
{
    // The base form's show handling runs before the lookup tables are opened.
    TMyForm::formShow();
    TDatos *d = Datos();
    // A database error while opening lookups is shown with text 96, but showing goes on and the
    // combos are reloaded with whatever is open.
    try {
        if (!d->ZPais->isOpen()) d->ZPais->open();
        if (!d->ZCuentas->isOpen()) d->ZCuentas->open();
        buscaProvincias(m_emp->field(QStringLiteral("PAIS")).asString());
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(QStringLiteral("96")), e.message());
    }
    for (DBLookupCombo *c : {DBPais, DBProvincia, DBCuenta})
        c->reloadList();
    // Always starts on the general page. The call to DBOutlookChange below covers the mail panel
    // even when the current tab doesn't change and so emits nothing.
    PageControl1->setCurrentWidget(pgGeneral);
    cargaDias();
    edTextos->setText(m_emp->field(QStringLiteral("RECURSO")).asString());
    muestraLogo();
    DBOutlookChange();
}

void TFCfg::cargaDias()
{
    // value(i) gives false past the end of the list, so a short or empty DIAS leaves the remaining
    // day boxes unchecked.
    const QList<bool> m = diasMarcados(m_emp->field(QStringLiteral("DIAS")).asString());
    for (int i = 0; i < Dias.size(); ++i)
        Dias[i]->setChecked(m.value(i));
}

void TFCfg::muestraLogo()
{
    QImage img;
    const QVariant v = m_emp->field(QStringLiteral("LOGO")).value();
    // A null LOGO or bytes that don't decode leave img null, and the label is cleared.
    if (!v.isNull()) img.loadFromData(v.toByteArray());
    if (img.isNull())
        imLogo->clear();
    else
        imLogo->setPixmap(
            QPixmap::fromImage(img.scaled(imLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFCfg::paginaCambia()
{
    // Reruns the route rule each time the mail page becomes current.
    if (PageControl1->currentWidget() == pgCorreoyOtros) DBOutlookChange();
}

void TFCfg::DBOutlookChange()
{
    // A closed or empty row counts as route 0, which hides the SMTP panel.
    const int v =
        m_emp->isOpen() && !m_emp->isEmpty() ? m_emp->field(QStringLiteral("OUTLOOK")).asInteger() : 0;
    pCfg->setVisible(v == 3 || v == 4);
    QString servidor, puerto;
    // Writes nothing when the route has no preset or the row isn't in edit. Each field is written
    // only when it differs, so rerunning the rule on every show or page change leaves matching
    // values untouched.
    if (!presetCorreo(v, servidor, puerto) || !m_emp->isEditing()) return;
    if (m_emp->field(QStringLiteral("SMTP")).asString() != servidor)
        m_emp->field(QStringLiteral("SMTP")).setValue(servidor);
    if (m_emp->field(QStringLiteral("SMTP_PUERTO")).asString() != puerto)
        m_emp->field(QStringLiteral("SMTP_PUERTO")).setValue(puerto);
}

void TFCfg::btProvinciaClick()
{
    // Reloading after a successful pick lets the combo show the text for the newly stored ID.
    if (eligeEn(QStringLiteral("TFProvincias"), m_emp, QStringLiteral("PROVINCIA"), this))
        DBProvincia->reloadList();
}

void TFCfg::btCuentaClick()
{
    if (eligeEn(QStringLiteral("TFCuentas"), m_emp, QStringLiteral("CUENTA"), this)) DBCuenta->reloadList();
}

bool TFCfg::cargaLogo(const QString &fichero)
{
    // A file that can't be opened leaves bytes empty and gets the same message 6832 as one that
    // isn't a picture.
    QFile f(fichero);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    QImage img;
    // Decoding only checks that the bytes are a picture. LOGO gets the original file bytes, not a
    // re-encoded image.
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        mensaje(buscaTraduccion(QStringLiteral("6832")).arg(QFileInfo(fichero).fileName()));
        return false;
    }
    // If the row can't enter edit, the result is false without a message.
    if (!m_emp->isEditing() && !m_emp->edit()) return false;
    m_emp->field(QStringLiteral("LOGO")).setValue(bytes);
    muestraLogo();
    return true;
}

bool TFCfg::eligeTextos(const QString &fichero)
{
    // An empty string from compruebaTablaTextos means the file is accepted; anything else is the
    // message to show.
    const QString error = compruebaTablaTextos(fichero);
    if (!error.isEmpty()) {
        mensaje(error);
        return false;
    }
    const QFileInfo fi(fichero);
    const QString destino = QDir(m_carpeta).filePath(fi.fileName());
    // canonicalFilePath is empty for a file that doesn't exist, so a missing destination always
    // differs. When the chosen file already is the one in the program folder, nothing is copied.
    if (QFileInfo(destino).canonicalFilePath() != fi.canonicalFilePath()) {
        if (QFileInfo::exists(destino)) {
            // A same-named file with different content is refused with 6833. One with identical
            // content is used as it is, because QFile::copy never overwrites an existing file.
            if (huella(destino) != huella(fichero)) {
                mensaje(buscaTraduccion(QStringLiteral("6833")).arg(fi.fileName()));
                return false;
            }
        } else {
            QFile origen(fichero);
            if (!origen.copy(destino)) {
                mensaje(buscaTraduccion(QStringLiteral("6834")).arg(fi.fileName(), origen.errorString()));
                return false;
            }
        }
    }
    // By this point a copy may already sit in the program folder even if the row then fails to
    // enter edit.
    if (!m_emp->isEditing() && !m_emp->edit()) return false;
    m_emp->field(QStringLiteral("RECURSO")).setValue(fi.fileName());
    edTextos->setText(fi.fileName());
    return true;
}

void TFCfg::btOkClick()
{
    // Order matters here: actualizaRegistro may stop the store, the days go into DIAS so they are
    // part of the same post, and the dialog closes only after the post succeeds.
    if (!m_emp->isEditing() && !m_emp->edit()) return;
    if (!actualizaRegistro()) return;
    QList<bool> marcas;
    for (QCheckBox *c : Dias)
        marcas << c->isChecked();
    m_emp->field(QStringLiteral("DIAS")).setValue(diasDeMarcas(marcas));
    if (!m_emp->post()) return;
    accept();
}

void TFCfg::btNoClick()
{
    // Cancelling drops every pending change, including a logo or RECURSO set through the buttons,
    // before the dialog is rejected.
    if (m_emp->isEditing()) m_emp->cancel();
    reject();
}
