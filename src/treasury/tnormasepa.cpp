/*
 * Produces the direct-debit remittance file as fixed-width text records, together with the
 * character conversions and field helpers that the file needs. construyeOrdenSepa turns
 * remittance, company and invoice data into an order. escribeFicheroSepa then drives TNormaSEPA
 * through abrir, cabeceraPresentador, cabeceraAcreedor, one adeudo per debit, totalesAcreedor and
 * totalesFichero, in that order, because later records reuse the identifier, dates and running
 * totals kept by earlier steps. Each record is forced to Windows-1252 characters, checked against
 * LongitudRegistro and written to a QSaveFile that replaces the target only on the final commit.
 * An error either stops the writer or, in debug mode or with a callback, is logged and the run
 * continues.
 */
#include "tnormasepa.h"

#include "bancos.h"
#include "data/libengine.h"
#include "data/mensajes.h"

#include <QCryptographicHash>

#include <cmath>

namespace {

// Written in place of any blank required field, so the gap shows both in the file and in the
// warning text; it also stands in for the creditor identifier when the tax id is blank.
const QString kMarcador = QStringLiteral("<--");

// Windows-1252 byte of a code point, or -1. Only 0x80–0x9F differ from Latin-1.
int byteCp1252(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
    switch (u) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x0160:
        return 0x8A;
    case 0x2039:
        return 0x8B;
    case 0x0152:
        return 0x8C;
    case 0x017D:
        return 0x8E;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x0161:
        return 0x9A;
    case 0x203A:
        return 0x9B;
    case 0x0153:
        return 0x9C;
    case 0x017E:
        return 0x9E;
    case 0x0178:
        return 0x9F;
    default:
        return -1;
    }
}

// C0 controls, DEL and the C1 range; textoCp1252 turns each of them into a space.
bool esControl(char32_t u)
{
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

// Code points of a text; a lone surrogate counts as "?".
QList<char32_t> puntos(const QString &s)
{
    QList<char32_t> r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            r.append(QChar::surrogateToUcs4(c, s.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            r.append(U'?');
        } else {
            r.append(c.unicode());
        }
    }
    return r;
}

// Checks single UTF-16 units, so any unit that is non-ASCII or a control sends the text through
// the full conversion.
bool esAsciiImprimible(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) return false;
    return true;
}

// Field written through the layout rules: single-byte characters first, then Ajusta.
QString campo(const QString &valor, QChar lado, int ancho, QChar relleno)
{
    // Converting before Ajusta makes the width count the characters actually written: a ligature
    // that expands to two letters counts as two.
    return Ajusta(textoCp1252(valor), lado, ancho, relleno);
}

QString izq(const QString &valor, int ancho)
{
    // 'D' keeps the text first and pads after it with spaces; der pads before it, e.g. der("5", 4,
    // '0') gives "0005".
    return campo(valor, QLatin1Char('D'), ancho, QLatin1Char(' '));
}

QString der(const QString &valor, int ancho, QChar relleno)
{
    return campo(valor, QLatin1Char('I'), ancho, relleno);
}

