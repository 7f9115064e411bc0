/*
 * Reads local mail stores: it builds a tree of mbox files, Maildir folders, Thunderbird ".sbd" and
 * KMail ".directory" subfolders and Maildir++ dot-folders. BuzonCorreo::abre indexes one folder,
 * by file name for Maildir or by byte range for mbox. Headers are then parsed lazily per message
 * and cached, and whole messages are read on demand. parseaMensaje walks a message's MIME
 * structure to find its text and attachments, decoding RFC 2047 headers, RFC 2231 parameters and
 * transfer encodings. abre must run before cabecera, mensaje or leeTodasLasCabeceras.
 */
#include "buzon.h"

#include "data/database.h"
#include "data/traduccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <algorithm>

namespace {

bool esMaildir(const QString &ruta)
{
    // Only cur and new are required; a missing tmp still counts as a Maildir.
    return QFileInfo(ruta + QStringLiteral("/cur")).isDir() &&
           QFileInfo(ruta + QStringLiteral("/new")).isDir();
}

bool esMbox(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // An empty or unreadable file is not an mbox.
    return f.read(5) == "From ";
}

QString decodifica(const QByteArray &bytes, const QByteArray &charset)
{
    const QByteArray cs = charset.trimmed().toLower();
    // US-ASCII is a subset of UTF-8, so both use the same decoder.
    if (cs.isEmpty() || cs == "utf-8" || cs == "utf8" || cs == "us-ascii") {
        QStringDecoder d(QStringDecoder::Utf8);
        const QString s = d.decode(bytes);
        // Mail without a declared charset is often Latin-1: do not show replacement marks.
        if (!d.hasError() || !cs.isEmpty()) return s;
        return QString::fromLatin1(bytes);
    }
    // QStringDecoder takes the charset by name; an unknown name makes it invalid, and the bytes
    // are then read as Latin-1.
    QStringDecoder d(cs.constData());
    if (!d.isValid()) return QString::fromLatin1(bytes);
    return d.decode(bytes);
}

QByteArray desdeQP(const QByteArray &in, bool cabecera)
{
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Example: "caf=C3=A9" gives the bytes c, a, f, 0xC3, 0xA9. "=" followed by a line break
        // is a soft break and vanishes.
        if (c == '=' && i + 1 < in.size()) {
            if (in[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n') {
                i += 2;
                continue;
            }
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            // A "=" without two hex digits after it, or at the very end, is kept as a literal
            // character.
            if (ok && i + 2 < in.size()) {
                out.append(char(v));
                i += 2;
                continue;
            }
        }
        // In encoded header words, "_" stands for a space.
        out.append(cabecera && c == '_' ? ' ' : c);
    }
    return out;
}

// RFC 2047 encoded words; blanks between two adjacent encoded words are dropped.
QString decodificaCabecera(const QByteArray &valor)
{
    static const QRegularExpression re(QStringLiteral("=\\?([^?]+)\\?([bBqQ])\\?([^?]*)\\?="));
    // Latin-1 maps each byte to one character, so toLatin1 on any slice gives back the original
    // bytes.
    const QString s = QString::fromLatin1(valor);
    QString out;
    int pos = 0;
    bool anteriorCodificada = false;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const QString entre = s.mid(pos, m.capturedStart() - pos);
        // Example: "=?utf-8?Q?Hola?= =?utf-8?Q?_mundo?=" gives "Hola mundo"; the blank between the
        // two words is dropped and the "_" supplies the space.
        if (!(anteriorCodificada && entre.trimmed().isEmpty()))
            out += decodifica(entre.toLatin1(), QByteArray());
        QByteArray cs = m.captured(1).toLatin1();
        const int estrella = cs.indexOf('*'); // RFC 2231 language suffix
        if (estrella >= 0) cs.truncate(estrella);
        const QByteArray datos = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).toUpper() == QLatin1String("B") ? QByteArray::fromBase64(datos)
                                                                               : desdeQP(datos, true);
        out += decodifica(bytes, cs);
        pos = m.capturedEnd();
        anteriorCodificada = true;
    }
    out += decodifica(s.mid(pos).toLatin1(), QByteArray());
    return sinControles(out, false).trimmed();
}

