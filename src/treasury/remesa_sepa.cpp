#include "remesa_sepa.h"

#include "remesa_xml.h"

#include "bancos.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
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
// for the writer to mark. Without `avisos` an account that is no IBAN goes unreported: the XML
// writer refuses it itself.
QString cuentaAdeudo(const QString &cuenta, const QString &iso, const QString &factura, QStringList *avisos)
{
    const QString t = cuenta.trimmed();
    if (t.isEmpty()) return t;
    QString compacta = t.toUpper();
    compacta.remove(QLatin1Char(' '));
    const QString iban = pareceIban(compacta) ? compacta : Generar_IBAN(iso, t);
    if (iban.isEmpty() || !ibanValido(iban)) {
        if (avisos)
            *avisos << QStringLiteral(
                           "La cuenta %1 de la factura %2 no es un IBAN válido: el banco rechazará el "
                           "adeudo.")
                           .arg(t, factura);
        return iban.isEmpty() ? t : iban;
    }
    return iban;
}

struct Lectura
{
    bool existe = false;
    RemesaDatosXml datos;
    QStringList avisos;
    QStringList ajenas; ///< invoices of the grid that belong to another remittance
};

// Ids the grid names that are not in the remittance: one of another remittance means the user
// looks at a stale list, and writing without it would collect less than the grid shows.
void buscaAjenas(Database &db, int idRemesa, const QList<int> &orden, const QSet<int> &propias,
                 QStringList &ajenas)
{
    for (const int id : orden) {
        if (propias.contains(id)) continue;
        const Database::Result r =
            db.exec(QStringLiteral("SELECT NUMDOCU, REMESA FROM VENTAS WHERE ID = ? AND REMESA IS NOT NULL "
                                   "AND REMESA <> ?"),
                    {id, idRemesa});
        if (r.rows.isEmpty()) continue;
        const QString numero = dbText(r.rows.first().at(0));
        ajenas << buscaTraduccion(QStringLiteral("6200"))
                      .arg(numero.isEmpty() ? QString::number(id) : numero,
                           QString::number(r.rows.first().at(1).toInt()));
    }
}

// What the XML adds per debtor: the first remitted invoice under each tax id and whether a
// remittance before this one (by date, then id) already collected under it.
void leeHistoria(Database &db, int idRemesa, const QDate &fecha, QList<RemesaFacturaXml> &facturas)
{
    const Database::Result h = db.exec(
        QStringLiteral("SELECT V.CIF, MIN(V.FECHA), MAX(CASE WHEN V.REMESA <> ? AND (R.FECHA < ? OR "
                       "(R.FECHA = ? AND R.ID < ?)) THEN 1 ELSE 0 END) FROM VENTAS V JOIN REMESA R ON "
                       "R.ID = V.REMESA WHERE V.TIPO = 'FV' AND V.CIF IS NOT NULL GROUP BY V.CIF"),
        {idRemesa, fecha, fecha, idRemesa});
    // Keyed as the mandate is: by the tax id text as held.
    QHash<QString, std::pair<QDate, bool>> porCif;
    for (const Database::Row &r : h.rows)
        porCif.insert(dbText(r.at(0)), {r.at(1).toDate(), r.at(2).toInt() == 1});
    for (RemesaFacturaXml &f : facturas) {
        const auto it = porCif.constFind(f.factura.cif);
        if (it == porCif.constEnd()) continue;
        f.primerCobro = it->first;
        f.cobradaAntes = it->second;
    }
}

