#include "controlesficha.h"

#include "data/dataset.h"
#include "data/database.h"
#include "data/mensajes.h"
#include "grids/tfaux.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/validadores.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>
#include <memory>

namespace Ficha {

DBEdit *campo(Dataset *registro, QWidget *parent, const char *name, const char *columna)
{
    auto *e = new DBEdit(registro, QLatin1String(columna), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

DBLookupCombo *lista(Dataset *registro, QWidget *parent, const char *name, const char *columna, Dataset *tabla,
                     int ancho)
{
    auto *c = new DBLookupCombo(parent);
    c->setObjectName(QLatin1String(name));
    c->setDataSource(registro, QLatin1String(columna));
    c->setListSource(tabla, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    c->setEmptyText(QStringLiteral("76"));
    c->setMinimumWidth(ancho);
    return c;
}

QFrame *cabeceraNombreCodigo(Dataset *registro, QWidget *ventana, DBEdit *&nombre, DBEdit *&codigo)
{
    auto *cab = new QFrame(ventana);
    cab->setObjectName(QStringLiteral("pnCabecera"));
    cab->setFrameShape(QFrame::StyledPanel);
    nombre = campo(registro, cab, "DBNombre", "NOMBRE");
    nombre->setValidator(new Mayusculas(nombre));
    codigo = campo(registro, cab, "DBCod", "CODIGO");
    codigo->setReadOnly(true);
    codigo->setFocusPolicy(Qt::NoFocus);
    codigo->setMaximumWidth(110);
    codigo->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    for (DBEdit *e : {nombre, codigo}) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    auto *g = new QGridLayout(cab);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    g->addWidget(new QLabel(QStringLiteral("51"), cab), 0, 0);
    g->addWidget(marca(QStringLiteral("NOMBRE"), cab), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("101"), cab), 0, 2);
    g->addWidget(nombre, 1, 0, 1, 2);
    g->addWidget(codigo, 1, 2);
    g->setColumnStretch(0, 1);
    if (auto *lay = qobject_cast<QVBoxLayout *>(ventana->layout())) lay->insertWidget(0, cab);
    return cab;
}

bool eligeReferencia(const QString &clase, Dataset *registro, const QString &campo, QWidget *parent)
{
    std::unique_ptr<TFAux> w(creaVentanaAux(clase, parent));
    if (!w || w->exec() != QDialog::Accepted) return false;
    Dataset *ref = w->dataset();
    if (!ref || !ref->isOpen() || ref->recNo() < 0) return false;
    // edit() on an empty dataset would append a row nobody asked for.
    if (!registro->isOpen() || registro->recNo() < 0) return false;
    const QVariant id = ref->field(QStringLiteral("ID")).value();
    try {
        if (!registro->isEditing() && !registro->edit()) return false;
        registro->field(campo).setValue(id);
        return true;
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        mensaje(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace Ficha