struct Cabeceras
{
    QList<QPair<QByteArray, QByteArray>> campos; ///< name lower case, raw unfolded value
    // Names are stored in lower case, so nombre must be lower case. The first field of that name
    // wins, and a missing field gives an empty array.
    QByteArray valor(const char *nombre) const
    {
        for (const auto &c : campos)
            if (c.first == nombre) return c.second;
        return QByteArray();
    }
};

// Splits an entity into headers and body at the first empty line.
Cabeceras leeCabeceras(const QByteArray &e, QByteArray *cuerpo)
{
    Cabeceras h;
    int pos = 0;
    while (pos < e.size()) {
        int fin = e.indexOf('\n', pos);
        if (fin < 0) fin = e.size();
        QByteArray linea = e.mid(pos, fin - pos);
        // Handles both CRLF and LF line endings.
        if (linea.endsWith('\r')) linea.chop(1);
        pos = fin + 1;
        if (linea.isEmpty()) break;
        // A line that starts with a blank continues the previous field and is joined to it with a
        // single space.
        if ((linea[0] == ' ' || linea[0] == '\t') && !h.campos.isEmpty()) {
            h.campos.last().second += ' ' + linea.trimmed();
            continue;
        }
        const int dp = linea.indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (dp <= 0) continue;
        h.campos.append({linea.left(dp).trimmed().toLower(), linea.mid(dp + 1).trimmed()});
    }
    // When there is no empty line, the body is empty.
    if (cuerpo) *cuerpo = pos < e.size() ? e.mid(pos) : QByteArray();
    return h;
}

