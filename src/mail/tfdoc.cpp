/*
 * The document form for the current ZDoc row: data-bound edits for description and date, a
 * read-only folder path changed through TFCarpetas, and a panel of buttons that give the row its
 * file. Every path that gives a file first calls grabaAntes so the row is posted and has a stored
 * ID. That ID then goes to ponArchivoDoc, TFScan or the mail window, and buscaDoc(id) is called
 * afterwards. actualizaArchivo and muestraCarpeta keep the panel and the folder text in step with
 * the dataset's state and layout changes.
 */
#include "tfdoc.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"
#include "mail/lib01_docs.h"
#include "mail/tfcarpetas.h"
#include "mail/tfscan.h"
#include "patients/ui/controlesficha.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/tfprincipal.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using Ficha::etiqueta;

// Datos() is dereferenced here without a check, so the data module must exist when the form is
// built.
TFDoc::TFDoc(QWidget *parent) : TMyForm(parent), m_doc(Datos()->ZDoc)
{
    setObjectName(QStringLiteral("FDoc"));
    setWindowTitle(QStringLiteral("428"));
    resize(560, 260);
    setMostrarNuevo(false);

    auto *pg = new QWidget;
    pg->setObjectName(QStringLiteral("pgDoc"));
    PageControl1->addTab(pg, QStringLiteral("428"));
    // A single page, so the tab bar is hidden.
    PageControl1->tabBar()->hide();

    DBDescripcion = new DBEdit(m_doc, QStringLiteral("DESCRIPCION"), pg);
    DBDescripcion->setObjectName(QStringLiteral("DBDescripcion"));
    DBDescripcion->setMaxLength(200);
    DBFecha = new DBDateEdit(m_doc, QStringLiteral("FECHA"), pg);
    DBFecha->setObjectName(QStringLiteral("DBFecha"));
    DBFecha->setMaximumWidth(130);
    edCarpeta = new QLineEdit(pg);
    edCarpeta->setObjectName(QStringLiteral("edCarpeta"));
    edCarpeta->setReadOnly(true);
    btCarpeta = new QToolButton(pg);
    btCarpeta->setObjectName(QStringLiteral("btCarpeta"));
    btCarpeta->setToolTip(QStringLiteral("331"));
    btCarpeta->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    btCarpeta->setText(QStringLiteral("…"));
    connect(btCarpeta, &QToolButton::clicked, this, &TFDoc::btCarpetaClick);

    auto *g = new QGridLayout;
    g->addWidget(etiqueta(QStringLiteral("70"), pg), 0, 0);
    g->addWidget(DBDescripcion, 0, 1, 1, 2);
    g->addWidget(etiqueta(QStringLiteral("108"), pg), 1, 0);
    g->addWidget(DBFecha, 1, 1, Qt::AlignLeft);
    g->addWidget(etiqueta(QStringLiteral("331"), pg), 2, 0);
    auto *hc = new QHBoxLayout;
    hc->addWidget(edCarpeta, 1);
    hc->addWidget(btCarpeta);
    g->addLayout(hc, 2, 1, 1, 2);
    g->setColumnStretch(2, 1);

    pnArchivo = new QWidget(pg);
    pnArchivo->setObjectName(QStringLiteral("pnArchivo"));
    // Builds a text-beside-icon button inside the file panel. The same text serves as its tooltip.
    auto mk = [this](const char *name, const char *texto, const QIcon &icon) {
        auto *b = new QToolButton(pnArchivo);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(texto));
        b->setToolTip(QLatin1String(texto));
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btFile = mk("btFile", "6607", QIcon::fromTheme(QStringLiteral("document-open")));
    SpeedButton2 = mk("SpeedButton2", "590", QIcon::fromTheme(QStringLiteral("scanner")));
    btOutlook = mk("btOutlook", "6608", QIcon::fromTheme(QStringLiteral("mail-message")));
    btVer = mk("btVer", "333", QIcon::fromTheme(QStringLiteral("document-preview")));
    connect(btFile, &QToolButton::clicked, this, &TFDoc::btFileClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFDoc::btScanClick);
    connect(btOutlook, &QToolButton::clicked, this, &TFDoc::btOutlookClick);
    connect(btVer, &QToolButton::clicked, this, &TFDoc::btVerClick);
    auto *ha = new QHBoxLayout(pnArchivo);
    ha->setContentsMargins(0, 0, 0, 0);
    ha->addWidget(btFile);
    ha->addWidget(SpeedButton2);
    ha->addWidget(btOutlook);
    ha->addStretch();
    ha->addWidget(btVer);

    auto *v = new QVBoxLayout(pg);
    v->addLayout(g);
    v->addStretch();
    v->addWidget(pnArchivo);

    // A state change, such as entering Insert, shows or hides the file panel. A layout change also
    // refreshes the folder path.
    connect(m_doc, &Dataset::stateChanged, this, &TFDoc::actualizaArchivo);
    connect(m_doc, &Dataset::layoutChanged, this, [this] {
        actualizaArchivo();
        muestraCarpeta();
    });
    traduceVentana();
    setActiveSource(m_doc);
    actualizaArchivo();
}

