/*
 * Turns a grid's search fields into SQL conditions and keeps the applied ones as lines that can be
 * ticked on or off. cargaCampos fills m_campos from a column dataset, and agregaCampo keeps
 * m_estado parallel to it, so m_estado[i] always holds field i's operator and value. abreFiltro
 * loads the stored rows of m_tabla, creaControles seeds each field's state from them, and
 * generaCondicion rebuilds m_tabla and m_lineas from that state. condicionMarcada then joins the
 * ticked lines with AND. Stored filters live in the TABLA column of the FILTRO table as compact
 * JSON, and an XML packet file named by the row is read once and rewritten as JSON.
 */
#include "filtro.h"

#include "libengine_grids.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/formato.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamReader>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace {

// Month first, so "03/05" is the fifth of March. It is used both in SQL date literals and in
// stored rows, and leeFechaSql tries it before ISO.
const QString kFormatoFechaSql = QStringLiteral("MM/dd/yyyy");
// Marks the stored form, so a packet of another program is told apart from ours.
const QString kMarca = QStringLiteral("quelmar-filtro");

// Text fields whose condition is a subquery on a related view rather than on the listed row.
struct Especial
{
    // Compared exactly, case included, with the grid field name in prefijoEspecial.
    const char *campo;
    // Opens an EXISTS subquery and ends with the related column; the caller adds the operator
    // template and the closing parenthesis.
    const char *prefijo;
};
// Each entry makes a field's condition true when any related view row of the listed VEXPEDIENTES
// row matches. For example, NOM_CLIENTE with "contains lopez" becomes the VINTCLI prefix followed
// by the COLLATE ... LIKE ('%lopez%') template and a final ")".
const Especial kEspeciales[] = {
    {"NOM_CLIENTE",
     "EXISTS (SELECT * FROM VINTCLI WHERE VEXPEDIENTES.id = VINTCLI.EXPEDIENTES AND VINTCLI.NOMBRE "},
    {"NOM_ABO_CLI",
     "EXISTS (SELECT * FROM VINTCLI WHERE VEXPEDIENTES.id = VINTCLI.EXPEDIENTES AND VINTCLI.NOM_ABO "},
    {"NOM_PRO_CLI",
     "EXISTS (SELECT * FROM VINTCLI WHERE VEXPEDIENTES.id = VINTCLI.EXPEDIENTES AND VINTCLI.NOM_PRO "},
    {"NOM_CONTRARIO",
     "EXISTS (SELECT * FROM VINTCON WHERE VEXPEDIENTES.ID = VINTCON.EXPEDIENTES AND VINTCON.NOMBRE "},
    {"NOM_ABO_CON",
     "EXISTS (SELECT * FROM VINTCON WHERE VEXPEDIENTES.ID = VINTCON.EXPEDIENTES AND VINTCON.NOM_ABO "},
    {"NOM_PRO_CON",
     "EXISTS (SELECT * FROM VINTCON WHERE VEXPEDIENTES.ID = VINTCON.EXPEDIENTES AND VINTCON.NOM_PRO "},
    {"NOM_TRIBUNAL", "EXISTS (SELECT * FROM VTRIBUNALES WHERE VEXPEDIENTES.ID = VTRIBUNALES.EXPEDIENTE AND "
                     "VTRIBUNALES.NOM_TRIB "},
    {"PROCEDIMIENTO", "EXISTS (SELECT * FROM VTRIBUNALES WHERE VEXPEDIENTES.ID = VTRIBUNALES.EXPEDIENTE AND "
                      "VTRIBUNALES.NOM_PROC "},
    {"AUTOS", "EXISTS (SELECT * FROM VTRIBUNALES WHERE VEXPEDIENTES.ID = VTRIBUNALES.EXPEDIENTE AND "
              "VTRIBUNALES.NAUTOS "},
};

// A linear search that returns an empty string for an ordinary field; the caller uses that
// emptiness to compare the column itself.
QString prefijoEspecial(const QString &campo)
{
    for (const Especial &e : kEspeciales)
        if (campo == QLatin1String(e.campo)) return QString::fromLatin1(e.prefijo);
    return QString();
}

