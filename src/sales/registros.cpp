/*
 * Builds hash-chained registration records for issued invoices of kind FV in series A, B and R,
 * and checks those chains afterwards. registraEmision reads a VENTAS row, validates it with
 * compruebaEmision, fills a RegistroFactura with its tax breakdown and hands it to encadenaYGraba.
 * That function takes the issuer's chain head, links the record to the previous one, hashes
 * textoHuella, inserts into REGISTROS and moves REGISTROS_CADENA to the new record. Annulments,
 * rectifying invoices and corrections of rejected records all end in that same function, each
 * inside its own Transaccion. verificaCadena recomputes every hash and link in ID order and
 * compares each head with the last record of its issuer.
 */
#include "sales/registros.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/libengine.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "treasury/bancos.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace {

// Day, month and four-digit year joined by hyphens. It is used only inside the hashed text;
// messages use slashes instead.
const QString kFechaHuella = QStringLiteral("dd-MM-yyyy");

// Rounds to two decimals through redondea with factor 100. Amounts that are stored, compared or
// hashed pass through here, so sums that differ only in float noise give the same text.
double aCentimos(double v)
{
    return redondea(v, 100);
}

/// One row read by its own statement, by column name.
struct Fila
{
    // Column names of the result, in order; operator[] finds a value by its position here.
    QStringList columnas;
    // The first result row only; it stays empty when the query found nothing.
    Database::Row valores;
    bool vacia() const { return valores.isEmpty(); }
    QVariant operator[](const char *c) const
    {
        // An unknown column gives an invalid QVariant, so texto gives an empty string and num
        // gives 0 instead of failing.
        const int i = columnas.indexOf(QLatin1String(c));
        return i < 0 ? QVariant() : valores.value(i);
    }
    QString texto(const char *c) const { return dbText((*this)[c]).trimmed(); }
    double num(const char *c) const { return (*this)[c].toDouble(); }
};

// Runs the query and keeps only its first row. With no row, vacia() is true and every lookup
// behaves as for an unknown column.
Fila leeFila(Database &db, const QString &sql, const QVariantList &params)
{
    const Database::Result r = db.exec(sql, params);
    Fila f;
    f.columnas = r.columns;
    if (!r.rows.isEmpty()) f.valores = r.rows.first();
    return f;
}

QString texto(const char *id)
{
    // Looks up the translated message with that numeric id; callers fill its placeholders with
    // arg().
    return buscaTraduccion(QString::fromLatin1(id));
}

/// The name of an invoice in a message: its number, or its customer and date before it has one.
QString nombreFactura(const DatosEmision &e)
{
    if (!e.numDocu.isEmpty()) return e.numDocu;
    // Used while the invoice has no number yet (datosEmision leaves numDocu empty when NUMERO is
    // empty).
    return texto("6706").arg(e.nombre, e.fecha.toString(QStringLiteral("dd/MM/yyyy")));
}

/// A Spanish tax id a record may carry: nine characters with a check character that agrees.
QString nifRegistro(const QString &cif)
{
    const ComprobacionIdFiscal c = compruebaIdFiscal(cif);
    // An empty id, one of another kind, or one whose check fails gives an empty string; callers
    // read empty as "no usable tax id".
    if (c.tipo == TipoIdFiscal::Vacio || c.tipo == TipoIdFiscal::Otro || !c.valido) return QString();
    // Only the normalised nine-character form is accepted, so other lengths count as no tax id.
    return c.normalizado.size() == 9 ? c.normalizado : QString();
}