QString sinEspacios(const QString &texto)
{
    QString s = texto;
    // Removes every space, as in a grouped IBAN, so that positions such as mid(4, 4) land on the
    // same digits.
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

struct Banco
{
    const char *codigo;
    const char *bic;
};

// Spanish bank codes and their BICs; codes whose BIC is not known leave it blank.
const Banco kBancos[] = {
    {"0030", "ESPCESMMXXX"},
    {"2100", "CAIXESBBXXX"},
    {"0073", "OPENESMMXXX"},
    {"0083", "RENBESMMXXX"},
    {"0122", "CITIES2XXXX"},
    {"0186", "BFIVESBBXXX"},
    {"0200", ""},
    {"0224", "SCFBESMMXXX"},
    {"1545", ""},
    {"0049", "BSCHESMMXXX"},
    {"0036", ""},
    {"0086", ""},
    {"0061", "BMARES2MXXX"},
    {"0065", "BARCESMMXXX"},
    {"0075", "POPUESMMXXX"},
    {"0003", ""},
    {"0072", "PSTRESMMXXX"},
    {"0216", ""},
    {"0229", ""},
    {"0233", ""},
    {"1459", ""},
    {"0081", "BSABESBBXXX"},
    {"0231", ""},
    {"0093", "VALEESVVXXX"},
    {"0128", "BKBKESMMXXX"},
    {"0182", "BBVAESMMXXX"},
    {"0057", ""},
    {"0058", "BNPAESMMXXX"},
    {"0130", "CGDIESMMXXX"},
    {"0136", ""},
    {"0149", ""},
    {"0196", ""},
    {"0219", ""},
    {"0220", ""},
    {"0227", ""},
    {"0236", ""},
    {"1460", ""},
    {"1534", ""},
    {"1544", ""},
    {"2107", ""},
    {"0198", "BCOEESMMXXX"},
    {"0094", ""},
    {"0184", ""},
    {"0188", ""},
    {"0235", ""},
    {"1490", "SELFESMMXXX"},
    {"1491", "TRIOESMMXXX"},
    {"3001", ""},
    {"3005", ""},
    {"3007", ""},
    {"3008", ""},
    {"3009", ""},
    {"3016", ""},
    {"3017", ""},
    {"3018", ""},
    {"3020", ""},
    {"3023", ""},
    {"3059", ""},
    {"3060", ""},
    {"3063", ""},
    {"3067", ""},
    {"3070", ""},
    {"3076", "BCOEESMM076"},
    {"3080", ""},
    {"3081", "BCOEESMM081"},
    {"3085", ""},
    {"3089", ""},
    {"3096", ""},
    {"3098", ""},
    {"3104", ""},
    {"3111", ""},
    {"3113", ""},
    {"3115", ""},
    {"3116", ""},
    {"3117", ""},
    {"3127", ""},
    {"3130", ""},
    {"3134", ""},
    {"3138", ""},
    {"3144", ""},
    {"3146", ""},
    {"3150", ""},
    {"3159", ""},
    {"3162", ""},
    {"3166", ""},
    {"3174", ""},
    {"3187", ""},
    {"3190", "BCOEESMM190"},
    {"3191", ""},
    {"2000", "CECAESMMXXX"},
    {"0125", "BAOFESM1XXX"},
    {"0138", "BKOAES22XXX"},
    {"0211", ""},
    {"0487", "GBMNESMMXXX"},
    {"1474", ""},
    {"1480", ""},
    {"2010", ""},
    {"2017", ""},
    {"2031", ""},
    {"2043", ""},
    {"2045", ""},
    {"2048", "CECAESMM048"},
    {"2051", ""},
    {"2056", ""},
    {"2066", ""},
    {"2080", "CAGLESMMXXX"},
    {"2081", ""},
    {"2086", ""},
    {"2096", "CSPAES2LXXX"},
    {"2099", ""},
    {"2103", "UCJAES2MXXX"},
    {"2104", ""},
    {"2105", "CECAESMM105"},
    {"2013", "CESCESBBXXX"},
    {"2038", "CAHMESMMXXX"},
    {"0099", ""},
    {"0232", "INVLESMMXXX"},
    {"2085", "CAZRES2ZXXX"},
    {"2095", "BASKES2BXXX"},
    {"0059", ""},
    {"0237", "CSURES2CXXX"},
    {"0133", "MIKBESB1XXX"},
    {"3058", "CCRIES2AXXX"},
    {"0046", "GALEES2GXXX"},
    {"0031", "ETCHES2GXXX"},
    {"0078", "BAPUES22XXX"},
    {"0160", ""},
    {"0234", "CCOCESMMXXX"},
    {"1465", "INGDESMMXXX"},
    {"1475", ""},
    {"3025", "CDENESBBXXX"},
    {"3029", ""},
    {"3035", "CLPEES2MXXX"},
    {"3045", ""},
    {"3084", ""},
    {"3095", ""},
    {"3102", ""},
    {"3105", ""},
    {"3110", ""},
    {"3112", ""},
    {"3118", ""},
    {"3119", ""},
    {"3121", ""},
    {"3123", ""},
    {"3135", ""},
    {"3137", ""},
    {"3140", ""},
    {"3152", ""},
    {"3157", ""},
    {"3160", ""},
    {"3165", ""},
    {"3177", ""},
    {"3179", ""},
    {"3183", "CASDESBBXXX"},
    {"3186", ""},
    {"3188", ""},
    {"9000", "ESPBESMMXXX"},
};
// Adding or removing a row without updating this count fails the build.
static_assert(sizeof(kBancos) / sizeof(kBancos[0]) == 157, "the bank table holds 157 codes");

} // namespace

// ---------------------------------------------------------------------------------------------
// Field helpers

