/*
 * Builds sales documents from existing rows: it turns a quote into an invoice, copies a document
 * under a fresh number, and writes invoices for appointments. Rows are read whole into Fila
 * (column names plus values), changed by column name with pon, and written back through a
 * generated INSERT, so a header copied from VENTAS keeps every column the table has. Each writer
 * opens a Transaccion, draws the number with numeroSiguiente inside it, inserts the header and
 * then the lines, and commits last. The public wrappers run on the data module's connection and
 * turn a DbError into text 32.
 */
#include "sales/facturacion.h"

#include "data/dataset.h"
#include "data/libengine.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "purchasing/lib01_compras.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"

#include <QMap>
#include <cmath>

namespace {

/// One row read by its own statement, by column name.
struct Fila
{
    QStringList columnas;
    Database::Row valores;
    bool vacia() const { return valores.isEmpty(); }
    int indice(const char *c) const { return columnas.indexOf(QLatin1String(c)); }
    // An unknown column reads as an invalid QVariant, so a missing column behaves like a NULL one.
    QVariant operator[](const char *c) const
    {
        const int i = indice(c);
        return i < 0 ? QVariant() : valores.value(i);
    }
    // A write to a column the row does not have is dropped silently. This lets the same pon calls
    // serve a SELECT * row whatever columns VENTAS has.
    void pon(const char *c, const QVariant &v)
    {
        const int i = indice(c);
        if (i >= 0) valores[i] = v;
    }
};

// The columns are kept even when no row came back, so vacia() is the only test of existence. Rows
// after the first are ignored.
Fila leeFila(Database &db, const QString &sql, const QVariantList &params)
{
    const Database::Result r = db.exec(sql, params);
    Fila f;
    f.columnas = r.columns;
    if (!r.rows.isEmpty()) f.valores = r.rows.first();
    return f;
}

QVector<Fila> leeFilas(Database &db, const QString &sql, const QVariantList &params)
{
    const Database::Result r = db.exec(sql, params);
    QVector<Fila> out;
    out.reserve(r.rows.size());
    for (const Database::Row &row : r.rows)
        out.push_back(Fila{r.columns, row});
    return out;
}

// Gives one placeholder per column: for example, columns ID,TIPO give INSERT INTO T (ID,TIPO)
// VALUES (?,?). Values must be bound in the same order as the columns.
QString sentenciaInsert(const QString &tabla, const QStringList &columnas)
{
    QStringList marcas;
    for (int i = 0; i < columnas.size(); ++i)
        marcas << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabla, columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
}

void inserta(Database &db, const QString &tabla, const Fila &f)
{
    db.exec(sentenciaInsert(tabla, f.columnas), QVariantList(f.valores.begin(), f.valores.end()));
}

/// Days of a payment method on a connection (0 for none or unknown).
int diasDe(Database &db, const QVariant &fpago)
{
    // A payment method that is not a positive number returns 0 without running a query.
    bool ok = false;
    const int id = fpago.toInt(&ok);
    if (!ok || id <= 0) return 0;
    return db.scalar(QStringLiteral("SELECT DIAS FROM FPAGO WHERE ID = ?"), {id}).toInt();
}

/// The next number of a kind and series drawn on this connection (see nextCab); called inside
/// the transaction that stores the document.
int numeroSiguiente(Database &db, const QString &tipo, const QString &serie)
{
    // Maps the kind and series to a counter column: PV uses PRESUPUESTO, and FV uses one column
    // for each of the series A, B, R and P. Any other pair leaves col empty and returns 0 without
    // touching a counter.
    QString col;
    if (tipo == QLatin1String("PV"))
        col = QStringLiteral("PRESUPUESTO");
    else if (tipo == QLatin1String("FV")) {
        if (serie == QLatin1String("A"))
            col = QStringLiteral("FACTURA_A");
        else if (serie == QLatin1String("B"))
            col = QStringLiteral("FACTURA_B");
        else if (serie == QLatin1String("R"))
            col = QStringLiteral("FACTURA_R");
        else if (serie == QLatin1String("P"))
            col = QStringLiteral("PROFORMA");
    }
    if (col.isEmpty()) return 0;
    int numero = 0;
    // The data module's connection keeps its settings record in step with the counter.
    if (Datos() && &Datos()->db() == &db)
        numero = Datos()->incrementaContador(col);
    else // issued invoices are numbered inside the transaction that stores them (no gaps)
        numero = contadorSinHuecos(col) ? tomaContador(db, col) : avanzaContador(db, col);
    // Issuing: the invoice's record joins the chain when this store commits.
    if (contadorSinHuecos(col)) registraAlConfirmar(db, serie, numero);
    return numero;
}

/// The lines of a document copied under a new header: new identities, everything else kept.
void copiaLineas(Database &db, int idOrigen, int idNuevo)
{
    // Rows are read ordered by ORDEN and then ID, so the copies get their new IDs in the same
    // order.
    QVector<Fila> lineas =
        leeFilas(db, QStringLiteral("SELECT * FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN, ID"), {idOrigen});
    if (lineas.isEmpty()) return;
    // The statement is built once from the first row's columns, since every row of the SELECT *
    // has the same columns.
    const QString sql = sentenciaInsert(QStringLiteral("LIN_VEN"), lineas.first().columnas);
    for (Fila &l : lineas) {
        // Only ID and ORIGEN change; every other column, prices and totals included, is copied as
        // stored.
        l.pon("ID", db.newId(QStringLiteral("LIN_VEN")));
        l.pon("ORIGEN", idNuevo);
        db.exec(sql, QVariantList(l.valores.begin(), l.valores.end()));
    }
}

void avisaFallo(const DbError &e)
{
    mensaje(buscaTraduccion(QStringLiteral("32")) + QLatin1Char('\n') + e.message());
}

// Null, empty and whitespace-only values all count as empty.
bool vacio(const QVariant &v)
{
    return v.isNull() || dbText(v).trimmed().isEmpty();
}

/// "(ID IN (...) OR ID IN (...))" over a checked key list: the engine takes at most 1500 values
/// in one IN list, and a user may tick every one of thousands of pending appointments.
QString enLista(const char *campo, const QString &lista)
{
    // Example: 2500 keys give three lists of 1000, 1000 and 500, joined by OR. Empty pieces from
    // doubled commas are skipped. facturaCitas checks that the list is not empty before calling
    // this.
    const QStringList claves = lista.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList partes;
    for (int i = 0; i < claves.size(); i += 1000)
        partes << QStringLiteral("%1 IN (%2)")
                      .arg(QLatin1String(campo), claves.mid(i, 1000).join(QLatin1Char(',')));
    return QLatin1Char('(') + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

double aCentimos(double x)
{
    return redondea(x, 100);
}

} // namespace

// ---------------------------------------------------------------- address

QString textoDireccion(const QString &domicilio, const QString &domicilio2, const QString &poblacion,
                       const QString &cdPostal, const QString &provincia, const QString &pais)
{
    // A carriage return (13) alone separates lines. Example: domicilio D, poblacion P, cdPostal C,
    // provincia V and pais S give D\rP\rC - V\rS; without C the province goes on its own line:
    // D\rP\rV\rS.
    const QChar cr(13);
    QString t;
    for (const QString &p : {domicilio, domicilio2, poblacion, cdPostal}) {
        if (p.isEmpty()) continue;
        if (!t.isEmpty()) t += cr;
        t += p;
    }
    if (!provincia.isEmpty()) {
        // The province can share the postal code's line because the postal code, when present, is
        // always the last part appended by the loop above.
        if (!cdPostal.isEmpty())
            t += QStringLiteral(" - ");
        else if (!t.isEmpty())
            t += cr;
        t += provincia;
    }
    if (!pais.isEmpty()) {
        if (!t.isEmpty()) t += cr;
        t += pais;
    }
    return t;
}

QString direccionDocumento(Dataset &cab)
{
    // A column the header dataset lacks reads as empty instead of failing.
    auto s = [&cab](const char *c) {
        return cab.hasField(QLatin1String(c)) ? cab.field(QLatin1String(c)).asString() : QString();
    };
    const Field prov = cab.field(QStringLiteral("PROVINCIA"));
    const QString provincia = prov.isNull() ? QString() : nombreProvincia(prov.asInteger());
    const QString pais = s("PAIS").isEmpty() ? QString() : nombrePais(s("PAIS"));
    return textoDireccion(s("DOMICILIO"), s("DOMICILIO2"), s("POBLACION"), s("CDPOSTAL"), provincia, pais);
}

// ---------------------------------------------------------------- conversion

int convierteFactura(Database &db, int idPresupuesto, const QString &serie, const QDate &fecha, Dataset *pres,
                     Dataset *linPres)
{
    // A non-positive id, a missing row or a row that is not a quote (TIPO other than PV) all
    // return 0 before anything is written.
    if (idPresupuesto <= 0) return 0;
    Fila cab = leeFila(db, QStringLiteral("SELECT * FROM VENTAS WHERE ID = ?"), {idPresupuesto});
    if (cab.vacia() || cab["TIPO"].toString() != QLatin1String("PV")) return 0;
    // A quote converted already has its invoice: a second one would bill it twice.
    if (cab["PASA_A"].toInt() > 0) return 0;
    // The window path is taken only when pres is open on a record whose ID is this quote.
    // Otherwise the quote is linked by SQL further down.
    const bool enVentana = pres && pres->isOpen() && !pres->isEmpty() &&
                           pres->field(QStringLiteral("ID")).asInteger() == idPresupuesto;

    // The invoice keeps every header column of the quote except those reset below; NUMERO and
    // NUMDOCU are filled inside the transaction.
    const int idFactura = db.newId(QStringLiteral("VENTAS"));
    cab.pon("ID", idFactura);
    cab.pon("TIPO", QStringLiteral("FV"));
    cab.pon("SERIE", serie);
    cab.pon("FECHA", fecha);
    const int dias = diasDe(db, cab["FORMAPAGO"]);
    // The due date is FECHA plus the payment method's days (for example, 30 days after FECHA).
    // When the method has no days, the due date stays NULL.
    cab.pon("F_VENCIMIENTO", dias > 0 ? QVariant(fecha.addDays(dias)) : QVariant());
    cab.pon("PDF", QVariant());
    cab.pon("PASA_A", QVariant());
    cab.pon("FACTURADO", QVariant());

    // The previous link values are kept so that the catch below can put the window's record back
    // as it was.
    QVariant antesPasaA, antesFacturado;
    if (enVentana) {
        antesPasaA = pres->field(QStringLiteral("PASA_A")).value();
        antesFacturado = pres->field(QStringLiteral("FACTURADO")).value();
        // The link is set in the window's record and posted there before the transaction starts;
        // applyUpdates later writes it together with the window's other pending changes. If the
        // record cannot enter edit mode or post, nothing has been written and 0 is returned.
        if (!pres->isEditing() && !pres->edit()) return 0;
        pres->field(QStringLiteral("PASA_A")).setValue(idFactura);
        pres->field(QStringLiteral("FACTURADO")).setValue(1);
        if (!pres->post()) {
            pres->cancel();
            return 0;
        }
    }
    try {
        Transaccion t(db);
        // The number is drawn after the transaction opens, so a rollback also gives the counter
        // back.
        const int numero = numeroSiguiente(db, QStringLiteral("FV"), serie);
        cab.pon("NUMERO", numero);
        cab.pon("NUMDOCU", formaNumDocu(serie, numero));
        inserta(db, QStringLiteral("VENTAS"), cab);
        copiaLineas(db, idPresupuesto, idFactura);
        if (enVentana) {
            // The window's other pending changes of the quote go with the link; the store checks
            // no other workstation changed (or converted) the quote meanwhile.
            QList<Dataset *> sets{pres};
            if (linPres) sets << linPres;
            Dataset::applyUpdates(sets);
        } else {
            // The condition on PASA_A makes the link conditional: a quote that was linked
            // meanwhile matches no row, so n comes back 0.
            const int n =
                db.exec(QStringLiteral("UPDATE VENTAS SET PASA_A = ?, FACTURADO = 1 WHERE ID = ? AND "
                                       "(PASA_A IS NULL OR PASA_A = 0)"),
                        {idFactura, idPresupuesto})
                    .affected;
            if (n != 1) return 0; // converted by another workstation meanwhile: rolled back
        }
        t.commit();
    } catch (...) {
        // On any exception the window's record gets its old PASA_A and FACTURADO back (posted, or
        // cancelled if the post fails) before the exception passes on to the caller.
        if (enVentana) {
            pres->field(QStringLiteral("PASA_A")).setValue(antesPasaA);
            pres->field(QStringLiteral("FACTURADO")).setValue(antesFacturado);
            if (!pres->post()) pres->cancel();
        }
        throw;
    }
    return idFactura;
}

bool hazFactura(int idPresupuesto, const QString &serie, const QDate &fecha)
{
    TDatos *d = Datos();
    try {
        // ZPres and ZLinPres are passed so that a quote open in the window is converted through
        // the window's datasets.
        return convierteFactura(d->db(), idPresupuesto, serie, fecha, d->ZPres, d->ZLinPres) > 0;
    } catch (const DbError &e) {
        avisaFallo(e);
        return false;
    }
}

// ---------------------------------------------------------------- duplication

int duplicaDocumento(Database &db, int idOrigen)
{
    Fila cab = leeFila(db, QStringLiteral("SELECT * FROM VENTAS WHERE ID = ?"), {idOrigen});
    if (cab.vacia()) return 0;
    const QString tipo = cab["TIPO"].toString();
    const QString serie = cab["SERIE"].toString();
    const QDate hoy = QDate::currentDate();
    const int id = db.newId(QStringLiteral("VENTAS"));
    cab.pon("ID", id);
    cab.pon("PDF", QVariant());
    cab.pon("FECHA", hoy);
    // Due date rule: a method with at least 1 day gives today plus those days. An invoice without
    // days falls due today; other kinds get NULL.
    const int dias = diasDe(db, cab["FORMAPAGO"]);
    QVariant vence = dias >= 1 ? QVariant(hoy.addDays(dias)) : QVariant();
    if (tipo == QLatin1String("FV")) {
        // What the invoice store rule does to every invoice stored.
        if (vence.isNull()) vence = hoy;
        // Series R and P also set RECTIFICATIVA or PROFORMA, so the copy carries its series' flag.
        if (serie == QLatin1String("R")) cab.pon("RECTIFICATIVA", 1);
        if (serie == QLatin1String("P")) cab.pon("PROFORMA", 1);
    }
    cab.pon("F_VENCIMIENTO", vence);
    Transaccion t(db);
    const int numero = numeroSiguiente(db, tipo, serie);
    cab.pon("NUMERO", numero);
    cab.pon("NUMDOCU", formaNumDocu(serie, numero));
    inserta(db, QStringLiteral("VENTAS"), cab);
    copiaLineas(db, idOrigen, id);
    t.commit();
    return id;
}

int dupRecVen(Dataset &cab)
{
    if (!cab.isOpen() || cab.isEmpty()) return 0;
    const int origen = cab.field(QStringLiteral("ID")).asInteger();
    try {
        // The copy runs on the dataset's own connection, which need not be the data module's.
        return duplicaDocumento(*cab.database(), origen);
    } catch (const DbError &e) {
        avisaFallo(e);
        return 0;
    }
}

// ---------------------------------------------------------------- appointments

namespace {

/// The appointments of a key list by patient (patients in id order, keys as listed), read a
/// thousand keys at a time: one statement with thousands of values costs the engine more to
/// compile than to run.
QMap<int, QStringList> citasPorPaciente(Database &db, const QString &citas)
{
    QMap<int, QStringList> out;
    // Keys pass through sqlIntegerList first, and each chunk of 1000 becomes one IN list, so 2500
    // keys take three statements. Each row's FICHA selects the patient, and its ID is appended as
    // text, ready to be joined back into a key list.
    const QStringList claves = sqlIntegerList(citas).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < claves.size(); i += 1000) {
        const Database::Result r = db.exec(QStringLiteral("SELECT ID, FICHA FROM VAGENDA WHERE ID IN (") +
                                           claves.mid(i, 1000).join(QLatin1Char(',')) + QLatin1Char(')'));
        for (const Database::Row &row : r.rows)
            out[row.value(1).toInt()] << row.value(0).toString();
    }
    return out;
}

} // namespace

