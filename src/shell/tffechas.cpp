/*
 * Builds the date-range dialog inside TFDlg's panel: a preset combo, two calendar date editors in
 * dd/MM/yyyy and, in the separate pTareas panel, a combo choosing which tasks to include. Changing
 * the preset sends the current dates through ponFechas and writes the result back. The editors
 * stay enabled for every preset except 0. The constructor translates before presetting, then
 * starts both dates at today with preset 1. Callers read the choice back through the four
 * accessors.
 */
#include "tffechas.h"

#include "libengine_ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QDateEdit *fecha(const char *name, QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}
} // namespace

TFFechas::TFFechas(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FFechas"));
    setWindowTitle(QStringLiteral("387"));

    cbFechas = new QComboBox(JvPanel1);
    cbFechas->setObjectName(QStringLiteral("cbFechas"));
    cbFechas->addItems({QStringLiteral("343"), QStringLiteral("218"), QStringLiteral("5621"),
                        QStringLiteral("5622"), QStringLiteral("5623"), QStringLiteral("5624"),
                        QStringLiteral("5625")});
    FDesdeV = fecha("FDesdeV", JvPanel1);
    FHastaV = fecha("FHastaV", JvPanel1);

    pTareas = new QWidget(JvPanel1);
    pTareas->setObjectName(QStringLiteral("pTareas"));
    cbActivos = new QComboBox(pTareas);
    cbActivos->setObjectName(QStringLiteral("cbActivos"));
    cbActivos->addItems({QStringLiteral("25"), QStringLiteral("26"), QStringLiteral("27")});
    auto *tl = new QHBoxLayout(pTareas);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(cbActivos);

    auto *dates = new QHBoxLayout;
    dates->addWidget(FDesdeV);
    dates->addWidget(new QLabel(QStringLiteral("-"), JvPanel1));
    dates->addWidget(FHastaV);
    auto *lay = new QVBoxLayout(JvPanel1);
    lay->addWidget(cbFechas);
    lay->addLayout(dates);
    lay->addWidget(pTareas);
    lay->addStretch();

    connect(cbFechas, &QComboBox::currentIndexChanged, this, &TFFechas::cbFechasChange);

    traduceVentana(); // selects the first entries; the preset below overrides cbFechas
    FDesdeV->setDate(QDate::currentDate());
    FHastaV->setDate(QDate::currentDate());
    cbFechas->setCurrentIndex(1);
    // Also called directly, so the dates and the enabled state are settled even if setCurrentIndex
    // emitted no change.
    cbFechasChange(1);
    cbActivos->setCurrentIndex(0);
}

void TFFechas::cbFechasChange(int index)
{
    // ponFechas receives the current dates in d and h, and whatever they hold afterwards goes back
    // into the editors.
    if (index > 0) {
        QDate d = FDesdeV->date(), h = FHastaV->date();
        ponFechas(index, d, h);
        FDesdeV->setDate(d);
        FHastaV->setDate(h);
    }
    FDesdeV->setEnabled(index > 0);
    FHastaV->setEnabled(index > 0);
}

QDate TFFechas::desde() const
{
    return FDesdeV->date();
}
QDate TFFechas::hasta() const
{
    return FHastaV->date();
}
int TFFechas::preset() const
{
    return cbFechas->currentIndex();
}
int TFFechas::activos() const
{
    return cbActivos->currentIndex();
}
