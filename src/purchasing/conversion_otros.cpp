#include "conversion_otros.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "lib01_compras.h"
#include "patients/lib01_clientes.h"

#include <QDate>
#include <QVector>
#include <functional>

namespace {

// What a contact hands over. The country goes first: its change rule empties the province, so
// copying it after the province would lose the province of every contact abroad.
const char *const kCopiadas[] = {"PAIS",      "NOMBRE",    "CIF",      "CONTACTO",  "PROVINCIA",
                                 "DOMICILIO", "POBLACION", "CDPOSTAL", "TELEFONOS", "FAX",
                                 "MOVIL",     "EMAIL",     "WEB",      "SECTOR"};

// The contact's row as it was before the conversion touched it.
struct Foto
{
    DsState estado = DsState::Browse;
    QVector<QVariant> valores;
    QVector<QString> nombres;
};

Foto fotografia(Dataset *ds)
{
    Foto f;
    f.estado = ds->state();
    for (int i = 0; i < ds->fieldCount(); ++i) {
        if (!ds->fieldDef(i).present) continue;
        f.nombres << ds->fieldDef(i).name;
        f.valores << ds->field(i).value();
    }
    return f;
}

bool igual(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && a == b;
}

// Puts back what the user had in the contact's record: an open edit stays open with everything
// typed, a browsing row is as stored.
void restauraContacto(Dataset *otros, const Foto &foto, const QString &vinculo)
{
    try {
        if (otros->isEditing()) otros->cancel();
        // A store that reached the database and was then rolled back leaves the row believing
        // it is stored: read it again.
        const int iVinculo = foto.nombres.indexOf(vinculo);
        if (iVinculo >= 0 && !igual(otros->field(vinculo).value(), foto.valores[iVinculo])) otros->refresh();
        if (foto.estado != DsState::Edit || !otros->edit()) return;
        const int iPais = foto.nombres.indexOf(QStringLiteral("PAIS"));
        auto pon = [&](int i) {
            Field f = otros->field(foto.nombres[i]);
            if (!igual(f.value(), foto.valores[i])) f.setValue(foto.valores[i]);
        };
        if (iPais >= 0) pon(iPais);
        for (int i = 0; i < foto.nombres.size(); ++i)
            if (i != iPais) pon(i);
    } catch (const std::exception &) {
        // The contact is read again when its window shows it; nothing more can be done here.
    }
}

// A name of 64 characters does not fit a surname of 50: refuse with the column and its limit
// instead of letting the database cut or refuse it half-way.
bool cabe(Dataset *otros, Dataset *destino, const QString &origen, const QString &columna)
{
    const int i = destino->fieldIndex(columna);
    if (i < 0) return true;
    const FieldDef &d = destino->fieldDef(i);
    if (d.type != QMetaType::QString || d.isBlob || d.size <= 0) return true;
    const QString valor = otros->field(origen).asString();
    if (valor.size() <= d.size) return true;
    mensaje(buscaTraduccion(5310).arg(otros->field(origen).label()).arg(d.size));
    return false;
}

/// The common road of both conversions. nuevo prepares the empty target row; destinoDe names the
/// target column of a contact column.
bool convierte(Dataset *destino, const QString &vinculo, const QString &sqlVacio,
               const std::function<void()> &nuevo, const std::function<QString(const QString &)> &destinoDe)
{
    TDatos *d = Datos();
    Dataset *otros = d->ZOtros;
    if (!otros->isOpen() || otros->recNo() < 0 || otros->state() == DsState::Insert) return false;
    const Foto foto = fotografia(otros);
    Database &db = d->db();

    auto limpiaDestino = [&] {
        try {
            if (destino->isEditing()) destino->cancel();
            destino->reopen(sqlVacio);
        } catch (const std::exception &) {
        }
    };

    try {
        nuevo();
        destino->field(QStringLiteral("ACTIVO")).setValue(1);
        for (const char *c : kCopiadas) {
            const QString origen = QString::fromLatin1(c);
            const QString columna = destinoDe(origen);
            if (!cabe(otros, destino, origen, columna)) {
                limpiaDestino();
                return false;
            }
            const QVariant v = otros->field(origen).value();
            if (!v.isNull()) destino->field(columna).setValue(v);
        }
    } catch (const std::exception &) {
        limpiaDestino();
        return false;
    }

    bool ok = false;
    try {
        db.begin();
        if (destino->post()) {
            const QVariant nuevoId = destino->field(QStringLiteral("ID")).value();
            if (otros->isEditing() || otros->edit()) {
                otros->field(vinculo).setValue(nuevoId);
                ok = otros->post();
            }
        }
        if (ok)
            db.commit();
        else
            db.rollback();
    } catch (const std::exception &) {
        db.rollback();
        ok = false;
    }

    if (ok) return true;

    limpiaDestino();
    restauraContacto(otros, foto, vinculo);
    // Numbers drawn for the patient stay used (a gap, never a repeat); the settings row in
    // memory already holds them.
    try {
        if (d->ZEmp->isOpen() && !d->ZEmp->isEditing()) d->ZEmp->refresh();
    } catch (const std::exception &) {
    }
    return false;
}

} // namespace

bool pasar_a_cliente()
{
    return convierte(
        Datos()->ZCli, QStringLiteral("ID_CLIENTE"), QStringLiteral("SELECT * FROM CLIENTES WHERE ID = -1"),
        [] {
            // A patient, registered today, like one typed in the patient window.
            nuevoCli();
        },
        [](const QString &c) { return c == QLatin1String("NOMBRE") ? QStringLiteral("APE") : c; });
}

bool pasar_a_proveedor()
{
    return convierte(
        Datos()->ZProve, QStringLiteral("ID_PROVEEDOR"),
        QStringLiteral("SELECT * FROM PROVEEDORES WHERE ID = -1"), [] { nuevoProve(); },
        [](const QString &c) { return c; });
}
