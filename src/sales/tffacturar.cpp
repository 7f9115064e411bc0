/*
 * Builds two invoicing dialogs as form rows on TFDlg's JvPanel1. TFFacturar only collects a series
 * and a date, which the caller reads back through serie() and fecha() after running it.
 * TFPasaFactura works on its own copy of a Facturar request. It lets the user pick payer, series,
 * date and payment method, and proposes the payer's usual payment method when a payer is chosen.
 * On OK it writes the choices into that copy and calls hazFacturaAgen. The payer and
 * payment-method combos both start with an entry carrying 0, so a value of 0 means nothing was
 * chosen.
 */
#include "sales/tffacturar.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/ui/controlesficha.h"
#include "shell/frontera.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

// Two-entry series combo shared by both dialogs; the callers read index 0 as series "A" and index
// 1 as "B".
QComboBox *series(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Serie"));
    c->addItem(QStringLiteral("277"));
    c->addItem(QStringLiteral("278"));
    return c;
}

QDateEdit *campoFecha(QWidget *parent)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QStringLiteral("Fecha"));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

} // namespace

TFFacturar::TFFacturar(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FFacturar"));
    setWindowTitle(QStringLiteral("85"));
    auto *f = new QFormLayout(JvPanel1);
    Serie = series(JvPanel1);
    Fecha = campoFecha(JvPanel1);
    f->addRow(Ficha::etiqueta(QStringLiteral("5003"), JvPanel1), Serie);
    f->addRow(Ficha::etiqueta(QStringLiteral("108"), JvPanel1), Fecha);
    traduceVentana();
    Serie->setCurrentIndex(0);
}

QString TFFacturar::serie() const
{
    // Any index other than 1, including -1 for an empty combo, gives "A".
    return Serie->currentIndex() == 1 ? QStringLiteral("B") : QStringLiteral("A");
}

QDate TFFacturar::fecha() const
{
    return Fecha->date();
}

TFPasaFactura::TFPasaFactura(const Facturar &peticion, QWidget *parent) : TFDlg(parent), m_pet(peticion)
{
    setObjectName(QStringLiteral("FPasaFactura"));
    setWindowTitle(QStringLiteral("85"));
    auto *f = new QFormLayout(JvPanel1);
    Serie = series(JvPanel1);
    Fecha = campoFecha(JvPanel1);
    JvDBCliente = new QComboBox(JvPanel1);
    JvDBCliente->setObjectName(QStringLiteral("JvDBCliente"));
    JvDBCliente->setMinimumWidth(280);
    auto lectura = [this](const char *name) {
        auto *e = new QLineEdit(JvPanel1);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        return e;
    };
    ePaciente = lectura("ePaciente");
    eServicio = lectura("eServicio");
    eImporte = lectura("eImporte");
    eImporte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    JvDBFPago = new QComboBox(JvPanel1);
    JvDBFPago->setObjectName(QStringLiteral("JvDBFPago"));
    f->addRow(Ficha::etiqueta(QStringLiteral("5003"), JvPanel1), Serie);
    f->addRow(Ficha::etiqueta(QStringLiteral("108"), JvPanel1), Fecha);
    f->addRow(Ficha::etiqueta(QStringLiteral("5116"), JvPanel1), JvDBCliente);
    f->addRow(Ficha::etiqueta(QStringLiteral("42"), JvPanel1), ePaciente);
    f->addRow(Ficha::etiqueta(QStringLiteral("5144"), JvPanel1), eServicio);
    f->addRow(Ficha::etiqueta(QStringLiteral("74"), JvPanel1), eImporte);
    f->addRow(Ficha::etiqueta(QStringLiteral("65"), JvPanel1), JvDBFPago);
    traduceVentana();
    Serie->setCurrentIndex(0);

    // Placeholder at index 0 with data 0, which the later lookup and the OK handler read as no
    // payer.
    JvDBCliente->addItem(buscaTraduccion(76), 0);
    try {
        for (const auto &c : candidatosPagador(m_pet.candidatos))
            JvDBCliente->addItem(c.second, c.first);
    } catch (const std::exception &) {
        // A candidate list that is not one offers no payer; OK then says the invoice failed.
    }
    // Payment methods come from the shared ZFPago dataset, with the description as text and the ID
    // as item data; if the dataset is closed, only the placeholder is offered.
    Dataset *fp = Datos()->ZFPago;
    JvDBFPago->addItem(buscaTraduccion(76), 0);
    if (fp->isOpen()) {
        const int id = fp->fieldIndex(QStringLiteral("ID"));
        const int des = fp->fieldIndex(QStringLiteral("DESCRIPCION"));
        for (int r = 0; r < fp->recordCount(); ++r)
            JvDBFPago->addItem(fp->valueAt(r, des).toString(), fp->valueAt(r, id));
    }
    // Index 0 is the placeholder and -1 means not found, so only a patient found among the
    // candidates is preselected, and then its payment method is proposed.
    const int i = JvDBCliente->findData(m_pet.paciente);
    if (i > 0) {
        JvDBCliente->setCurrentIndex(i);
        eligeFormaPago(m_pet.paciente);
    }
    ePaciente->setText(m_pet.nombrePaciente);
    eServicio->setText(m_pet.nombreServicio);
    // The amount is held scaled by 10000: for example, 1234500 shows as 123.45 in the user's
    // locale.
    eImporte->setText(QLocale().toString(double(m_pet.importe) / 10000.0, 'f', 2));

    connect(JvDBCliente, QOverload<int>::of(&QComboBox::activated), this, [this] { JvDBClienteCloseUp(); });
    // Drops every existing connection from btOk to this dialog, so OK no longer closes it
    // directly; it closes only through btOkClick once the invoice succeeds.
    disconnect(btOk, nullptr, this, nullptr);
    connect(btOk, &QPushButton::clicked, this, [this] { protegido([this] { btOkClick(); }); });
}

void TFPasaFactura::eligeFormaPago(int cliente)
{
    const int fp = formaPagoCliente(cliente);
    const int i = JvDBFPago->findData(fp);
    // Leaves the current choice alone when the payer has no method (0 or less) or its method is
    // not in the list.
    if (fp > 0 && i >= 0) JvDBFPago->setCurrentIndex(i);
}

void TFPasaFactura::JvDBClienteCloseUp()
{
    const int id = JvDBCliente->currentData().toInt();
    // Picking the placeholder (data 0) keeps whatever payment method is already selected.
    if (id > 0) eligeFormaPago(id);
}

void TFPasaFactura::btOkClick()
{
    m_pet.fecha = Fecha->date();
    // Same index-to-series mapping as TFFacturar::serie.
    m_pet.serie = Serie->currentIndex() == 1 ? QStringLiteral("B") : QStringLiteral("A");
    m_pet.pagador = JvDBCliente->currentData().toInt();
    m_pet.formaPago = JvDBFPago->currentData().toInt();
    // The choices stay in m_pet even on failure, so peticion() returns what was tried.
    if (hazFacturaAgen(m_pet))
        accept();
    else
        mensaje(buscaTraduccion(2025));
}