QList<int> pacientesDeCitas(Database &db, const QString &citas)
{
    // QMap keeps its keys sorted, so patients come out once each, in ascending id order.
    return citasPorPaciente(db, citas).keys();
}

int facturaCitas(Database &db, const Facturar &f)
{
    // No payer or an empty key list returns 0 before any query runs.
    if (f.pagador < 1) return 0;
    const QString lista = sqlIntegerList(f.citas);
    if (lista.isEmpty()) return 0;
    // Appointments invoiced meanwhile (another workstation, an earlier request) are left out.
    const QVector<Fila> citas =
        leeFilas(db,
                 QStringLiteral("SELECT * FROM VAGENDA WHERE ") + enLista("ID", lista) +
                     QStringLiteral(" AND FICHA = ? AND ID_FACTURA = 0 ORDER BY INICIO, ID"),
                 {f.paciente});
    if (citas.isEmpty()) return 0;
    // A payer id with no CLIENTES row also returns 0. The company row (the first row of EMPRESA)
    // only supplies the VAT and surcharge rates.
    const Fila pagador = leeFila(db, QStringLiteral("SELECT * FROM CLIENTES WHERE ID = ?"), {f.pagador});
    if (pagador.vacia()) return 0;
    const Fila emp = leeFila(db, QStringLiteral("SELECT FIRST 1 * FROM EMPRESA"), {});

    Fila cab;
    // The header is built from an explicit column list instead of being read from VENTAS. Columns
    // not set below stay as invalid QVariants when inserted.
    cab.columnas =
        QStringList{QStringLiteral("ID"),        QStringLiteral("TIPO"),          QStringLiteral("SERIE"),
                    QStringLiteral("FECHA"),     QStringLiteral("NUMERO"),        QStringLiteral("NUMDOCU"),
                    QStringLiteral("FORMAPAGO"), QStringLiteral("F_VENCIMIENTO"), QStringLiteral("ORIGEN"),
                    QStringLiteral("PACIENTE"),  QStringLiteral("NOMBRE"),        QStringLiteral("CIF"),
                    QStringLiteral("DOMICILIO"), QStringLiteral("POBLACION"),     QStringLiteral("CDPOSTAL"),
                    QStringLiteral("PROVINCIA"), QStringLiteral("PAIS"),          QStringLiteral("CUENTA"),
                    QStringLiteral("DIRECCION")};
    for (const char *c : {"COBRADO", "RECARGO", "IVA", "PROFORMA", "RECTIFICATIVA"})
        cab.columnas << QLatin1String(c);
    for (const char *c : {"IVA1", "IVA2", "IVA3", "IVA4", "RE1", "RE2", "RE3", "RE4"})
        cab.columnas << QLatin1String(c);
    for (const char *c :
         {"BASE",           "BASE1",          "BASE2",  "BASE3",   "BASE4",   "BASED1",  "BASED2",  "BASED3",
          "BASED4",         "BASEDES",        "GASTO1", "GASTO2",  "DTO",     "IMPDTO",  "IRPF",    "IMPIRPF",
          "BASE_PRODUCTOS", "BASE_SERVICIOS", "IMPIVA", "IMPIVA1", "IMPIVA2", "IMPIVA3", "IMPIVA4", "IMPRE",
          "IMPRE1",         "IMPRE2",         "IMPRE3", "IMPRE4",  "TOTAL"})
        cab.columnas << QLatin1String(c);
    // Resizing gives one unset value per column, which pon then fills by name.
    cab.valores.resize(cab.columnas.size());

    const int id = db.newId(QStringLiteral("VENTAS"));
    const int dias = diasDe(db, f.formaPago);
    cab.pon("ID", id);
    cab.pon("TIPO", QStringLiteral("FV"));
    cab.pon("SERIE", f.serie);
    cab.pon("FECHA", f.fecha);
    cab.pon("FORMAPAGO", f.formaPago > 0 ? QVariant(f.formaPago) : QVariant());
    // The due date is FECHA plus the payment method's days, or FECHA itself when there are none.
    cab.pon("F_VENCIMIENTO", dias >= 1 ? f.fecha.addDays(dias) : f.fecha);
    cab.pon("ORIGEN", f.pagador);
    cab.pon("PACIENTE", f.paciente);
    for (const char *c : {"NOMBRE", "CIF", "DOMICILIO", "POBLACION", "CDPOSTAL", "PAIS"})
        cab.pon(c, pagador[c]);
    // The payer's province is taken only when it is not empty, so a blank value never reaches
    // nombreProvincia.
    if (!vacio(pagador["PROVINCIA"])) cab.pon("PROVINCIA", pagador["PROVINCIA"]);
    cab.pon("CUENTA", pagador["IBAN"]);
    const QVariant prov = cab["PROVINCIA"];
    const QString pais = dbText(cab["PAIS"]);
    cab.pon("DIRECCION",
            textoDireccion(dbText(cab["DOMICILIO"]), QString(), dbText(cab["POBLACION"]),
                           dbText(cab["CDPOSTAL"]), prov.isNull() ? QString() : nombreProvincia(prov.toInt()),
                           pais.isEmpty() ? QString() : nombrePais(pais)));
    for (const char *c : {"COBRADO", "RECARGO", "IVA", "PROFORMA", "RECTIFICATIVA"})
        cab.pon(c, 0);
    TotalesDocumento t;
    // A rate missing from the company row counts as 0.
    auto tasa = [&emp](const char *c) { return emp[c].isNull() ? 0.0 : emp[c].toDouble(); };
    t.iva = {tasa("IVA_GENERAL"), tasa("IVA_REDUCIDO"), tasa("IVA_SUPERREDUCIDO"), 0.0};
    t.re = {tasa("RE_GENERAL"), tasa("RE_REDUCIDO"), tasa("RE_SUPERREDUCIDO"), 0.0};

    // Lines: every appointment is a service at VAT 0 in the exempt group. An insurer billed
    // for its own patient's appointment pays the price agreed for the service (SERV_CIA), not
    // the list price.
    struct Linea
    {
        QVariantList valores;
    };
    QVector<Linea> lineas;
    // importe is stored times 10000, so 455000 proposes 45.5 for each line. A proposed price
    // applies to every appointment; without one, each line uses the appointment's own TOTAL.
    const double propuesto = double(f.importe) / 10000.0;
    for (const Fila &c : citas) {
        double pvp = f.importe != 0 ? propuesto : c["TOTAL"].toDouble();
        const int seguro = c["ID_SEGURO"].toInt();
        // Example: an appointment with ID_SEGURO 7, invoiced to payer 7 and with TOTAL_CIA 30, is
        // billed 30 whatever the proposed price. If TOTAL_CIA is null, the price chosen above
        // stays.
        if (seguro > 0 && seguro == f.pagador && !c["TOTAL_CIA"].isNull()) pvp = c["TOTAL_CIA"].toDouble();
        const QVariant descripcion = c["NOM_SERVICIO"];
        // Values follow the column order of sqlLinea: an ID placeholder 0 (replaced at insert
        // time), ORDEN 1, one unit, no discount, VAT 0, TOTAL equal to the price, SERVICIO 1, and
        // AGENDA pointing back at the appointment.
        lineas.push_back({QVariantList{0, id, 1, c["ID_SERVICIO"], descripcion, 1.0, pvp, 0.0, 0.0, pvp,
                                       descripcion, 1, c["FECHA"], c["ID"]}});
        // Every price goes into the fourth base (index 3), the group whose rate is set to 0 here.
        t.base[3] += pvp;
    }
    // Only BASE, BASE4, BASED4, BASEDES and TOTAL take computed values; the other amounts are
    // written as 0 because no line falls into another group.
    calculaTotales(t);
    cab.pon("BASE", t.baseTotal);
    cab.pon("BASE4", t.base[3]);
    for (const char *c :
         {"BASE1",   "BASE2",   "BASE3",   "BASED1",  "BASED2",         "BASED3",         "GASTO1", "GASTO2",
          "DTO",     "IMPDTO",  "IRPF",    "IMPIRPF", "BASE_PRODUCTOS", "BASE_SERVICIOS", "IMPIVA", "IMPIVA1",
          "IMPIVA2", "IMPIVA3", "IMPIVA4", "IMPRE",   "IMPRE1",         "IMPRE2",         "IMPRE3", "IMPRE4"})
        cab.pon(c, 0.0);
    cab.pon("BASED4", t.based[3]);
    cab.pon("BASEDES", t.baseDes);
    cab.pon("TOTAL", aCentimos(t.total));
    // Groups 1 to 3 carry the company's rates even though no line uses them; group 4 is fixed at
    // 0.
    for (int k = 0; k < 3; ++k) {
        cab.pon(QStringLiteral("IVA%1").arg(k + 1).toLatin1().constData(), t.iva[size_t(k)]);
        cab.pon(QStringLiteral("RE%1").arg(k + 1).toLatin1().constData(), t.re[size_t(k)]);
    }
    cab.pon("IVA4", 0.0);
    cab.pon("RE4", 0.0);

    const QString sqlLinea =
        QStringLiteral("INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, ARTICULO, DESCRIPCION, "
                       "UNIDADES, PVP, DTO, IVA, TOTAL, TEXTO, SERVICIO, FECHA_SERV, AGENDA) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The number, the header, the lines and the appointment marks share one transaction. The
    // number is drawn only once everything to be written is known.
    Transaccion tr(db);
    const int numero = numeroSiguiente(db, QStringLiteral("FV"), f.serie);
    cab.pon("NUMERO", numero);
    cab.pon("NUMDOCU", formaNumDocu(f.serie, numero));
    inserta(db, QStringLiteral("VENTAS"), cab);
    for (Linea &l : lineas) {
        // Each line gets its identity just before its own insert.
        l.valores[0] = db.newId(QStringLiteral("LIN_VEN"));
        db.exec(sqlLinea, l.valores);
    }
    // Marked with the invoice in the same transaction: an invoice whose appointments still read
    // as pending would be made twice. An appointment another workstation invoiced since it was
    // read is left alone, and this invoice is then not made at all.
    const int marcadas =
        db.exec(QStringLiteral("UPDATE AGENDA SET FACTURA = ? WHERE ") + enLista("ID", lista) +
                    QStringLiteral(" AND FICHA = ? AND (FACTURA IS NULL OR NOT EXISTS "
                                   "(SELECT 1 FROM VENTAS V WHERE V.ID = AGENDA.FACTURA))"),
                {id, f.paciente})
            .affected;
    // The count is compared with the rows read under the same patient and key list, so any
    // shortfall leaves without commit.
    if (marcadas != citas.size()) return 0;
    tr.commit();
    return id;
}

bool hazFacturaAgen(const Facturar &f)
{
    try {
        return facturaCitas(Datos()->db(), f) > 0;
    } catch (const DbError &e) {
        avisaFallo(e);
        return false;
    } catch (const std::invalid_argument &) {
        return false; // a key list that is not one
    }
}

QList<int> facturaServicios(Database &db, int pagador, const QString &citas, const QString &serie,
                            const QDate &fecha)
{
    QList<int> hechas;
    const QMap<int, QStringList> porPaciente = citasPorPaciente(db, citas);
    if (porPaciente.isEmpty()) return hechas;
    Facturar f;
    f.pagador = pagador;
    // The payer's own FORMAPAGO is used for every patient's invoice.
    f.formaPago = db.scalar(QStringLiteral("SELECT FORMAPAGO FROM CLIENTES WHERE ID = ?"), {pagador}).toInt();
    f.fecha = fecha;
    f.serie = serie;
    // Each patient's invoice is asked for with that patient's own appointments of the list.
    for (auto it = porPaciente.cbegin(); it != porPaciente.cend(); ++it) {
        f.paciente = it.key();
        f.citas = it.value().join(QLatin1Char(','));
        // Each patient goes through facturaCitas separately. A patient whose appointments were all
        // invoiced meanwhile gives 0 and is skipped, while a DbError leaves the loop.
        const int id = facturaCitas(db, f);
        if (id > 0) hechas << id;
    }
    return hechas;
}

QList<QPair<int, QString>> candidatosPagador(const QString &ids)
{
    QList<QPair<int, QString>> out;
    const QString lista = sqlIntegerList(ids);
    // An empty list returns no candidates without running a query; the rows come ordered by ID.
    if (lista.isEmpty()) return out;
    const Database::Result r =
        Datos()->db().exec(QStringLiteral("SELECT ID, NOMBRE FROM CLIENTES WHERE ID IN (") + lista +
                           QStringLiteral(") ORDER BY ID"));
    for (const Database::Row &row : r.rows)
        out << qMakePair(row.value(0).toInt(), dbText(row.value(1)));
    return out;
}

int formaPagoCliente(int id)
{
    return Datos()->db().scalar(QStringLiteral("SELECT FORMAPAGO FROM CLIENTES WHERE ID = ?"), {id}).toInt();
}

Facturar peticionDeCita(int idCita)
{
    Facturar f;
    const Fila c = leeFila(Datos()->db(), QStringLiteral("SELECT * FROM VAGENDA WHERE ID = ?"), {idCita});
    // A missing appointment returns the default request, with no appointments, no payer candidates
    // and no patient.
    if (c.vacia()) return f;
    const int ficha = c["FICHA"].toInt();
    const int seguro = c["ID_SEGURO"].toInt();
    // The patient is listed first, and the insurer second only when the appointment has one.
    f.candidatos = QString::number(ficha);
    if (seguro != 0) f.candidatos += QLatin1Char(',') + QString::number(seguro);
    f.paciente = ficha;
    f.nombrePaciente = dbText(c["NOM_FICHA"]);
    f.servicio = dbText(c["ID_SERVICIO"]);
    f.nombreServicio = dbText(c["NOM_SERVICIO"]);
    // The product price is scaled by 10000 and rounded to the nearest integer: 45.5 gives 455000,
    // which facturaCitas divides back.
    f.importe = qint64(std::llround(buscaProductoPrecio(f.servicio) * 10000.0));
    f.citas = QString::number(idCita);
    return f;
}