// Indexed by the operator item of a numeric field. Entry 0 stands for "no condition", and
// condicionCampo rejects any item outside 1..6 before indexing.
const char *const kOperadorNumero[] = {"", " = ", " <> ", " > ", " < ", " >= ", " <= "};

// The default filter comes first (POR_DEFECTO descending), so first() in abreFiltro and
// grabaFiltro picks it. grid is an int, so only digits enter the SQL.
QString sqlFilterSelect(int grid)
{
    return QStringLiteral("SELECT * FROM FILTRO WHERE GRID = ") + QString::number(grid) +
           QStringLiteral(" ORDER BY POR_DEFECTO DESC");
}

// Returns an invalid QDate when neither form parses, and callers then keep the date they already
// had.
QDate leeFechaSql(const QString &s)
{
    QDate d = QDate::fromString(s.trimmed(), kFormatoFechaSql);
    if (!d.isValid()) d = QDate::fromString(s.trimmed(), Qt::ISODate);
    return d;
}

// The filled template of a text operator: the value is a literal, whatever characters it holds.
// On a plain text column the comparison ignores case and accents ("lopez" finds "LÓPEZ"), as the
// list's own find does; long-text (blob) columns take no collation, so they compare as stored.
QString plantillaTexto(int k, const QString &valor, bool sinAcentos)
{
    const QString cotejo = sinAcentos ? QStringLiteral(" COLLATE UNICODE_CI_AI") : QString();
    // Set by escapaLike when the value held a wildcard or backslash, so the ESCAPE clause is added
    // only then.
    bool escapado = false;
    QString patron;
    switch (k) {
    case kTextoEmpieza:
        patron = escapaLike(valor, &escapado) + QLatin1Char('%');
        break;
    // Example: "50%" is escaped to "50\%", which gives the pattern "%50\%%" with escapado set, so
    // the percent sign is matched literally.
    case kTextoContiene:
        patron = QLatin1Char('%') + escapaLike(valor, &escapado) + QLatin1Char('%');
        break;
    case kTextoTermina:
        patron = QLatin1Char('%') + escapaLike(valor, &escapado);
        break;
    // Equality takes no wildcards, so the raw value is only quoted, not escaped.
    case kTextoIgual:
        return cotejo + QStringLiteral(" = ") + sqlQuote(valor) + QLatin1Char(' ');
    case kTextoDistinto:
        return cotejo + QStringLiteral(" <> ") + sqlQuote(valor) + QLatin1Char(' ');
    // An operator outside the five text ones gives an empty template.
    default:
        return QString();
    }
    QString s = cotejo + QStringLiteral(" LIKE (") + sqlQuote(patron) + QStringLiteral(") ");
    if (escapado) s += QStringLiteral("ESCAPE '\\' ");
    return s;
}

} // namespace

// Puts a backslash before each backslash, percent and underscore so LIKE reads them literally;
// "a_b" becomes "a\_b" with *escapado true. escapado may be null.
QString escapaLike(const QString &valor, bool *escapado)
{
    QString s;
    s.reserve(valor.size() + 4);
    bool e = false;
    for (const QChar c : valor) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            s += QLatin1Char('\\');
            e = true;
        }
        s += c;
    }
    if (escapado) *escapado = e;
    return s;
}

// Rejects text that does not parse, infinities and NaN, and any fractional value on an integer
// field. The SQL form is written in the C locale in its shortest exact 'f' form, so 1234.5 becomes
// "1234.5" whatever the user's decimal separator. Both outputs are optional.
bool numeroSql(const QString &text, int tipo, QString *sql, double *valor)
{
    bool ok = false;
    const double d = parseNumber(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d)) return false;
    if (tipo == kFiltroEntero && d != std::floor(d)) return false;
    if (sql) *sql = QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest);
    if (valor) *valor = d;
    return true;
}