/// Generation time of a record: local time with its offset from UTC, to the second.
QString ahoraConHuso()
{
    const QDateTime t = QDateTime::currentDateTime();
    const int off = t.offsetFromUtc();
    // The sign is split off before hours and minutes are taken. An offset of -16200 seconds gives
    // h = 4 and m = 30, printed as "-04:30"; 3600 gives "+01:00".
    const int h = std::abs(off) / 3600, m = (std::abs(off) % 3600) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (off < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

QString issuerError(const QString &nombre)
{
    return texto("6704").arg(nombre);
}

struct Emisor
{
    QString nif;
    QString nombre;
};

Emisor emisorDe(Database &db)
{
    const Fila f = leeFila(db, QStringLiteral("SELECT FIRST 1 CIF, NOMBRE FROM EMPRESA ORDER BY ID"), {});
    // The issuer is the first EMPRESA row by ID. Its nif is empty when that CIF is not a valid
    // Spanish id, and compruebaEmision then refuses to register. The name is cut to 120
    // characters.
    return {nifRegistro(f.texto("CIF")), f.texto("NOMBRE").left(120)};
}

/// Locks the chain head of an issuer for this transaction and gives its last record (0: none).
int tomaCabeza(Database &db, const QString &emisor)
{
    // The procedure receives the issuer and the database's lock wait threshold. A null result
    // means the issuer has no record yet.
    const QVariant v = db.scalar(QStringLiteral("EXECUTE PROCEDURE CABEZA_REGISTROS(?, ?)"),
                                 {emisor, db.lockWaitThresholdMs()});
    return v.isNull() ? 0 : v.toInt();
}

/// Chains r to the issuer's last record, hashes it, stores it and moves the head to it.
int encadenaYGraba(Database &db, RegistroFactura &r)
{
    // The head is taken before the previous record is read. The previous hash and identity
    // therefore belong to the record that is last while this transaction holds the head.
    const int ultimo = tomaCabeza(db, r.emisor);
    r.anterior = ultimo;
    // The first record of a chain keeps anterior 0 and empty previous fields. These are stored as
    // NULL and read back as 0 and empty.
    if (ultimo > 0) {
        const Fila p = leeFila(
            db, QStringLiteral("SELECT NUMSERIE, FECHA_EXPEDICION, HUELLA FROM REGISTROS WHERE ID = ?"),
            {ultimo});
        r.anteriorNumSerie = p.texto("NUMSERIE");
        r.anteriorFecha = p["FECHA_EXPEDICION"].toDate();
        r.huellaAnterior = p.texto("HUELLA");
    }
    // The timestamp and the previous fields must be set before hashing, because textoHuella
    // includes them.
    r.fechaHoraHuso = ahoraConHuso();
    r.huella = sha256Hex(textoHuella(r));
    r.estado = QStringLiteral("Pendiente");
    r.id = db.newId(QStringLiteral("REGISTROS"));
    // Empty texts are stored as typed NULLs. Readers trim a NULL to an empty string again, so the
    // hash recomputed from the stored row matches.
    auto nulo = [](const QString &s) {
        return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
    };
    auto fechaNula = [](const QDate &d) {
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    };
    // ESTADO and INTENTOS are written as literals; the record always starts as Pendiente with no
    // attempts.
    db.exec(QStringLiteral(
                "INSERT INTO REGISTROS (ID, CLASE, VENTA, EMISOR, NOMBRE_EMISOR, NUMSERIE, FECHA_EXPEDICION, "
                "TIPO_FACTURA, TIPO_RECTIFICATIVA, RECTIFICADA_NUMSERIE, RECTIFICADA_FECHA, DESCRIPCION, "
                "DESTINATARIO_NIF, DESTINATARIO_NOMBRE, DESGLOSE, CUOTA_TOTAL, IMPORTE_TOTAL, ANTERIOR, "
                "ANTERIOR_NUMSERIE, ANTERIOR_FECHA, HUELLA_ANTERIOR, FECHA_HORA_HUSO, HUELLA, SUBSANACION, "
                "ESTADO, INTENTOS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, 'Pendiente', 0)"),
            {r.id,
             QString(r.clase),
             r.venta,
             r.emisor,
             nulo(r.nombreEmisor),
             r.numSerie,
             r.fecha,
             nulo(r.tipoFactura),
             nulo(r.tipoRectificativa),
             nulo(r.rectificadaNumSerie),
             fechaNula(r.rectificadaFecha),
             nulo(r.descripcion),
             nulo(r.destinatarioNif),
             nulo(r.destinatarioNombre),
             nulo(desgloseATexto(r.desglose)),
             r.cuotaTotal,
             r.importeTotal,
             ultimo > 0 ? QVariant(ultimo) : QVariant(QMetaType(QMetaType::Int)),
             nulo(r.anteriorNumSerie),
             fechaNula(r.anteriorFecha),
             nulo(r.huellaAnterior),
             r.fechaHoraHuso,
             r.huella,
             r.subsanacion ? 1 : 0});
    // The head now names the new record. verificaCadena(Database&) later compares ULTIMO with the
    // highest record id of each issuer, so this update has to stay in the same transaction as the
    // insert.
    db.exec(
        QStringLiteral("UPDATE REGISTROS_CADENA SET ULTIMO = ?, REGISTROS = REGISTROS + 1 WHERE EMISOR = ?"),
        {r.id, r.emisor});
    return r.id;
}

// Does the same as datosEmision, for a row read by leeFila instead of the open dataset.
DatosEmision datosDeFila(const Fila &v)
{
    DatosEmision e;
    e.id = v["ID"].toInt();
    e.serie = v.texto("SERIE");
    e.numDocu = v.texto("NUMDOCU");
    e.nombre = v.texto("NOMBRE");
    e.cif = v.texto("CIF");
    e.fecha = v["FECHA"].toDate();
    // The checked amount is TOTAL plus IMPIRPF. For example, TOTAL 1000 and IMPIRPF 150 give 1150,
    // which is then compared with kLimiteSimplificada.
    e.importe = aCentimos(v.num("TOTAL") + v.num("IMPIRPF"));
    e.idOrigen = v["IDFAC_ORIGEN"].toInt();
    return e;
}

} // namespace

// Gives the fixed two-decimal text of an amount: 12.5 gives "12.50".
QString importeRegistro(double v)
{
    const double r = aCentimos(v);
    // A rounded value that compares equal to zero, negative zero included, prints as "0.00" and
    // never "-0.00". Otherwise two equal amounts could hash differently.
    return QString::number(r == 0 ? 0.0 : r, 'f', 2);
}

// Builds the text that is hashed. Annulments ('N') use a shorter shape without type or amounts;
// every other class uses the alta shape. All fields are trimmed and amounts go through
// importeRegistro. Any change here changes every hash, and verificaCadena then rejects records
// stored earlier.
QString textoHuella(const RegistroFactura &r)
{
    const QString fecha = r.fecha.toString(kFechaHuella);
    if (r.clase == QLatin1Char('N'))
        return QStringLiteral(
                   "IDEmisorFacturaAnulada=%1&NumSerieFacturaAnulada=%2&FechaExpedicionFacturaAnulada=%3"
                   "&Huella=%4&FechaHoraHusoGenRegistro=%5")
            .arg(r.emisor.trimmed(), r.numSerie.trimmed(), fecha, r.huellaAnterior.trimmed(),
                 r.fechaHoraHuso.trimmed());
    return QStringLiteral("IDEmisorFactura=%1&NumSerieFactura=%2&FechaExpedicionFactura=%3&TipoFactura=%4"
                          "&CuotaTotal=%5&ImporteTotal=%6&Huella=%7&FechaHoraHusoGenRegistro=%8")
        .arg(r.emisor.trimmed(), r.numSerie.trimmed(), fecha, r.tipoFactura.trimmed(),
             importeRegistro(r.cuotaTotal), importeRegistro(r.importeTotal), r.huellaAnterior.trimmed(),
             r.fechaHoraHuso.trimmed());
}

QString sha256Hex(const QString &texto)
{
    // SHA-256 of the UTF-8 bytes, as 64 uppercase hex characters, the same case in which stored
    // hashes are compared.
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex())
        .toUpper();
}