// "type/subtype; a=b; c="d"" -> type and parameters (RFC 2231 continuations and charsets).
QByteArray parametros(const QByteArray &valor, QHash<QByteArray, QString> &params)
{
    QList<QByteArray> partes;
    QByteArray cur;
    bool comillas = false;
    for (char c : valor) {
        // Quotes only toggle the state, so a ";" inside a quoted value does not split it.
        if (c == '"') comillas = !comillas;
        if (c == ';' && !comillas) {
            partes << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    partes << cur;
    QHash<QByteArray, QMap<int, QByteArray>> trozos;
    QHash<QByteArray, bool> extendido;
    for (int i = 1; i < partes.size(); ++i) {
        const int igual = partes[i].indexOf('=');
        if (igual < 0) continue;
        QByteArray k = partes[i].left(igual).trimmed().toLower();
        QByteArray v = partes[i].mid(igual + 1).trimmed();
        if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
        int n = 0;
        // "name*" marks an extended value, and "name*N" marks part N of a continued one; both
        // reduce the key to name.
        bool ext = k.endsWith('*');
        if (ext) k.chop(1);
        const int estrella = k.indexOf('*');
        if (estrella >= 0) {
            n = k.mid(estrella + 1).toInt();
            k.truncate(estrella);
        }
        // QMap keeps the parts in numeric order, so part 10 follows part 9.
        trozos[k][n] = v;
        if (ext && n == 0) extendido[k] = true;
    }
    for (auto it = trozos.cbegin(); it != trozos.cend(); ++it) {
        QByteArray todo;
        for (const QByteArray &t : it.value())
            todo += t;
        if (extendido.value(it.key())) {
            // charset'language'percent-encoded
            const int a = todo.indexOf('\''), b = a >= 0 ? todo.indexOf('\'', a + 1) : -1;
            const QByteArray cs = a >= 0 ? todo.left(a) : QByteArray();
            params.insert(it.key(),
                          decodifica(QByteArray::fromPercentEncoding(b >= 0 ? todo.mid(b + 1) : todo), cs));
        } else {
            // Plain values may still hold RFC 2047 words, which some mailers put in file names.
            params.insert(it.key(), decodificaCabecera(todo));
        }
    }
    return partes.value(0).trimmed().toLower();
}

QByteArray decodificaCuerpo(const QByteArray &cuerpo, const QByteArray &cte)
{
    const QByteArray c = cte.trimmed().toLower();
    if (c == "base64") return QByteArray::fromBase64(cuerpo);
    if (c == "quoted-printable") return desdeQP(cuerpo, false);
    // 7bit, 8bit, binary and a missing encoding are passed through unchanged.
    return cuerpo;
}

void recorre(const QByteArray &entidad, MensajeCorreo &m, int profundidad, QString &html)
{
    QByteArray cuerpo;
    const Cabeceras h = leeCabeceras(entidad, &cuerpo);
    QHash<QByteArray, QString> pt, pd;
    QByteArray tipo = parametros(h.valor("content-type"), pt);
    if (tipo.isEmpty()) tipo = "text/plain";
    const QByteArray disp = parametros(h.valor("content-disposition"), pd);
    const QString nombre = pd.value("filename", pt.value("name"));
    // Beyond 20 nested levels, or without a boundary, a multipart entity is handled as a single
    // part.
    if (tipo.startsWith("multipart/") && profundidad < 20) {
        const QByteArray limite = "--" + pt.value("boundary").toLatin1();
        if (limite.size() > 2) {
            // Parts lie between lines that start with the boundary; the last one ends with "--".
            QList<QByteArray> partes;
            int pos = 0, inicio = -1;
            while (pos <= cuerpo.size()) {
                int fin = cuerpo.indexOf('\n', pos);
                if (fin < 0) fin = cuerpo.size();
                // Lines are trimmed before comparing, so trailing blanks or a CR do not hide a
                // boundary.
                const QByteArray linea = cuerpo.mid(pos, fin - pos).trimmed();
                if (linea.startsWith(limite)) {
                    // Text before the first boundary is the preamble and is never kept, because
                    // inicio is still -1 there.
                    if (inicio >= 0) partes << cuerpo.mid(inicio, pos - inicio);
                    // The closing "--boundary--" ends the scan; any other boundary line starts a
                    // part on the next line.
                    inicio = linea == limite + "--" ? -1 : fin + 1;
                    if (inicio < 0) break;
                }
                pos = fin + 1;
            }
            if (inicio >= 0 && inicio < cuerpo.size()) partes << cuerpo.mid(inicio); // never closed
            for (const QByteArray &p : partes)
                recorre(p, m, profundidad + 1, html);
            return;
        }
    }
    const QByteArray datos = decodificaCuerpo(cuerpo, h.valor("content-transfer-encoding"));
    // An entity is an attachment when it is marked as one, when it is named and not text, or when
    // it is neither text nor multipart.
    const bool adjunto = disp == "attachment" || (!nombre.isEmpty() && !tipo.startsWith("text/")) ||
                         (!tipo.startsWith("text/") && !tipo.startsWith("multipart/"));
    // Only the first plain text part becomes the body, and only the first HTML part is kept as a
    // fallback.
    if (!adjunto && tipo == "text/plain" && m.cuerpo.isEmpty()) {
        m.cuerpo = decodifica(datos, pt.value("charset").toLatin1());
        return;
    }
    if (!adjunto && tipo == "text/html" && html.isEmpty()) {
        html = decodifica(datos, pt.value("charset").toLatin1());
        return;
    }
    // Unnamed text parts after the first of their kind are dropped; named text parts fall through
    // and become attachments.
    if (!adjunto && nombre.isEmpty()) return; // an alternative text part already taken
    QString n = nombre;
    if (n.isEmpty()) n = tipo == "message/rfc822" ? QStringLiteral("mensaje.eml") : QStringLiteral("adjunto");
    // The attachment holds the decoded bytes, not the transfer-encoded ones.
    m.adjuntos.append({n, QString::fromLatin1(tipo), datos});
}

} // namespace

bool carpetaOculta(const QString &nombre)
{
    static const QStringList exactos = {QStringLiteral("Calendario"),  QStringLiteral("Diario"),
                                        QStringLiteral("Notas"),       QStringLiteral("Tareas"),
                                        QStringLiteral("Fuentes RSS"), QStringLiteral("RSS Feeds")};
    // Names on the exact list, and names starting with one of the three prefixes, are left out of
    // the tree.
    return exactos.contains(nombre) || nombre.startsWith(QLatin1String("Contactos")) ||
           nombre.startsWith(QStringLiteral("Configuración")) ||
           nombre.startsWith(QLatin1String("Suministro"));
}

namespace {

void leeDirectorio(const QString &ruta, CarpetaCorreo &nodo, int profundidad)
{
    // The depth limit stops a deep or looping directory tree.
    if (profundidad > 30) return;
    QDir d(ruta);
    const QFileInfoList entradas =
        d.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // The index lets a later "X.sbd" or ".X.directory" hang its subfolders under the mbox "X" read
    // earlier in this pass.
    QHash<QString, int> porNombre; // mbox or folder name -> index in nodo.hijas
    QList<QFileInfo> subcarpetas;
    QList<QFileInfo> maildirPlus;
    for (const QFileInfo &e : entradas) {
        const QString n = e.fileName();
        if (e.isDir()) {
            if (n == QLatin1String("cur") || n == QLatin1String("new") || n == QLatin1String("tmp")) continue;
            if (n.startsWith(QLatin1Char('.')) && esMaildir(e.filePath())) {
                maildirPlus << e;
                continue;
            }
            subcarpetas << e;
            continue;
        }
        // Mail-program index files (".msf"), hidden files and files without a "From " start are
        // not mailboxes.
        if (n.endsWith(QLatin1String(".msf")) || n.startsWith(QLatin1Char('.')) || !esMbox(e.filePath()))
            continue;
        if (carpetaOculta(n)) continue;
        CarpetaCorreo c;
        c.nombre = n;
        c.ruta = e.filePath();
        c.tipo = CarpetaCorreo::Mbox;
        porNombre.insert(n, nodo.hijas.size());
        nodo.hijas.append(c);
    }
    for (const QFileInfo &e : subcarpetas) {
        QString n = e.fileName();
        // Thunderbird keeps the subfolders of mbox "X" in "X.sbd"; KMail those of "X" in ".X.directory".
        QString de;
        if (n.endsWith(QLatin1String(".sbd")))
            de = n.chopped(4);
        else if (n.startsWith(QLatin1Char('.')) && n.endsWith(QLatin1String(".directory")))
            de = n.mid(1).chopped(10);
        if (!de.isEmpty()) {
            if (carpetaOculta(de)) continue;
            // When "X.sbd" has no mbox "X" beside it, a node with no path stands in for X, so its
            // subfolders still have a parent.
            if (!porNombre.contains(de)) {
                CarpetaCorreo c;
                c.nombre = de;
                porNombre.insert(de, nodo.hijas.size());
                nodo.hijas.append(c);
            }
            // The index is looked up again rather than kept as a reference, so appends to
            // nodo.hijas cannot leave it pointing at an old element.
            leeDirectorio(e.filePath(), nodo.hijas[porNombre.value(de)], profundidad + 1);
            continue;
        }
        if (n.startsWith(QLatin1Char('.')) || carpetaOculta(n)) continue;
        CarpetaCorreo c;
        c.nombre = n;
        c.ruta = e.filePath();
        c.tipo = esMaildir(e.filePath()) ? CarpetaCorreo::Maildir : CarpetaCorreo::Contenedor;
        leeDirectorio(e.filePath(), c, profundidad + 1);
        // A plain directory with no mail below it is left out.
        if (c.tipo == CarpetaCorreo::Contenedor && c.hijas.isEmpty()) continue;
        if (porNombre.contains(n)) {
            // A directory named like an mbox already read adds only its children to that mbox's
            // node.
            nodo.hijas[porNombre.value(n)].hijas += c.hijas;
            continue;
        }
        porNombre.insert(n, nodo.hijas.size());
        nodo.hijas.append(c);
    }
    // Maildir++: ".A" and ".A.B" beside cur/new/tmp are folder A and its subfolder B.
    std::sort(maildirPlus.begin(), maildirPlus.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    for (const QFileInfo &e : maildirPlus) {
        const QStringList niveles = e.fileName().mid(1).split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (niveles.isEmpty()) continue;
        bool oculta = false;
        // If any level is hidden, the whole Maildir++ folder is hidden.
        for (const QString &x : niveles)
            oculta = oculta || carpetaOculta(x);
        if (oculta) continue;
        CarpetaCorreo *padre = &nodo;
        for (int i = 0; i < niveles.size(); ++i) {
            CarpetaCorreo *hijo = nullptr;
            for (CarpetaCorreo &h : padre->hijas)
                if (h.nombre == niveles[i]) hijo = &h;
            // A missing level is created without a path; only the last level receives this
            // folder's path and the Maildir type.
            if (!hijo) {
                CarpetaCorreo c;
                c.nombre = niveles[i];
                padre->hijas.append(c);
                hijo = &padre->hijas.last();
            }
            if (i == niveles.size() - 1) {
                hijo->ruta = e.filePath();
                hijo->tipo = CarpetaCorreo::Maildir;
            }
            padre = hijo;
        }
    }
}

} // namespace

CarpetaCorreo leeArbolCorreo(const QString &raiz)
{
    CarpetaCorreo r;
    const QFileInfo fi(raiz);
    // A path with no last component, such as one ending in "/", is shown under the whole path.
    r.nombre = fi.fileName().isEmpty() ? raiz : fi.fileName();
    r.ruta = fi.filePath();
    if (fi.isFile()) {
        // A root file has no children; if it is not an mbox, it is an empty container.
        r.tipo = esMbox(raiz) ? CarpetaCorreo::Mbox : CarpetaCorreo::Contenedor;
        return r;
    }
    r.tipo = esMaildir(raiz) ? CarpetaCorreo::Maildir : CarpetaCorreo::Contenedor;
    // A root that does not exist becomes an empty container.
    if (fi.isDir()) leeDirectorio(raiz, r, 0);
    return r;
}

bool BuzonCorreo::abre(const CarpetaCorreo &carpeta, QString *error)
{
    m_tipo = carpeta.tipo;
    m_ruta = carpeta.ruta;
    m_archivos.clear();
    m_rangos.clear();
    m_cabeceras.clear();
    if (carpeta.tipo == CarpetaCorreo::Maildir) {
        for (const char *sub : {"cur", "new"}) {
            QDir d(carpeta.ruta + QLatin1Char('/') + QLatin1String(sub));
            const QStringList nombres = d.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
            for (const QString &n : nombres)
                m_archivos << QLatin1String(sub) + QLatin1Char('/') + n;
        }
        // Delivery names start with the time of delivery: by name is by arrival.
        std::sort(m_archivos.begin(), m_archivos.end(),
                  [](const QString &a, const QString &b) { return a.mid(4) < b.mid(4); });
    } else if (carpeta.tipo == CarpetaCorreo::Mbox) {
        QFile f(carpeta.ruta);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = buscaTraduccion(6622) + carpeta.ruta;
            return false;
        }
        const qint64 tam = f.size();
        // An empty file is an empty mailbox, not an error.
        if (tam == 0) {
            m_cabeceras.resize(0);
            return true;
        }
        // The mapped file is scanned in place; if mapping fails, the whole file is read into
        // memory instead.
        uchar *mapa = f.map(0, tam);
        QByteArray copia;
        const char *p = reinterpret_cast<const char *>(mapa);
        if (!mapa) {
            copia = f.readAll();
            p = copia.constData();
        }
        if (tam < 5 || memcmp(p, "From ", 5) != 0) {
            if (error) *error = buscaTraduccion(6624) + carpeta.ruta;
            return false;
        }
        qint64 inicio = 0;
        for (qint64 i = 0; i < tam;) {
            const char *nl = static_cast<const char *>(memchr(p + i, '\n', size_t(tam - i)));
            if (!nl) break;
            const qint64 sig = nl - p + 1;
            // A new message begins at every line that starts with "From ". Each range is a (start,
            // length) pair; for example, "From a\nX\nFrom b\nY\n" gives (0, 9) and (9, 9).
            if (sig + 5 <= tam && memcmp(p + sig, "From ", 5) == 0) {
                m_rangos.append({inicio, sig - inicio});
                inicio = sig;
            }
            i = sig;
        }
        // The last message runs to the end of the file.
        m_rangos.append({inicio, tam - inicio});
        if (mapa) f.unmap(mapa);
    }
    // One empty header slot for each entry counted by cuenta(), filled by cabecera on first use.
    m_cabeceras.resize(cuenta());
    return true;
}

QByteArray BuzonCorreo::bytesCabecera(int i) const
{
    if (m_tipo == CarpetaCorreo::Mbox) {
        QFile f(m_ruta);
        // Called only from cabecera, which checks i first.
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_rangos[i].first)) return QByteArray();
        // 64 KiB is read at most, since only the header part is parsed.
        QByteArray b = f.read(std::min<qint64>(m_rangos[i].second, 65536));
        const int nl = b.indexOf('\n');
        b = nl >= 0 ? b.mid(nl + 1) : QByteArray(); // the "From " separator line
        return b;
    }
    QFile f(m_ruta + QLatin1Char('/') + m_archivos[i]);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray b;
    // The file is read in 8 KiB steps until a blank line ends the header, up to 256 KiB.
    while (!f.atEnd() && b.size() < 262144) {
        b += f.read(8192);
        if (b.contains("\n\n") || b.contains("\r\n\r\n")) break;
    }
    return b;
}