// m_hoy starts as a function that returns the current date.
TFiltroDinamico::TFiltroDinamico() : m_hoy([] { return QDate::currentDate(); }) {}

// m_tabla is left alone, so stored rows survive a reload of the fields.
void TFiltroDinamico::limpiaCampos()
{
    m_campos.clear();
    m_estado.clear();
    m_lineas.clear();
}

// Appends the field and a fresh state together to keep the two vectors the same length. Numeric
// fields start at "0", other fields start empty, and the date bounds start at today.
void TFiltroDinamico::agregaCampo(const Campo &c)
{
    m_campos << c;
    Estado e;
    e.texto = esTipoNumero(c.tipo) ? QStringLiteral("0") : QString();
    e.desde = e.hasta = hoy();
    m_estado << e;
}

// Reads colGrid by row index. If VISIBLE_BUSQUEDA, CAMPO or TIPO is missing, the list stays empty.
// Other columns are optional: the title falls back to the field name, and the id and position fall
// back to 0. Only rows with VISIBLE_BUSQUEDA = 1 are taken.
void TFiltroDinamico::cargaCampos(Dataset &colGrid)
{
    limpiaCampos();
    const int fVis = colGrid.fieldIndex(QStringLiteral("VISIBLE_BUSQUEDA"));
    const int fId = colGrid.fieldIndex(QStringLiteral("IDCAMPO"));
    const int fCampo = colGrid.fieldIndex(QStringLiteral("CAMPO"));
    const int fTitulo = colGrid.fieldIndex(QStringLiteral("TITULO"));
    const int fLista = colGrid.fieldIndex(QStringLiteral("LISTA"));
    const int fTipo = colGrid.fieldIndex(QStringLiteral("TIPO"));
    const int fPos = colGrid.fieldIndex(QStringLiteral("POS"));
    if (fVis < 0 || fCampo < 0 || fTipo < 0) return;
    QVector<Campo> campos;
    for (int r = 0; r < colGrid.recordCount(); ++r) {
        if (colGrid.valueAt(r, fVis).toInt() != 1) continue;
        Campo c;
        c.idCampo = fId < 0 ? 0 : colGrid.valueAt(r, fId).toInt();
        c.campo = dbText(colGrid.valueAt(r, fCampo)).trimmed();
        c.titulo = fTitulo < 0 ? c.campo : dbText(colGrid.valueAt(r, fTitulo)).trimmed();
        c.lista = fLista < 0 ? QString() : dbText(colGrid.valueAt(r, fLista)).trimmed();
        c.tipo = colGrid.valueAt(r, fTipo).toInt();
        c.pos = fPos < 0 ? 0 : colGrid.valueAt(r, fPos).toInt();
        campos << c;
    }
    // A stable sort keeps the dataset order among equal POS values, so without a POS column the
    // order stays as read.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const Campo &a, const Campo &b) { return a.pos < b.pos; });
    for (const Campo &c : campos)
        agregaCampo(c);
}

// Returns the first match, or -1; fijaCondicion looks fields up through this.
int TFiltroDinamico::indiceCampo(int idCampo) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].idCampo == idCampo) return i;
    return -1;
}

// abreFiltro uses this lookup by name to spot stored rows for fields the grid no longer offers.
int TFiltroDinamico::indiceCampo(const QString &campo) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].campo == campo) return i;
    return -1;
}

// Returns translation keys, one per operator, for each field type. A key's position is the item
// stored in Estado::item and Fila::item, and index 0 (empty) means no condition. Numeric and date
// fields get seven entries, text fields six and yes/no fields three. Any other type gets one
// entry, so it can never yield a condition.
QStringList TFiltroDinamico::operadores(int tipo)
{
    if (esTipoNumero(tipo))
        return {QString(),
                QStringLiteral("516"),
                QStringLiteral("517"),
                QStringLiteral("518"),
                QStringLiteral("519"),
                QStringLiteral("520"),
                QStringLiteral("521")};
    if (esTipoTexto(tipo))
        return {QString(),
                QStringLiteral("522"),
                QStringLiteral("524"),
                QStringLiteral("523"),
                QStringLiteral("516"),
                QStringLiteral("517")};
    if (esTipoFecha(tipo))
        return {QString(),
                QStringLiteral("513"),
                QStringLiteral("511"),
                QStringLiteral("512"),
                QStringLiteral("514"),
                QStringLiteral("515"),
                QStringLiteral("510")};
    if (tipo == kFiltroSiNo) return {QString(), QStringLiteral("25"), QStringLiteral("26")};
    return {QString()};
}