Lectura lee(Database &db, int idRemesa, const QList<int> &orden, bool conDatosXml)
{
    Lectura l;
    l.datos.idRemesa = idRemesa;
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

    // The invoice's own address as it was invoiced; the patient's record where the invoice has
    // no town.
    const Database::Result fac =
        db.exec(QStringLiteral(
                    "SELECT V.ID, V.NUMDOCU, V.FECHA, V.NOMBRE, V.CIF, V.CUENTA, V.PAIS, V.TOTAL, "
                    "V.DOMICILIO, F.DOMICILIO2, V.CDPOSTAL, V.POBLACION, V.PROVINCIA, C.DOMICILIO, "
                    "C.CDPOSTAL, C.POBLACION, PC.DESCRIPCION, C.PAIS, C.FECHAALTA "
                    "FROM VFACTURAS_VENTAS V JOIN VENTAS F ON F.ID = V.ID "
                    "LEFT JOIN CLIENTES C ON C.ID = V.ORIGEN LEFT JOIN PROVINCIAS PC ON PC.ID = C.PROVINCIA "
                    "WHERE V.REMESA = ? ORDER BY V.SERIE, V.NUMERO, V.ID"),
                {idRemesa});
    QSet<int> propias;
    for (const Database::Row &f : fac.rows)
        propias.insert(f.at(0).toInt());
    buscaAjenas(db, idRemesa, orden, propias, l.ajenas);
    if (fac.rows.isEmpty() || !l.ajenas.isEmpty()) return l;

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
        RemesaFacturaXml x;
        RemesaFactura &rf = x.factura;
        rf.numDocu = dbText(f.at(1));
        rf.fecha = f.at(2).toDate();
        rf.nombre = dbText(f.at(3));
        rf.cif = dbText(f.at(4));
        const QString nombreFactura = rf.numDocu.isEmpty() ? QString::number(f.at(0).toInt()) : rf.numDocu;
        rf.pais = pais(f.at(6), QStringLiteral("la factura %1").arg(nombreFactura), l.avisos);
        rf.cuenta = cuentaAdeudo(dbText(f.at(5)), rf.pais, nombreFactura, conDatosXml ? nullptr : &l.avisos);
        rf.total = f.at(7).isNull() ? 0.0 : f.at(7).toDouble();
        if (conDatosXml) {
            if (!dbText(f.at(11)).trimmed().isEmpty()) {
                x.direccion = {dbText(f.at(8)),  dbText(f.at(9)),  dbText(f.at(10)),
                               dbText(f.at(11)), dbText(f.at(12)), rf.pais};
            } else if (!dbText(f.at(15)).trimmed().isEmpty()) {
                QStringList ignorados; // the invoice's country was reported already
                const QString iso = f.at(17).isNull() ? rf.pais : pais(f.at(17), QString(), ignorados);
                x.direccion = {dbText(f.at(13)), QString(),        dbText(f.at(14)),
                               dbText(f.at(15)), dbText(f.at(16)), iso};
            }
            x.fechaAlta = f.at(18).toDate();
        }
        l.datos.facturas.append(x);
    }
    if (conDatosXml) leeHistoria(db, idRemesa, l.datos.remesa.fecha, l.datos.facturas);
    return l;
}

} // namespace

QStringList filtrosFicheroRemesa()
{
    return {buscaTraduccion(QStringLiteral("6225")), buscaTraduccion(QStringLiteral("6226"))};
}

FormatoRemesa formatoFicheroRemesa(const QString &filtroElegido, QString &fichero)
{
    const QStringList filtros = filtrosFicheroRemesa();
    const QFileInfo info(fichero);
    FormatoRemesa formato = FormatoRemesa::Plano;
    if (filtroElegido == filtros.at(1))
        formato = FormatoRemesa::Xml;
    else if (filtroElegido != filtros.at(0) &&
             info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        formato = FormatoRemesa::Xml;
    if (!fichero.trimmed().isEmpty() && info.suffix().isEmpty())
        fichero += formato == FormatoRemesa::Xml ? QStringLiteral(".xml") : QStringLiteral(".txt");
    return formato;
}

SepaResultado generaFicheroRemesa(int idRemesa, const QList<int> &ordenFacturas, const QString &fichero,
                                  FormatoRemesa formato)
{
    SepaResultado r;
    TDatos *datos = Datos();
    if (!datos || !datos->conectado()) {
        r.error = QStringLiteral("No hay conexión con la base de datos.");
        r.mensajes << r.error;
        mensaje(r.error);
        return r;
    }

    const bool xml = formato == FormatoRemesa::Xml;
    Lectura l;
    try {
        Database &db = datos->db();
        // One snapshot, so the invoices and the settings belong to the same moment.
        db.transaction([&] { l = lee(db, idRemesa, ordenFacturas, xml); });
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
    if (!l.ajenas.isEmpty()) {
        r.error = QStringLiteral("Error en la generación del fichero");
        r.mensajes << l.ajenas;
        MostrarError(r.error, buscaTraduccion(QStringLiteral("6214")) + QLatin1Char('\n') +
                                  l.ajenas.join(QLatin1Char('\n')));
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

    const QString textoFactura = buscaTraduccion(QStringLiteral("44"));
    SepaResultado escrito;
    if (xml) {
        const SepaXmlOrden orden =
            construyeOrdenSepaXml(l.datos, textoFactura, QLocale(), QDateTime::currentDateTime());
        escrito = escribeFicheroSepaXml(orden, fichero);
    } else {
        RemesaDatos plano;
        plano.empresa = l.datos.empresa;
        plano.remesa = l.datos.remesa;
        plano.facturas.reserve(l.datos.facturas.size());
        for (const RemesaFacturaXml &f : l.datos.facturas)
            plano.facturas.append(f.factura);
        const SepaOrden orden = construyeOrdenSepa(plano, textoFactura, QLocale(), QTime::currentTime());
        escrito = escribeFicheroSepa(orden, fichero);
    }
    escrito.mensajes = l.avisos + escrito.mensajes;
    return escrito;
}
