/*
 * Reads vCard text into ContactoVCard values and files them as rows of the OTROS table. leeVCards
 * normalises line ends and unfolds continued lines. It then parses each content line into a
 * Propiedad and groups properties between BEGIN:VCARD and END:VCARD; completa picks one name,
 * address, phone, fax and email per card. importaContactos matches each contact by clave() against
 * ID_ORG and either updates the matched row or inserts a new one, all inside one transaction.
 * syncOutlook asks for confirmation, reads the files, collects warnings per file and runs the
 * import.
 */
#include "vcard.h"

#include "data/database.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// One parsed content line.
struct Propiedad
{
    QString nombre;    ///< upper case, without group
    QStringList tipos; ///< TYPE values (and 2.1 bare parameters), lower case
    bool qp = false;   ///< quoted-printable (2.1)
    // Set by a PREF parameter or by a bare "pref" type.
    bool pref = false;
    QString valor; ///< raw value, escapes still in
};

// "=" followed by two hex digits becomes that byte, and all other characters are copied; the bytes
// are then decoded as UTF-8. Example: "caf=C3=A9" gives "café". An "=" with fewer than two
// characters after it is copied literally.
QString decodificaQP(const QString &s)
{
    QByteArray out;
    const QByteArray in = s.toLatin1();
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// Splits a structured value on unescaped ';' and undoes the escapes of each component.
QStringList componentes(const QString &valor, QChar sep = QLatin1Char(';'))
{
    // Escaped \n or \N becomes a newline, and any other escaped character is kept as is, so "\;"
    // gives ";". A trailing lone backslash is kept. Example: "Doe;John;;;" gives ["Doe", "John",
    // "", "", ""]. The result always has at least one element.
    QStringList out;
    QString cur;
    for (int i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        if (c == QLatin1Char('\\') && i + 1 < valor.size()) {
            const QChar n = valor[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                cur += QLatin1Char('\n');
            else
                cur += n;
        } else if (c == sep) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

QString texto(const QString &valor)
{
    // A plain text value: commas and semicolons are escaped, never separators here.
    return componentes(valor, QChar(0xFFFF)).value(0);
}

// One content line; false when it is not one (no colon, no name).
bool parseaLinea(const QString &linea, Propiedad &p)
{
    // The first colon outside double quotes ends the name and parameters, so a quoted parameter
    // value may contain ':'. A line with no colon, or one at position 0, is rejected.
    int dosPuntos = -1;
    bool comillas = false;
    for (int i = 0; i < linea.size(); ++i) {
        const QChar c = linea[i];
        if (c == QLatin1Char('"'))
            comillas = !comillas;
        else if (c == QLatin1Char(':') && !comillas) {
            dosPuntos = i;
            break;
        }
    }
    if (dosPuntos <= 0) return false;
    const QStringList partes = linea.left(dosPuntos).split(QLatin1Char(';'));
    QString nombre = partes[0].trimmed().toUpper();
    const int punto = nombre.lastIndexOf(QLatin1Char('.'));
    // A group prefix is dropped: "item1.EMAIL" gives "EMAIL".
    if (punto >= 0) nombre = nombre.mid(punto + 1);
    if (nombre.isEmpty()) return false;
    p = Propiedad();
    p.nombre = nombre;
    for (int i = 1; i < partes.size(); ++i) {
        const QString param = partes[i].trimmed();
        const int igual = param.indexOf(QLatin1Char('='));
        const QString clave = (igual < 0 ? param : param.left(igual)).toUpper();
        const QString valor = igual < 0 ? QString() : param.mid(igual + 1).remove(QLatin1Char('"'));
        // Bare parameters (2.1 style, such as HOME) count as types, except QUOTED-PRINTABLE, which
        // sets qp.
        if (igual < 0) {
            if (clave == QLatin1String("QUOTED-PRINTABLE"))
                p.qp = true;
            else
                p.tipos << clave.toLower();
        } else if (clave == QLatin1String("TYPE")) {
            for (const QString &t : valor.split(QLatin1Char(',')))
                p.tipos << t.trimmed().toLower();
        } else if (clave == QLatin1String("ENCODING") &&
                   valor.toUpper() == QLatin1String("QUOTED-PRINTABLE")) {
            p.qp = true;
        } else if (clave == QLatin1String("PREF")) {
            p.pref = true;
        }
    }
    if (p.tipos.contains(QStringLiteral("pref"))) p.pref = true;
    p.valor = linea.mid(dosPuntos + 1);
    // Only the quoted-printable encoding is undone here; backslash escapes stay for componentes
    // and texto.
    if (p.qp) p.valor = decodificaQP(p.valor);
    return true;
}

QString unaLinea(const QString &s, int max)
{
    // Newlines become ", ", control characters are removed, and the result is trimmed and cut to
    // max. Example: "Calle 1\nPiso 2" gives "Calle 1, Piso 2".
    QString t = s;
    t.replace(QLatin1Char('\n'), QStringLiteral(", "));
    return sinControles(t, false).trimmed().left(max);
}

void completa(ContactoVCard &c, const QList<Propiedad> &props)
{
    // Later UID, FN and ORG lines overwrite earlier ones. ROLE fills cargo only while it is empty,
    // so TITLE wins in either order.
    const Propiedad *adr = nullptr, *tel = nullptr, *fax = nullptr, *email = nullptr;
    QString n;
    for (const Propiedad &p : props) {
        const bool casa = p.tipos.contains(QStringLiteral("home"));
        if (p.nombre == QLatin1String("UID"))
            c.uid = texto(p.valor).trimmed();
        else if (p.nombre == QLatin1String("FN"))
            c.nombreCompleto = texto(p.valor).trimmed();
        else if (p.nombre == QLatin1String("N")) {
            const QStringList k = componentes(p.valor);
            // N holds family;given and becomes "given family". "Doe;John;;;" gives "John Doe",
            // which is used only when FN is missing or empty.
            n = (k.value(1) + QLatin1Char(' ') + k.value(0)).trimmed();
        } else if (p.nombre == QLatin1String("ORG"))
            c.organizacion = componentes(p.valor).value(0).trimmed();
        else if (p.nombre == QLatin1String("TITLE"))
            c.cargo = texto(p.valor).trimmed();
        else if (p.nombre == QLatin1String("ROLE")) {
            if (c.cargo.isEmpty()) c.cargo = texto(p.valor).trimmed();
        } else if (p.nombre == QLatin1String("ADR")) {
            // The home address; a card without one gives its first address.
            if (!adr || (casa && !adr->tipos.contains(QStringLiteral("home")))) adr = &p;
        } else if (p.nombre == QLatin1String("TEL")) {
            if (p.tipos.contains(QStringLiteral("fax"))) {
                // Faxes and phones are chosen separately: the first one is kept unless a
                // home-typed one appears after a non-home one.
                if (!fax || (casa && !fax->tipos.contains(QStringLiteral("home")))) fax = &p;
            } else if (!tel || (casa && !tel->tipos.contains(QStringLiteral("home")))) {
                tel = &p;
            }
        } else if (p.nombre == QLatin1String("EMAIL")) {
            // The first email is kept unless a later one is marked pref while the current one is
            // not.
            if (!email || (p.pref && !email->pref)) email = &p;
        }
    }
    if (c.nombreCompleto.isEmpty()) c.nombreCompleto = n;
    if (adr) {
        // ADR components: street at 2, extended address at 1 appended after ", ", locality at 3,
        // postal code at 5. Example: ";;Main St 1;Town;;12345;" gives "Main St 1", "Town" and
        // "12345".
        const QStringList k = componentes(adr->valor);
        c.calle =
            (k.value(2) + (k.value(1).isEmpty() ? QString() : QStringLiteral(", ") + k.value(1))).trimmed();
        c.poblacion = k.value(3).trimmed();
        c.codigoPostal = k.value(5).trimmed();
    }
    const auto numero = [](const Propiedad *p) {
        if (!p) return QString();
        QString v = texto(p->valor).trimmed();
        // A "tel:" URI prefix is dropped, matched case-insensitively.
        if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) v = v.mid(4);
        return v;
    };
    c.telefono = numero(tel);
    c.fax = numero(fax);
    if (email) {
        c.email = texto(email->valor).trimmed();
        if (c.email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) c.email = c.email.mid(7);
    }
}

} // namespace

QString ContactoVCard::clave() const
{
    // The UID itself is the key when it is non-empty, at most 200 characters and free of control
    // characters. Otherwise the key is "vcard:" plus the SHA-1 hex of the UID. Without a UID, it
    // hashes the lowercased name|organisation|email|phone, so such a contact matches an earlier
    // import only while those four values stay the same.
    if (!uid.isEmpty() && uid.size() <= 200 && sinControles(uid, false) == uid) return uid;
    const QString base = uid.isEmpty() ? (nombreCompleto + QLatin1Char('|') + organizacion +
                                          QLatin1Char('|') + email + QLatin1Char('|') + telefono)
                                             .toLower()
                                       : uid;
    return QStringLiteral("vcard:") +
           QString::fromLatin1(QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QList<ContactoVCard> leeVCards(const QByteArray &datos, QStringList *avisos)
{
    QList<ContactoVCard> out;
    QString texto = QString::fromUtf8(datos);
    // A leading byte-order mark is removed, and CRLF or lone CR become LF.
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList crudas = texto.split(QLatin1Char('\n'));

    // Unfolding: a line that starts with a blank continues the one before; a 2.1
    // quoted-printable line that ends in '=' continues on the next.
    struct Linea
    {
        QString texto;
        int numero;
    };
    QList<Linea> lineas;
    for (int i = 0; i < crudas.size(); ++i) {
        const QString &l = crudas[i];
        // A line starting with a space or tab is appended to the previous one, minus that single
        // character.
        if (!lineas.isEmpty() && !l.isEmpty() && (l[0] == QLatin1Char(' ') || l[0] == QLatin1Char('\t'))) {
            lineas.last().texto += l.mid(1);
            continue;
        }
        // The soft break is recognised only when "QUOTED-PRINTABLE" appears somewhere in the line
        // built so far, in any case.
        if (!lineas.isEmpty() && lineas.last().texto.endsWith(QLatin1Char('=')) &&
            lineas.last().texto.contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            lineas.last().texto.chop(1);
            lineas.last().texto += l;
            continue;
        }
        // Each logical line keeps the 1-based number of its first physical line for the warnings.
        lineas.append({l, i + 1});
    }

    bool dentro = false;
    QList<Propiedad> props;
    // Builds a contact from the properties gathered so far and clears them for the next card.
    const auto cierra = [&] {
        ContactoVCard c;
        completa(c, props);
        out.append(c);
        props.clear();
    };
    for (const Linea &l : lineas) {
        if (l.texto.trimmed().isEmpty()) continue;
        Propiedad p;
        // A line that is not a content line is reported with its number and skipped.
        if (!parseaLinea(l.texto, p)) {
            if (avisos) *avisos << buscaTraduccion(6620).arg(l.numero);
            continue;
        }
        if (p.nombre == QLatin1String("BEGIN") && p.valor.trimmed().toUpper() == QLatin1String("VCARD")) {
            if (dentro) {
                // A card that never ended: what it had is kept.
                if (avisos) *avisos << buscaTraduccion(6620).arg(l.numero);
                cierra();
            }
            dentro = true;
            continue;
        }
        if (p.nombre == QLatin1String("END") && p.valor.trimmed().toUpper() == QLatin1String("VCARD")) {
            if (dentro) cierra();
            dentro = false;
            continue;
        }
        // Lines outside any card are dropped without a warning.
        if (!dentro) continue;
        // Pictures, sounds and keys are never imported: drop them before they are kept.
        if (p.nombre == QLatin1String("PHOTO") || p.nombre == QLatin1String("LOGO") ||
            p.nombre == QLatin1String("SOUND") || p.nombre == QLatin1String("KEY"))
            continue;
        props.append(p);
    }
    // Input that ends inside a card is reported at its last line (0 with no lines), and the card
    // is still kept.
    if (dentro) {
        if (avisos) *avisos << buscaTraduccion(6620).arg(lineas.isEmpty() ? 0 : lineas.last().numero);
        cierra();
    }
    return out;
}

ResultadoImportacion importaContactos(Database &db, const QList<ContactoVCard> &contactos,
                                      const QString &pais)
{
    ResultadoImportacion r;
    // Maps every ID_ORG already in OTROS to its row ID, so repeated imports update rows instead of
    // duplicating them.
    QHash<QString, int> previos;
    for (const auto &f :
         db.exec(QStringLiteral("SELECT ID_ORG, ID FROM OTROS WHERE ID_ORG IS NOT NULL")).rows)
        previos.insert(dbText(f[0]), f[1].toInt());
    Transaccion t(db);
    for (const ContactoVCard &c : contactos) {
        const QString persona = unaLinea(c.nombreCompleto, 100);
        const QString org = unaLinea(c.organizacion, 100);
        // The organisation names the row and the person falls back in. When both are empty, the
        // contact is skipped and reported by its email, or by its UID when there is no email.
        const QString nombre = org.isEmpty() ? persona : org;
        if (nombre.isEmpty()) {
            ++r.omitidos;
            r.avisos << buscaTraduccion(6621) + (c.email.isEmpty() ? c.uid : c.email);
            continue;
        }
        const QString clave = c.clave();
        const QVariantList valores = {nombre,
                                      persona,
                                      unaLinea(c.cargo, 100),
                                      unaLinea(c.calle, 100),
                                      unaLinea(c.poblacion, 100),
                                      unaLinea(c.codigoPostal, 15),
                                      unaLinea(c.telefono, 50),
                                      unaLinea(c.fax, 25),
                                      unaLinea(c.email, 100)};
        const int previo = previos.value(clave, 0);
        if (previo > 0) {
            QVariantList p = valores;
            p << previo;
            const auto u =
                db.exec(QStringLiteral("UPDATE OTROS SET NOMBRE = ?, CONTACTO = ?, CARGO = ?, DOMICILIO = ?, "
                                       "POBLACION = ?, CDPOSTAL = ?, TELEFONOS = ?, FAX = ?, EMAIL = ?, "
                                       "GRUPO = 5 WHERE ID = ?"),
                        p);
            // If no row was affected, the matched row is gone, and the code falls through to
            // insert a fresh one.
            if (u.affected > 0) {
                ++r.actualizados;
                continue;
            }
        }
        const int id = db.newId(QStringLiteral("CONTADOR"));
        QVariantList p = valores;
        p << clave << pais << id;
        db.exec(QStringLiteral(
                    "INSERT INTO OTROS (NOMBRE, CONTACTO, CARGO, DOMICILIO, POBLACION, CDPOSTAL, TELEFONOS, "
                    "FAX, EMAIL, ID_ORG, PAIS, ID, GRUPO, ES_OPORTUNIDAD, ES_CONTACTO) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 5, 0, 0)"),
                p);
        // Recording the new key makes a repeat of the same contact later in this batch update this
        // row instead of inserting again.
        previos.insert(clave, id);
        ++r.nuevos;
    }
    t.commit();
    return r;
}

bool syncOutlook(const QStringList &archivos, ResultadoImportacion *resultado)
{
    // Nothing is read until the user confirms.
    if (!Confirm(buscaTraduccion(587))) return false;
    QList<ContactoVCard> todos;
    QStringList avisos;
    for (const QString &a : archivos) {
        QFile f(a);
        if (!f.open(QIODevice::ReadOnly)) {
            // An unreadable file is reported by path and skipped; the other files still import.
            avisos << buscaTraduccion(6622) + a;
            continue;
        }
        QStringList deEste;
        todos += leeVCards(f.readAll(), &deEste);
        for (const QString &x : deEste)
            avisos << QFileInfo(a).fileName() + QStringLiteral(": ") + x;
    }
    ResultadoImportacion r;
    try {
        r = importaContactos(Datos()->db(), todos, Reglas::paisEmpresa());
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(6604), e.message());
        // On a database error the message is shown, false is returned, and resultado is left
        // untouched.
        return false;
    }
    // Warnings from reading the files come before the ones from the import.
    r.avisos = avisos + r.avisos;
    if (resultado) *resultado = r;
    return true;
}
