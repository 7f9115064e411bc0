/*
 * Fills letter templates with contact and invoice data and delivers them by printing, by the
 * desktop mail client or over SMTP, optionally storing each text as a communication.
 * filaCombinacion and filaFicha build a FilaMerge from a dataset row and pass it to hazMerge,
 * which replaces the placeholders of the field ids that leeCamposXml reads from the file
 * archivoCampos names. ejecutaMerge then takes the rows to the report engine through FuenteMerge,
 * or sends them with enviaMerge. guardaComunicaciones writes ENVIOS_DETALLE rows in one
 * transaction, grouping new ones under a shared ENVIOS batch. leeComunicacion and filaComunicacion
 * load a stored text back as a row.
 */
#include "mail/combinacion.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/lib01_mail.h"
#include "mail/mime.h"
#include "reports/informes.h"
#include "sales/lib01_ventas.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <atomic>

namespace {

// The placeholders the merge knows: field text id, group text id, column.
struct Marcador
{
    // campo and grupo are text ids passed to buscaTraduccion to build the placeholder; columna
    // must be a name in columnas(), because valorCampo finds the value through its index there.
    const char *campo;
    const char *grupo;
    const char *columna;
};
// Columns with no entry here, such as EMAIL, CODIGO or TEXTO, have no placeholder: marcador gives
// null for them and hazMerge and valorCampo skip them.
const Marcador kMarcadores[] = {{"51", "87", "NOMBRE"},
                                {"50", "87", "CIF"},
                                {"103", "87", "NOMBREFISCAL"},
                                {"249", "87", "CONTACTO"},
                                {"55", "87", "CARGO"},
                                {"52", "87", "DOMICILIO"},
                                {"53", "87", "POBLACION"},
                                {"56", "87", "CDPOSTAL"},
                                {"57", "87", "PROVINCIA"},
                                {"58", "87", "TELEFONOS"},
                                {"288", "289", "PRODUCTO_NOMBRE"},
                                {"43", "40", "FACTURA_NUMERO"},
                                {"108", "40", "FACTURA_FECHA"},
                                {"88", "40", "FACTURA_BASE"},
                                {"89", "40", "FACTURA_IVA"},
                                {"90", "40", "FACTURA_RET"},
                                {"91", "40", "FACTURA_TOTAL"}};

// Linear search on the field text id; an id not in the table gives nullptr.
const Marcador *marcador(const QString &campoId)
{
    for (const Marcador &m : kMarcadores)
        if (campoId == QLatin1String(m.campo)) return &m;
    return nullptr;
}

// The position of each name is the index columna() switches on (0 is CODIGO, 22 is GRUPO), so
// reordering this list means changing that switch too. FuenteMerge::campo also looks names up
// here.
const QStringList &columnas()
{
    static const QStringList c = {
        QStringLiteral("CODIGO"),          QStringLiteral("NOMBRE"),         QStringLiteral("CIF"),
        QStringLiteral("NOMBREFISCAL"),    QStringLiteral("CONTACTO"),       QStringLiteral("CARGO"),
        QStringLiteral("DOMICILIO"),       QStringLiteral("POBLACION"),      QStringLiteral("CDPOSTAL"),
        QStringLiteral("PROVINCIA"),       QStringLiteral("TELEFONOS"),      QStringLiteral("EMAIL"),
        QStringLiteral("PRODUCTO_NOMBRE"), QStringLiteral("FACTURA_NUMERO"), QStringLiteral("FACTURA_FECHA"),
        QStringLiteral("FACTURA_BASE"),    QStringLiteral("FACTURA_IVA"),    QStringLiteral("FACTURA_RET"),
        QStringLiteral("FACTURA_TOTAL"),   QStringLiteral("TEXTO"),          QStringLiteral("ID"),
        QStringLiteral("IDENVIO"),         QStringLiteral("GRUPO")};
    return c;
}

// Invoice amounts are null when the row has no invoice, and the date is null when invalid, so a
// report shows a blank rather than 0 or a bad date. An index outside 0 to 22 also gives null.
QVariant columna(const FilaMerge &f, int i)
{
    switch (i) {
    case 0:
        return f.codigo;
    case 1:
        return f.nombre;
    case 2:
        return f.cif;
    case 3:
        return f.nombreFiscal;
    case 4:
        return f.contacto;
    case 5:
        return f.cargo;
    case 6:
        return f.domicilio;
    case 7:
        return f.poblacion;
    case 8:
        return f.cdPostal;
    case 9:
        return f.provincia;
    case 10:
        return f.telefonos;
    case 11:
        return f.email;
    case 12:
        return f.productoNombre;
    case 13:
        return f.facturaNumero;
    case 14:
        return f.facturaFecha.isValid() ? QVariant(f.facturaFecha) : QVariant();
    case 15:
        return f.conFactura ? QVariant(f.facturaBase) : QVariant();
    case 16:
        return f.conFactura ? QVariant(f.facturaIva) : QVariant();
    case 17:
        return f.conFactura ? QVariant(f.facturaRet) : QVariant();
    case 18:
        return f.conFactura ? QVariant(f.facturaTotal) : QVariant();
    case 19:
        return f.texto;
    case 20:
        return f.id;
    case 21:
        return f.idEnvio;
    case 22:
        return f.grupo;
    }
    return {};
}

} // namespace

