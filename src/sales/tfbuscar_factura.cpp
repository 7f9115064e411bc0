/*
 * Invoice picker built on TFBuscar: a row of criteria (date selector, date range, patient look-up,
 * series selector) sits above the base class's list. btBuscaClick turns the criteria into a
 * condition text through condicionFactura, passes it to setCondicionCriterios and reloads the
 * list. cargaInicial refreshes the patient list, preselects the patient of the current invoice
 * header (ZCab) and runs the first search. The static QPointer in instancia keeps a single window.
 */
#include "sales/tfbuscar_factura.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "grids/libengine_grids.h"
#include "shell/dblookupcombo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

TFBuscarFactura::TFBuscarFactura(QWidget *parent) : TFBuscar(QStringLiteral("FBuscarFactura"), parent)
{
    setWindowTitle(QStringLiteral("283"));
    ToolBar->hide();

    cbFechas = new QComboBox(pnCriterios);
    cbFechas->setObjectName(QStringLiteral("cbFechas"));
    cbFechas->addItems({QStringLiteral("5620"), QStringLiteral("218"), QStringLiteral("5621"),
                        QStringLiteral("5622"), QStringLiteral("5623"), QStringLiteral("5624"),
                        QStringLiteral("5625")});
    auto fecha = [this](const char *name) {
        // Both date edits start at today's date until the selector fills them.
        auto *e = new QDateEdit(QDate::currentDate(), pnCriterios);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return e;
    };
    FDesdeV = fecha("FDesdeV");
    FHastaV = fecha("FHastaV");
    JvDBOrigen = new DBLookupCombo(pnCriterios);
    JvDBOrigen->setObjectName(QStringLiteral("JvDBOrigen"));
    JvDBOrigen->setEmptyText(QStringLiteral("27"));
    JvDBOrigen->setMinimumContentsLength(16);
    JvDBOrigen->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTipo = new QComboBox(pnCriterios);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItems({QStringLiteral("277"), QStringLiteral("278"), QStringLiteral("280")});
    // Translated at the first showing: the boxes must not keep the width of the text ids.
    cbTipo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The combo boxes size to their contents, so they follow the translated texts.
    cbFechas->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btBusca = new QPushButton(QStringLiteral("16"), pnCriterios);
    btBusca->setObjectName(QStringLiteral("btBusca"));
    btBusca->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                      style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    btBusca->setAutoDefault(false);

    auto *lay = new QHBoxLayout(pnCriterios);
    lay->setContentsMargins(2, 0, 2, 0);
    lay->setSpacing(6);
    lay->addWidget(cbFechas);
    lay->addWidget(FDesdeV);
    lay->addWidget(new QLabel(QStringLiteral("-"), pnCriterios));
    lay->addWidget(FHastaV);
    lay->addSpacing(10);
    lay->addWidget(JvDBOrigen, 1);
    lay->addSpacing(10);
    lay->addWidget(cbTipo);
    lay->addWidget(btBusca);
    pnCriterios->show();
    resize(940, 500);

    connect(cbFechas, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TFBuscarFactura::cbFechasChange);
    connect(btBusca, &QPushButton::clicked, this, &TFBuscarFactura::btBuscaClick);
    // Sets the starting enabled state for entry 0: the dates are disabled.
    cbFechasChange();
}

TFBuscarFactura *TFBuscarFactura::instancia(QWidget *parent)
{
    // The QPointer becomes null if the window is destroyed, so instanciaDe can make a new one.
    static QPointer<TFBuscarFactura> p;
    return instanciaDe(p, parent);
}

