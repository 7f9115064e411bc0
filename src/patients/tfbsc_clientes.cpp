#include "patients/tfbsc_clientes.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "mail/tfbuscar_docs.h"
#include "patients/lib01_clientes.h"
#include "sales/duplica.h"

#include <QLabel>
#include <QToolButton>

namespace {

DefBusqueda literal(DefBusqueda d)
{
    d.captionsLiterales = true;
    return d;
}

/// A copy of the patient or insurer in ZCli. The clinical-history number names one person's
/// history: the copy is a new person and gets a number of its own from the store rule (a
/// copied number would be refused as taken, so no copy could ever be made).
QVariant duplicaFicha()
{
    const int id = dupRecID(*Datos()->ZCli, {QStringLiteral("HISTORIA"), QStringLiteral("CODIGO")});
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace

// ---------------------------------------------------------------- patients

TFBscClientes::TFBscClientes(QWidget *parent)
    : TFBusqueda(
          literal(defPorId("FBscClientes", &TDatos::ZCli, "TFClientes", buscaCli, nuevoCli, "42", "100")),
          parent)
{
    muestraBuscar(true);
    muestraActivos(true);
    Label1->setText(QStringLiteral("2003"));
    muestraBoton(btEmail, true);
    muestraBoton(btDup, true);
    muestraBoton(btDocument, true);
    btDocument->setToolTip(QStringLiteral("2000"));
}

void TFBscClientes::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

QVariant TFBscClientes::duplica()
{
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    return duplicaFicha();
}

// ---------------------------------------------------------------- insurers

TFBscSeguro::TFBscSeguro(QWidget *parent)
    : TFBusqueda(literal(defPorId("FBscSeguro", &TDatos::ZCli, "TFSeguro", buscaCli, nuevoSeg, "42", "100")),
                 parent)
{
    muestraBuscar(true);
    muestraBoton(btEmail, true);
    muestraBoton(btDup, true);
    muestraBoton(btDocument, true);
    btDocument->setToolTip(QStringLiteral("2000"));
}

void TFBscSeguro::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

QVariant TFBscSeguro::duplica()
{
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    return duplicaFicha();
}

void TFBscClientes::btDocumentClick()
{
    if (ZBusca() && ZBusca()->isOpen() && !ZBusca()->isEmpty())
        abreDocumentosFicha(this, ZBusca()->field(QStringLiteral("ID")).asInteger(),
                            ZBusca()->field(QStringLiteral("NOMBRE")).asString());
}

void TFBscSeguro::btDocumentClick()
{
    if (ZBusca() && ZBusca()->isOpen() && !ZBusca()->isEmpty())
        abreDocumentosFicha(this, ZBusca()->field(QStringLiteral("ID")).asInteger(),
                            ZBusca()->field(QStringLiteral("NOMBRE")).asString());
}