// Exact match first, then case-insensitive: "nombre" gives 1, and an unknown name gives -1.
int FuenteMerge::campo(const QString &nombre) const
{
    const int i = columnas().indexOf(nombre);
    if (i >= 0) return i;
    for (int k = 0; k < columnas().size(); ++k)
        if (columnas().at(k).compare(nombre, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

// A row outside the list gives null; an unknown column index gives null through columna. m_filas
// is only pointed at, so the vector must outlive this source.
QVariant FuenteMerge::valor(int fila, int campo) const
{
    if (fila < 0 || fila >= m_filas->size()) return {};
    return columna(m_filas->at(fila), campo);
}

bool leeCamposXml(const QString &archivo, QStringList *campos, QString *error)
{
    campos->clear();
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = archivo + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // Document element, group elements, field elements: only the fields' "text" is read.
    QXmlStreamReader x(&f);
    // Depth of open elements: 1 is the document, 2 a group, 3 a field; only depth-3 elements are
    // read, and deeper ones are ignored.
    int nivel = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++nivel;
            if (nivel == 3) {
                const QString t = x.attributes().value(QLatin1String("text")).toString().trimmed();
                // Fields with an empty or blank "text" are skipped.
                if (!t.isEmpty()) *campos << t;
            }
        } else if (x.isEndElement()) {
            --nivel;
        }
    }
    // On a parse error the partial list is dropped, so a caller never works with half the fields;
    // the message reads "file:line:column: reason".
    if (x.hasError()) {
        campos->clear();
        if (error)
            *error = QStringLiteral("%1:%2:%3: %4")
                         .arg(archivo)
                         .arg(x.lineNumber())
                         .arg(x.columnNumber())
                         .arg(x.errorString());
        return false;
    }
    return true;
}

// The text a placeholder turns into: the invoice date in the locale's short format, the amounts in
// the locale's currency, other columns as their plain value. An id without a Marcador gives an
// empty string.
QString valorCampo(const FilaMerge &f, const QString &campoId)
{
    const Marcador *m = marcador(campoId);
    if (!m) return {};
    const QString c = QLatin1String(m->columna);
    const QLocale loc;
    // With no invoice in the row, every amount becomes an empty string instead of a currency zero.
    auto dinero = [&](double v) { return f.conFactura ? loc.toCurrencyString(v) : QString(); };
    if (c == QLatin1String("FACTURA_FECHA"))
        return f.facturaFecha.isValid() ? loc.toString(f.facturaFecha, QLocale::ShortFormat) : QString();
    if (c == QLatin1String("FACTURA_BASE")) return dinero(f.facturaBase);
    if (c == QLatin1String("FACTURA_IVA")) return dinero(f.facturaIva);
    if (c == QLatin1String("FACTURA_RET")) return dinero(f.facturaRet);
    if (c == QLatin1String("FACTURA_TOTAL")) return dinero(f.facturaTotal);
    // The column name's index in columnas() is the case number in columna().
    return columna(f, columnas().indexOf(c)).toString();
}

// Replaces every placeholder of the given field ids in fila.texto, keeping each placeholder's
// character format.
void hazMerge(FilaMerge &fila, const QStringList &campos)
{
    QTextDocument doc;
    // Plain-text templates are loaded as plain text, so characters such as "<" stay literal.
    if (Qt::mightBeRichText(fila.texto))
        doc.setHtml(fila.texto);
    else
        doc.setPlainText(fila.texto);
    bool cambiado = false;
    for (const QString &id : campos) {
        const Marcador *m = marcador(id);
        if (!m) continue;
        // The placeholder uses the translated texts of the current language: with group text G and
        // field text F it is "[G.F]". QTextDocument::find without flags also matches it
        // case-insensitively.
        const QString ph = QLatin1Char('[') + buscaTraduccion(QLatin1String(m->grupo)) + QLatin1Char('.') +
                           buscaTraduccion(QLatin1String(m->campo)) + QLatin1Char(']');
        const QString valor = valorCampo(fila, id);
        QTextCursor c = doc.find(ph, 0);
        while (!c.isNull()) {
            // The value takes the look of the placeholder's first character.
            QTextCursor primero(&doc);
            // A cursor's charFormat is that of the character before its position, so start plus
            // one gives the format of the opening bracket.
            primero.setPosition(c.selectionStart() + 1);
            const QTextCharFormat fmt = primero.charFormat();
            c.insertText(valor, fmt);
            cambiado = true;
            // The search resumes after the inserted value, so a value that itself contains the
            // placeholder is not replaced again and cannot loop.
            c = doc.find(ph, c.position());
        }
    }
    // The text is rewritten as HTML only after a replacement; a plain template with no placeholder
    // found stays as it was.
    if (cambiado) fila.texto = doc.toHtml();
}

void guardaComunicaciones(QVector<FilaMerge> &filas, const OpcionesMerge &op)
{
    // Same as the overload below, on the application's database.
    guardaComunicaciones(Datos()->db(), filas, op);
}

void guardaComunicaciones(Database &db, QVector<FilaMerge> &filas, const OpcionesMerge &op)
{
    // commit is reached only if every statement below returns; a DbError thrown on any row leaves
    // before it.
    Transaccion t(db);
    // New ids are held here and written into filas only after commit, so an exception leaves the
    // rows' ids unchanged.
    QVector<int> nuevos(filas.size(), 0), envios(filas.size(), 0);
    int lote = 0; // the batch of this run's new rows, made when the first one needs it
    for (int i = 0; i < filas.size(); ++i) {
        const FilaMerge &f = filas[i];
        // These six values are in the column order of both the UPDATE and the INSERT; each
        // statement then appends its own trailing values.
        const QVariantList comunes{f.codigo, op.plantilla, op.asunto, op.fecha.date(), op.destino, f.texto};
        // A communication run again updates its row; one deleted meanwhile is written anew.
        const bool existe =
            f.id > 0 &&
            db.exec(QStringLiteral("UPDATE ENVIOS_DETALLE SET ORIGEN = ?, PLANTILLA = ?, DESCRIPCION = ?, "
                                   "FECHA = ?, DESTINO = ?, TEXTO = ?") +
                        (f.idEnvio > 0 ? QStringLiteral(", ENVIO = ") + QString::number(f.idEnvio)
                                       : QString()) +
                        QStringLiteral(" WHERE ID = ?"),
                    comunes + QVariantList{f.id})
                    .affected > 0;
        // ENVIO is changed on an update only when the row already has a batch; with no batch the
        // stored row keeps the one it had.
        if (existe) {
            nuevos[i] = f.id;
            envios[i] = f.idEnvio;
        } else {
            // A new row keeps its own batch if it has one; otherwise all such rows of this run
            // share one ENVIOS row, inserted for the first of them with that row's group. Three
            // new rows with no batch give one ENVIOS insert and three ENVIOS_DETALLE inserts.
            int envio = f.idEnvio;
            if (envio <= 0) {
                if (lote == 0) {
                    lote = db.newId(QStringLiteral("ENVIOS"));
                    db.exec(QStringLiteral("INSERT INTO ENVIOS (ID, DESCRIPCION, FECHA, DESTINO, PLANTILLA, "
                                           "GRUPO) VALUES (?, ?, ?, ?, ?, ?)"),
                            {lote, op.asunto, op.fecha.date(), op.destino, op.plantilla, f.grupo});
                }
                envio = lote;
            }
            const int id = db.newId(QStringLiteral("ENVIOS_DETALLE"));
            db.exec(
                QStringLiteral("INSERT INTO ENVIOS_DETALLE (ORIGEN, PLANTILLA, DESCRIPCION, FECHA, DESTINO, "
                               "TEXTO, ENVIO, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                comunes + QVariantList{envio, id});
            nuevos[i] = id;
            envios[i] = envio;
        }
    }
    // Only after this commit are the held ids copied into the rows.
    t.commit();
    // Only once everything is stored do the rows learn their ids.
    for (int i = 0; i < filas.size(); ++i) {
        filas[i].id = nuevos[i];
        filas[i].idEnvio = envios[i];
    }
}

// One SMTP session serves every row; seguir is asked before each row with its index and the row
// count, and false stops the run marked as cancelled. filasEnviadas keeps indexes into filas, in
// order.
ResultadoEnvioMerge enviaMerge(const SmtpServidor &srv, const QString &remitente,
                               const QVector<FilaMerge> &filas, const QString &asunto,
                               const std::function<bool(int, int)> &seguir)
{
    ResultadoEnvioMerge r;
    SesionSmtp sesion(srv);
    for (int i = 0; i < filas.size(); ++i) {
        if (seguir && !seguir(i, filas.size())) {
            r.cancelado = true;
            break;
        }
        const FilaMerge &f = filas[i];
        if (f.email.trimmed().isEmpty()) {
            ++r.sinDireccion;
            continue;
        }
        MensajeCorreo m;
        m.remitente = remitente;
        m.destinatario = f.email.trimmed();
        m.nombreDestinatario = f.nombre;
        m.asunto = asunto;
        m.html = f.texto;
        QString error;
        const QByteArray mime = construyeMime(m, &error);
        // A message that cannot be built is logged for that address and the run goes on with the
        // next row.
        if (mime.isEmpty()) {
            r.errores << m.destinatario + QStringLiteral(": ") + error;
            continue;
        }
        const ResultadoSmtp res = sesion.envia(remitente, {m.destinatario}, mime);
        if (res.ok) {
            ++r.enviados;
            r.filasEnviadas << i;
            continue;
        }
        r.errores << m.destinatario + QStringLiteral(": ") + res.mensaje(srv);
        // A refused address is that row's problem; anything else is the server's, and would
        // fail every following row the same way.
        const bool soloEsta =
            res.fase == FaseSmtp::RcptTo || (res.fase == FaseSmtp::Data && res.codigo >= 400);
        // Only a recipient refused at RCPT TO, or a DATA reply of 400 or more, lets the run
        // continue; a failure in any other phase, such as connecting, ends it.
        if (!soloEsta) break;
    }
    return r;
}

namespace {

// Stores the texts; a refusal of the database is shown and ends the run.
bool guarda(QVector<FilaMerge> &filas, const OpcionesMerge &op)
{
    try {
        guardaComunicaciones(filas, op);
        return true;
    } catch (const DbError &e) {
        // Text 6516 is the title and the database's message the body.
        MostrarError(buscaTraduccion(6516), e.message());
        return false;
    }
}

} // namespace

// Returns whether anything was printed or sent. A subject is required when saving or when destino
// is 1; destino 0 prints, and any other value goes through mail.
bool ejecutaMerge(QVector<FilaMerge> &filas, const OpcionesMerge &op)
{
    if (op.asunto.trimmed().isEmpty() && (op.guardar || op.destino == 1)) {
        mensaje(buscaTraduccion(180));
        return false;
    }
    if (op.destino == 0) {
        // Printing stores every row before printing, while mail stores only the rows actually
        // sent.
        if (op.guardar && !guarda(filas, op)) return false;
        TInformes *inf = TInformes::instance();
        if (!inf) return false;
        FuenteMerge fuente(&filas);
        // The report engine is given a pointer to this local source, so it is detached again
        // before the source goes out of scope.
        inf->ponMerge(&fuente);
        const bool ok = inf->imprimeFichero(QStringLiteral("pt1"), true);
        inf->ponMerge(nullptr);
        return ok;
    }

    const AjustesCorreo a = leeAjustesCorreo();
    ResultadoEnvioMerge r;
    // Each message is opened in the desktop client as the plain text of its HTML; the first
    // failure to open stops the loop, and a row counts as sent once the client opened it.
    if (a.escritorio()) {
        for (int i = 0; i < filas.size(); ++i) {
            const FilaMerge &f = filas[i];
            if (f.email.trimmed().isEmpty()) {
                ++r.sinDireccion;
                continue;
            }
            QTextDocument d;
            d.setHtml(f.texto);
            if (!abreClienteCorreo(f.email.trimmed(), f.nombre, op.asunto, d.toPlainText())) break;
            ++r.enviados;
            r.filasEnviadas << i;
        }
    } else {
        // The conversation runs on a worker thread; this one keeps the windows painting and the
        // status line counting.
        std::atomic_int hecho{0};
        // The worker writes r and hecho; hecho is atomic because the timer reads it on this
        // thread, and r is read only after wait().
        QThread *hilo = QThread::create([&] {
            r = enviaMerge(a.servidor, a.remitenteCombinacion, filas, op.asunto, [&](int i, int) {
                hecho = i;
                return true;
            });
        });
        QEventLoop bucle;
        QObject::connect(hilo, &QThread::finished, &bucle, &QEventLoop::quit);
        QTimer reloj;
        // Every 100 ms the status line shows the index of the row being sent against the row
        // count.
        QObject::connect(&reloj, &QTimer::timeout, &bucle,
                         [&] { messageSink()->progress(hecho, filas.size()); });
        reloj.start(100);
        hilo->start();
        // The loop is skipped if the thread has already ended; ExcludeUserInputEvents keeps clicks
        // and keys from reaching the windows while the messages go out.
        if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
        // The thread must be finished before it is deleted and before r is read.
        hilo->wait();
        delete hilo;
        // Progress 0 of 0 clears the status line's count.
        messageSink()->progress(0, 0);
    }
    // Only sent rows are stored; they are copied out, and their new ids copied back by position,
    // because filasEnviadas and enviadas share the same order.
    if (op.guardar && !r.filasEnviadas.isEmpty()) {
        QVector<FilaMerge> enviadas;
        for (int i : r.filasEnviadas)
            enviadas << filas[i];
        if (!guarda(enviadas, op)) return false;
        for (int k = 0; k < r.filasEnviadas.size(); ++k) {
            filas[r.filasEnviadas[k]].id = enviadas[k].id;
            filas[r.filasEnviadas[k]].idEnvio = enviadas[k].idEnvio;
        }
    }
    QString resumen = buscaTraduccion(6515).arg(r.enviados).arg(r.sinDireccion);
    if (!r.errores.isEmpty()) resumen += QStringLiteral("\n\n") + r.errores.join(QLatin1Char('\n'));
    // With no errors the summary is a plain notice; otherwise it is shown with the error lines
    // appended.
    if (r.errores.isEmpty())
        Aviso(resumen);
    else
        mensaje(resumen);
    return r.enviados > 0;
}

// Fields.xml is looked for in the report engine's program folder, or next to the executable when
// there is no report engine.
QString archivoCampos()
{
    const TInformes *inf = TInformes::instance();
    const QString carpeta =
        inf ? inf->carpetaPrograma() : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return carpeta + QStringLiteral("Fields.xml");
}

// A column missing from the list gives a null value, so an empty text, 0 or an invalid date. The
// template is applied with hazMerge before returning.
FilaMerge filaCombinacion(const Dataset *lista, int fila, const QString &plantilla, const QStringList &campos,
                          int grupo)
{
    FilaMerge f;
    auto valor = [&](const char *c) {
        const int i = lista->fieldIndex(QString::fromLatin1(c));
        return i >= 0 ? lista->valueAt(fila, i) : QVariant();
    };
    auto texto = [&](const char *c) { return dbText(valor(c)).trimmed(); };
    f.codigo = valor("ID").toInt();
    f.nombre = texto("NOMBRE");
    f.email = texto("EMAIL");
    f.contacto = texto("CONTACTO");
    f.cif = texto("CIF");
    f.nombreFiscal = texto("NOMBREFISCAL");
    f.cargo = texto("CARGO");
    f.domicilio = texto("DOMICILIO");
    f.poblacion = texto("POBLACION");
    f.cdPostal = texto("CDPOSTAL");
    f.provincia = texto("PROVINCIA");
    f.telefonos = texto("TELEFONOS");
    f.productoNombre = texto("PRODUCTO");
    f.facturaNumero = texto("NUMDOCU");
    f.facturaFecha = valor("FECHA").toDate();
    // Whether the row has an invoice depends on the list having a TOTAL column, not on its value,
    // so a list with TOTAL shows zero amounts as currency.
    f.conFactura = lista->fieldIndex(QStringLiteral("TOTAL")) >= 0;
    f.facturaBase = valor("BASEDES").toDouble();
    f.facturaIva = valor("IMPIVA").toDouble();
    f.facturaRet = valor("IMPIRPF").toDouble();
    f.facturaTotal = valor("TOTAL").toDouble();
    f.texto = plantilla;
    f.grupo = grupo;
    hazMerge(f, campos);
    return f;
}

FilaMerge filaFicha(Dataset *ficha, const QString &plantilla, const QStringList &campos)
{
    FilaMerge f;
    // A missing, closed or empty dataset gives a default row with empty text; the template is not
    // applied.
    if (!ficha || !ficha->isOpen() || ficha->isEmpty()) return f;
    auto texto = [&](const char *c) {
        const QString n = QString::fromLatin1(c);
        return ficha->hasField(n) ? ficha->field(n).asString().trimmed() : QString();
    };
    f.codigo = ficha->hasField(QStringLiteral("ID")) ? ficha->field(QStringLiteral("ID")).asInteger() : 0;
    f.nombre = texto("NOMBRE");
    f.email = texto("EMAIL");
    f.cif = texto("CIF");
    f.nombreFiscal = texto("NOMBREFISCAL");
    f.contacto = texto("CONTACTO");
    f.cargo = texto("CARGO");
    f.domicilio = texto("DOMICILIO");
    f.poblacion = texto("POBLACION");
    f.cdPostal = texto("CDPOSTAL");
    f.telefonos = texto("TELEFONOS");
    // The record keeps its province as a reference; the letter wants its name.
    if (ficha->hasField(QStringLiteral("PROVINCIA"))) {
        const Field p = ficha->field(QStringLiteral("PROVINCIA"));
        // A null or non-positive province reference leaves the province empty.
        if (!p.isNull() && p.asInteger() > 0) f.provincia = nombreProvincia(p.asInteger()).trimmed();
    }
    f.texto = plantilla;
    hazMerge(f, campos);
    return f;
}

// Fills c from one stored communication; returns false, leaving c untouched, when no row has that
// id.
bool leeComunicacion(int id, Comunicacion *c)
{
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT ID, ENVIO, ORIGEN, PLANTILLA, DESTINO, DESCRIPCION, "
                                          "FECHA, TEXTO FROM ENVIOS_DETALLE WHERE ID = ?"),
                           {id});
    if (r.rows.isEmpty()) return false;
    const auto &v = r.rows.first();
    c->id = v[0].toInt();
    c->envio = v[1].toInt();
    c->origen = v[2].toInt();
    c->plantilla = v[3].toInt();
    // Any stored destination other than 1 is read as 0, for example 2 becomes 0.
    c->destino = v[4].toInt() == 1 ? 1 : 0;
    c->asunto = dbText(v[5]);
    c->fecha = v[6].toDate();
    c->texto = dbText(v[7]);
    return true;
}

// Rebuilds a row to resend a stored text as it is: its placeholders were already replaced, so
// hazMerge is not run again.
FilaMerge filaComunicacion(Dataset *ficha, const Comunicacion &c)
{
    FilaMerge f;
    if (ficha && ficha->isOpen() && !ficha->isEmpty()) {
        f.codigo = ficha->field(QStringLiteral("ID")).asInteger();
        f.nombre = ficha->field(QStringLiteral("NOMBRE")).asString().trimmed();
        if (ficha->hasField(QStringLiteral("EMAIL")))
            f.email = ficha->field(QStringLiteral("EMAIL")).asString().trimmed();
    }
    // Without a record to take it from, the code comes from the communication's origin.
    if (f.codigo <= 0) f.codigo = c.origen;
    f.texto = c.texto;
    f.id = c.id;
    f.idEnvio = c.envio;
    return f;
}

// Reopens the shared ZEnv dataset on every communication of one origin; true when there is at
// least one.
bool abreComunicaciones(int origen)
{
    Dataset *z = Datos()->ZEnv;
    z->reopen(QStringLiteral("SELECT * FROM ENVIOS_DETALLE WHERE ORIGEN = ") + QString::number(origen));
    return !z->isEmpty();
}