// Items 1 to 5 are relative ranges that ponFechas computes from today; any other item leaves the
// dates as they are.
void TFiltroDinamico::ponRango(int i, int k)
{
    if (k < 1 || k > 5) return;
    Estado &e = m_estado[i];
    const RangoFechas r = ponFechas(k, RangoFechas{e.desde, e.hasta}, hoy());
    e.desde = r.desde;
    e.hasta = r.hasta;
}

// Rebuilds each field's state from the defaults, then from the first m_tabla row with the same
// field name. m_lineas is cleared here and rebuilt by generaCondicion.
void TFiltroDinamico::creaControles()
{
    m_lineas.clear();
    const QDate d = hoy();
    for (int i = 0; i < m_campos.size(); ++i) {
        const Campo &c = m_campos[i];
        Estado e;
        e.texto = esTipoNumero(c.tipo) ? QStringLiteral("0") : QString();
        e.desde = e.hasta = d;
        const auto fila =
            std::find_if(m_tabla.cbegin(), m_tabla.cend(), [&](const Fila &f) { return f.campo == c.campo; });
        if (fila != m_tabla.cend()) {
            const int n = operadores(c.tipo).size();
            // A stored item of 0 or one within the operator list is kept; anything else becomes
            // -1. For example, item 7 on a text field (six entries) becomes -1, which makes no
            // condition and no editable value.
            e.item = fila->item == 0 ? 0 : (fila->item > 0 && fila->item < n ? fila->item : -1);
            // The stored text is taken as is, even when it is not a number; condicionCampo checks
            // it later.
            if (esTipoNumero(c.tipo) || esTipoTexto(c.tipo)) e.texto = fila->valor1;
            // Stored bounds are read only for items outside the relative ones. Relative items are
            // recomputed from today at the ponRango call below, so a saved relative range follows
            // the calendar.
            if (esTipoFecha(c.tipo) && !(e.item >= 1 && e.item <= 5)) {
                const QDate a = leeFechaSql(fila->valor1), b = leeFechaSql(fila->valor2);
                if (a.isValid()) e.desde = a;
                if (b.isValid()) e.hasta = b;
            }
        }
        // Replaces the whole state entry, which needs m_estado to be as long as m_campos.
        m_estado[i] = e;
        if (esTipoFecha(c.tipo)) ponRango(i, e.item);
    }
}

// Choosing "no condition" resets the value of numeric and text fields. k is not range-checked
// here; condicionCampo does that.
void TFiltroDinamico::cambiaOperador(int i, int k)
{
    const int tipo = m_campos[i].tipo;
    Estado &e = m_estado[i];
    e.item = k;
    if (k == 0 && esTipoNumero(tipo)) e.texto = QStringLiteral("0");
    if (k == 0 && esTipoTexto(tipo)) e.texto.clear();
    if (esTipoFecha(tipo)) ponRango(i, k);
}

// A date value can be typed only for the between operator, since relative ranges are computed. For
// other types, any chosen operator opens the value.
bool TFiltroDinamico::valorEditable(int i) const
{
    const int tipo = m_campos[i].tipo;
    const int k = m_estado[i].item;
    if (esTipoFecha(tipo)) return k == kRangoEntre;
    return k > 0;
}

