/*
 * Builds the remittance edit form over ZRemesa: one page whose tab bar is hidden, with the
 * description, date, account lookup and suffix laid out in a grid, and a button beside the account
 * that opens the accounts window. formShow opens the accounts dataset on first use and binds the
 * combo to it, or reloads the list on later shows. OK posts a pending edit before accepting; any
 * other close cancels it.
 */
#include "treasury/tfremesa.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/ui/controlesficha.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

TFRemesa::TFRemesa(QWidget *parent) : TMyForm(parent), m_rem(Datos()->ZRemesa)
{
    setObjectName(QStringLiteral("FRemesa"));
    setWindowTitle(QStringLiteral("436"));
    resize(520, 230);
    setMostrarNuevo(false);

    auto *pg = new QWidget;
    pg->setObjectName(QStringLiteral("pgRemesa"));
    PageControl1->addTab(pg, QStringLiteral("436"));
    // The page is the only tab, so it shows as a plain panel without a bar.
    PageControl1->tabBar()->hide();

    DBDescripcion = Ficha::campo(m_rem, pg, "DBDescripcion", "DESCRIPCION");
    DBFecha = new DBDateEdit(m_rem, QStringLiteral("FECHA"), pg);
    DBFecha->setObjectName(QStringLiteral("DBFecha"));
    DBFecha->setMaximumWidth(140);
    DBCuenta = new DBLookupCombo(pg);
    DBCuenta->setObjectName(QStringLiteral("DBCuenta"));
    DBCuenta->setDataSource(m_rem, QStringLiteral("CUENTA"));
    DBCuenta->setEmptyText(QStringLiteral("76"));
    DBCuenta->setMinimumContentsLength(30);
    btCuentas = new QToolButton(pg);
    btCuentas->setObjectName(QStringLiteral("btCuentas"));
    btCuentas->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btCuentas->setToolTip(QStringLiteral("173"));
    btCuentas->setAutoRaise(true);
    DBSufijo = Ficha::campo(m_rem, pg, "DBSufijo", "SUFIJO");
    DBSufijo->setMaximumWidth(60);

    auto *g = new QGridLayout(pg);
    g->setHorizontalSpacing(8);
    g->addWidget(Ficha::etiqueta(QStringLiteral("70"), pg), 0, 0);
    g->addWidget(DBDescripcion, 0, 1, 1, 3);
    g->addWidget(Ficha::etiqueta(QStringLiteral("108"), pg), 1, 0);
    g->addWidget(DBFecha, 1, 1);
    g->addWidget(Ficha::etiqueta(QStringLiteral("64"), pg), 2, 0);
    g->addWidget(DBCuenta, 2, 1, 1, 2);
    g->addWidget(btCuentas, 2, 3, Qt::AlignLeft);
    g->addWidget(Ficha::etiqueta(QStringLiteral("6811"), pg), 3, 0);
    g->addWidget(DBSufijo, 3, 1);
    // Column 2 takes the spare width, so the account combo (columns 1–2) grows while the date and
    // suffix stay narrow; empty row 4 takes the spare height and keeps the fields at the top.
    g->setColumnStretch(2, 1);
    g->setRowStretch(4, 1);

    setActiveSource(m_rem);
    connect(btCuentas, &QToolButton::clicked, this, &TFRemesa::btCuentasClick);
}

void TFRemesa::formShow()
{
    TMyForm::formShow();
    Dataset *cuentas = Datos()->ZCuentas;
    try {
        // If opening fails, the error is shown and the combo keeps whatever list it had before.
        if (!cuentas->isOpen()) cuentas->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(QStringLiteral("96")), e.message());
        return;
    }
    // The list source is bound once; later shows only reload it, so accounts added in the meantime
    // appear.
    if (DBCuenta->listSource() != cuentas)
        DBCuenta->setListSource(cuentas, QStringLiteral("ID"), QStringLiteral("IBAN"));
    else
        DBCuenta->reloadList();
}

void TFRemesa::btCuentasClick()
{
    // eligeReferencia stores the chosen ID in CUENTA; the combo is then reloaded so that its list
    // matches the accounts table after that window.
    if (Ficha::eligeReferencia(QStringLiteral("TFCuentas"), m_rem, QStringLiteral("CUENTA"), this))
        DBCuenta->reloadList();
}

void TFRemesa::btOkClick()
{
    // With no edit in progress there is nothing to store, and the dialog just closes.
    if (!m_rem->isEditing()) {
        accept();
        return;
    }
    // actualizaRegistro runs first so the typed values reach the record; if it or post fails, the
    // dialog stays open with the edit still pending.
    if (!actualizaRegistro() || !m_rem->post()) return;
    accept();
}

bool TFRemesa::formCloseQuery()
{
    if (m_rem->isEditing()) m_rem->cancel();
    return true;
}
