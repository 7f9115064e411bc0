#include "remesa_sepa.h"

#include "bancos.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QHash>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

QString isoPais(qint64 id)
{
    // Ids are small numbers; anything beyond an int is no country of the table.
    return id >= 0 && id <= INT_MAX ? buscaISOPais(int(id)) : QString();
}

QString pais(const QVariant &id, const QString &origen, QStringList &avisos)
{
    QString aviso;
    const QString iso = isoPaisRemesa(dbText(id), isoPais, origen, &aviso);
    if (!aviso.isEmpty()) avisos << aviso;
    return iso;
}

bool pareceIban(const QString &cuenta)
{
    return cuenta.size() >= 4 && EsAlfanumerico(cuenta.at(0)) && EsAlfanumerico(cuenta.at(1)) &&
           EsNumerico(cuenta.at(2)) && EsNumerico(cuenta.at(3));
}

// The file carries the debtor's account as an IBAN (its characters 5 to 8 choose the BIC), but an
// invoice converted from a quote holds the domestic account the quote copied from the patient.
// Such an account is turned into its IBAN with the invoice's country; an empty account is left
// for the writer to mark.
QString cuentaAdeudo(const QString &cuenta, const QString &iso, const QString &factura, QStringList &avisos)
{
    const QString t = cuenta.trimmed();
    if (t.isEmpty()) return t;
    QString compacta = t.toUpper();
    compacta.remove(QLatin1Char(' '));
    const QString iban = pareceIban(compacta) ? compacta : Generar_IBAN(iso, t);
    if (iban.isEmpty() || !ibanValido(iban)) {
        avisos << QStringLiteral("La cuenta %1 de la factura %2 no es un IBAN válido: el banco rechazará el "
                                 "adeudo.")
                      .arg(t, factura);
        return iban.isEmpty() ? t : iban;
    }
    return iban;
}

struct Lectura
{
    bool existe = false;
    RemesaDatos datos;
    QStringList avisos;
};

Lectura lee(Database &db, int idRemesa, const QList<int> &orden)
{
    Lectura l;
    const Database::Result rem =
        db.exec(QStringLiteral("SELECT R.FECHA, R.SUFIJO, C.IBAN FROM REMESA R "
                               "LEFT JOIN CUENTAS C ON C.ID = R.CUENTA WHERE R.ID = ?"),
                {idRemesa});
    if (rem.rows.isEmpty()) return l;
    l.existe = true;
    const Database::Row &r = rem.rows.first();
    l.datos.remesa.fecha = r.at(0).toDate();
    l.datos.remesa.sufijo = dbText(r.at(1));
    l.datos.remesa.iban = dbText(r.at(2));

    const Database::Result fac = db.exec(
        QStringLiteral("SELECT ID, NUMDOCU, FECHA, NOMBRE, CIF, CUENTA, PAIS, TOTAL FROM VFACTURAS_VENTAS "
                       "WHERE REMESA = ? ORDER BY SERIE, NUMERO, ID"),
        {idRemesa});
    if (fac.rows.isEmpty()) return l;

    const Database::Result emp = db.exec(
        QStringLiteral("SELECT FIRST 1 E.CIF, E.NOMBRE, E.DOMICILIO, E.CDPOSTAL, E.POBLACION, P.DESCRIPCION, "
                       "E.PAIS FROM EMPRESA E LEFT JOIN PROVINCIAS P ON P.ID = E.PROVINCIA ORDER BY E.ID"));
    RemesaEmpresa &e = l.datos.empresa;
    if (!emp.rows.isEmpty()) {
        const Database::Row &s = emp.rows.first();
        e.cif = dbText(s.at(0));
        e.nombre = dbText(s.at(1));
        e.domicilio = dbText(s.at(2));
        e.cdPostal = dbText(s.at(3));
        e.poblacion = dbText(s.at(4));
        e.provincia = dbText(s.at(5));
        e.pais = pais(s.at(6), QStringLiteral("los datos de la empresa"), l.avisos);
    } else {
        e.pais = pais(QVariant(), QStringLiteral("los datos de la empresa"), l.avisos);
    }

    // The grid's order first; whatever it does not name keeps number order behind it.
    QHash<int, int> posicion;
    for (int i = 0; i < orden.size(); ++i)
        if (!posicion.contains(orden.at(i))) posicion.insert(orden.at(i), i);
    QList<Database::Row> filas(fac.rows.cbegin(), fac.rows.cend());
    std::stable_sort(filas.begin(), filas.end(), [&posicion](const Database::Row &a, const Database::Row &b) {
        return posicion.value(a.at(0).toInt(), INT_MAX) < posicion.value(b.at(0).toInt(), INT_MAX);
    });

    for (const Database::Row &f : filas) {
        RemesaFactura rf;
        rf.numDocu = dbText(f.at(1));
        rf.fecha = f.at(2).toDate();
        rf.nombre = dbText(f.at(3));
        rf.cif = dbText(f.at(4));
        const QString nombreFactura = rf.numDocu.isEmpty() ? QString::number(f.at(0).toInt()) : rf.numDocu;
        rf.pais = pais(f.at(6), QStringLiteral("la factura %1").arg(nombreFactura), l.avisos);
        rf.cuenta = cuentaAdeudo(dbText(f.at(5)), rf.pais, nombreFactura, l.avisos);
        rf.total = f.at(7).isNull() ? 0.0 : f.at(7).toDouble();
        l.datos.facturas.append(rf);
    }
    return l;
}

} // namespace

SepaResultado generaFicheroRemesa(int idRemesa, const QList<int> &ordenFacturas, const QString &fichero)
{
    SepaResultado r;
    TDatos *datos = Datos();
    if (!datos || !datos->conectado()) {
        r.error = QStringLiteral("No hay conexión con la base de datos.");
        r.mensajes << r.error;
        mensaje(r.error);
        return r;
    }

    Lectura l;
    try {
        Database &db = datos->db();
        // One snapshot, so the invoices and the settings belong to the same moment.
        db.transaction([&] { l = lee(db, idRemesa, ordenFacturas); });
    } catch (const DbError &e) {
        r.error = QStringLiteral("No se han podido leer los datos de la remesa %1.").arg(idRemesa);
        r.mensajes << r.error;
        MostrarError(r.error, e.message());
        return r;
    }

    if (!l.existe) {
        r.error = QStringLiteral("No existe la remesa %1.").arg(idRemesa);
        r.mensajes << r.error;
        mensaje(r.error);
        return r;
    }
    if (l.datos.facturas.isEmpty()) {
        r.idTexto = QStringLiteral("439");
        const QString texto = buscaTraduccion(r.idTexto);
        r.mensajes << texto;
        mensaje(texto);
        return r;
    }
    if (!l.avisos.isEmpty()) Aviso(l.avisos.join(QLatin1Char('\n')));

    const SepaOrden orden =
        construyeOrdenSepa(l.datos, buscaTraduccion(QStringLiteral("44")), QLocale(), QTime::currentTime());
    SepaResultado escrito = escribeFicheroSepa(orden, fichero);
    escrito.mensajes = l.avisos + escrito.mensajes;
    return escrito;
}
