/*
 * Turns chained invoice records into the agency's XML. escribe opens a QXmlStreamWriter over a
 * byte array, declares the namespaces, optionally wraps everything in a SOAP Envelope and Body,
 * and hands the writer to an Escritor. Escritor::sobre writes the header with the obliged issuer
 * and then one RegistroFactura element per record, choosing the annulment or registration layout
 * from the record's clase. obligadoEmision reads that issuer from EMPRESA, and urlCotejo builds
 * the verification query of one invoice for its QR code.
 */
#include "sales/registros_xml.h"

#include "data/database.h"
#include "treasury/bancos.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace {

// The envelope, its Cabecera and each RegistroFactura wrapper go in this namespace; everything
// Escritor writes through abre and dato goes in kNsInfo.
const QString kNsLR = QStringLiteral("https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/"
                                     "aplicaciones/es/aeat/tike/cont/ws/SuministroLR.xsd");
const QString kNsInfo =
    QStringLiteral("https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/"
                   "aplicaciones/es/aeat/tike/cont/ws/SuministroInformacion.xsd");
// Used only when escribe is asked for a SOAP 1.1 message.
const QString kNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Day first with dashes, as the records write dates: 5 March 2024 becomes 05-03-2024.
QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd-MM-yyyy"));
}

// Rates with exactly two decimals and a point: 21 becomes 21.00, 5.2 becomes 5.20.
QString tipo(double t)
{
    return QString::number(t, 'f', 2);
}

// Borrows the writer and owns nothing, so the writer must outlive it; every abre must be matched
// by a cierra in the same method or later elements nest inside the wrong parent.
class Escritor
{
public:
    explicit Escritor(QXmlStreamWriter &w) : m_w(w) {}
    void abre(const char *n) { m_w.writeStartElement(kNsInfo, QLatin1String(n)); }
    void cierra() { m_w.writeEndElement(); }
    void dato(const char *n, const QString &v) { m_w.writeTextElement(kNsInfo, QLatin1String(n), v); }

    // The three element names are passed in because an annulment writes the same three values
    // under its own ...Anulada names.
    void idFactura(const char *grupo, const char *emisor, const char *num, const char *fec,
                   const QString &nif, const QString &numSerie, const QDate &d)
    {
        abre(grupo);
        dato(emisor, nif);
        dato(num, numSerie);
        dato(fec, fecha(d));
        cierra();
    }

    void encadenamiento(const RegistroFactura &r)
    {
        abre("Encadenamiento");
        // A record counts as the first of the chain only when it has neither a previous ID nor a
        // previous hash; with either of them present the RegistroAnterior block is written, even
        // if its number or date are empty.
        if (r.anterior == 0 && r.huellaAnterior.isEmpty()) {
            dato("PrimerRegistro", QStringLiteral("S"));
        } else {
            abre("RegistroAnterior");
            // The previous record's issuer is written as this record's own emisor, since the chain
            // is kept per issuer.
            dato("IDEmisorFactura", r.emisor);
            dato("NumSerieFactura", r.anteriorNumSerie);
            dato("FechaExpedicionFactura", fecha(r.anteriorFecha));
            dato("Huella", r.huellaAnterior);
            cierra();
        }
        cierra();
    }

    // The invoicing system itself: this program, run by the issuer on its own behalf.
    void sistema(const RegistroFactura &r)
    {
        abre("SistemaInformatico");
        // The name is cut to 120 characters; an issuer without a name falls back to the program's
        // fixed system name.
        dato("NombreRazon", r.nombreEmisor.isEmpty() ? QStringLiteral("Quelmar") : r.nombreEmisor.left(120));
        dato("NIF", r.emisor);
        dato("NombreSistemaInformatico", QStringLiteral("Quelmar"));
        dato("IdSistemaInformatico", QStringLiteral("QM"));
        dato("Version", QStringLiteral(QUELMAR_VERSION));
        dato("NumeroInstalacion", QStringLiteral("1"));
        dato("TipoUsoPosibleSoloVerifactu", QStringLiteral("S"));
        dato("TipoUsoPosibleMultiOT", QStringLiteral("N"));
        dato("IndicadorMultiplesOT", QStringLiteral("N"));
        cierra();
    }