// The list drop-down fits only equal and not equal, the text operators that compare whole values.
bool TFiltroDinamico::listaVisible(int i) const
{
    const int k = m_estado[i].item;
    return esTipoTexto(m_campos[i].tipo) && !m_campos[i].lista.isEmpty() &&
           (k == kTextoIgual || k == kTextoDistinto);
}

// Builds one field's SQL condition, readable line and storage row. It returns false, leaving the
// outputs untouched, when no operator is set or the value is empty, invalid or too long. Every
// output pointer may be null.
bool TFiltroDinamico::condicionCampo(int i, QString *condicion, QString *linea, Fila *fila) const
{
    const Campo &c = m_campos[i];
    const Estado &e = m_estado[i];
    const QStringList ops = operadores(c.tipo);
    const int k = e.item;
    // This range check also guards the kOperadorNumero index below.
    if (k <= 0 || k >= ops.size()) return false;
    const QString titulo = buscaTraduccion(c.titulo);
    const QString caption = buscaTraduccion(ops[k]);
    Fila f;
    f.campo = c.campo;
    f.item = k;
    QString cond, lin;
    switch (c.tipo) {
    case kFiltroSiNo:
        f.valor1 = k == 1 ? QStringLiteral("1") : QStringLiteral("0");
        cond = c.campo + QStringLiteral(" = ") + f.valor1;
        lin = titulo + QStringLiteral(" = ") + caption;
        break;
    case kFiltroEntero:
    case kFiltroDecimal: {
        // An empty numeric value means no condition, not zero.
        if (e.texto.trimmed().isEmpty()) return false;
        QString n;
        double d = 0;
        if (!numeroSql(e.texto, c.tipo, &n, &d)) {
            qWarning().noquote() << "filter:" << c.campo << "ignores" << e.texto << "which is not a number";
            return false;
        }
        f.valor1 = n;
        // Example: item 3 with text "10" on field F gives "F > 10".
        cond = c.campo + QString::fromLatin1(kOperadorNumero[k]) + n;
        // Decimals are shown grouped with two places; integers go through the program locale.
        const QString shown = c.tipo == kFiltroDecimal ? formatNumber(d, QStringLiteral(",0.00"))
                                                       : programLocale().toString(qlonglong(d));
        lin = titulo + QLatin1Char(' ') + caption + QLatin1Char(' ') + shown;
        break;
    }
    case kFiltroTexto:
    case kFiltroMemo: {
        // What a paste may bring and no column holds is not part of the value.
        const QString valor = sinControles(e.texto, false);
        f.valor1 = valor;
        if (valor.isEmpty()) return false;
        // Values longer than kLargoFiltro are logged and make no condition.
        if (valor.size() > kLargoFiltro) {
            qWarning().noquote() << "filter:" << c.campo << "ignores a value of" << valor.size()
                                 << "characters";
            return false;
        }
        // Only plain text fields take the case- and accent-blind collation; memo fields compare as
        // stored.
        const QString plantilla = plantillaTexto(k, valor, c.tipo == kFiltroTexto);
        const QString prefijo = prefijoEspecial(c.campo);
        // A special field wraps the template in its EXISTS subquery and closes that subquery's
        // parenthesis.
        cond = prefijo.isEmpty() ? c.campo + plantilla : prefijo + plantilla + QLatin1Char(')');
        lin = titulo + QLatin1Char(' ') + caption + QLatin1Char(' ') + valor;
        break;
    }
    case kFiltroFecha:
    case kFiltroFechaHora: {
        if (!e.desde.isValid() || !e.hasta.isValid()) return false;
        f.valor1 = e.desde.toString(kFormatoFechaSql);
        f.valor2 = e.hasta.toString(kFormatoFechaSql);
        // A bare date as upper bound of a timestamp is that day's first instant; the range
        // must take in the whole "to" day.
        const QString hasta =
            c.tipo == kFiltroFechaHora ? f.valor2 + QStringLiteral(" 23:59:59.9999") : f.valor2;
        cond = c.campo + QStringLiteral(" BETWEEN '") + f.valor1 + QStringLiteral("' AND '") + hasta +
               QStringLiteral("' ");
        // The between operator shows both dates; relative operators show their caption after a
        // fixed label.
        if (k == kRangoEntre)
            lin = titulo + QLatin1Char(' ') + buscaTraduccion(QStringLiteral("510")) + QLatin1Char(' ') +
                  programLocale().toString(e.desde, QLocale::ShortFormat) + QLatin1Char(' ') +
                  buscaTraduccion(QStringLiteral("450")) + QLatin1Char(' ') +
                  programLocale().toString(e.hasta, QLocale::ShortFormat);
        else
            lin = titulo + QLatin1Char(' ') + buscaTraduccion(QStringLiteral("5626")) + QLatin1Char(' ') +
                  caption;
        break;
    }
    default:
        return false;
    }
    if (condicion) *condicion = cond;
    if (linea) *linea = lin;
    if (fila) *fila = f;
    return true;
}