const CabeceraCorreo &BuzonCorreo::cabecera(int i)
{
    // An index out of range gets a shared empty header instead of failing.
    static const CabeceraCorreo vacia;
    if (i < 0 || i >= m_cabeceras.size()) return vacia;
    // Parsed once per message and reused afterwards.
    if (!m_cabeceras[i]) m_cabeceras[i] = parseaCabecera(bytesCabecera(i));
    return *m_cabeceras[i];
}

void BuzonCorreo::leeTodasLasCabeceras()
{
    // Forces every header to be parsed now rather than on first use.
    for (int i = 0; i < m_cabeceras.size(); ++i)
        cabecera(i);
}

QByteArray BuzonCorreo::mensaje(int i, QString *error) const
{
    if (i < 0 || i >= cuenta()) return QByteArray();
    if (m_tipo == CarpetaCorreo::Mbox) {
        QFile f(m_ruta);
        QByteArray b;
        if (f.open(QIODevice::ReadOnly) && f.seek(m_rangos[i].first)) b = f.read(m_rangos[i].second);
        // The range came from abre, so a wrong length or a missing "From " means the file has
        // changed since then.
        if (b.size() != m_rangos[i].second || !b.startsWith("From ")) {
            if (error) *error = buscaTraduccion(6625) + m_ruta;
            return QByteArray();
        }
        b = b.mid(b.indexOf('\n') + 1);
        // mboxrd: ">From " at a line start was "From " (one '>' added per level).
        static const QRegularExpression re(QStringLiteral("(^|\\n)>(>*From )"));
        // Example: ">From x" becomes "From x", and ">>From x" becomes ">From x". The Latin-1 round
        // trip keeps every byte as it was.
        if (b.contains(">From ")) b = QString::fromLatin1(b).replace(re, QStringLiteral("\\1\\2")).toLatin1();
        return b;
    }
    QFile f(m_ruta + QLatin1Char('/') + m_archivos[i]);
    if (!f.open(QIODevice::ReadOnly)) {
        // Another mail program may have moved it from new/ to cur/ meanwhile.
        const QString base = m_archivos[i].mid(4).section(QLatin1Char(':'), 0, 0);
        const QStringList ahora =
            QDir(m_ruta + QStringLiteral("/cur")).entryList({base + QLatin1Char('*')}, QDir::Files);
        if (!ahora.isEmpty()) {
            QFile g(m_ruta + QStringLiteral("/cur/") + ahora.first());
            if (g.open(QIODevice::ReadOnly)) return g.readAll();
        }
        if (error) *error = buscaTraduccion(6625) + f.fileName();
        return QByteArray();
    }
    return f.readAll();
}

