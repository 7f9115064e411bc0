/*
 * Edits the address of one record in a modal dialog. editaDireccion loads the record with cargaDe,
 * enables OK or not, runs the dialog and, on acceptance, writes back with escribeEn, which also
 * rebuilds DIRECCION. The country combo is filled once from ZPais, with each country's ID as item
 * data. Choosing a country refills the province combo from ZProvincia and keeps the former
 * province when the new list has it. After each refill, item 0 of the province combo is the empty
 * choice with null data.
 */
#include "tfdirfac.h"

#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "direccion.h"
#include "sales/lib01_ventas.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel *etiqueta(const char *key, QWidget *parent)
{
    auto *l = new QLabel(QLatin1String(key), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TFDirFac::TFDirFac(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FDirFac"));
    setWindowTitle(QStringLiteral("164"));
    resize(480, 210);

    Dir1 = new QLineEdit(JvPanel1);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setMaxLength(100);
    Pob = new QLineEdit(JvPanel1);
    Pob->setObjectName(QStringLiteral("Pob"));
    Pob->setMaxLength(100);
    Cpostal = new QLineEdit(JvPanel1);
    Cpostal->setObjectName(QStringLiteral("Cpostal"));
    Cpostal->setMaxLength(10);
    Cpostal->setMaximumWidth(100);
    DBPais = new QComboBox(JvPanel1);
    DBPais->setObjectName(QStringLiteral("DBPais"));
    DBProv = new QComboBox(JvPanel1);
    DBProv->setObjectName(QStringLiteral("DBProv"));
    for (QComboBox *c : {DBPais, DBProv}) {
        c->setMinimumWidth(200);
        c->setMaxVisibleItems(20);
    }

    auto *g = new QGridLayout(JvPanel1);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta("52", JvPanel1), 0, 0);
    g->addWidget(Dir1, 0, 1, 1, 3);
    g->addWidget(etiqueta("56", JvPanel1), 1, 0);
    g->addWidget(Cpostal, 1, 1);
    g->addWidget(etiqueta("53", JvPanel1), 1, 2);
    g->addWidget(Pob, 1, 3);
    g->addWidget(etiqueta("253", JvPanel1), 2, 0);
    g->addWidget(DBPais, 2, 1, 1, 3);
    g->addWidget(etiqueta("57", JvPanel1), 3, 0);
    g->addWidget(DBProv, 3, 1, 1, 3);
    g->setColumnStretch(3, 1);
    g->setRowStretch(4, 1);

    // Translated before the lists are filled: translation resets every combo's choice.
    traduceVentana();
    llenaPaises();
    // Only a user's pick (activated) refills the provinces. Code that sets the country goes
    // through ponPais, which refills them itself.
    connect(DBPais, qOverload<int>(&QComboBox::activated), this, [this] { llenaProvincias(); });
}

void TFDirFac::llenaPaises()
{
    DBPais->clear();
    Dataset *z = Datos()->ZPais;
    // A failure to open the country list is reported and leaves the combo empty.
    try {
        if (!z->isOpen()) z->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return;
    }
    const int id = z->fieldIndex(QStringLiteral("ID"));
    const int des = z->fieldIndex(QStringLiteral("DESCRIPCION"));
    if (id < 0 || des < 0) return;
    for (int r = 0; r < z->recordCount(); ++r)
        DBPais->addItem(dbText(z->valueAt(r, des)).trimmed(), dbText(z->valueAt(r, id)).trimmed());
    // No country is chosen after filling, so pais() is empty until one is set.
    DBPais->setCurrentIndex(-1);
}

void TFDirFac::llenaProvincias()
{
    // The current province is read before the combo is cleared, so it can be restored when the new
    // country lists it.
    const QVariant antes = provincia();
    DBProv->clear();
    DBProv->addItem(buscaTraduccion(76), QVariant());
    const QString p = pais();
    if (!p.isEmpty()) {
        try {
            // A failed lookup is reported, but the combo is still filled from whatever ZProvincia
            // holds while it is open.
            buscaProvincias(p);
        } catch (const DbError &e) {
            MostrarError(buscaTraduccion(96), e.message());
        }
        Dataset *z = Datos()->ZProvincia;
        const int id = z->fieldIndex(QStringLiteral("ID"));
        const int des = z->fieldIndex(QStringLiteral("DESCRIPCION"));
        if (z->isOpen() && id >= 0 && des >= 0)
            for (int r = 0; r < z->recordCount(); ++r)
                DBProv->addItem(dbText(z->valueAt(r, des)).trimmed(), z->valueAt(r, id).toInt());
    }
    // The province chosen stays when the new country has it too.
    const int i = antes.isNull() ? 0 : DBProv->findData(antes.toInt());
    DBProv->setCurrentIndex(i < 0 ? 0 : i);
}

QString TFDirFac::pais() const
{
    return DBPais->currentIndex() < 0 ? QString() : DBPais->currentData().toString();
}

QVariant TFDirFac::provincia() const
{
    return DBProv->currentIndex() < 0 ? QVariant() : DBProv->currentData();
}

void TFDirFac::ponPais(const QString &p)
{
    // An unknown or empty country gives index -1: no country is chosen, and the province list
    // holds only the empty item.
    DBPais->setCurrentIndex(p.isEmpty() ? -1 : DBPais->findData(p.trimmed()));
    llenaProvincias();
}

bool TFDirFac::ponProvincia(const QVariant &id)
{
    // A null or empty id chooses the empty item 0 and counts as success.
    if (id.isNull() || id.toString().isEmpty()) {
        DBProv->setCurrentIndex(0);
        return true;
    }
    const int i = DBProv->findData(id.toInt());
    if (i < 0) return false;
    DBProv->setCurrentIndex(i);
    return true;
}

void TFDirFac::permiteAceptar(bool on)
{
    btOk->setEnabled(on);
}

void TFDirFac::cargaDe(Dataset *ds)
{
    auto texto = [ds](const char *c) { return ds->field(QLatin1String(c)).asString(); };
    Dir1->setText(texto("DOMICILIO"));
    Pob->setText(texto("POBLACION"));
    Cpostal->setText(texto("CDPOSTAL"));
    // The country goes first, because ponPais refills the list that ponProvincia then searches.
    ponPais(texto("PAIS"));
    Field prov = ds->field(QStringLiteral("PROVINCIA"));
    if (!ponProvincia(prov.value())) {
        // A province outside the country's list is still shown, so OK does not drop it unseen.
        const QString nombre = nombreProvincia(prov.asInteger());
        // The province is shown by name, or by its number when nombreProvincia returns nothing.
        DBProv->addItem(nombre.isEmpty() ? QString::number(prov.asInteger()) : nombre, prov.asInteger());
        DBProv->setCurrentIndex(DBProv->count() - 1);
    }
}

bool TFDirFac::escribeEn(Dataset *ds)
{
    // A refused edit returns false before any field is touched.
    if (!ds->isEditing() && !ds->edit()) return false;
    try {
        // An empty country is stored as null rather than as an empty string.
        ds->field(QStringLiteral("PAIS")).setValue(pais().isEmpty() ? QVariant() : QVariant(pais()));
        ds->field(QStringLiteral("DOMICILIO")).setValue(Dir1->text().trimmed());
        ds->field(QStringLiteral("POBLACION")).setValue(Pob->text().trimmed());
        ds->field(QStringLiteral("CDPOSTAL")).setValue(Cpostal->text().trimmed());
        // After the country: a country rule may empty the province.
        ds->field(QStringLiteral("PROVINCIA")).setValue(provincia());
        // DIRECCION is rebuilt from the parts just written.
        rehaceDireccion(ds);
    } catch (const Abort &) {
        return false;
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return false;
    }
    return true;
}

bool TFDirFac::editaDireccion(Dataset *ds, bool permitir, QWidget *parent)
{
    // The dataset must be open and positioned on a row; otherwise no dialog is shown.
    if (!ds || !ds->isOpen() || ds->recNo() < 0) return false;
    TFDirFac dlg(parent);
    dlg.cargaDe(ds);
    dlg.permiteAceptar(permitir);
    // With permitir false the dialog only displays the address: even an accepted close writes
    // nothing.
    if (dlg.exec() != QDialog::Accepted || !permitir) return false;
    return dlg.escribeEn(ds);
}