// Serialises the breakdown: fields joined by '|', lines by ';'. A line with key S1, rate 21, base
// 100 and quota 21 gives "S1|21.00|100.00|21.00|0.00|0.00".
QString desgloseATexto(const QVector<LineaDesglose> &d)
{
    QStringList partes;
    for (const LineaDesglose &l : d)
        partes << QStringList{l.clave,
                              QString::number(l.tipo, 'f', 2),
                              importeRegistro(l.base),
                              importeRegistro(l.cuota),
                              QString::number(l.tipoRe, 'f', 2),
                              importeRegistro(l.cuotaRe)}
                      .join(QLatin1Char('|'));
    return partes.join(QLatin1Char(';'));
}

QVector<LineaDesglose> desgloseDeTexto(const QString &t)
{
    QVector<LineaDesglose> out;
    // Reverses desgloseATexto: an empty text gives an empty vector, and pieces with fewer than six
    // fields are dropped.
    for (const QString &p : t.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList c = p.split(QLatin1Char('|'));
        if (c.size() < 6) continue;
        out.push_back(
            {c[0], c[1].toDouble(), c[2].toDouble(), c[3].toDouble(), c[4].toDouble(), c[5].toDouble()});
    }
    return out;
}

bool registrosActivos(Database &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT FIRST 1 VF_MODO FROM EMPRESA ORDER BY ID"));
    // A null VF_MODO counts as active; only a stored 0 turns registration off.
    return v.isNull() || v.toInt() != 0;
}

bool serieConRegistro(const QString &tipo, const QString &serie)
{
    // Only sales invoices of series A, B and R are registered; quotes and other series never are.
    return tipo == QLatin1String("FV") &&
           (serie == QLatin1String("A") || serie == QLatin1String("B") || serie == QLatin1String("R"));
}

DatosEmision datosEmision(Dataset &cab)
{
    auto s = [&cab](const char *c) { return cab.field(QLatin1String(c)).asString().trimmed(); };
    auto n = [&cab](const char *c) { return cab.field(QLatin1String(c)).asFloat(); };
    DatosEmision e;
    e.id = cab.field(QStringLiteral("ID")).asInteger();
    e.serie = s("SERIE");
    // numDocu is filled only when NUMERO is set, so an unnumbered invoice is named in messages by
    // customer and date.
    e.numDocu = cab.field(QStringLiteral("NUMERO")).isEmpty() ? QString() : s("NUMDOCU");
    e.nombre = s("NOMBRE");
    e.cif = s("CIF");
    e.fecha = cab.field(QStringLiteral("FECHA")).asDate();
    e.importe = aCentimos(n("TOTAL") + n("IMPIRPF"));
    // An empty origin becomes 0, which compruebaEmision treats as "no origin" for series R.
    e.idOrigen = cab.field(QStringLiteral("IDFAC_ORIGEN")).isEmpty()
                     ? 0
                     : cab.field(QStringLiteral("IDFAC_ORIGEN")).asInteger();
    return e;
}