// Every rebuilt line starts ticked, so lines unticked or deleted earlier come back when their
// field still has a condition.
QString TFiltroDinamico::generaCondicion()
{
    m_tabla.clear();
    m_lineas.clear();
    for (int i = 0; i < m_campos.size(); ++i) {
        // A relative range means the range of the day the filter is applied.
        if (esTipoFecha(m_campos[i].tipo)) ponRango(i, m_estado[i].item);
        QString cond, lin;
        Fila f;
        if (!condicionCampo(i, &cond, &lin, &f)) continue;
        m_tabla << f;
        m_lineas << Linea{lin, cond, true};
    }
    return condicionMarcada();
}

// Returns an empty string when no line is ticked.
QString TFiltroDinamico::condicionMarcada() const
{
    QStringList partes;
    for (const Linea &l : m_lineas)
        if (l.marcada) partes << l.condicion;
    return partes.join(QStringLiteral(" AND "));
}

// Joins the ticked lines with a line break and a translated connector word.
QString TFiltroDinamico::textoMarcado() const
{
    QStringList partes;
    for (const Linea &l : m_lineas)
        if (l.marcada) partes << l.texto;
    return partes.join(QLatin1Char('\n') + buscaTraduccion(QStringLiteral("450")) + QLatin1Char(' '));
}

// An index out of range is ignored.
void TFiltroDinamico::marcaLinea(int i, bool marcada)
{
    if (i >= 0 && i < m_lineas.size()) m_lineas[i].marcada = marcada;
}

// Only the shown line goes. The field's state and its m_tabla row stay, so the next
// generaCondicion brings the line back.
void TFiltroDinamico::borraLinea(int i)
{
    if (i >= 0 && i < m_lineas.size()) m_lineas.remove(i);
}

// Sets one field to a first-operator or between condition from the given values, then regenerates
// everything, which also re-ticks every line. For an unknown id, the ticked condition comes back
// unchanged. A yes/no field keeps its state.
QString TFiltroDinamico::fijaCondicion(int idCampo, const QString &valor1, const QString &valor2)
{
    const int i = indiceCampo(idCampo);
    if (i < 0) return condicionMarcada();
    const int tipo = m_campos[i].tipo;
    Estado &e = m_estado[i];
    if (esTipoNumero(tipo)) {
        e.item = 1;
        e.texto = valor1;
    } else if (esTipoTexto(tipo)) {
        e.item = kTextoIgual;
        e.texto = valor1;
    } else if (esTipoFecha(tipo)) {
        e.item = kRangoEntre;
        e.desde = leeFechaSql(valor1);
        e.hasta = leeFechaSql(valor2);
    }
    return generaCondicion();
}

// Sets every operator to none but keeps the date bounds; the rebuild leaves m_tabla empty and
// returns an empty string.
QString TFiltroDinamico::limpiaCondiciones()
{
    for (int i = 0; i < m_campos.size(); ++i) {
        m_estado[i].item = 0;
        if (esTipoNumero(m_campos[i].tipo))
            m_estado[i].texto = QStringLiteral("0");
        else if (esTipoTexto(m_campos[i].tipo))
            m_estado[i].texto.clear();
    }
    return generaCondicion();
}

