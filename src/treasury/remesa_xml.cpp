/*
 * Builds and writes the ISO 20022 pain.008 direct-debit message of a remittance.
 * construyeOrdenSepaXml runs the flat file's construyeOrdenSepa on the same invoices, then adds
 * the sequence type, signature date, address and BIC of each debit. escribeFicheroSepaXml checks
 * the creditor and every debit before writing anything: any problem stops it with one message and
 * no file, while warnings (missing addresses) are shown and writing goes on. It groups the debits
 * into payment blocks by collection date and sequence type, builds the whole XML in memory and
 * saves it through QSaveFile. Free text passes through textoLatinSepa, which reduces it to the
 * SEPA Latin set.
 */
#include "remesa_xml.h"

#include "bancos.h"
#include "data/libengine.h"
#include "data/mensajes.h"
#include "data/traduccion.h"

#include <QHash>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The EPC keeps amounts of one debit below a thousand million euros.
constexpr qint64 kMaxCentimos = 99999999999LL;
// A message lists this many problems; the rest are counted.
constexpr int kMaxLineas = 20;

// The set is ASCII letters, digits, ten signs and the space; every other character, accented
// letters included, is converted by textoLatinSepa.
bool enLatinSepa(char32_t u)
{
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return true;
    switch (u) {
    case '/':
    case '-':
    case '?':
    case ':':
    case '(':
    case ')':
    case '.':
    case ',':
    case '\'':
    case '+':
    case ' ':
        return true;
    default:
        return false;
    }
}

// Letters and signs that have no accent-free decomposition but a usual spelling.
const char *deletreo(char32_t u)
{
    // A null result means there is no fixed spelling, so textoLatinSepa falls back to
    // decomposition. All quotation marks become the apostrophe, dashes and the underscore become a
    // hyphen, and brackets and braces become parentheses.
    switch (u) {
    case U'ß':
        return "ss";
    case U'Æ':
        return "AE";
    case U'æ':
        return "ae";
    case U'Œ':
        return "OE";
    case U'œ':
        return "oe";
    case U'Ø':
        return "O";
    case U'ø':
        return "o";
    case U'Đ':
    case U'Ð':
        return "D";
    case U'đ':
    case U'ð':
        return "d";
    case U'Ł':
        return "L";
    case U'ł':
        return "l";
    case U'Þ':
        return "TH";
    case U'þ':
        return "th";
    case U'ı':
        return "i";
    case U'€':
        return "EUR";
    case U'&':
        return "+";
    case U'"':
    case U'`':
    case U'´':
    case U'‘':
    case U'’':
    case U'‚':
    case U'“':
    case U'”':
    case U'„':
    case U'«':
    case U'»':
        return "'";
    case U'_':
    case U'‐':
    case U'‑':
    case U'–':
    case U'—':
        return "-";
    case U';':
        return ",";
    case U'!':
    case U'¡':
        return ".";
    case U'¿':
        return "?";
    case U'[':
    case U'{':
        return "(";
    case U']':
    case U'}':
        return ")";
    default:
        return nullptr;
    }
}

// Checks UTF-16 units, so any surrogate half fails and sends the text down the slow path. An empty
// string passes.
bool soloLatinSepa(const QString &s)
{
    for (const QChar c : s)
        if (!enLatinSepa(c.unicode())) return false;
    return true;
}