    void alta(const RegistroFactura &r)
    {
        abre("RegistroAlta");
        dato("IDVersion", QStringLiteral("1.0"));
        idFactura("IDFactura", "IDEmisorFactura", "NumSerieFactura", "FechaExpedicionFactura", r.emisor,
                  r.numSerie, r.fecha);
        dato("NombreRazonEmisor", r.nombreEmisor.left(120));
        // An ordinary registration carries neither flag; both go out together only on records
        // marked subsanacion.
        if (r.subsanacion) {
            // Sent again after the agency rejected it.
            dato("Subsanacion", QStringLiteral("S"));
            dato("RechazoPrevio", QStringLiteral("X"));
        }
        dato("TipoFactura", r.tipoFactura);
        // The rectifying type and the rectified invoice are written independently, each only when
        // its own field is filled, and the rectified invoice is identified under this record's
        // issuer.
        if (!r.tipoRectificativa.isEmpty()) dato("TipoRectificativa", r.tipoRectificativa);
        if (!r.rectificadaNumSerie.isEmpty()) {
            abre("FacturasRectificadas");
            idFactura("IDFacturaRectificada", "IDEmisorFactura", "NumSerieFactura", "FechaExpedicionFactura",
                      r.emisor, r.rectificadaNumSerie, r.rectificadaFecha);
            cierra();
        }
        // Without a description the invoice number is sent as the operation's description; a
        // description is cut to 500 characters.
        dato("DescripcionOperacion", r.descripcion.isEmpty() ? r.numSerie : r.descripcion.left(500));
        // The recipient block appears only when the record has a customer tax id; a missing name
        // is replaced by the tax id itself.
        if (!r.destinatarioNif.isEmpty()) {
            abre("Destinatarios");
            abre("IDDestinatario");
            dato("NombreRazon",
                 r.destinatarioNombre.isEmpty() ? r.destinatarioNif : r.destinatarioNombre.left(120));
            dato("NIF", r.destinatarioNif);
            cierra();
            cierra();
        }
        abre("Desglose");
        // Each line's layout depends on the first letter of its key: 'E' writes the exemption key
        // and the base only, 'N' writes the key as qualification and the amount only, and anything
        // else writes rate, base and tax. For example S1 at 21 with base 100 and cuota 21 gives
        // 21.00, 100.00 and 21.00. The surcharge pair is added only when tipoRe is nonzero.
        for (const LineaDesglose &l : r.desglose) {
            abre("DetalleDesglose");
            dato("Impuesto", QStringLiteral("01"));
            dato("ClaveRegimen", QStringLiteral("01"));
            if (l.clave.startsWith(QLatin1Char('E'))) {
                dato("OperacionExenta", l.clave);
                dato("BaseImponibleOimporteNoSujeto", importeRegistro(l.base));
            } else if (l.clave.startsWith(QLatin1Char('N'))) {
                dato("CalificacionOperacion", l.clave);
                dato("BaseImponibleOimporteNoSujeto", importeRegistro(l.base));
            } else {
                dato("CalificacionOperacion", l.clave);
                dato("TipoImpositivo", tipo(l.tipo));
                dato("BaseImponibleOimporteNoSujeto", importeRegistro(l.base));
                dato("CuotaRepercutida", importeRegistro(l.cuota));
                if (l.tipoRe != 0) {
                    dato("TipoRecargoEquivalencia", tipo(l.tipoRe));
                    dato("CuotaRecargoEquivalencia", importeRegistro(l.cuotaRe));
                }
            }
            cierra();
        }
        cierra();
        // Totals, chain and hash are written from the record as stored; nothing here recomputes
        // the hash, so the XML carries whatever huella the record holds.
        dato("CuotaTotal", importeRegistro(r.cuotaTotal));
        dato("ImporteTotal", importeRegistro(r.importeTotal));
        encadenamiento(r);
        sistema(r);
        dato("FechaHoraHusoGenRegistro", r.fechaHoraHuso);
        dato("TipoHuella", QStringLiteral("01"));
        dato("Huella", r.huella);
        cierra();
    }

    void anulacion(const RegistroFactura &r)
    {
        // An annulment carries only the invoice identity, the chain, the system and the hash: no
        // breakdown, recipient or totals.
        abre("RegistroAnulacion");
        dato("IDVersion", QStringLiteral("1.0"));
        idFactura("IDFactura", "IDEmisorFacturaAnulada", "NumSerieFacturaAnulada",
                  "FechaExpedicionFacturaAnulada", r.emisor, r.numSerie, r.fecha);
        encadenamiento(r);
        sistema(r);
        dato("FechaHoraHusoGenRegistro", r.fechaHoraHuso);
        dato("TipoHuella", QStringLiteral("01"));
        dato("Huella", r.huella);
        cierra();
    }