// Checks in a fixed order and returns the message of the first failure, or an empty string when
// the invoice may be registered. The order is: issuer id, customer id when one is given, the
// amount limit when there is none, a date that is valid and not in the future, no date earlier
// than the series' last registered one, and for series R a registered origin other than itself.
QString compruebaEmision(Database &db, const DatosEmision &e, const QDate &hoy)
{
    const QString nombre = nombreFactura(e);
    if (emisorDe(db).nif.isEmpty()) return issuerError(nombre);
    if (!e.cif.isEmpty() && nifRegistro(e.cif).isEmpty()) return texto("6700").arg(nombre, e.cif);
    // Without a customer id the invoice is simplified, so its absolute amount may not pass
    // kLimiteSimplificada.
    if (e.cif.isEmpty() && std::abs(e.importe) > kLimiteSimplificada)
        return texto("6701").arg(nombre, importeRegistro(e.importe), importeRegistro(kLimiteSimplificada));
    if (!e.fecha.isValid() || e.fecha > hoy)
        return texto("6702").arg(nombre, e.fecha.toString(QStringLiteral("dd/MM/yyyy")));
    // Only alta records count. The prefix is the series plus '-', so series "A" matches "A-00012"
    // but not a number of another series beginning with A.
    const QDate ultima =
        db.scalar(QStringLiteral("SELECT FIRST 1 R.FECHA_EXPEDICION FROM REGISTROS R WHERE R.CLASE = 'A' AND "
                                 "R.NUMSERIE STARTING WITH ? ORDER BY R.FECHA_EXPEDICION DESC"),
                  {e.serie + QLatin1Char('-')})
            .toDate();
    if (ultima.isValid() && e.fecha < ultima)
        return texto("6703").arg(nombre, e.fecha.toString(QStringLiteral("dd/MM/yyyy")), e.serie,
                                 ultima.toString(QStringLiteral("dd/MM/yyyy")));
    if (e.serie == QLatin1String("R")) {
        const bool emitida = e.idOrigen > 0 && e.idOrigen != e.id && registroDeFactura(db, e.idOrigen) > 0;
        if (!emitida) return texto("6705").arg(nombre);
    }
    return QString();
}

// Defers registration to the moment before the open transaction commits. The invoice is then found
// by series and number, because it may not have been stored yet when this is called. Nothing is
// registered when no such invoice exists by then.
void registraAlConfirmar(Database &db, const QString &serie, int numero)
{
    Database *d = &db;
    db.antesDeConfirmar([d, serie, numero] {
        const QVariant id =
            d->scalar(QStringLiteral("SELECT ID FROM VENTAS WHERE TIPO = 'FV' AND SERIE = ? AND NUMERO = ?"),
                      {serie, numero});
        if (!id.isNull()) registraEmision(*d, id.toInt());
    });
}

int registroDeFactura(Database &db, int idVenta)
{
    // A null result reads as 0, so 0 means "no alta record for this sale".
    return db
        .scalar(QStringLiteral("SELECT FIRST 1 ID FROM REGISTROS WHERE VENTA = ? AND CLASE = 'A'"), {idVenta})
        .toInt();
}

// Returns 0 and writes nothing when the row is missing, not in a registered series or not
// numbered. Outside corrections it also returns 0 when registration is off or the sale already has
// a record. A failed check throws DbError with code 0 and the message.
int registraEmision(Database &db, int idVenta, bool subsanacion)
{
    const Fila v = leeFila(db, QStringLiteral("SELECT * FROM VENTAS WHERE ID = ?"), {idVenta});
    if (v.vacia() || !serieConRegistro(v.texto("TIPO"), v.texto("SERIE")) || v["NUMERO"].isNull()) return 0;
    if (!subsanacion && (!registrosActivos(db) || registroDeFactura(db, idVenta) > 0)) return 0;
    const DatosEmision e = datosDeFila(v);
    // A correction registers an invoice issued long ago: only the first registration is checked.
    const QString error = subsanacion ? QString() : compruebaEmision(db, e);
    if (!error.isEmpty()) throw DbError(0, error);

    const Emisor em = emisorDe(db);
    RegistroFactura r;
    r.clase = QLatin1Char('A');
    r.venta = idVenta;
    r.subsanacion = subsanacion;
    r.emisor = em.nif;
    r.nombreEmisor = em.nombre;
    r.numSerie = e.numDocu;
    r.fecha = e.fecha;
    const QString nif = nifRegistro(e.cif);
    if (e.serie == QLatin1String("R")) {
        const Fila o = leeFila(db,
                               QStringLiteral("SELECT R.NUMSERIE, R.FECHA_EXPEDICION, R.TIPO_FACTURA FROM "
                                              "REGISTROS R WHERE R.VENTA = ? AND R.CLASE = 'A'"),
                               {e.idOrigen});
        // A simplified invoice is corrected by a simplified rectifying one.
        r.tipoFactura = o.texto("TIPO_FACTURA") == QLatin1String("F2") && nif.isEmpty()
                            ? QStringLiteral("R5")
                            : QStringLiteral("R1");
        r.tipoRectificativa = QStringLiteral("I");
        r.rectificadaNumSerie = o.texto("NUMSERIE");
        r.rectificadaFecha = o["FECHA_EXPEDICION"].toDate();
    } else {
        // F1 when the customer has a valid tax id, F2, the simplified kind, otherwise.
        r.tipoFactura = nif.isEmpty() ? QStringLiteral("F2") : QStringLiteral("F1");
    }
    // The recipient is written only with a valid tax id. The fiscal name is preferred over the
    // trading name and cut to 120 characters.
    if (!nif.isEmpty()) {
        r.destinatarioNif = nif;
        const QString fiscal = v.texto("NOMBREFISCAL");
        r.destinatarioNombre = (fiscal.isEmpty() ? e.nombre : fiscal).left(120);
    }
    // The calculation engine's groups: a group at rate 0 holds the exempt health services.
    const bool recargo = v["RECARGO"].toInt() == 1;
    // Four VAT groups, skipped when both base and quota round to zero. A zero rate gives an exempt
    // E1 line carrying only its base. Equivalence surcharge is taken only when RECARGO is 1 and
    // only for groups 1 to 3.
    for (int k = 1; k <= 4; ++k) {
        const QByteArray n = QByteArray::number(k);
        const double base = aCentimos(v.num(("BASED" + n).constData()));
        const double cuota = aCentimos(v.num(("IMPIVA" + n).constData()));
        const double tipo = v.num(("IVA" + n).constData());
        if (base == 0 && cuota == 0) continue;
        LineaDesglose l;
        if (tipo == 0) {
            l.clave = QStringLiteral("E1");
            l.base = base;
        } else {
            l.clave = QStringLiteral("S1");
            l.tipo = tipo;
            l.base = base;
            l.cuota = cuota;
            if (recargo && k < 4) {
                l.tipoRe = v.num(("RE" + n).constData());
                l.cuotaRe = aCentimos(v.num(("IMPRE" + n).constData()));
            }
        }
        r.desglose.push_back(l);
    }
    // The two extra charges carry no VAT: amounts not subject to it.
    const double gastos = aCentimos(v.num("GASTO1") + v.num("GASTO2"));
    if (gastos != 0) r.desglose.push_back({QStringLiteral("N1"), 0, gastos, 0, 0, 0});
    // The breakdown is never left empty: a sale with no amounts gets a single zero E1 line.
    if (r.desglose.isEmpty()) r.desglose.push_back({QStringLiteral("E1"), 0, 0, 0, 0, 0});
    // Totals are summed over the breakdown, not taken from VENTAS. S1 with base 100, quota 21 and
    // surcharge 5.20, plus an N1 line of 10, gives cuota 26.20 and total 136.20.
    long double cuota = 0, total = 0;
    for (const LineaDesglose &l : r.desglose) {
        cuota += l.cuota + l.cuotaRe;
        total += l.base + l.cuota + l.cuotaRe;
    }
    r.cuotaTotal = aCentimos(double(cuota));
    r.importeTotal = aCentimos(double(total));

    // The description is each distinct, whitespace-simplified line text in line order, joined by
    // ", " and cut to 500 characters. The document number is used when no line has text.
    QStringList conceptos;
    for (const Database::Row &l :
         db.exec(QStringLiteral("SELECT DESCRIPCION FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN, ID"),
                 {idVenta})
             .rows) {
        const QString d = dbText(l.value(0)).simplified();
        if (!d.isEmpty() && !conceptos.contains(d)) conceptos << d;
    }
    r.descripcion = conceptos.join(QStringLiteral(", ")).left(500);
    if (r.descripcion.isEmpty()) r.descripcion = e.numDocu;
    return encadenaYGraba(db, r);
}