QString Ajusta(const QString &valor, QChar lado, int ancho, QChar relleno)
{
    // A width of zero or less gives an empty field. Otherwise the value is trimmed, padded on the
    // left when lado is 'I' (either case) and on the right otherwise, then cut to ancho, so longer
    // text loses its tail: Ajusta("ABCDEF", 'D', 4, ' ') gives "ABCD".
    if (ancho <= 0) return QString();
    QString v = valor.trimmed();
    if (v.size() < ancho) {
        const QString relleno_(ancho - v.size(), relleno);
        v = lado.toUpper() == QLatin1Char('I') ? relleno_ + v : v + relleno_;
    }
    v.truncate(ancho);
    return v;
}

QString AjustaCIF(const QString &texto)
{
    // Only empty input becomes "0"; a text with no letters or digits, such as "-", yields an empty
    // string.
    if (texto.isEmpty()) return QStringLiteral("0");
    QString s;
    for (const QChar c : texto.toUpper())
        if (EsNumerico(c) || (c.unicode() >= 'A' && c.unicode() <= 'Z')) s.append(c);
    return s;
}

QString Replicate(QChar caracter, int veces)
{
    return veces > 0 ? QString(veces, caracter) : QString();
}

QString DC_MOD_97_10(const QString &cif, const QString &pais, const QString &sufijo)
{
    // A blank suffix becomes "000", the same default that cabeceraPresentador applies.
    const QString codigo = sufijo.trimmed().isEmpty() ? QStringLiteral("000") : sufijo.trimmed();
    const QString cifAjustado = AjustaCIF(cif);
    const QString codigoPais = pais.trimmed().toUpper();
    // The business code is left out of the check digits by the EPC scheme.
    const int r = restoMod97(cifAjustado + codigoPais + QStringLiteral("00"));
    // The check digits are 98 minus the remainder, as two zero-padded digits: a remainder of 5
    // gives "93" and 90 gives "08"; a negative value from restoMod97 counts as 0 and gives "98".
    const QString control = QStringLiteral("%1").arg(98 - qMax(r, 0), 2, 10, QLatin1Char('0'));
    // Country, check digits, business code and cleaned tax id, e.g. "ES" + "93" + "000" + the tax
    // id.
    return codigoPais + control + codigo + cifAjustado;
}

QString GetBic(const QString &entidad)
{
    const QByteArray codigo = entidad.toLatin1();
    // A linear search for an exact match on the whole code; a code that is absent, of another
    // length, or listed with a blank BIC gives an empty result.
    for (const Banco &b : kBancos)
        if (codigo == b.codigo) return QString::fromLatin1(b.bic);
    return QString();
}

// Declared in data/libengine.h; it lives here beside the code-page conversion it relies on.
QString EnDeCrypt(const QString &texto)
{
    // MD5 of the Windows-1252 bytes in upper-case hex: always 32 characters, which fits the
    // 35-wide mandate reference, and the same tax id always gives the same reference.
    return QString::fromLatin1(
        QCryptographicHash::hash(aCp1252(texto), QCryptographicHash::Md5).toHex().toUpper());
}

QString textoCp1252(const QString &texto)
{
    // Printable ASCII is returned as it is, with no normalisation.
    if (esAsciiImprimible(texto)) return texto;
    // NFC comes first so that a letter followed by a combining accent becomes one precomposed
    // character, which the code page often holds.
    const QString nfc = texto.normalized(QString::NormalizationForm_C);
    QString salida;
    salida.reserve(nfc.size());
    for (const char32_t u : puntos(nfc)) {
        if (esControl(u)) {
            // A line break inside a name would split the record in two.
            salida.append(QLatin1Char(' '));
        } else if (byteCp1252(u) >= 0) {
            // A code point that has a Windows-1252 byte is either at most 0xFF or one of the BMP
            // cases in byteCp1252, so it fits in one UTF-16 unit.
            salida.append(QChar(char16_t(u)));
        } else {
            // Otherwise NFKD splits the character into a base and marks; the marks are dropped,
            // and the rest is kept only if every piece is in the code page: U+0151 becomes "o",
            // the "ﬁ" ligature becomes "fi", and a character with no such base becomes "?".
            const QString d = QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD);
            QString base;
            bool cabe = true;
            for (const char32_t v : puntos(d)) {
                const QChar::Category cat = QChar::category(v);
                if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
                    cat == QChar::Mark_Enclosing)
                    continue;
                if (esControl(v) || byteCp1252(v) < 0) {
                    cabe = false;
                    break;
                }
                base.append(QChar(char16_t(v)));
            }
            // An empty base, as from a lone combining mark, also becomes "?".
            salida.append(cabe && !base.isEmpty() ? base : QStringLiteral("?"));
        }
    }
    return salida;
}