QString centimosEnEuros(qint64 c)
{
    // For example 12345 gives "123.45" and 7 gives "0.07". The caller at 789 negates a negative
    // amount before calling, so callers pass amounts of zero or more.
    return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

// Cents of an amount the way the flat file counts them, so both files of a remittance agree.
bool aCentimos(double importe, qint64 &centimos)
{
    // NaN, infinities and amounts of 1e12 or more are refused before conversion, which keeps
    // toLongLong in range. The caller then applies the lower kMaxCentimos cap.
    if (!std::isfinite(importe) || std::fabs(importe) >= 1e12) return false;
    // Rounded by QString::number to two decimals, then the point removed: 12.5 gives "12.50" and
    // 1250 cents, and -3.456 gives "-3.46" and -346.
    centimos = QString::number(importe, 'f', 2).remove(QLatin1Char('.')).toLongLong();
    return true;
}

QString fechaIso(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString sinEspacios(const QString &texto)
{
    // Upper-cases and removes every space, so "es12 34" becomes "ES1234" before IBANs are checked
    // or written.
    QString s = texto.toUpper();
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

bool codigoPais(const QString &s)
{
    // Only upper-case ASCII passes, so callers upper-case the code first where it may be
    // lower-case.
    return s.size() == 2 && s.at(0) >= QLatin1Char('A') && s.at(0) <= QLatin1Char('Z') &&
           s.at(1) >= QLatin1Char('A') && s.at(1) <= QLatin1Char('Z');
}

// Text of the message: reduced to the set and cut to the element's width.
QString texto(const QString &valor, int ancho)
{
    // The text is reduced before it is cut, so "ß" spelled as "ss" counts as two characters of the
    // width. Trimming after the cut drops a blank left at the cut.
    return textoLatinSepa(valor).left(ancho).trimmed();
}

// BIC of a Spanish IBAN from the bank table; other countries' bank codes mean something else.
QString bicDe(const QString &iban)
{
    // Characters 5 to 8 of a Spanish IBAN are looked up in the bank table. The result can be empty
    // or malformed and is only used after bicValido accepts it.
    return iban.startsWith(QLatin1String("ES")) ? GetBic(iban.mid(4, 4)) : QString();
}

// An empty element is no valid element: optional ones are left out.
void opcional(QXmlStreamWriter &w, const QString &nombre, const QString &valor)
{
    if (!valor.isEmpty()) w.writeTextElement(nombre, valor);
}

void escribeDireccion(QXmlStreamWriter &w, const SepaDireccion &d)
{
    // StrtNm, PstCd, TwnNm, CtrySubDvsn, Ctry, AdrLine: keep this order. TwnNm and Ctry are
    // written without checks because callers call this only when direccionCompleta held.
    w.writeStartElement(QStringLiteral("PstlAdr"));
    opcional(w, QStringLiteral("StrtNm"), texto(d.calle, 70));
    opcional(w, QStringLiteral("PstCd"), texto(d.cdPostal, 16));
    w.writeTextElement(QStringLiteral("TwnNm"), texto(d.poblacion, 35));
    opcional(w, QStringLiteral("CtrySubDvsn"), texto(d.provincia, 35));
    w.writeTextElement(QStringLiteral("Ctry"), d.pais.trimmed().toUpper());
    opcional(w, QStringLiteral("AdrLine"), texto(d.calle2, 70));
    w.writeEndElement();
}

// Whether an address can be written: a town and a two-letter country at least.
bool direccionCompleta(const SepaDireccion &d)
{
    // Uses the same reduction as the written element, so a town made only of blanks or control
    // characters counts as missing.
    return !texto(d.poblacion, 35).isEmpty() && codigoPais(d.pais.trimmed().toUpper());
}

void escribeAgente(QXmlStreamWriter &w, const QString &etiqueta, const QString &bic)
{
    // Without a valid BIC the agent is written as Othr/Id NOTPROVIDED rather than left out.
    w.writeStartElement(etiqueta);
    w.writeStartElement(QStringLiteral("FinInstnId"));
    if (!bic.isEmpty()) {
        w.writeTextElement(QStringLiteral("BICFI"), bic);
    } else {
        w.writeStartElement(QStringLiteral("Othr"));
        w.writeTextElement(QStringLiteral("Id"), QStringLiteral("NOTPROVIDED"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
}

void escribeCuenta(QXmlStreamWriter &w, const QString &etiqueta, const QString &iban)
{
    w.writeStartElement(etiqueta);
    w.writeStartElement(QStringLiteral("Id"));
    w.writeTextElement(QStringLiteral("IBAN"), iban);
    w.writeEndElement();
    w.writeEndElement();
}

bool bicValido(const QString &bic)
{
    // Eight or eleven characters. Positions 5 and 6 must be upper-case letters and the rest
    // upper-case letters or digits, so "ABCDES12" passes and a lower-case BIC fails.
    if (bic.size() != 8 && bic.size() != 11) return false;
    for (int i = 0; i < bic.size(); ++i) {
        const QChar c = bic.at(i);
        const bool letra = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        const bool cifra = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if ((i >= 4 && i < 6) ? !letra : !(letra || cifra)) return false;
    }
    return true;
}

int rangoSecuencia(const QString &s)
{
    // The position in this list is the block sort key: FRST 0, RCUR 1, OOFF 2, FNAL 3. A first
    // collection therefore precedes a recurring one of the same date, and an unknown type gives
    // -1, which is reported at 810.
    static const QStringList orden = {QStringLiteral("FRST"), QStringLiteral("RCUR"), QStringLiteral("OOFF"),
                                      QStringLiteral("FNAL")};
    return int(orden.indexOf(s));
}

// A debit checked and ready to write.
struct Listo
{
    // Points into the order's adeudos, so a Listo is valid only while that order lives.
    const SepaXmlAdeudo *adeudo;
    // Already converted, above zero and at most kMaxCentimos.
    qint64 centimos;
    // Empty when the debit's BIC failed bicValido; escribeAgente then writes NOTPROVIDED.
    QString bic;
    bool conDireccion;
};

QString lista(const QStringList &lineas)
{
    // At most kMaxLineas lines, then one line counting the rest: 25 problems show 20 plus a line
    // counting 5.
    QStringList l = lineas.mid(0, kMaxLineas);
    if (lineas.size() > kMaxLineas)
        l << buscaTraduccion(QStringLiteral("6217")).arg(lineas.size() - kMaxLineas);
    return l.join(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

QString textoLatinSepa(const QString &entrada)
{
    QString salida;
    if (soloLatinSepa(entrada)) {
        salida = entrada;
    } else {
        // NFC first, so a letter with a combining accent becomes one code point and reaches the
        // branches below whole.
        const QString nfc = entrada.normalized(QString::NormalizationForm_C);
        salida.reserve(nfc.size());
        // Code points, not UTF-16 units, so a character outside the basic plane is handled once
        // and ends in the last branch.
        const QList<uint> puntos = nfc.toUcs4();
        for (const uint p : puntos) {
            const char32_t u = p;
            if (enLatinSepa(u)) {
                // The cast cannot truncate: enLatinSepa only accepts ASCII.
                salida.append(QChar(char16_t(u)));
            } else if (const char *d = deletreo(u)) {
                salida.append(QLatin1String(d));
            } else if (u < 0x20 || (u >= 0x7F && u < 0xA0) || QChar::isSpace(u)) {
                salida.append(QLatin1Char(' '));
            } else {
                // "Ñ" is "N" and a combining accent; "º" is "o". Keep the base when all of it fits.
                const QString k = QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD);
                QString base;
                bool cabe = true;
                for (const uint v : k.toUcs4()) {
                    const QChar::Category cat = QChar::category(char32_t(v));
                    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
                        cat == QChar::Mark_Enclosing)
                        continue;
                    if (!enLatinSepa(v)) {
                        cabe = false;
                        break;
                    }
                    base.append(QChar(char16_t(v)));
                }
                // "½" decomposes to "1", a fraction slash and "2". The fraction slash is not in
                // the set, so the whole character becomes "?", as does a character with no Latin
                // base at all.
                salida.append(cabe && !base.isEmpty() ? base : QStringLiteral("?"));
            }
        }
    }
    // Runs of blanks read as one and the edges as none.
    if (salida.contains(QLatin1String("  ")) || salida.startsWith(QLatin1Char(' ')) ||
        salida.endsWith(QLatin1Char(' ')))
        salida = salida.simplified();
    return salida;
}

bool idSepaValido(const QString &id)
{
    // Between 1 and 35 characters of the set, with no slash at either end and no double slash:
    // "AB/1" passes, "AB//1" and "/AB" fail.
    return !id.isEmpty() && id.size() <= 35 && soloLatinSepa(id) && !id.startsWith(QLatin1Char('/')) &&
           !id.endsWith(QLatin1Char('/')) && !id.contains(QLatin1String("//"));
}

// Returns an empty string when the creditor data can form a creditor id, otherwise the text of the
// first failed check.
QString compruebaAcreedorSepa(const QString &cif, const QString &pais, const QString &sufijo)
{
    if (cif.trimmed().isEmpty()) return buscaTraduccion(QStringLiteral("6209"));
    const QString p = pais.trimmed();
    if (!codigoPais(p)) return buscaTraduccion(QStringLiteral("6210")).arg(p);
    // An empty suffix stands for "000", as the writer assumes at 761.
    const QString s = sufijo.trimmed().isEmpty() ? QStringLiteral("000") : sufijo.trimmed();
    bool sufijoBien = s.size() == 3;
    for (const QChar c : s)
        sufijoBien = sufijoBien && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || EsNumerico(c));
    if (!sufijoBien) return buscaTraduccion(QStringLiteral("6211")).arg(s);
    const QString nacional = AjustaCIF(cif.trimmed());
    // The adjusted national id may take at most 28 characters. Only Spain also checks it as a DNI,
    // NIE or company CIF; other countries are checked for length alone.
    bool bien = nacional.size() <= 28;
    if (bien && p == QLatin1String("ES")) {
        const ComprobacionIdFiscal c = compruebaIdFiscal(cif);
        bien = c.valido &&
               (c.tipo == TipoIdFiscal::Dni || c.tipo == TipoIdFiscal::Nie || c.tipo == TipoIdFiscal::Cif);
    }
    if (!bien) return buscaTraduccion(QStringLiteral("6212")).arg(cif.trimmed());
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Order

SepaXmlOrden construyeOrdenSepaXml(const RemesaDatosXml &datos, const QString &textoFactura,
                                   const QLocale &locale, const QDateTime &ahora)
{
    // The flat file's references and texts, so a bank sees the same debit in either format.
    RemesaDatos plano;
    plano.empresa = datos.empresa;
    plano.remesa = datos.remesa;
    plano.facturas.reserve(datos.facturas.size());
    for (const RemesaFacturaXml &f : datos.facturas)
        plano.facturas.append(f.factura);
    // The loop below reads base.adeudos by the invoice's index, so it relies on one base debit per
    // invoice in the same order.
    const SepaOrden base = construyeOrdenSepa(plano, textoFactura, locale, ahora.time());

    SepaXmlOrden o;
    const RemesaEmpresa &e = datos.empresa;
    o.creacion = ahora;
    o.cif = e.cif;
    o.pais = e.pais.trimmed().toUpper();
    o.sufijo = datos.remesa.sufijo;
    // "PRE", a timestamp down to the millisecond (17 digits) and "00" take 22 characters, leaving
    // 13 of the 35 for the adjusted tax id.
    o.idMensaje = (QStringLiteral("PRE") + ahora.toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                   QStringLiteral("00") + AjustaCIF(e.cif.trimmed()))
                      .left(35);
    o.presentador = e.nombre;
    o.acreedor = e.nombre;
    o.direccionAcreedor = {e.domicilio, QString(), e.cdPostal, e.poblacion, e.provincia, o.pais};
    // Taken from the flat-file order, so both formats name the same creditor account.
    o.ibanAcreedor = base.acreedor.cuenta.toUpper();
    o.bicAcreedor = bicDe(o.ibanAcreedor);

    const QDate cobro = datos.remesa.fecha;
    o.adeudos.reserve(datos.facturas.size());
    for (qsizetype i = 0; i < datos.facturas.size(); ++i) {
        const RemesaFacturaXml &f = datos.facturas.at(i);
        const SepaAdeudo &b = base.adeudos.at(i);
        SepaXmlAdeudo a;
        a.factura = f.factura.numDocu;
        a.endToEnd = b.referencia;
        a.mandato = b.referenciaMandato;
        // FRST unless cobradaAntes says an earlier remittance already collected under the same tax
        // id.
        a.secuencia = f.cobradaAntes ? QStringLiteral("RCUR") : QStringLiteral("FRST");
        a.fechaCobro = cobro;
        // The mandate was signed by the time the patient was registered; failing that, no later
        // than the first invoice collected under it.
        if (f.fechaAlta.isValid() && (!cobro.isValid() || f.fechaAlta <= cobro))
            a.fechaFirma = f.fechaAlta;
        else if (f.primerCobro.isValid() && (!cobro.isValid() || f.primerCobro <= cobro))
            a.fechaFirma = f.primerCobro;
        else
            a.fechaFirma = f.factura.fecha;
        // A signature date after the collection date would be refused at 808, so it is moved back
        // to the collection date.
        if (cobro.isValid() && a.fechaFirma.isValid() && a.fechaFirma > cobro) a.fechaFirma = cobro;
        a.importe = f.factura.total;
        a.nombre = f.factura.nombre;
        a.direccion = f.direccion;
        // An address without a country takes the invoice's country.
        if (a.direccion.pais.trimmed().isEmpty()) a.direccion.pais = f.factura.pais;
        // The account as the flat-file order holds it, upper-cased; sinEspacios compacts it when
        // it is checked and written.
        a.iban = b.cuenta.toUpper();
        a.bic = bicDe(a.iban);
        a.concepto = b.concepto;
        o.adeudos.append(a);
    }
    return o;
}

SepaResultado escribeFicheroSepaXml(const SepaXmlOrden &o, const QString &fichero)
{
    SepaResultado r;
    // No debits: idTexto "439", ok left false, nothing shown and nothing written.
    if (o.adeudos.isEmpty()) {
        r.idTexto = QStringLiteral("439");
        return r;
    }
    const QString cabecera = QStringLiteral("Error en la generación del fichero");
    // Shows one error box listing the problems and returns a copy of r holding the error.
    auto detener = [&](const QStringList &problemas) {
        r.error = cabecera;
        r.mensajes << problemas;
        MostrarError(cabecera,
                     buscaTraduccion(QStringLiteral("6214")) + QLatin1Char('\n') + lista(problemas));
        return r;
    };

    // Everything is checked before a byte is written: a file the bank rejects is no file.
    QStringList problemas, avisos;
    const QString sufijo = o.sufijo.trimmed().isEmpty() ? QStringLiteral("000") : o.sufijo.trimmed();
    const QString porQue = compruebaAcreedorSepa(o.cif, o.pais, sufijo);
    QString idAcreedor;
    if (!porQue.isEmpty()) {
        // With no tax id, the message names the country and suffix instead.
        const QString mostrado = o.cif.trimmed().isEmpty() ? o.pais + sufijo : o.cif.trimmed();
        problemas << buscaTraduccion(QStringLiteral("6208")).arg(mostrado, porQue);
    } else {
        // Reached only when compruebaAcreedorSepa found nothing, so idAcreedor is never empty when
        // writing starts.
        idAcreedor = DC_MOD_97_10(o.cif, o.pais, sufijo);
    }
    const QString ibanAcreedor = sinEspacios(o.ibanAcreedor);
    if (!ibanValido(ibanAcreedor)) problemas << buscaTraduccion(QStringLiteral("6213")).arg(ibanAcreedor);
    if (texto(o.acreedor, 70).isEmpty()) problemas << buscaTraduccion(QStringLiteral("6222"));
    const bool conDireccionAcreedor = direccionCompleta(o.direccionAcreedor);
    if (!conDireccionAcreedor) avisos << buscaTraduccion(QStringLiteral("6215"));
    // An invalid creditor BIC is dropped and written as NOTPROVIDED.
    const QString bicAcreedor = bicValido(o.bicAcreedor) ? o.bicAcreedor : QString();

    QList<Listo> listos;
    listos.reserve(o.adeudos.size());
    qint64 total = 0;
    for (const SepaXmlAdeudo &a : o.adeudos) {
        // Messages name the debit by invoice number, or by its end-to-end reference when the
        // number is blank.
        const QString nombre = a.factura.trimmed().isEmpty() ? a.endToEnd : a.factura.trimmed();
        // Every debit is checked in full even after a fault, so one message lists all problems.
        // The count before this debit lets 812 skip only the debits that added problems.
        const int antes = int(problemas.size());
        qint64 c = 0;
        // 12.345 rounds to 1235 cents. An amount that cannot be converted, or exceeds the cap, is
        // reported with "?" when it is not finite.
        if (!aCentimos(a.importe, c) || c > kMaxCentimos) {
            problemas << buscaTraduccion(QStringLiteral("6203"))
                             .arg(nombre, std::isfinite(a.importe) ? QString::number(a.importe, 'f', 2)
                                                                   : QStringLiteral("?"));
        } else if (c < 0) {
            problemas << buscaTraduccion(QStringLiteral("6201"))
                             .arg(nombre, QLatin1Char('-') + centimosEnEuros(-c));
        } else if (c == 0) {
            problemas << buscaTraduccion(QStringLiteral("6202")).arg(nombre);
        }
        const QString iban = sinEspacios(a.iban);
        if (iban.isEmpty())
            problemas << buscaTraduccion(QStringLiteral("6204")).arg(nombre);
        else if (!ibanValido(iban))
            problemas << buscaTraduccion(QStringLiteral("6205")).arg(nombre, iban);
        if (a.mandato.trimmed().isEmpty())
            problemas << buscaTraduccion(QStringLiteral("6206")).arg(nombre);
        else if (!idSepaValido(a.mandato))
            problemas << buscaTraduccion(QStringLiteral("6221")).arg(a.mandato, nombre);
        if (!idSepaValido(a.endToEnd))
            problemas << buscaTraduccion(QStringLiteral("6221")).arg(a.endToEnd, nombre);
        if (texto(a.nombre, 70).isEmpty()) problemas << buscaTraduccion(QStringLiteral("6207")).arg(nombre);
        if (!a.fechaCobro.isValid())
            problemas << buscaTraduccion(QStringLiteral("6220")).arg(nombre);
        else if (!a.fechaFirma.isValid() || a.fechaFirma > a.fechaCobro)
            problemas << buscaTraduccion(QStringLiteral("6223")).arg(nombre);
        if (rangoSecuencia(a.secuencia) < 0)
            problemas << buscaTraduccion(QStringLiteral("6224")).arg(nombre, a.secuencia);
        if (problemas.size() > antes) continue;

        const bool conDireccion = direccionCompleta(a.direccion);
        if (!conDireccion) avisos << buscaTraduccion(QStringLiteral("6216")).arg(nombre);
        const QString bic = a.bic.trimmed().toUpper();
        listos.append({&a, c, bicValido(bic) ? bic : QString(), conDireccion});
        total += c;
    }
    // Any problem at all, on the creditor or on a single debit, means no file.
    if (!problemas.isEmpty()) return detener(problemas);
    // Warnings are shown in one box and returned in mensajes, and writing continues.
    if (!avisos.isEmpty()) {
        r.mensajes << avisos;
        Aviso(lista(avisos));
    }

    // One payment block per collection date and sequence type, in date order, first
    // collections before recurring ones; debits keep the order they were given in.
    std::map<std::pair<QDate, int>, QList<const Listo *>> bloques;
    // The map orders its keys by date, then sequence rank, which gives the block order. The
    // pointers stay valid because listos is not changed after this point.
    for (const Listo &l : listos)
        bloques[{l.adeudo->fechaCobro, rangoSecuencia(l.adeudo->secuencia)}].append(&l);

    // Built in memory and written in one piece: the writer's many small writes cost more through
    // a file device than the whole message takes to build.
    QByteArray xml;
    // Only a size estimate (about 1400 bytes a debit plus the header) to avoid regrowing; the
    // buffer still grows if it is exceeded.
    xml.reserve(qsizetype(listos.size()) * 1400 + 4096);
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeDefaultNamespace(QLatin1String(kNamespacePain008));
    w.writeStartElement(QStringLiteral("Document"));
    w.writeStartElement(QStringLiteral("CstmrDrctDbtInitn"));

    w.writeStartElement(QStringLiteral("GrpHdr"));
    w.writeTextElement(QStringLiteral("MsgId"), o.idMensaje);
    w.writeTextElement(QStringLiteral("CreDtTm"), o.creacion.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    w.writeTextElement(QStringLiteral("NbOfTxs"), QString::number(listos.size()));
    // The sum of the written debits only: any refused debit already stopped the routine.
    w.writeTextElement(QStringLiteral("CtrlSum"), centimosEnEuros(total));
    w.writeStartElement(QStringLiteral("InitgPty"));
    w.writeTextElement(QStringLiteral("Nm"),
                       texto(o.presentador.trimmed().isEmpty() ? o.acreedor : o.presentador, 70));
    w.writeEndElement();
    w.writeEndElement();

    // Thirty characters leave room for "-" and a block number of up to four digits within 35.
    const QString baseBloque = o.idMensaje.left(30);
    int n = 0;
    for (const auto &[clave, adeudos] : bloques) {
        qint64 suma = 0;
        for (const Listo *l : adeudos)
            suma += l->centimos;
        w.writeStartElement(QStringLiteral("PmtInf"));
        w.writeTextElement(QStringLiteral("PmtInfId"), baseBloque + QLatin1Char('-') + QString::number(++n));
        w.writeTextElement(QStringLiteral("PmtMtd"), QStringLiteral("DD"));
        w.writeTextElement(QStringLiteral("NbOfTxs"), QString::number(adeudos.size()));
        w.writeTextElement(QStringLiteral("CtrlSum"), centimosEnEuros(suma));
        w.writeStartElement(QStringLiteral("PmtTpInf"));
        w.writeStartElement(QStringLiteral("SvcLvl"));
        w.writeTextElement(QStringLiteral("Cd"), QStringLiteral("SEPA"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("LclInstrm"));
        w.writeTextElement(QStringLiteral("Cd"), QStringLiteral("CORE"));
        w.writeEndElement();
        // Every debit of a block shares its sequence rank, so the first one's type stands for all.
        w.writeTextElement(QStringLiteral("SeqTp"), adeudos.first()->adeudo->secuencia);
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("ReqdColltnDt"), fechaIso(clave.first));
        w.writeStartElement(QStringLiteral("Cdtr"));
        w.writeTextElement(QStringLiteral("Nm"), texto(o.acreedor, 70));
        if (conDireccionAcreedor) escribeDireccion(w, o.direccionAcreedor);
        w.writeEndElement();
        escribeCuenta(w, QStringLiteral("CdtrAcct"), ibanAcreedor);
        escribeAgente(w, QStringLiteral("CdtrAgt"), bicAcreedor);
        w.writeTextElement(QStringLiteral("ChrgBr"), QStringLiteral("SLEV"));
        w.writeStartElement(QStringLiteral("CdtrSchmeId"));
        w.writeStartElement(QStringLiteral("Id"));
        w.writeStartElement(QStringLiteral("PrvtId"));
        w.writeStartElement(QStringLiteral("Othr"));
        // Written in every block.
        w.writeTextElement(QStringLiteral("Id"), idAcreedor);
        w.writeStartElement(QStringLiteral("SchmeNm"));
        w.writeTextElement(QStringLiteral("Prtry"), QStringLiteral("SEPA"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();

        for (const Listo *l : adeudos) {
            const SepaXmlAdeudo &a = *l->adeudo;
            w.writeStartElement(QStringLiteral("DrctDbtTxInf"));
            w.writeStartElement(QStringLiteral("PmtId"));
            w.writeTextElement(QStringLiteral("EndToEndId"), a.endToEnd);
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("InstdAmt"));
            w.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
            w.writeCharacters(centimosEnEuros(l->centimos));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("DrctDbtTx"));
            w.writeStartElement(QStringLiteral("MndtRltdInf"));
            w.writeTextElement(QStringLiteral("MndtId"), a.mandato);
            w.writeTextElement(QStringLiteral("DtOfSgntr"), fechaIso(a.fechaFirma));
            w.writeEndElement();
            w.writeEndElement();
            escribeAgente(w, QStringLiteral("DbtrAgt"), l->bic);
            w.writeStartElement(QStringLiteral("Dbtr"));
            w.writeTextElement(QStringLiteral("Nm"), texto(a.nombre, 70));
            if (l->conDireccion) escribeDireccion(w, a.direccion);
            w.writeEndElement();
            // Compacted the same way as when it was checked at 794.
            escribeCuenta(w, QStringLiteral("DbtrAcct"), sinEspacios(a.iban));
            // Up to 140 characters. An empty text leaves out the whole RmtInf element.
            const QString concepto = texto(a.concepto, 140);
            if (!concepto.isEmpty()) {
                w.writeStartElement(QStringLiteral("RmtInf"));
                w.writeTextElement(QStringLiteral("Ustrd"), concepto);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();

    // QSaveFile writes to a temporary file and renames it only on commit, so a failure leaves no
    // partial file and any earlier file under the name untouched.
    QSaveFile f(fichero);
    if (fichero.trimmed().isEmpty() || !f.open(QIODevice::WriteOnly)) {
        const QString motivo = fichero.trimmed().isEmpty() ? QString() : f.errorString();
        return detener({buscaTraduccion(QStringLiteral("6218")).arg(fichero, motivo)});
    }
    // A writer error, a short write or a failed commit all discard the temporary file and report
    // the device's error text.
    if (w.hasError() || f.write(xml) != xml.size() || !f.commit()) {
        const QString motivo = f.errorString();
        f.cancelWriting();
        return detener({buscaTraduccion(QStringLiteral("6219")).arg(fichero, motivo)});
    }
    // Filled only on success: the debit count and the total in cents match the written CtrlSum.
    r.ok = true;
    r.numAdeudos = int(listos.size());
    r.totalCentimos = total;
    return r;
}