    // The header names the issuer passed in as o, not the records' emisor. A record with clase 'N'
    // is written as an annulment, and any other clase as a registration.
    void sobre(const ObligadoEmision &o, const QVector<RegistroFactura> &registros)
    {
        m_w.writeStartElement(kNsLR, QStringLiteral("RegFactuSistemaFacturacion"));
        m_w.writeStartElement(kNsLR, QStringLiteral("Cabecera"));
        abre("ObligadoEmision");
        dato("NombreRazon", o.nombre.left(120));
        dato("NIF", o.nif);
        cierra();
        m_w.writeEndElement();
        // Only the first kRegistrosPorSobre records are written: with 1500 records the last 500
        // are left out, so the caller must split them beforehand.
        const int n = std::min<int>(int(registros.size()), kRegistrosPorSobre);
        for (int i = 0; i < n; ++i) {
            m_w.writeStartElement(kNsLR, QStringLiteral("RegistroFactura"));
            if (registros[i].clase == QLatin1Char('N'))
                anulacion(registros[i]);
            else
                alta(registros[i]);
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

private:
    QXmlStreamWriter &m_w;
};

// Namespaces are declared before the first element, so they land on the root with the fixed
// prefixes soapenv, sum and sum1 rather than generated prefixes on each element.
QByteArray escribe(const ObligadoEmision &o, const QVector<RegistroFactura> &registros, bool soap)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    if (soap) w.writeNamespace(kNsSoap, QStringLiteral("soapenv"));
    w.writeNamespace(kNsLR, QStringLiteral("sum"));
    w.writeNamespace(kNsInfo, QStringLiteral("sum1"));
    if (soap) {
        w.writeStartElement(kNsSoap, QStringLiteral("Envelope"));
        w.writeEmptyElement(kNsSoap, QStringLiteral("Header"));
        w.writeStartElement(kNsSoap, QStringLiteral("Body"));
    }
    Escritor(w).sobre(o, registros);
    if (soap) {
        // Closes Body, then Envelope; the Header was written empty and needs no closing.
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndDocument();
    return out;
}

} // namespace

QByteArray sobreRegistros(const ObligadoEmision &obligado, const QVector<RegistroFactura> &registros)
{
    return escribe(obligado, registros, false);
}

QByteArray mensajeSoap(const ObligadoEmision &obligado, const QVector<RegistroFactura> &registros)
{
    return escribe(obligado, registros, true);
}

ObligadoEmision obligadoEmision(Database &db)
{
    // Only the company row with the lowest ID is used, and with no row both fields stay empty.
    const Database::Result r = db.exec(QStringLiteral("SELECT FIRST 1 NOMBRE, CIF FROM EMPRESA ORDER BY ID"));
    ObligadoEmision o;
    if (r.rows.isEmpty()) return o;
    o.nombre = dbText(r.rows[0].value(0)).trimmed();
    const ComprobacionIdFiscal c = compruebaIdFiscal(dbText(r.rows[0].value(1)));
    // The name is kept even when the tax id is not. nif is filled only when the id is valid, of
    // neither the empty nor the Otro kind, and exactly nine characters once normalised.
    if (c.valido && c.tipo != TipoIdFiscal::Vacio && c.tipo != TipoIdFiscal::Otro &&
        c.normalizado.size() == 9)
        o.nif = c.normalizado;
    return o;
}

// Each value is percent-encoded on its own, then appended in the fixed order nif, numserie, fecha,
// importe; a number A/5 becomes A%2F5 and 12.5 becomes 12.50. pruebas changes only the host, not
// the path.
QString urlCotejo(const QString &nif, const QString &numSerie, const QDate &d, double importe, bool pruebas)
{
    auto cod = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    const QString base =
        pruebas ? QStringLiteral("https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR")
                : QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR");
    return base + QStringLiteral("?nif=") + cod(nif) + QStringLiteral("&numserie=") + cod(numSerie) +
           QStringLiteral("&fecha=") + cod(fecha(d)) + QStringLiteral("&importe=") +
           cod(importeRegistro(importe));
}