QByteArray aCp1252(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    // Walks UTF-16 units: a valid surrogate pair gives one '?', and any unit without a
    // Windows-1252 byte, lone surrogates included, gives '?'.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            bytes.append('?'); // nothing outside the BMP is in the code page
            ++i;
            continue;
        }
        const int b = byteCp1252(c.unicode());
        bytes.append(char(b >= 0 ? b : '?'));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Remittance data

QString isoPaisRemesa(const QString &idPais, const std::function<QString(qint64)> &buscaISOPais,
                      const QString &origen, QString *aviso)
{
    // idPais is expected to hold a numeric country id. Text that does not parse, a blank included,
    // gives "ES" with a warning that names origen; a parsed id is looked up through buscaISOPais,
    // and an empty answer or a missing lookup gives "ES" with no warning.
    const QString t = idPais.trimmed();
    if (aviso) aviso->clear();
    bool numero = false;
    const qint64 id = t.toLongLong(&numero);
    if (!numero) {
        if (aviso) {
            const QString donde = origen.isEmpty() ? QString() : QStringLiteral(" de %1").arg(origen);
            *aviso = t.isEmpty()
                         ? QStringLiteral("Falta el país%1: se toma \"ES\".").arg(donde)
                         : QStringLiteral("El país \"%1\"%2 no es un identificador válido: se toma \"ES\".")
                               .arg(t, donde);
        }
        return QStringLiteral("ES");
    }
    // The answer is trimmed and upper-cased but its length is not checked here; a code that is not
    // two characters later changes the length of the 02 or 03 record.
    const QString iso = buscaISOPais ? buscaISOPais(id).trimmed().toUpper() : QString();
    return iso.isEmpty() ? QStringLiteral("ES") : iso;
}

SepaOrden construyeOrdenSepa(const RemesaDatos &datos, const QString &textoFactura, const QLocale &locale,
                             const QTime &hora)
{
    SepaOrden orden;
    const RemesaEmpresa &e = datos.empresa;
    const QString iban = sinEspacios(datos.remesa.iban);

    SepaPresentador &p = orden.presentador;
    p.sufijo = datos.remesa.sufijo;
    p.cif = e.cif;
    p.fecha = datos.remesa.fecha;
    p.nombre = e.nombre;
    p.pais = e.pais;
    // Once spaces are removed, characters 4–7 and 8–11 of a Spanish IBAN are the bank and branch
    // codes: "ES00 1234 5678 ..." gives entidad "1234" and oficina "5678".
    p.entidad = iban.mid(4, 4);
    p.oficina = iban.mid(8, 4);
    p.hora = hora;

    SepaAcreedor &a = orden.acreedor;
    a.fechaCobro = datos.remesa.fecha;
    a.nombre = e.nombre;
    a.direccion1 = e.domicilio;
    // The postal code and the town share the second address line.
    a.direccion2 = e.cdPostal + QStringLiteral(" - ") + e.poblacion;
    a.direccion3 = e.provincia;
    a.pais = e.pais;
    a.cuenta = iban;

    // The minutes and seconds of hora are the same in every reference of this order.
    const QString minutos = hora.toString(QStringLiteral("mmss"));
    orden.adeudos.reserve(datos.facturas.size());
    int n = 0;
    for (const RemesaFactura &f : datos.facturas) {
        ++n;
        SepaAdeudo d;
        d.factura = f.numDocu;
        // The reference is the invoice date as yyyyMMdd, then mmss, then the 1-based position
        // zero-padded to six digits, 8 + 4 + 6 = 18 characters; the position keeps apart the
        // references of invoices with the same date in one order.
        d.referencia = f.fecha.toString(QStringLiteral("yyyyMMdd")) + minutos +
                       QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        // Without a tax id every such debtor would share the digest of the empty text; leave the
        // reference empty so the writer marks it and warns.
        d.referenciaMandato = f.cif.trimmed().isEmpty() ? QString() : EnDeCrypt(f.cif);
        d.nombre = f.nombre;
        // The debtor address does not come from the data: each of the three lines is ".", which is
        // not blank and so never triggers the missing-data warning.
        d.direccion1 = d.direccion2 = d.direccion3 = QStringLiteral(".");
        d.pais = f.pais;
        d.cuenta = sinEspacios(f.cuenta);
        // The concept joins the company name, textoFactura, the invoice number and the total as
        // currency with two decimals; the 03 record cuts it to 144 characters.
        d.concepto = e.nombre + QStringLiteral(" - ") + textoFactura + QLatin1Char(' ') + f.numDocu +
                     QStringLiteral(" : ") + locale.toCurrencyString(f.total, locale.currencySymbol(), 2);
        d.importe = f.total;
        orden.adeudos.append(d);
    }
    return orden;
}