void TFDoc::formShow()
{
    TMyForm::formShow();
    muestraCarpeta();
    actualizaArchivo();
}

void TFDoc::actualizaArchivo()
{
    // A new row has no ID yet, so nothing could name its file: it is stored first.
    const bool conFila = m_doc->isOpen() && m_doc->recNo() >= 0 && m_doc->state() != DsState::Insert;
    pnArchivo->setVisible(conFila);
    // The mail button depends only on the company row's OUTLOOK field being 1. The row check is
    // left to the panel's visibility.
    const bool escritorio =
        Datos()->ZEmp->isOpen() && Datos()->ZEmp->field(QStringLiteral("OUTLOOK")).asInteger() == 1;
    btOutlook->setEnabled(escritorio);
    // Viewing needs a stored file name in NOMBRE.
    btVer->setEnabled(conFila && !m_doc->field(QStringLiteral("NOMBRE")).asString().isEmpty());
}

void TFDoc::muestraCarpeta()
{
    // No open dataset or no current row leaves the folder box empty.
    if (!m_doc->isOpen() || m_doc->recNo() < 0) {
        edCarpeta->clear();
        return;
    }
    const int carpeta = m_doc->field(QStringLiteral("CARPETA")).asInteger();
    QString ruta;
    // A database error counts as no name. An empty name shows "/", the root.
    try {
        ruta = buscaNombreCarpeta(carpeta);
    } catch (const DbError &) {
    }
    edCarpeta->setText(ruta.isEmpty() ? QStringLiteral("/") : ruta);
}

void TFDoc::btCarpetaClick()
{
    // The dialog is refreshed before the current folder is selected in it, so that folder can be
    // found in the tree. It is deleted when this method returns.
    std::unique_ptr<TFCarpetas> f(new TFCarpetas(this));
    f->refresca();
    f->seleccionaCarpeta(m_doc->field(QStringLiteral("CARPETA")).asInteger());
    if (f->exec() != QDialog::Accepted) return;
    // The row enters edit only after the choice is accepted. If edit cannot start, nothing
    // changes. The new folder is not posted here.
    if (!m_doc->isEditing() && !m_doc->edit()) return;
    m_doc->field(QStringLiteral("CARPETA")).setValue(f->carpetaElegida());
    muestraCarpeta();
}

// Returns false when actualizaRegistro fails or a pending edit cannot be posted. A row that is not
// being edited passes as it is.
bool TFDoc::grabaAntes()
{
    if (!actualizaRegistro()) return false;
    return !m_doc->isEditing() || m_doc->post();
}

bool TFDoc::adjuntaArchivo(const QString &ruta)
{
    if (!grabaAntes()) return false;
    const int id = m_doc->field(QStringLiteral("ID")).asInteger();
    QString error;
    bool hecho = false;
    // A DbError and a plain failure both end up as the message shown to the user.
    try {
        hecho = ponArchivoDoc(Datos()->db(), carpetaPrograma(), id, ruta, &error);
    } catch (const DbError &e) {
        error = e.message();
    }
    if (!hecho) {
        mensaje(error);
        return false;
    }
    buscaDoc(id);
    return true;
}

void TFDoc::btFileClick()
{
    const QString ruta = QFileDialog::getOpenFileName(this, buscaTraduccion(6607));
    if (!ruta.isEmpty()) adjuntaArchivo(ruta);
}

void TFDoc::btVerClick()
{
    const QDate fecha = m_doc->field(QStringLiteral("FECHA")).asDate();
    // The first argument is the year of FECHA. An empty or invalid date falls back to the current
    // year.
    abreDoc(QString::number(fecha.isValid() ? fecha.year() : QDate::currentDate().year()),
            m_doc->field(QStringLiteral("NOMBRE")).asString());
}

void TFDoc::btScanClick()
{
    if (!grabaAntes()) return;
    const int id = m_doc->field(QStringLiteral("ID")).asInteger();
    std::unique_ptr<TFScan> f(new TFScan(id, this));
    f->exec();
    // Called after the scan window closes, whatever happened in it.
    buscaDoc(id);
}

// The mail window reads the ZDoc row itself, so the row is posted first for it to find the ID.
void TFDoc::btOutlookClick()
{
    if (!grabaAntes()) return;
    const int id = m_doc->field(QStringLiteral("ID")).asInteger();
    // The desktop-mail window works on the current ZDoc row, as stored.
    const FabricaVentana fabrica = fabricaVentana(QStringLiteral("TFCorreo"));
    // No window registered under that name means nothing happens.
    if (!fabrica) return;
    std::unique_ptr<QWidget> w(fabrica(this));
    auto *d = qobject_cast<QDialog *>(w.get());
    // A widget that is not a dialog is never shown; it is only destroyed. The row is looked up
    // again only when the dialog is accepted.
    if (d && d->exec() == QDialog::Accepted) buscaDoc(id);
}