// ---------------------------------------------------------------- stored filter

QByteArray TFiltroDinamico::serializa(const QVector<Fila> &t)
{
    // Each row becomes an object with the keys CAMPO, ITEM, VALOR1 and VALOR2.
    QJsonArray filas;
    for (const Fila &f : t) {
        QJsonObject o;
        o.insert(QStringLiteral("CAMPO"), f.campo);
        o.insert(QStringLiteral("ITEM"), f.item);
        o.insert(QStringLiteral("VALOR1"), f.valor1);
        o.insert(QStringLiteral("VALOR2"), f.valor2);
        filas.append(o);
    }
    QJsonObject raiz;
    // The marker key lets deserializa reject JSON this code did not write.
    raiz.insert(kMarca, 1);
    raiz.insert(QStringLiteral("filas"), filas);
    return QJsonDocument(raiz).toJson(QJsonDocument::Compact);
}

// Rejects bad JSON, non-objects and packets without the marker key. A missing "filas" array gives
// an empty table and success. A row without CAMPO fails the whole packet. *t, which must not be
// null, is written only on success.
bool TFiltroDinamico::deserializa(const QByteArray &bytes, QVector<Fila> *t, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().contains(kMarca)) {
        if (error) *error = QStringLiteral("not a stored filter of this program");
        return false;
    }
    QVector<Fila> out;
    const QJsonArray filas = doc.object().value(QStringLiteral("filas")).toArray();
    for (const QJsonValue &v : filas) {
        const QJsonObject o = v.toObject();
        Fila f;
        f.campo = o.value(QStringLiteral("CAMPO")).toString();
        f.item = o.value(QStringLiteral("ITEM")).toInt();
        f.valor1 = o.value(QStringLiteral("VALOR1")).toString();
        f.valor2 = o.value(QStringLiteral("VALOR2")).toString();
        if (f.campo.isEmpty()) {
            if (error) *error = QStringLiteral("a condition without a field");
            return false;
        }
        out << f;
    }
    *t = out;
    return true;
}

// Takes ROW elements at any depth. Element names are compared ignoring case, and attribute names
// are upper-cased. Rows without CAMPO are skipped, not fatal. The read fails on an XML error or
// when no DATAPACKET element appears; *t is written only on success.
bool TFiltroDinamico::leeXml(const QString &file, QVector<Fila> *t, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    QXmlStreamReader x(&f);
    QVector<Fila> out;
    bool paquete = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name().compare(QLatin1String("DATAPACKET"), Qt::CaseInsensitive) == 0) paquete = true;
        if (x.name().compare(QLatin1String("ROW"), Qt::CaseInsensitive) != 0) continue;
        Fila r;
        for (const QXmlStreamAttribute &a : x.attributes()) {
            const QString n = a.name().toString().toUpper();
            if (n == QLatin1String("CAMPO"))
                r.campo = a.value().toString();
            else if (n == QLatin1String("ITEM"))
                r.item = a.value().toInt();
            else if (n == QLatin1String("VALOR1"))
                r.valor1 = a.value().toString();
            else if (n == QLatin1String("VALOR2"))
                r.valor2 = a.value().toString();
        }
        if (!r.campo.isEmpty()) out << r;
    }
    if (x.hasError() || !paquete) {
        if (error) *error = x.hasError() ? x.errorString() : QStringLiteral("not a data packet");
        return false;
    }
    *t = out;
    return true;
}