SepaResultado escribeFicheroSepa(const SepaOrden &orden, const QString &fichero, bool depura)
{
    SepaResultado r;
    // An empty order returns before any writer exists, so no file is created.
    if (orden.adeudos.isEmpty()) {
        r.idTexto = QStringLiteral("439");
        return r;
    }
    TNormaSEPA w;
    w.setNomFichero(fichero);
    w.setDepura(depura);
    // Each step runs only while all earlier ones succeeded; the first false skips every later
    // record, so no totals follow a failed debit.
    bool sigue = w.abrir() && w.cabeceraPresentador(orden.presentador) && w.cabeceraAcreedor(orden.acreedor);
    for (const SepaAdeudo &a : orden.adeudos) {
        if (!sigue) break;
        sigue = w.adeudo(a);
    }
    sigue = sigue && w.totalesAcreedor() && w.totalesFichero();
    // ok also needs guardado, because in a run that continues past errors, or where the file never
    // opened, every step can return true with nothing committed.
    r.ok = sigue && w.guardado();
    r.error = w.textoError();
    r.mensajes = w.mensajes();
    r.errores = w.errores();
    r.numAdeudos = w.numAdeudos();
    r.totalCentimos = w.sumaCentimos();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Writer

TNormaSEPA::TNormaSEPA() = default;

// An unfinished file is discarded with its temporary: nothing half-written takes the name.
TNormaSEPA::~TNormaSEPA() = default;

bool TNormaSEPA::abrir()
{
    // A writer stopped by an error refuses every later call, a new abrir included.
    if (m_detenido) return false;
    // A terminator set beforehand is kept; otherwise each record ends in CR LF.
    if (m_terminador.isEmpty()) m_terminador = QStringLiteral("\r\n");
    // The last debit and the counters are reset so the totals count only this file.
    m_adeudo = SepaAdeudo();
    m_numAdeudos = 0;
    m_sumaCentimos = 0;
    m_guardado = false;

    // The QSaveFile exists before the name check so that error() can cancel it; with a blank name
    // in a continuing run, error() returns true and abrir reports success with the file unopened,
    // so escribe then only checks lengths.
    m_fichero = std::make_unique<QSaveFile>(m_nomFichero);
    if (m_nomFichero.trimmed().isEmpty())
        return error(ErrorFichero, QStringLiteral("No se ha indicado el fichero de la remesa."));
    if (!m_fichero->open(QIODevice::WriteOnly)) {
        const QString motivo = m_fichero->errorString();
        // Dropped so that no later step writes to a file that failed to open.
        m_fichero.reset();
        return error(ErrorFichero,
                     QStringLiteral("No se puede crear el fichero \"%1\": %2").arg(m_nomFichero, motivo));
    }
    return true;
}

bool TNormaSEPA::cabeceraPresentador(const SepaPresentador &p)
{
    if (m_detenido) return false;
    // The tax id is cleaned by AjustaCIF; a blank one is left empty so that faltaDato below turns
    // it into the marker.
    m_cif = p.cif.trimmed().isEmpty() ? QString() : AjustaCIF(p.cif.trimmed());
    m_nomPresentador = p.nombre;
    m_entidad = p.entidad;
    m_oficina = p.oficina;
    m_sufijo = p.sufijo.trimmed().isEmpty() ? QStringLiteral("000") : p.sufijo.trimmed();
    m_pais = p.pais.trimmed().toUpper();
    m_fechaFichero = p.fecha;

    bool falta = false;
    // Each blank field is replaced by the marker and sets falta; all four are checked before the
    // single warning, which lists them together.
    faltaDato(m_cif, falta);
    faltaDato(m_nomPresentador, falta);
    faltaDato(m_entidad, falta);
    faltaDato(m_oficina, falta);
    if (falta) avisar(textoFaltan());

    // Without a tax id there is no identifier to compute: the marker stands in its place.
    m_idAcreedor = m_cif == kMarcador ? kMarcador : DC_MOD_97_10(m_cif, m_pais, m_sufijo);
    // An invalid hora means the current time is used.
    const QTime hora = p.hora.isValid() ? p.hora : QTime::currentTime();
    // The file id is "PRE" + yyyyMMdd + hhmmsszzz + "00" + tax id, 22 characters before the tax
    // id; izq cuts the whole to 35.
    m_idFichero = QStringLiteral("PRE") + fecha(m_fechaFichero) + hora.toString(QStringLiteral("hhmmsszzz")) +
                  QStringLiteral("00") + m_cif;

    QString r;
    r.reserve(LongitudRegistro);
    // The widths of record 01 add up to 594 plus the length of m_version; escribe compares the
    // total with LongitudRegistro.
    r += QStringLiteral("01") + m_version + QStringLiteral("001");
    r += izq(m_idAcreedor, 35);
    r += izq(m_nomPresentador, 70);
    r += der(fecha(m_fechaFichero), 8, QLatin1Char(' '));
    r += izq(m_idFichero, 35);
    r += der(m_entidad, 4, QLatin1Char('0'));
    r += der(m_oficina, 4, QLatin1Char('0'));
    r += Replicate(QLatin1Char(' '), 433);
    return escribe(r, QStringLiteral("01"), ErrorLongitudPresentador);
}

bool TNormaSEPA::cabeceraAcreedor(const SepaAcreedor &a)
{
    if (m_detenido) return false;
    m_fechaCobro = a.fechaCobro;
    m_nomAcreedor = a.nombre;
    m_direccion1 = a.direccion1;
    m_direccion2 = a.direccion2;
    m_direccion3 = a.direccion3;
    m_paisAcreedor = a.pais.trimmed();
    m_cuentaAcreedor = a.cuenta;

    bool falta = false;
    faltaDato(m_nomAcreedor, falta);
    faltaDato(m_cuentaAcreedor, falta);
    if (falta) avisar(textoFaltan());

    QString r;
    r.reserve(LongitudRegistro);
    r += QStringLiteral("02") + m_version + QStringLiteral("002");
    r += izq(m_idAcreedor, 35);
    // Records 03 and 04 take the collection date from m_fechaCobro, which is set here, so
    // cabeceraAcreedor must run before them; m_idAcreedor comes from cabeceraPresentador.
    r += der(fecha(m_fechaCobro), 8, QLatin1Char('0'));
    r += izq(m_nomAcreedor, 70);
    r += izq(m_direccion1, 50);
    r += izq(m_direccion2, 50);
    r += izq(m_direccion3, 40);
    // The country is written unpadded: two characters keep the record at its length, anything else
    // changes it, and escribe then adds the country to its message.
    r += textoCp1252(m_paisAcreedor);
    r += izq(m_cuentaAcreedor, 34);
    r += Replicate(QLatin1Char(' '), 300);
    return escribe(r, QStringLiteral("02"), ErrorLongitudAcreedor, &m_paisAcreedor);
}

bool TNormaSEPA::adeudo(const SepaAdeudo &a)
{
    if (m_detenido) return false;
    m_adeudo = a;
    // Names the debit in messages: the invoice number, or the reference when the number is blank.
    const QString nombreAdeudo = a.factura.trimmed().isEmpty() ? a.referencia.trimmed() : a.factura.trimmed();

    // Amounts are written as unsigned cents in 11 positions: a minus sign or a twelfth digit
    // would shift or cut the figure the bank reads, so such a debit is refused.
    const bool finito = std::isfinite(a.importe);
    // The amount is rounded by formatting with two decimals and dropping the point: 1234.5 gives
    // "1234.50" and so 123450 cents, while -12.5 gives -1250. NaN, infinities and magnitudes of
    // 1e12 or more become -1 before any conversion.
    const qint64 cent = finito && std::fabs(a.importe) < 1e12
                            ? QString::number(a.importe, 'f', 2).remove(QLatin1Char('.')).toLongLong()
                            : -1;
    // A refused debit writes nothing and leaves the totals unchanged, even though the method
    // returns what error() returns, which is true in a continuing run.
    if (!finito || cent < 0 || cent > 99999999999LL) {
        m_adeudo = SepaAdeudo();
        const QString importe = finito ? QString::number(a.importe, 'f', 2) : QStringLiteral("?");
        const QString detalle =
            a.importe < 0
                ? QStringLiteral("La factura %1 tiene un importe negativo (%2) y no se puede cobrar por "
                                 "domiciliación: quítela de la remesa.")
                      .arg(nombreAdeudo, importe)
                : QStringLiteral("La factura %1 tiene un importe que no cabe en el fichero (%2).")
                      .arg(nombreAdeudo, importe);
        return error(ErrorImporteNoValido, detalle);
    }

    bool falta = false;
    // The blanks are marked in m_adeudo, the copy the record is built from, so the marker appears
    // both in the file and in textoFaltan.
    faltaDato(m_adeudo.referencia, falta);
    faltaDato(m_adeudo.referenciaMandato, falta);
    faltaDato(m_adeudo.concepto, falta);
    faltaDato(m_adeudo.nombre, falta);
    faltaDato(m_adeudo.cuenta, falta);
    if (falta) avisar(textoFaltan());

    // A zero amount is an error; in a continuing run the record is still written with eleven zeros
    // and is counted.
    if (cent == 0 && !error(ErrorImporteCero, QStringLiteral("¡¡¡ El importe no puede ser cero !!!")))
        return false;

    // Every debit carries the same sequence and category codes.
    const QString secuencia = QStringLiteral("OOFF");
    const QString categoria = QStringLiteral("SUPP");
    const QString pais = m_adeudo.pais.trimmed();
    const QString cuenta = m_adeudo.cuenta.trimmed();

    QString r;
    r.reserve(LongitudRegistro);
    r += QStringLiteral("03") + m_version + QStringLiteral("003");
    r += izq(m_adeudo.referencia, 35);
    r += izq(m_adeudo.referenciaMandato, 35);
    r += izq(secuencia, 4);
    r += izq(categoria, 4);
    r += der(centimos(cent), 11, QLatin1Char('0'));
    r += der(fecha(m_fechaCobro), 8, QLatin1Char('0'));
    // The BIC is looked up from characters 4–7 of the debtor's account; a code that is not known
    // leaves 11 spaces.
    r += izq(GetBic(cuenta.mid(4, 4)), 11);
    r += izq(m_adeudo.nombre, 70);
    r += izq(m_adeudo.direccion1, 50);
    r += izq(m_adeudo.direccion2, 50);
    r += izq(m_adeudo.direccion3, 40);
    // As in record 02, the country is unpadded; with two characters, record 03 also adds up to 594
    // plus the length of m_version.
    r += textoCp1252(pais);
    r += QLatin1Char(' ');
    r += Replicate(QLatin1Char(' '), 71);
    r += QLatin1Char('A');
    r += izq(m_adeudo.cuenta, 34);
    r += Replicate(QLatin1Char(' '), 4);
    r += izq(m_adeudo.concepto, 144);
    r += Replicate(QLatin1Char(' '), 14);
    if (!escribe(r, QStringLiteral("03"), ErrorLongitud, &pais)) return false;

    // Only a debit that was written counts toward the totals records.
    ++m_numAdeudos;
    m_sumaCentimos += cent;
    m_adeudo = SepaAdeudo();
    return true;
}

bool TNormaSEPA::totalesAcreedor()
{
    if (m_detenido) return false;
    QString r;
    r.reserve(LongitudRegistro);
    r += QStringLiteral("04");
    r += izq(m_idAcreedor, 35);
    r += der(fecha(m_fechaCobro), 8, QLatin1Char('0'));
    // Record 04 holds the sum in cents over 17 digits, the number of debits, and that number plus
    // 2; with 3 debits, 3 and 5.
    r += der(centimos(m_sumaCentimos), 17, QLatin1Char('0'));
    r += der(QString::number(m_numAdeudos), 8, QLatin1Char('0'));
    r += der(QString::number(m_numAdeudos + 2), 10, QLatin1Char('0'));
    r += Replicate(QLatin1Char(' '), 519);
    if (!escribe(r, QStringLiteral("04"), ErrorLongitud)) return false;

    r.clear();
    r += QStringLiteral("05");
    r += izq(m_idAcreedor, 35);
    r += der(centimos(m_sumaCentimos), 17, QLatin1Char('0'));
    r += der(QString::number(m_numAdeudos), 8, QLatin1Char('0'));
    // Record 05 repeats the sum and the debit count, and its record count is one more than record
    // 04's: with 3 debits, 6.
    r += der(QString::number(m_numAdeudos + 3), 10, QLatin1Char('0'));
    r += Replicate(QLatin1Char(' '), 527);
    return escribe(r, QStringLiteral("05"), ErrorLongitud);
}

bool TNormaSEPA::totalesFichero()
{
    if (m_detenido) return false;
    QString r;
    r.reserve(LongitudRegistro);
    r += QStringLiteral("99");
    r += der(centimos(m_sumaCentimos), 17, QLatin1Char('0'));
    r += der(QString::number(m_numAdeudos), 8, QLatin1Char('0'));
    // n + 5 equals every record the file holds, namely 01, 02, the debits, 04, 05 and 99; with 3
    // debits, 8.
    r += der(QString::number(m_numAdeudos + 5), 10, QLatin1Char('0'));
    r += Replicate(QLatin1Char(' '), 562);
    if (!escribe(r, QStringLiteral("99"), ErrorLongitud)) return false;

    // Only an open file is committed, so guardado stays false when the file never opened.
    if (m_fichero && m_fichero->isOpen()) {
        // commit moves the temporary over the target; when it fails, the target keeps its earlier
        // contents.
        if (!m_fichero->commit()) {
            const QString motivo = m_fichero->errorString();
            m_fichero.reset();
            return error(
                ErrorFichero,
                QStringLiteral("No se ha podido guardar el fichero \"%1\": %2").arg(m_nomFichero, motivo));
        }
        m_guardado = true;
    }
    // Released in every case, so another commit needs a new abrir.
    m_fichero.reset();
    return true;
}

bool TNormaSEPA::error(int codigo, const QString &detalle)
{
    // Every error is recorded, whether or not the run continues.
    m_fallido = true;
    m_errores.append(codigo);
    if (!detalle.isEmpty()) m_mensajes.append(detalle);
    // With a callback or in debug mode, the error is shown as a warning, passed to the callback,
    // and true is returned, so the caller carries on and may even write the faulty record.
    if (m_enCasoError || m_depura) {
        if (!detalle.isEmpty()) Aviso(detalle);
        if (m_enCasoError) m_enCasoError(*this, codigo);
        return true;
    }
    // The temporary goes and whatever stood under the name before stays as it was.
    if (m_fichero) m_fichero->cancelWriting();
    m_fichero.reset();
    // Sets the stop that makes every later step return false at once.
    m_detenido = true;
    m_textoError = QStringLiteral("Error en la generación del fichero");
    MostrarError(m_textoError, detalle);
    return false;
}

void TNormaSEPA::avisar(const QString &texto)
{
    m_mensajes.append(texto);
    Aviso(texto);
}

void TNormaSEPA::faltaDato(QString &valor, bool &falta) const
{
    if (valor.trimmed().isEmpty()) {
        // The field itself is overwritten with the marker, so callers pass the member the record
        // is built from.
        valor = kMarcador;
        falta = true;
    }
}

QString TNormaSEPA::textoFaltan() const
{
    // Lists the current debit, presenter and creditor fields whichever step raised the warning;
    // outside adeudo the debit lines are empty, because m_adeudo is cleared on abrir and after
    // each debit.
    const QStringList lineas = {
        QString(),
        QStringLiteral("Faltan datos al procesar el siguiente registro: "),
        QString(),
        QStringLiteral("Referencia adeudo:  ") + m_adeudo.referencia,
        QStringLiteral("Referencia mandato: ") + m_adeudo.referenciaMandato,
        QStringLiteral("Nombre Titular:     ") + m_adeudo.nombre,
        QStringLiteral("Concepto:           ") + m_adeudo.concepto,
        QStringLiteral("Cuenta  Domiciliar: ") + m_adeudo.cuenta,
        QStringLiteral("Presentador:        ") + m_cif,
        QStringLiteral("Nombre Presentador: ") + m_nomPresentador,
        QStringLiteral("Entidad Presentador:") + m_entidad,
        QStringLiteral("Oficina Presentador:") + m_oficina,
        QStringLiteral("Nombre Ordenante:   ") + m_nomAcreedor,
        QStringLiteral("Cuenta Ordenante:   ") + m_cuentaAcreedor,
    };
    // Lines are joined with the record terminator, or with CR LF when abrir has not set one yet.
    return lineas.join(m_terminador.isEmpty() ? QStringLiteral("\r\n") : m_terminador);
}

bool TNormaSEPA::escribe(const QString &registro, const QString &tipo, int codigoError, const QString *pais)
{
    if (registro.size() != LongitudRegistro) {
        QString detalle = QStringLiteral("El registro %1 tiene %2 caracteres en lugar de %3.")
                              .arg(tipo)
                              .arg(registro.size())
                              .arg(LongitudRegistro);
        // Only the 02 and 03 records pass their country, so only they get this hint.
        if (pais && pais->size() != 2)
            detalle += QStringLiteral(" El país debe ser un código de dos letras (\"%1\").").arg(*pais);
        // When error() lets the run continue, a record of the wrong length is still written.
        if (!error(codigoError, detalle)) return false;
    }
    // Each record and its terminator are converted to Windows-1252 bytes; nothing is written when
    // no file is open.
    if (m_fichero && m_fichero->isOpen()) m_fichero->write(aCp1252(registro + m_terminador));
    return true;
}

QString TNormaSEPA::fecha(const QDate &d)
{
    // Eight digits, yyyyMMdd; an invalid date gives an empty string, which callers then pad to 8.
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString TNormaSEPA::centimos(qint64 c)
{
    // Plain integer cents with no separators; the callers add width and zero padding.
    return QString::number(c);
}