// Writes an annulment record and marks the sale ANULADA, committing both together. It throws 6709
// when the sale or its alta record is missing and 6708 when the sale is already annulled.
int anulaFactura(Database &db, int idVenta)
{
    Transaccion t(db);
    const Fila v =
        leeFila(db, QStringLiteral("SELECT ID, NUMDOCU, FECHA, ANULADA FROM VENTAS WHERE ID = ?"), {idVenta});
    const QString numDocu = v.texto("NUMDOCU");
    const int alta = v.vacia() ? 0 : registroDeFactura(db, idVenta);
    if (alta == 0) throw DbError(0, texto("6709").arg(numDocu));
    if (v["ANULADA"].toInt() == 1) throw DbError(0, texto("6708").arg(numDocu));
    // Issuer, number and date come from the alta record rather than from VENTAS, so the annulment
    // names exactly what was registered, even if the sale changed afterwards.
    const Fila a =
        leeFila(db,
                QStringLiteral("SELECT EMISOR, NOMBRE_EMISOR, NUMSERIE, FECHA_EXPEDICION FROM REGISTROS "
                               "WHERE ID = ?"),
                {alta});
    RegistroFactura r;
    r.clase = QLatin1Char('N');
    r.venta = idVenta;
    r.emisor = a.texto("EMISOR");
    r.nombreEmisor = a.texto("NOMBRE_EMISOR");
    r.numSerie = a.texto("NUMSERIE");
    r.fecha = a["FECHA_EXPEDICION"].toDate();
    const int id = encadenaYGraba(db, r);
    db.exec(QStringLiteral("UPDATE VENTAS SET ANULADA = 1 WHERE ID = ?"), {idVenta});
    t.commit();
    return id;
}

