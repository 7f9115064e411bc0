/*
 * Handles invoice registration records and sends them through postSoap. textoRegistrosPendientes
 * gives a status text with the count still to send. iniciaEnvioAutomatico starts a one-minute
 * timer that sends pending records in the background. TFRegistros is a dialog that lists records
 * by state, sends them on demand, corrects one and edits the send settings. Both send paths call
 * enviaPendientes with postEnHilo and wait until proximoEnvio() has passed, and each dialog action
 * ends by rereading the list with recarga.
 */
#include "sales/tfregistros.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/envio_registros.h"
#include "sales/registros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString t(int id)
{
    return buscaTraduccion(id);
}

// The post runs on a worker thread while this one waits in a local loop: the window keeps
// painting through a slow or silent network.
bool postEnHilo(const AjustesEnvio &a, const QByteArray &cuerpo, QByteArray *respuesta, QString *error)
{
    bool ok = false;
    QEventLoop bucle;
    // The thread writes ok, respuesta and error through references into this frame; wait() before
    // returning keeps them alive until the thread ends.
    QThread *hilo = QThread::create([&] { ok = postSoap(a, cuerpo, respuesta, error); });
    QObject::connect(hilo, &QThread::finished, &bucle, &QEventLoop::quit);
    hilo->start();
    // The loop is skipped if the post has already ended. ExcludeUserInputEvents holds back clicks
    // and keys during the send, while timers and painting go on.
    if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
    hilo->wait();
    delete hilo;
    return ok;
}

} // namespace

QString textoRegistrosPendientes()
{
    TDatos *d = Datos();
    // Returns empty text when there is no data module or connection, registration is off, nothing
    // is pending, or the database fails.
    if (!d || !d->conectado()) return QString();
    try {
        Database &db = d->db();
        if (!registrosActivos(db)) return QString();
        const int n = registrosPendientes(db);
        return n > 0 ? t(6721).arg(n) : QString();
    } catch (const DbError &) {
        return QString();
    }
}

void iniciaEnvioAutomatico()
{
    static QTimer *reloj = nullptr;
    // The static timer makes any later call do nothing; an application object must exist to own
    // it.
    if (reloj || !QCoreApplication::instance()) return;
    reloj = new QTimer(QCoreApplication::instance());
    static bool enviando = false;
    QObject::connect(reloj, &QTimer::timeout, [] {
        TDatos *d = Datos();
        // enviando blocks reentry, because the local loop in postEnHilo keeps timers running and
        // this timeout can fire again mid-send. A round is also skipped while any transaction is
        // open or before proximoEnvio.
        if (enviando || !d || !d->conectado() || Database::transaccionesAbiertas() > 0) return;
        const QDateTime proximo = proximoEnvio();
        if (proximo.isValid() && proximo > QDateTime::currentDateTime()) return;
        enviando = true;
        try {
            Database &db = d->db();
            const AjustesEnvio a = ajustesEnvio(db);
            // A send needs registration on, a certificate path and at least one pending record.
            if (registrosActivos(db) && !a.certificado.isEmpty() && registrosPendientes(db) > 0)
                enviaPendientes(db, a, postEnHilo);
        } catch (const DbError &) {
            // The next round tries again; the records keep their state.
        }
        enviando = false;
    });
    // 60000 ms, so a check once a minute.
    reloj->start(60000);
}