CabeceraCorreo parseaCabecera(const QByteArray &bruto)
{
    const Cabeceras h = leeCabeceras(bruto, nullptr);
    CabeceraCorreo c;
    c.de = decodificaCabecera(h.valor("from"));
    c.para = decodificaCabecera(h.valor("to"));
    c.asunto = decodificaCabecera(h.valor("subject"));
    QString fecha = QString::fromLatin1(h.valor("date")).simplified();
    // A trailing comment such as "(CET)" would stop the RFC 2822 parse; an unparseable date leaves
    // fecha invalid.
    fecha.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)$"))); // "(CET)" comments
    c.fecha = QDateTime::fromString(fecha, Qt::RFC2822Date);
    return c;
}

MensajeCorreo parseaMensaje(const QByteArray &bruto)
{
    MensajeCorreo m;
    m.cabecera = parseaCabecera(bruto);
    QString html;
    recorre(bruto, m, 0, html);
    // HTML is turned into plain text only when the message had no plain text part.
    if (m.cuerpo.isEmpty() && !html.isEmpty()) m.cuerpo = QTextDocumentFragment::fromHtml(html).toPlainText();
    return m;
}

QString nombreSeguroAdjunto(const QString &nombre)
{
    QString n = nombre;
    const int barra = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    // The folders of the name are dropped, whichever separator they use.
    if (barra >= 0) n = n.mid(barra + 1);
    n = sinControles(n, false).trimmed();
    // Leading dots go, so "../../.bashrc" ends as "bashrc" and can name no hidden file.
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    n = n.trimmed().left(200);
    // A name left empty becomes "adjunto", and any result is at most 200 characters.
    return n.isEmpty() ? QStringLiteral("adjunto") : n;
}