// Creates a series R invoice that reverses the whole sale and registers it, all in one
// transaction. It throws 6709 when the sale has no alta record.
int rectificaFactura(Database &db, int idVenta, const QString &motivo, const QDate &fecha)
{
    Transaccion t(db);
    const Fila v = leeFila(db, QStringLiteral("SELECT * FROM VENTAS WHERE ID = ?"), {idVenta});
    if (v.vacia() || registroDeFactura(db, idVenta) == 0)
        throw DbError(0, texto("6709").arg(v.texto("NUMDOCU")));
    // The row is read again as a full result so that it can be copied column for column into the
    // insert below.
    const Database::Result cab = db.exec(QStringLiteral("SELECT * FROM VENTAS WHERE ID = ?"), {idVenta});
    Database::Row fila = cab.rows.first();
    const int nuevo = db.newId(QStringLiteral("VENTAS"));
    // The number comes from the FACTURA_R counter inside this transaction. NUMDOCU pads it, so 7
    // gives "R-00007".
    const int numero = tomaContador(db, QStringLiteral("FACTURA_R"));
    auto pon = [&](const char *c, const QVariant &x) {
        const int i = cab.columns.indexOf(QLatin1String(c));
        if (i >= 0) fila[i] = x;
    };
    pon("ID", nuevo);
    pon("SERIE", QStringLiteral("R"));
    pon("NUMERO", numero);
    pon("NUMDOCU", QStringLiteral("R-") + padCeros(QString::number(numero), 5));
    pon("FECHA", fecha);
    pon("F_VENCIMIENTO", fecha);
    pon("RECTIFICATIVA", 1);
    pon("IDFAC_ORIGEN", idVenta);
    pon("NUMDOCU_ORIGEN", v.texto("NUMDOCU"));
    pon("MOTIVO", motivo.left(200));
    // Collection, annulment, file and follow-up state is not carried over to the new invoice.
    for (const char *c : {"COBRADO", "ANULADA", "PDF", "REMESA", "F_COBRO", "PASA_A"})
        pon(c, QVariant());
    // Reversing the whole invoice: every amount with its sign turned.
    for (const char *c :
         {"BASE",    "BASEDES", "BASE1",   "BASED1", "BASE2",          "BASED2",        "BASE3",
          "BASED3",  "BASE4",   "BASED4",  "IMPIVA", "IMPRE",          "IMPIVA1",       "IMPRE1",
          "IMPIVA2", "IMPRE2",  "IMPIVA3", "IMPRE3", "IMPIVA4",        "IMPRE4",        "IMPDTO",
          "IMPIRPF", "TOTAL",   "GASTO1",  "GASTO2", "BASE_PRODUCTOS", "BASE_SERVICIOS"}) {
        const int i = cab.columns.indexOf(QLatin1String(c));
        // NULL amounts stay NULL; any other amount flips its sign, so 121.00 becomes -121.00.
        if (i >= 0 && !fila[i].isNull()) fila[i] = -fila[i].toDouble();
    }
    QStringList marcas;
    for (int i = 0; i < cab.columns.size(); ++i)
        marcas << QStringLiteral("?");
    // The column list and the placeholders come from the SELECT *, so the insert follows the
    // table's columns whatever they are.
    db.exec(QStringLiteral("INSERT INTO VENTAS (%1) VALUES (%2)")
                .arg(cab.columns.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            QVariantList(fila.begin(), fila.end()));
    const Database::Result lin =
        db.exec(QStringLiteral("SELECT * FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN, ID"), {idVenta});
    marcas.clear();
    for (int i = 0; i < lin.columns.size(); ++i)
        marcas << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO LIN_VEN (%1) VALUES (%2)")
                            .arg(lin.columns.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    // Each line is copied under a fresh id and attached to the new invoice, with units and total
    // negated and AGENDA cleared.
    for (Database::Row l : lin.rows) {
        auto ponL = [&](const char *c, const QVariant &x) {
            const int i = lin.columns.indexOf(QLatin1String(c));
            if (i >= 0) l[i] = x;
        };
        auto valor = [&](const char *c) { return l.value(lin.columns.indexOf(QLatin1String(c))).toDouble(); };
        ponL("ID", db.newId(QStringLiteral("LIN_VEN")));
        ponL("ORIGEN", nuevo);
        ponL("UNIDADES", -valor("UNIDADES"));
        ponL("TOTAL", -valor("TOTAL"));
        ponL("AGENDA", QVariant());
        db.exec(sql, QVariantList(l.begin(), l.end()));
    }
    // Registration happens inside this transaction, so a failed check throws before commit is
    // reached.
    registraEmision(db, nuevo);
    t.commit();
    return nuevo;
}

namespace {

/// The correction of a rejected registration record, with the customer's tax id and tax name
/// changed first when cif is given. The rejected record is taken first (its row locked), so a
/// second workstation correcting it at the same moment finds it corrected and writes nothing.
int subsana(Database &db, int idRegistro, const QString *cif, const QString *nombreFiscal)
{
    Transaccion t(db);
    const Fila r =
        leeFila(db, QStringLiteral("SELECT CLASE, ESTADO, VENTA, NUMSERIE FROM REGISTROS WHERE ID = ?"),
                {idRegistro});
    // The message is built before the checks, so every "cannot be corrected" case reports the same
    // text.
    const QString noSe = texto("6735").arg(r.texto("NUMSERIE"));
    if (r.vacia() || r.texto("CLASE") != QLatin1String("A") ||
        r.texto("ESTADO") != QLatin1String("Incorrecto"))
        throw DbError(0, noSe);
    QString nif;
    if (cif) {
        nif = nifRegistro(*cif);
        if (nif.isEmpty()) throw DbError(0, buscaTraduccion(7372).arg(r.texto("NUMSERIE"), cif->trimmed()));
    }
    try {
        // The update only succeeds while the record is still Incorrecto. When it returns no row,
        // the record was corrected elsewhere, and the same message is raised.
        const Database::Result u = db.exec(
            QStringLiteral("UPDATE REGISTROS SET ESTADO = 'Corregido' WHERE ID = ? AND ESTADO = 'Incorrecto' "
                           "RETURNING ID"),
            {idRegistro});
        if (u.rows.isEmpty() || u.rows.first().value(0).isNull()) throw DbError(0, noSe);
    } catch (const DbError &e) {
        // Corrected meanwhile on another workstation.
        if (e.kind() == DbErrorKind::Changed || e.kind() == DbErrorKind::InUse) throw DbError(0, noSe);
        throw;
    }
    // The sale's tax id and fiscal name are changed before registraEmision reads the row, so the
    // new record carries them.
    if (cif)
        db.exec(QStringLiteral("UPDATE VENTAS SET CIF = ?, NOMBREFISCAL = ? WHERE ID = ?"),
                {nif, nombreFiscal->trimmed().left(120), r["VENTA"].toInt()});
    // Passing true skips compruebaEmision and the already-registered test, which would otherwise
    // stop any second alta record for the sale.
    const int nuevo = registraEmision(db, r["VENTA"].toInt(), true);
    t.commit();
    return nuevo;
}

} // namespace

int subsanaRegistro(Database &db, int idRegistro)
{
    return subsana(db, idRegistro, nullptr, nullptr);
}

int subsanaRegistro(Database &db, int idRegistro, const QString &cif, const QString &nombreFiscal)
{
    return subsana(db, idRegistro, &cif, &nombreFiscal);
}

Destinatario destinatarioDeRegistro(Database &db, int idRegistro)
{
    // The fiscal name is used unless it is blank, then the trading name. An unknown record gives
    // two empty texts.
    const Fila v =
        leeFila(db,
                QStringLiteral("SELECT V.CIF, COALESCE(NULLIF(TRIM(V.NOMBREFISCAL), ''), V.NOMBRE) AS "
                               "NOMBRE FROM REGISTROS R JOIN VENTAS V ON V.ID = R.VENTA WHERE R.ID = ?"),
                {idRegistro});
    return {v.texto("CIF"), v.texto("NOMBRE")};
}

QStringList estadosRegistro()
{
    // The order matters: textoEstadoRegistro maps each position to a translation id.
    return {QStringLiteral("Pendiente"), QStringLiteral("Correcto"), QStringLiteral("AceptadoConErrores"),
            QStringLiteral("Incorrecto"), QStringLiteral("Corregido")};
}

QString textoEstadoRegistro(const QString &estado)
{
    const int i = int(estadosRegistro().indexOf(estado));
    // "Incorrecto" is at index 3, so it shows text 7353. An unknown state is shown as it is
    // stored.
    return i < 0 ? estado : buscaTraduccion(7350 + i);
}

QString avisoBorrarFactura(Database &db, int idVenta)
{
    // The warning exists only for invoices that already have an alta record; otherwise it is an
    // empty string.
    if (registroDeFactura(db, idVenta) == 0) return QString();
    return texto("6707").arg(
        dbText(db.scalar(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {idVenta})).trimmed());
}

QVector<RegistroFactura> leeRegistros(Database &db, const QString &donde, const QVariantList &params)
{
    // donde is appended as a raw WHERE clause and params are bound to its placeholders. Rows come
    // back by ID, the order verificaCadena expects.
    const Database::Result res = db.exec(
        QStringLiteral("SELECT ID, CLASE, VENTA, EMISOR, NOMBRE_EMISOR, NUMSERIE, "
                       "FECHA_EXPEDICION, TIPO_FACTURA, TIPO_RECTIFICATIVA, "
                       "RECTIFICADA_NUMSERIE, RECTIFICADA_FECHA, DESCRIPCION, "
                       "DESTINATARIO_NIF, DESTINATARIO_NOMBRE, DESGLOSE, CUOTA_TOTAL, "
                       "IMPORTE_TOTAL, ANTERIOR, ANTERIOR_NUMSERIE, ANTERIOR_FECHA, "
                       "HUELLA_ANTERIOR, FECHA_HORA_HUSO, HUELLA, SUBSANACION, ESTADO, "
                       "CODIGO_ERROR, DESCRIPCION_ERROR FROM REGISTROS ") +
            (donde.isEmpty() ? QString() : QStringLiteral("WHERE ") + donde) + QStringLiteral(" ORDER BY ID"),
        params);
    QVector<RegistroFactura> out;
    out.reserve(res.rows.size());
    for (const Database::Row &x : res.rows) {
        auto s = [&x](int i) { return dbText(x.value(i)).trimmed(); };
        RegistroFactura r;
        r.id = x.value(0).toInt();
        // An empty class is read as 'A', the same default that verificaCadena(Database&) applies.
        r.clase = s(1).isEmpty() ? QLatin1Char('A') : s(1).at(0);
        r.venta = x.value(2).toInt();
        r.emisor = s(3);
        r.nombreEmisor = s(4);
        r.numSerie = s(5);
        r.fecha = x.value(6).toDate();
        r.tipoFactura = s(7);
        r.tipoRectificativa = s(8);
        r.rectificadaNumSerie = s(9);
        r.rectificadaFecha = x.value(10).toDate();
        r.descripcion = s(11);
        r.destinatarioNif = s(12);
        r.destinatarioNombre = s(13);
        r.desglose = desgloseDeTexto(s(14));
        r.cuotaTotal = x.value(15).toDouble();
        r.importeTotal = x.value(16).toDouble();
        r.anterior = x.value(17).toInt();
        r.anteriorNumSerie = s(18);
        r.anteriorFecha = x.value(19).toDate();
        r.huellaAnterior = s(20);
        r.fechaHoraHuso = s(21);
        r.huella = s(22);
        r.subsanacion = x.value(23).toInt() == 1;
        r.estado = s(24);
        r.codigoError = x.value(25).toInt();
        r.descripcionError = s(26);
        out.push_back(std::move(r));
    }
    return out;
}

// Walks the records in the given order, keeping each issuer's last record, and stops at the first
// break. It sets roto to that record's id and motivo to the reason. registros counts the records
// examined, including the broken one. The stored pointers stay valid because the vector is not
// changed.
Verificacion verificaCadena(const QVector<RegistroFactura> &registros)
{
    Verificacion v;
    // The previous record of each issuer's chain: the hash and identity the next must carry.
    QHash<QString, const RegistroFactura *> ultimo;
    for (const RegistroFactura &r : registros) {
        ++v.registros;
        const RegistroFactura *p = ultimo.value(r.emisor, nullptr);
        auto rompe = [&](const QString &m) {
            v.roto = r.id;
            v.motivo =
                QStringLiteral("%1 %2: %3")
                    .arg(r.clase == QLatin1Char('N') ? QStringLiteral("annulment") : QStringLiteral("record"),
                         r.numSerie, m);
        };
        // Recomputing the hash catches any edit to a hashed field, including the links to the
        // previous record.
        if (sha256Hex(textoHuella(r)) != r.huella) {
            rompe(QStringLiteral("its hash does not match its content"));
            return v;
        }
        if (!p) {
            // The first record of an issuer must link to nothing.
            if (!r.huellaAnterior.isEmpty() || r.anterior != 0) {
                rompe(QStringLiteral("chained to a record that is not there"));
                return v;
            }
        } else if (r.anterior != p->id || r.huellaAnterior != p->huella ||
                   r.anteriorNumSerie != p->numSerie || r.anteriorFecha != p->fecha) {
            rompe(QStringLiteral("not chained to the record before it (%1)").arg(p->numSerie));
            return v;
        }
        ultimo.insert(r.emisor, &r);
    }
    return v;
}

// Reads only the fields the hashes and links are made of, then checks each chain and each head.
Verificacion verificaCadena(Database &db)
{
    // Only what the hashes and the links are made of: the check reads every record there is.
    const Database::Result res = db.exec(
        QStringLiteral("SELECT ID, CLASE, EMISOR, NUMSERIE, FECHA_EXPEDICION, TIPO_FACTURA, CUOTA_TOTAL, "
                       "IMPORTE_TOTAL, ANTERIOR, ANTERIOR_NUMSERIE, ANTERIOR_FECHA, HUELLA_ANTERIOR, "
                       "FECHA_HORA_HUSO, HUELLA FROM REGISTROS ORDER BY ID"));
    QVector<RegistroFactura> rs;
    rs.reserve(res.rows.size());
    for (const Database::Row &x : res.rows) {
        auto s = [&x](int i) { return dbText(x.value(i)).trimmed(); };
        RegistroFactura r;
        r.id = x.value(0).toInt();
        r.clase = s(1).isEmpty() ? QLatin1Char('A') : s(1).at(0);
        r.emisor = s(2);
        r.numSerie = s(3);
        r.fecha = x.value(4).toDate();
        r.tipoFactura = s(5);
        r.cuotaTotal = x.value(6).toDouble();
        r.importeTotal = x.value(7).toDouble();
        r.anterior = x.value(8).toInt();
        r.anteriorNumSerie = s(9);
        r.anteriorFecha = x.value(10).toDate();
        r.huellaAnterior = s(11);
        r.fechaHoraHuso = s(12);
        r.huella = s(13);
        rs.push_back(std::move(r));
    }
    Verificacion v = verificaCadena(rs);
    if (v.roto != 0) return v;
    // The head must name the last record: a record removed from the end leaves it behind.
    for (const Database::Row &h :
         db.exec(QStringLiteral("SELECT EMISOR, ULTIMO FROM REGISTROS_CADENA")).rows) {
        const QString emisor = dbText(h.value(0)).trimmed();
        int ultimo = 0;
        // Records are ordered by ID, so the last match is the issuer's highest id. A head with no
        // records gives 0.
        for (const RegistroFactura &r : rs)
            if (r.emisor == emisor) ultimo = r.id;
        if (ultimo != h.value(1).toInt()) {
            // On a mismatch roto holds the id the head names, not the id of a record that was
            // checked.
            v.roto = h.value(1).toInt();
            v.motivo = QStringLiteral("the chain of %1 ends at record %2, its head names %3")
                           .arg(emisor)
                           .arg(ultimo)
                           .arg(h.value(1).toInt());
            return v;
        }
    }
    return v;
}