// Loads the grid's default filter from the JSON in TABLA, or else from the XML file that the row
// names in xmlFolder. A good XML read is written back as JSON. Any failure leaves the filter
// empty. The state and lines are then rebuilt from what was loaded.
QString TFiltroDinamico::abreFiltro(int grid, const QString &xmlFolder)
{
    QVector<Fila> t;
    try {
        Dataset *f = Datos()->ZFiltro;
        f->reopen(sqlFilterSelect(grid));
        if (!f->isEmpty()) {
            f->first();
            const QByteArray bytes = f->field(QStringLiteral("TABLA")).asBytes();
            QString error;
            if (!bytes.isEmpty()) {
                if (!deserializa(bytes, &t, &error)) {
                    qWarning().noquote() << "stored filter of grid" << grid << "ignored:" << error;
                    t.clear();
                }
            } else {
                // Only the file's name is taken: a stored name never leads out of the folder.
                const QString nombre =
                    QFileInfo(f->field(QStringLiteral("XML")).asString().trimmed()).fileName();
                // The file's name is joined under xmlFolder with "/".
                const QString ruta = xmlFolder + QLatin1Char('/') + nombre;
                if (!nombre.isEmpty() && QFileInfo::exists(ruta)) {
                    if (leeXml(ruta, &t, &error)) {
                        f->edit();
                        f->field(QStringLiteral("TABLA")).setValue(serializa(t));
                        // If the post fails, the table read from the file is still used, and the
                        // file is read again on the next open.
                        if (!f->post()) f->cancel();
                    } else {
                        qWarning().noquote()
                            << "stored filter file" << ruta << "of grid" << grid << "ignored:" << error;
                        t.clear();
                    }
                }
            }
        }
    } catch (const DbError &e) {
        qWarning().noquote() << "stored filter of grid" << grid << "not read:" << e.message();
        t.clear();
    }
    // One row naming a field the grid no longer offers drops the whole stored filter, not only
    // that row.
    for (const Fila &r : std::as_const(t)) {
        if (indiceCampo(r.campo) < 0) {
            qWarning().noquote() << "stored filter of grid" << grid << "ignored: it names the field"
                                 << r.campo << "which the grid no longer offers";
            t.clear();
            break;
        }
    }
    m_tabla = t;
    creaControles();
    return generaCondicion();
}

// Stores m_tabla as the last generaCondicion built it; ticking lines does not change it. With no
// row yet, it appends one with a new id and POR_DEFECTO 1. Returns false when append, edit or post
// fails. A DbError cancels the edit and shows a message.
bool TFiltroDinamico::grabaFiltro(int grid)
{
    Dataset *f = Datos()->ZFiltro;
    try {
        f->reopen(sqlFilterSelect(grid));
        if (f->isEmpty()) {
            const int id = Datos()->nuevoId(QStringLiteral("FILTRO"));
            if (!f->append()) return false;
            f->field(QStringLiteral("ID")).setValue(id);
            f->field(QStringLiteral("GRID")).setValue(grid);
            f->field(QStringLiteral("POR_DEFECTO")).setValue(1);
        } else {
            f->first();
            if (!f->edit()) return false;
        }
        f->field(QStringLiteral("TABLA")).setValue(serializa(m_tabla));
        if (f->post()) return true;
        f->cancel();
    } catch (const DbError &e) {
        if (f->isEditing()) f->cancel();
        MostrarError(buscaTraduccion(QStringLiteral("96")), e.message());
    }
    return false;
}

// Returns 0 when the quick-search value is acceptable, otherwise a nonzero code. The checks run in
// order and the first to fail decides. A date range whose start is after its end gives 500. A text
// field with a list and an empty value gives 501. A text field without a list whose value is empty
// once control characters are removed gives 502. A text value still longer than kLargoFiltro after
// cleaning gives 5501.
int TFiltroDinamico::rechazoBusquedaRapida(const Campo &c, const QString &valor, const QDate &desde,
                                           const QDate &hasta)
{
    if (esTipoFecha(c.tipo) && desde.isValid() && hasta.isValid() && desde > hasta) return 500;
    if (esTipoTexto(c.tipo) && !c.lista.isEmpty() && valor.isEmpty()) return 501;
    const QString limpio = sinControles(valor, false);
    if (esTipoTexto(c.tipo) && c.lista.isEmpty() && limpio.isEmpty()) return 502;
    if (esTipoTexto(c.tipo) && limpio.size() > kLargoFiltro) return 5501;
    return 0;
}