TFRegistros::TFRegistros(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRegistros"));
    setWindowTitle(t(6717));
    resize(1000, 560);
    auto *v = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    cbEstado = new QComboBox(this);
    cbEstado->setObjectName(QStringLiteral("cbEstado"));
    // The first entry has no item data and stands for all states; recarga reads empty data as no
    // filter.
    cbEstado->addItem(t(6720));
    for (const QString &e : estadosRegistro())
        cbEstado->addItem(textoEstadoRegistro(e), e);
    lbPendientes = new QLabel(this);
    arriba->addWidget(cbEstado);
    arriba->addWidget(lbPendientes, 1);
    v->addLayout(arriba);
    tabla = new QTableWidget(this);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setColumnCount(9);
    // Text 6729 holds the nine column titles separated by '|', in the order recarga fills the
    // cells.
    tabla->setHorizontalHeaderLabels(t(6729).split(QLatin1Char('|')));
    tabla->horizontalHeader()->setStretchLastSection(true);
    tabla->verticalHeader()->hide();
    v->addWidget(tabla, 1);
    lbResultado = new QLabel(this);
    lbResultado->setWordWrap(true);
    v->addWidget(lbResultado);
    auto *abajo = new QHBoxLayout;
    btEnviar = new QPushButton(t(6718), this);
    btEnviar->setObjectName(QStringLiteral("btEnviar"));
    btCorregir = new QPushButton(t(6736), this);
    btCorregir->setObjectName(QStringLiteral("btCorregir"));
    btAjustes = new QPushButton(t(6719), this);
    btAjustes->setObjectName(QStringLiteral("btAjustes"));
    btCerrar = new QPushButton(t(2), this);
    abajo->addWidget(btEnviar);
    abajo->addWidget(btCorregir);
    abajo->addWidget(btAjustes);
    abajo->addStretch();
    abajo->addWidget(btCerrar);
    v->addLayout(abajo);
    connect(cbEstado, QOverload<int>::of(&QComboBox::activated), this, [this] { recarga(); });
    connect(btEnviar, &QPushButton::clicked, this, &TFRegistros::btEnviarClick);
    connect(btCorregir, &QPushButton::clicked, this, &TFRegistros::btCorregirClick);
    connect(btAjustes, &QPushButton::clicked, this, &TFRegistros::btAjustesClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
    recarga();
}

void TFRegistros::recarga()
{
    QVector<RegistroFactura> rs;
    Database &db = Datos()->db();
    try {
        const QString estado = cbEstado->currentData().toString();
        // On a database error rs stays empty, so the table is cleared rather than left stale.
        rs = estado.isEmpty() ? leeRegistros(db) : leeRegistros(db, QStringLiteral("ESTADO = ?"), {estado});
        lbPendientes->setText(t(6721).arg(registrosPendientes(db)));
    } catch (const DbError &e) {
        muestraErrorDb(e);
    }
    tabla->setRowCount(int(rs.size()));
    for (int f = 0; f < rs.size(); ++f) {
        const RegistroFactura &r = rs[f];
        // Records of class 'N' use text 6731 and show no amount, while others use 6730; a zero
        // error code shows blank.
        const QStringList celdas{QString::number(r.id),
                                 r.clase == QLatin1Char('N') ? t(6731) : t(6730),
                                 r.numSerie,
                                 r.fecha.toString(QStringLiteral("dd/MM/yyyy")),
                                 r.tipoFactura,
                                 r.clase == QLatin1Char('N') ? QString() : importeRegistro(r.importeTotal),
                                 textoEstadoRegistro(r.estado),
                                 r.codigoError ? QString::number(r.codigoError) : QString(),
                                 r.descripcionError};
        for (int c = 0; c < celdas.size(); ++c)
            tabla->setItem(f, c, new QTableWidgetItem(celdas[c]));
    }
    tabla->resizeColumnsToContents();
}

void TFRegistros::btEnviarClick()
{
    Database &db = Datos()->db();
    const QDateTime proximo = proximoEnvio();
    // A manual send also respects proximoEnvio and tells the user the time it allows.
    if (proximo.isValid() && proximo > QDateTime::currentDateTime()) {
        mensaje(t(6728).arg(proximo.time().toString(QStringLiteral("HH:mm:ss"))));
        return;
    }
    ResultadoEnvio r;
    // The button stays disabled for the length of the send and is re-enabled on both the success
    // and the error path.
    btEnviar->setEnabled(false);
    try {
        r = enviaPendientes(db, ajustesEnvio(db), postEnHilo);
    } catch (const DbError &e) {
        btEnviar->setEnabled(true);
        muestraErrorDb(e);
        return;
    }
    btEnviar->setEnabled(true);
    // The sum of the send, or why nothing went; then each invoice the agency found fault with.
    QStringList lineas{r.error.isEmpty()
                           ? t(6726).arg(r.enviados).arg(r.aceptados).arg(r.conErrores).arg(r.rechazados)
                           : r.error};
    lineas << r.avisos;
    lbResultado->setText(lineas.join(QLatin1Char('\n')));
    recarga();
}

void TFRegistros::btCorregirClick()
{
    const int fila = tabla->currentRow();
    if (fila < 0 || !tabla->item(fila, 0)) return;
    // Column 0 holds the record ID.
    const int id = tabla->item(fila, 0)->text().toInt();
    Database &db = Datos()->db();
    // The correction carries the customer as the invoice holds it, or as corrected here when the
    // agency refused the customer's identification.
    Destinatario d;
    try {
        d = destinatarioDeRegistro(db, id);
    } catch (const DbError &e) {
        muestraErrorDb(e);
        return;
    }
    QDialog dlg(this);
    dlg.setWindowTitle(t(6736));
    auto *form = new QFormLayout(&dlg);
    auto *cif = new QLineEdit(d.cif, &dlg);
    cif->setObjectName(QStringLiteral("edCif"));
    auto *nombre = new QLineEdit(d.nombre, &dlg);
    nombre->setObjectName(QStringLiteral("edNombreFiscal"));
    nombre->setMaxLength(120);
    form->addRow(t(7370), cif);
    form->addRow(t(7371), nombre);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(botones);
    connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    dlg.resize(520, dlg.sizeHint().height());
    // When preguntaCorreccion is set it replaces exec(): it receives the dialog and returns false
    // to cancel.
    if (preguntaCorreccion && !preguntaCorreccion(dlg)) return;
    if (!preguntaCorreccion && dlg.exec() != QDialog::Accepted) return;
    // Compares the trimmed text with the stored values; with no change, the record is corrected
    // without new customer data.
    const bool cambia = cif->text().trimmed() != d.cif || nombre->text().trimmed() != d.nombre;
    try {
        if (cambia)
            subsanaRegistro(db, id, cif->text(), nombre->text());
        else
            subsanaRegistro(db, id);
    } catch (const DbError &e) {
        mensaje(e.message());
        return;
    }
    recarga();
}

void TFRegistros::btAjustesClick()
{
    Database &db = Datos()->db();
    const AjustesEnvio a = ajustesEnvio(db);
    QDialog d(this);
    d.setWindowTitle(t(6719));
    auto *form = new QFormLayout(&d);
    auto *activo = new QCheckBox(t(6722), &d);
    activo->setChecked(registrosActivos(db));
    auto *direccion = new QComboBox(&d);
    direccion->setEditable(true);
    // Each preset carries its address as item data, and choosing one writes that address into the
    // editable text, which also takes any other address. The stored address is shown first.
    direccion->addItem(t(6732), QString::fromLatin1(kDireccionPruebas));
    direccion->addItem(t(6733), QString::fromLatin1(kDireccionProduccion));
    direccion->setEditText(a.direccion);
    connect(direccion, QOverload<int>::of(&QComboBox::activated), &d,
            [direccion](int i) { direccion->setEditText(direccion->itemData(i).toString()); });
    auto *certificado = new QLineEdit(a.certificado, &d);
    auto *busca = new QToolButton(&d);
    busca->setText(QStringLiteral("..."));
    connect(busca, &QToolButton::clicked, &d, [&d, certificado] {
        // Only PKCS#12 files (.p12, .pfx) are offered, starting from the current path.
        const QString f = QFileDialog::getOpenFileName(&d, t(6724), certificado->text(),
                                                       QStringLiteral("PKCS#12 (*.p12 *.pfx)"));
        if (!f.isEmpty()) certificado->setText(f);
    });
    auto *filaCert = new QHBoxLayout;
    filaCert->addWidget(certificado, 1);
    filaCert->addWidget(busca);
    // The password is shown masked and never written to the log.
    auto *clave = new QLineEdit(a.clave, &d);
    clave->setEchoMode(QLineEdit::Password);
    form->addRow(activo);
    form->addRow(t(6723), direccion);
    form->addRow(t(6724), filaCert);
    form->addRow(t(6725), clave);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(botones);
    connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.resize(640, d.sizeHint().height());
    if (d.exec() != QDialog::Accepted) return;
    AjustesEnvio nuevo = a;
    // The certificate path is trimmed, while the password is kept exactly as typed.
    nuevo.certificado = certificado->text().trimmed();
    nuevo.clave = clave->text();
    // The certificate is checked only when registration is enabled and a path is given.
    if (activo->isChecked() && !nuevo.certificado.isEmpty()) {
        const QString error = compruebaCertificado(nuevo);
        if (!error.isEmpty()) mensaje(error); // stored all the same: the user may fix the file later
    }
    try {
        // The saved address is whatever text the combo holds, whether a preset or typed.
        guardaAjustesEnvio(db, activo->isChecked(), direccion->currentText(), nuevo.certificado, nuevo.clave);
    } catch (const DbError &e) {
        muestraErrorDb(e);
    }
    recarga();
}