// Each part starts with a space and the parts are joined with " and". The dates go month first
// (MM/dd/yyyy), and origen is passed to sqlQuote as text. fechas 0, origen 0 and a serie outside 0
// to 2 give an empty string. serie 2 wraps its OR in parentheses so it binds as one term after "
// and".
QString TFBuscarFactura::condicionFactura(int fechas, const QDate &desde, const QDate &hasta, int origen,
                                          int serie)
{
    QString c;
    if (fechas > 0)
        c = QStringLiteral(" fecha between ") + sqlQuote(desde.toString(QStringLiteral("MM/dd/yyyy"))) +
            QStringLiteral(" and ") + sqlQuote(hasta.toString(QStringLiteral("MM/dd/yyyy")));
    if (origen != 0)
        c += (c.isEmpty() ? QStringLiteral(" origen = ") : QStringLiteral(" and origen = ")) +
             sqlQuote(QString::number(origen));
    QString s;
    switch (serie) {
    case 0:
        s = QStringLiteral(" serie = ") + sqlQuote(QStringLiteral("A"));
        break;
    case 1:
        s = QStringLiteral(" serie = ") + sqlQuote(QStringLiteral("B"));
        break;
    case 2:
        s = QStringLiteral(" (serie = ") + sqlQuote(QStringLiteral("A")) + QStringLiteral(" OR serie = ") +
            sqlQuote(QStringLiteral("B")) + QLatin1Char(')');
        break;
    default:
        break;
    }
    if (!s.isEmpty()) c += c.isEmpty() ? s : QStringLiteral(" and") + s;
    return c;
}

void TFBuscarFactura::cbFechasChange()
{
    const int i = cbFechas->currentIndex();
    // Entries 1 to 5 are relative ranges that ponFechas computes from the current dates. Entry 6
    // leaves the dates as they are but editable. Entry 0 disables them.
    if (i >= 1 && i <= 5) {
        const RangoFechas r = ponFechas(i, {FDesdeV->date(), FHastaV->date()});
        FDesdeV->setDate(r.desde);
        FHastaV->setDate(r.hasta);
    }
    const bool fechas = i >= 1 && i <= 6;
    FDesdeV->setEnabled(fechas);
    FHastaV->setEnabled(fechas);
}

int TFBuscarFactura::origenElegido() const
{
    // A look-up with no key gives whatever toInt returns for it, 0 for a null value, which
    // condicionFactura reads as any patient.
    return JvDBOrigen->keyValue().toInt();
}

bool TFBuscarFactura::eligeOrigen(int id)
{
    // Id 0 goes straight to index 0 without a search. Any other id must be in the look-up's data,
    // or nothing changes and the result is false.
    const int i = id == 0 ? 0 : JvDBOrigen->findData(id);
    if (i < 0) return false;
    JvDBOrigen->setCurrentIndex(i);
    return true;
}

void TFBuscarFactura::btBuscaClick()
{
    // cbTipo's index is passed as the serie code (0 A, 1 B, 2 both).
    setCondicionCriterios(condicionFactura(cbFechas->currentIndex(), FDesdeV->date(), FHastaV->date(),
                                           origenElegido(), cbTipo->currentIndex()));
    refrescaPicker();
}

void TFBuscarFactura::reiniciaCriterios()
{
    cbFechas->setCurrentIndex(0);
    cbTipo->setCurrentIndex(0);
    eligeOrigen(0);
}

void TFBuscarFactura::cargaInicial()
{
    TDatos *dm = Datos();
    Dataset *cli = dm->ZBscCli;
    // A failure to open or refresh the patient list is shown, and the rest of the load still runs.
    try {
        if (cli->isOpen())
            cli->refresh();
        else
            cli->open();
    } catch (const std::exception &e) {
        MostrarError(QString::fromUtf8(e.what()), QString());
    }
    // The list source is attached once; later loads only reload the list.
    if (JvDBOrigen->listSource() != cli)
        JvDBOrigen->setListSource(cli, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    else
        JvDBOrigen->reloadList();
    cbFechasChange();
    // The preselected patient is the ORIGEN of the invoice header's current record, or 0 when that
    // dataset is closed or empty.
    const int origen = dm->ZCab->isOpen() && !dm->ZCab->isEmpty()
                           ? dm->ZCab->field(QStringLiteral("ORIGEN")).asInteger()
                           : 0;
    // A customer the look-up does not offer leaves it on none, not on an earlier caller's one.
    if (!eligeOrigen(origen)) eligeOrigen(0);
    btBuscaClick();
    // posicionInicial runs after the search, so it works on the list the criteria just loaded.
    posicionInicial();
}
