// The demo clinic and the benchmark volumes loaded by quelmar-admin into a new database.
//
// Both are deterministic: the same day gives the same rows (a fixed-seed generator, dates
// relative to today). Identifiers come from NEW_ID or from blocks taken from its counters, and
// the document and clinical-history counters of the settings row end at the last number used,
// so the program carries on numbering where the data stops.
#include "demodata.h"
#include "sales/registros.h"

#include "treasury/bancos.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPair>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// ------------------------------------------------------------------ small helpers

using Rng = std::mt19937;

/// Inclusive range; modulo keeps the sequence the same with every standard library.
int azar(Rng &rng, int lo, int hi)
{
    // Returns a value from lo to hi, both included. For lo 1 and hi 6 the draw is taken modulo 6
    // and shifted by 1. Needs hi >= lo. Taking the raw draw modulo the span leaves a slight lean
    // toward low values whenever the span does not divide 2^32.
    return lo + int(rng() % quint32(hi - lo + 1));
}
// True for about percent draws in a hundred. The draw modulo 100 lies in 0..99, so 0 is never true
// and 100 is always true.
bool prob(Rng &rng, int percent)
{
    return int(rng() % 100u) < percent;
}
// Picks an element uniformly. The vector must hold at least one element: an empty one would give
// azar a span of zero and a modulo by zero.
template <typename T> const T &elige(Rng &rng, const QVector<T> &v)
{
    return v.at(azar(rng, 0, v.size() - 1));
}

/// Random access to a reproducible sequence (the benchmark rows are built by index).
quint64 mezcla(quint64 x)
{
    // Stateless mixing. The same input always gives the same 64-bit output, so any attribute of
    // row k can be rebuilt at any time without replaying a generator in order.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
// Combines a row number with a salt so each attribute of the same row draws from its own stream.
// For one patient p, h(p, 12) picks the first name and h(p, 13) the first surname, and the two
// picks are not tied to each other.
quint64 h(quint64 k, quint64 sal)
{
    return mezcla(k * 0x100000001B3ull + sal * 0x9E3779B97F4A7C15ull);
}

/// Round half to even at a factor, as every amount of a document is rounded.
double redondea(double x, double factor)
{
    // std::nearbyint follows the current rounding mode, which by default rounds halves to even. At
    // factor 1, 2.5 gives 2 and 3.5 gives 4. At factor 100 the rounding happens in hundredths, so
    // the result has at most two decimals.
    return std::nearbyint(x * factor) / factor;
}

bool laborable(const QDate &d)
{
    // QDate numbers Monday 1 and Sunday 7, so days 1 to 5 are working days. Public holidays are
    // not considered anywhere.
    return d.dayOfWeek() <= 5;
}
QDate laborableAnterior(QDate d)
{
    // Steps back one day at a time to the nearest weekday. A weekday is returned unchanged, and a
    // Sunday gives the Friday before.
    while (!laborable(d))
        d = d.addDays(-1);
    return d;
}
QDate laborableSiguiente(QDate d)
{
    // The same walk forward: a Saturday or a Sunday gives the following Monday.
    while (!laborable(d))
        d = d.addDays(1);
    return d;
}

/// The demo clinic's logo, as a clinic would upload it: a PNG with a transparent ground (a
/// white cross on a blue rounded square).
QByteArray logo()
{
    // Premultiplied ARGB keeps an alpha channel. Filling with transparent before painting leaves
    // the corners outside the rounded square see-through in the saved PNG.
    QImage img(240, 240, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    // A 220-pixel square with a 10-pixel margin on each side. The two overlapping white bars
    // painted next form the cross.
    p.drawRoundedRect(QRectF(10, 10, 220, 220), 44, 44);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(95, 50, 50, 140));
    p.drawRect(QRectF(50, 95, 140, 50));
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // Saving through a QBuffer writes the encoded PNG into the byte array in memory. That byte
    // array is the value carga() stores in the settings row.
    img.save(&b, "PNG");
    return png;
}

QString relleno(qint64 n, int ancho)
{
    // Left-pads with zeros to the given width: relleno(42, 5) is "00042". A number longer than the
    // width is not cut, so 123456 at width 5 keeps all six digits.
    return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

QString nombreMes(int mes)
{
    static const char *const meses[] = {"enero",      "febrero", "marzo",     "abril",
                                        "mayo",       "junio",   "julio",     "agosto",
                                        "septiembre", "octubre", "noviembre", "diciembre"};
    // Expects a month from 1 to 12, as QDate::month() gives. The subtraction maps months 1..12
    // onto indices 0..11.
    return QString::fromUtf8(meses[(mes - 1) % 12]);
}

/// Letters and digits of a text without accents, for e-mail addresses.
QString ascii(const QString &s)
{
    // Canonical decomposition splits an accented letter into its base letter plus a combining
    // mark. The mark lies above 127 and is dropped, so "José" becomes "jose" and "Muñoz" becomes
    // "munoz". Spaces and punctuation are dropped too.
    QString out;
    for (const QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetterOrNumber()) out += c.toLower();
    return out;
}

QString titulo(const QString &s)
{
    // Lower-cases everything, then upper-cases each letter that starts the text or follows a space
    // or a hyphen. "MARÍA JOSÉ" gives "María José", and "DE LA FUENTE" gives "De La Fuente".
    QString out = s.toLower();
    bool inicio = true;
    for (QChar &c : out) {
        if (inicio && c.isLetter()) c = c.toUpper();
        inicio = c == QLatin1Char(' ') || c == QLatin1Char('-');
    }
    return out;
}

/// Clinical notes and other rich-text columns are kept as HTML.
QByteArray html(const QString &texto)
{
    // Escapes <, > and & before wrapping the text in one paragraph, so a note cannot break the
    // surrounding markup. The result is UTF-8 bytes, which Escritor::literal reads back as UTF-8
    // text.
    return (QStringLiteral("<html><body><p>") + texto.toHtmlEscaped() + QStringLiteral("</p></body></html>"))
        .toUtf8();
}

/// Control digits of a Spanish domestic account (entity and branch, then account number).
int digitoControl(const QString &diez)
{
    // Weights the ten digits by position and takes 11 minus the sum modulo 11. The two results
    // that are not a single digit are folded: 11 becomes 0 and 10 becomes 1. For "0000000001" only
    // the last weight, 6, counts, so the digit is 11 − 6 = 5. The text must hold ten digits.
    static const int pesos[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += diez.at(i).digitValue() * pesos[i];
    const int d = 11 - suma % 11;
    return d == 11 ? 0 : (d == 10 ? 1 : d);
}

/// Account "eeee-oooo-dd-nnnnnnnnnn" with its two control digits right.
QString cuentaBancaria(const QString &entidad, int oficina, qint64 numero)
{
    // Branch and account are zero-padded to 4 and 10 digits. The first control digit covers "00"
    // plus entity plus branch, which is also ten digits. The second covers the account number
    // alone. The entity is expected as four digits.
    const QString ofi = relleno(oficina, 4);
    const QString num = relleno(numero, 10);
    const int d1 = digitoControl(QStringLiteral("00") + entidad + ofi);
    const int d2 = digitoControl(num);
    return entidad + QLatin1Char('-') + ofi + QLatin1Char('-') + QString::number(d1) + QString::number(d2) +
           QLatin1Char('-') + num;
}

/// Tax id of a company (letter, seven digits, numeric control), as S.L. and S.A. carry.
QString cifSociedad(QChar letra, int numero)
{
    // Digits in odd places (first, third, ...) are doubled and the two decimal digits of the
    // product added. The other digits are added as they are. The control digit tops the sum up to
    // a multiple of ten. For 1234567 the sum is 26, so the control digit is 4 and the letter is
    // followed by 12345674.
    const QString d = relleno(numero, 7);
    int suma = 0;
    for (int i = 0; i < 7; ++i) {
        const int n = d.at(i).digitValue();
        if (i % 2 == 1)
            suma += n;
        else
            suma += (n * 2) / 10 + (n * 2) % 10;
    }
    return letra + d + QString::number((10 - suma % 10) % 10);
}

QString dni(qint64 numero)
{
    // Eight zero-padded digits, followed by whatever calcNif returns for them.
    const QString n = relleno(numero, 8);
    return n + calcNif(n);
}

// ------------------------------------------------------------------ fixed data

struct Banco
{
    const char *entidad;
    const char *nombre;
};
// Picked by position, with a modulo for suppliers and with azar for patients. The entity code
// feeds cuentaBancaria. Patients get the name in BANCO, while suppliers get the entity code there.
const Banco kBancos[] = {{"2100", "CaixaBank"},      {"0049", "Banco Santander"}, {"0182", "BBVA"},
                         {"0081", "Banco Sabadell"}, {"2085", "Ibercaja"},        {"0128", "Bankinter"},
                         {"3058", "Cajamar"},        {"0075", "Banco Popular"}};

struct Calle
{
    const char *calle;
    const char *cp;
    const char *poblacion;
};
// Each street carries its own postcode and town, so a drawn entry gives a consistent address.
// House numbers and floors are added at random by the callers.
const Calle kCalles[] = {{"Calle de Alcalá", "28009", "Madrid"},
                         {"Calle de Goya", "28001", "Madrid"},
                         {"Calle de Serrano", "28006", "Madrid"},
                         {"Avenida de América", "28028", "Madrid"},
                         {"Calle de Príncipe de Vergara", "28002", "Madrid"},
                         {"Calle de Toledo", "28005", "Madrid"},
                         {"Paseo de las Delicias", "28045", "Madrid"},
                         {"Calle de Bravo Murillo", "28020", "Madrid"},
                         {"Calle de Arturo Soria", "28043", "Madrid"},
                         {"Calle de López de Hoyos", "28002", "Madrid"},
                         {"Calle de O'Donnell", "28009", "Madrid"},
                         {"Calle del Doctor Esquerdo", "28007", "Madrid"},
                         {"Calle de Ibiza", "28009", "Madrid"},
                         {"Calle de Narváez", "28009", "Madrid"},
                         {"Avenida de la Albufera", "28038", "Madrid"},
                         {"Calle de Fuencarral", "28004", "Madrid"},
                         {"Calle de Embajadores", "28012", "Madrid"},
                         {"Calle de Hortaleza", "28004", "Madrid"},
                         {"Calle del General Ricardos", "28019", "Madrid"},
                         {"Avenida de Menéndez Pelayo", "28009", "Madrid"},
                         {"Calle de Sainz de Baranda", "28009", "Madrid"},
                         {"Calle de Conde de Peñalver", "28006", "Madrid"},
                         {"Calle Madrid", "28901", "Getafe"},
                         {"Avenida de la Constitución", "28931", "Móstoles"},
                         {"Calle Mayor", "28801", "Alcalá de Henares"},
                         {"Avenida de Fuenlabrada", "28911", "Leganés"},
                         {"Calle Porto Cristo", "28921", "Alcorcón"},
                         {"Calle de Leganés", "28941", "Fuenlabrada"}};

// Names are drawn by index with azar over cuantos(), so entries can be added without touching
// other code. A compound name counts as one entry, and the e-mail builder keeps only its first
// word.
const char *const kMujeres[] = {"María",      "Carmen",    "Ana",      "Laura",   "Lucía",  "Marta",
                                "Elena",      "Isabel",    "Cristina", "Paula",   "Sara",   "Raquel",
                                "Pilar",      "Rosa",      "Teresa",   "Beatriz", "Silvia", "Nuria",
                                "Irene",      "Alicia",    "Patricia", "Sonia",   "Inés",   "Julia",
                                "María José", "Ana Belén", "Mercedes", "Rocío"};
const char *const kHombres[] = {"José",      "Antonio",     "Manuel",  "Francisco", "David",     "Juan",
                                "Javier",    "Daniel",      "Carlos",  "Jesús",     "Alejandro", "Miguel",
                                "Rafael",    "Pablo",       "Sergio",  "Fernando",  "Jorge",     "Alberto",
                                "Luis",      "Álvaro",      "Adrián",  "Diego",     "Raúl",      "Enrique",
                                "José Luis", "Juan Carlos", "Ignacio", "Óscar"};
// Two draws from this list make a patient's surnames. The e-mail builder takes only the first word
// of the whole surname text, so "de la Fuente" placed first gives "de".
const char *const kApellidos[] = {
    "García",  "Rodríguez", "González", "Fernández", "López",        "Martínez", "Sánchez",    "Pérez",
    "Gómez",   "Martín",    "Jiménez",  "Ruiz",      "Hernández",    "Díaz",     "Moreno",     "Muñoz",
    "Álvarez", "Romero",    "Alonso",   "Gutiérrez", "Navarro",      "Torres",   "Domínguez",  "Vázquez",
    "Ramos",   "Gil",       "Ramírez",  "Serrano",   "Blanco",       "Morales",  "Suárez",     "Ortega",
    "Delgado", "Castro",    "Ortiz",    "Rubio",     "Marín",        "Sanz",     "Núñez",      "Iglesias",
    "Medina",  "Garrido",   "Cortés",   "Castillo",  "Santos",       "Lozano",   "Guerrero",   "Cano",
    "Prieto",  "Méndez",    "Cruz",     "Calvo",     "Gallego",      "Vidal",    "León",       "Márquez",
    "Peña",    "Flores",    "Cabrera",  "Campos",    "Vega",         "Fuentes",  "Carrasco",   "Caballero",
    "Reyes",   "Nieto",     "Aguilar",  "Pascual",   "Lorenzo",      "Montero",  "Hidalgo",    "Ibáñez",
    "Ferrer",  "Durán",     "Benítez",  "Mora",      "Vicente",      "Vargas",   "Arias",      "Carmona",
    "Crespo",  "Román",     "Pastor",   "Soto",      "Sáez",         "Velasco",  "Soler",      "Parra",
    "Esteban", "Bravo",     "Gallardo", "Rojas",     "de la Fuente", "del Río",  "San Martín", "Díez"};

// Element count of a built-in array, known at compile time. It is returned as an int so it mixes
// with azar's bounds and can serve as a modulo divisor.
template <typename T, size_t N> constexpr int cuantos(const T (&)[N])
{
    return int(N);
}

/// A clinical case: the eight notes of a patient in treatment.
struct Caso
{
    const char *antecedentes;
    const char *actuales;
    const char *exploracion;
    const char *tratamiento;
    const char *evolucion;
    const char *pruebas;
    const char *juicio;
};
// A patient's caso selects an entry modulo the number of cases. The first sixteen patients
// therefore cycle through the cases twice. Each field becomes one HTML clinical-history column in
// insertaCliente.
const Caso kCasos[] = {
    {"Hipertensión arterial controlada. Trabajo de oficina, sedestación prolongada.",
     "Dolor lumbar de tres semanas de evolución, sin irradiación, que empeora al final del día.",
     "Contractura de la musculatura paravertebral lumbar. Lasègue negativo bilateral.",
     "Terapia manual, electroterapia analgésica y ejercicios de control motor lumbopélvico, dos sesiones por "
     "semana.",
     "Mejoría progresiva del dolor (EVA de 7 a 3). Mantiene los ejercicios en casa.",
     "Radiografía lumbar sin hallazgos relevantes.", "Lumbalgia mecánica inespecífica."},
    {"Sin antecedentes de interés. Usa el ordenador más de ocho horas al día.",
     "Cervicalgia con cefalea tensional frecuente.",
     "Limitación de la rotación cervical derecha. Puntos gatillo en trapecio superior.",
     "Punción seca, masoterapia y reeducación postural.",
     "Menos episodios de cefalea desde la tercera sesión.", "No aporta pruebas.",
     "Cervicalgia postural con síndrome miofascial."},
    {"Jugador de baloncesto aficionado.", "Esguince de tobillo derecho jugando hace diez días.",
     "Edema perimaleolar externo, dolor a la palpación del ligamento peroneoastragalino anterior.",
     "Crioterapia, vendaje funcional y trabajo propioceptivo progresivo.",
     "Camina sin cojera; inicia carrera suave.", "Ecografía: rotura parcial del LPAA.",
     "Esguince de tobillo de grado II."},
    {"Diabetes tipo 2. Pintor de profesión.", "Dolor en el hombro izquierdo al elevar el brazo.",
     "Arco doloroso entre 70 y 120 grados. Jobe positivo.",
     "Ejercicio terapéutico excéntrico y terapia manual de la articulación glenohumeral.",
     "Recupera el balance articular completo; persiste molestia nocturna leve.",
     "Ecografía: tendinopatía del supraespinoso sin rotura.", "Tendinopatía del manguito rotador."},
    {"Prótesis total de rodilla derecha hace seis semanas.", "Rigidez y debilidad tras la intervención.",
     "Flexión de 95 grados, extensión completa. Cuádriceps 4/5.",
     "Movilizaciones, fortalecimiento de cuádriceps y reeducación de la marcha.",
     "Flexión de 115 grados; camina sin bastón.", "Informe quirúrgico del hospital.",
     "Rehabilitación tras artroplastia de rodilla."},
    {"Corredora popular, 40 km por semana.", "Dolor en el talón por la mañana al dar los primeros pasos.",
     "Dolor a la palpación de la inserción de la fascia plantar.",
     "Estiramientos, ondas de choque y plantillas de descarga.", "Dolor matutino casi resuelto.",
     "Ecografía: engrosamiento de la fascia de 5 mm.", "Fascitis plantar."},
    {"Tenista aficionado.", "Dolor en la cara externa del codo derecho al coger peso.",
     "Dolor a la extensión resistida de la muñeca. Cozen positivo.",
     "Ejercicio excéntrico, terapia manual y cinta de epicondilitis.",
     "Mejoría del 60 % tras cuatro semanas.", "No aporta pruebas.", "Epicondilitis lateral."},
    {"Sin antecedentes de interés.", "Pinchazo en la pantorrilla izquierda jugando al pádel.",
     "Hematoma en el gemelo interno, dolor a la contracción resistida.",
     "Reposo relativo, drenaje, trabajo excéntrico progresivo.", "Vuelve a la pista a las cinco semanas.",
     "Ecografía: rotura fibrilar de 1 cm.", "Rotura fibrilar del gemelo interno."}};

// Picked for about 15 % of the demo patients and stored as HTML in OBSERVACIONES.
const char *const kObservaciones[] = {"Prefiere las citas por la tarde.",
                                      "Alergia al látex: usar guantes de nitrilo.",
                                      "Llamar al móvil; no dejar mensajes en el fijo.",
                                      "Acude acompañada de su hija.",
                                      "Solicita factura a nombre de su empresa cuando la pida.",
                                      "Marcapasos: no aplicar electroterapia."};

// ------------------------------------------------------------------ settings and documents

struct Ajustes
{
    // Header VAT rates in the order general, reduced, super-reduced, exempt. Index 3 is always 0
    // after leeAjustes, and calcula scans from index 3 downward, so a 0 % line lands in the exempt
    // group first.
    double iva[4] = {21, 10, 4, 0};
    // Equivalence-surcharge rates in the same order. They are copied into every header, but every
    // surcharge amount written stays 0.
    double re[4] = {5.2, 1.4, 0.5, 0};
    // Used only for line amounts. Header amounts are always rounded to cents.
    double factor = 100; ///< rounding factor of line amounts
    // Last invoice number of series A already used. Each new invoice increments it before taking
    // the number, and the final value is written back to EMPRESA so the program carries on from
    // it.
    int facturaA = 0;
    // Last quote number used, handled the same way as facturaA but for series P.
    int presupuesto = 0;
    // Clinical-history counter. Every patient or insurer made with numeraFicha consumes two values
    // of it.
    int historia = 0;
    // Width of the patient code. leeAjustes falls back to 5 when DIGITOS is zero or less.
    int digitos = 5;
    // Country id used when EMPRESA names none. nombrePais then holds its description from PAISES.
    QString pais = QStringLiteral("724");
    QString nombrePais;
    // SMS template. Its [fecha] placeholder is replaced per message by Demo::textoSms.
    QString textoSms;
};

double numero(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

Ajustes leeAjustes(Database &db)
{
    Ajustes a;
    // Reads only row 1 of EMPRESA. Every rate, counter, code width and the country come from this
    // one row.
    const Database::Result r = db.exec(QStringLiteral(
        "SELECT IVA_GENERAL, IVA_REDUCIDO, IVA_SUPERREDUCIDO, RE_GENERAL, RE_REDUCIDO, RE_SUPERREDUCIDO, "
        "DECIMALES_B, FACTURA_A, PRESUPUESTO, HISTORIA, DIGITOS, PAIS, TEXTO_SMS FROM EMPRESA WHERE ID = 1"));
    // Without the settings row no document could be priced or numbered, so generation stops here
    // with an error.
    if (r.rows.isEmpty()) throw DbError(0, QStringLiteral("The settings row EMPRESA 1 is missing"));
    const Database::Row &f = r.rows.first();
    a.iva[0] = numero(f[0]);
    a.iva[1] = numero(f[1]);
    a.iva[2] = numero(f[2]);
    a.iva[3] = 0;
    a.re[0] = numero(f[3]);
    a.re[1] = numero(f[4]);
    a.re[2] = numero(f[5]);
    a.re[3] = 0;
    // DECIMALES_B selects the rounding factor of line amounts. The values 1 to 4 give 10, 100,
    // 1000 and 10000, one power of ten per decimal place.
    switch (f[6].isNull() ? 0 : f[6].toInt()) {
    case 0:
        a.factor = 1000;
        break;
    case 1:
        a.factor = 10;
        break;
    case 2:
        a.factor = 100;
        break;
    case 3:
        a.factor = 1000;
        break;
    case 4:
        a.factor = 10000;
        break;
    default:
        a.factor = 100000;
        break;
    }
    a.facturaA = f[7].toInt();
    a.presupuesto = f[8].toInt();
    a.historia = f[9].toInt();
    // A code width of zero or less would give unpadded codes, so 5 is used instead.
    a.digitos = f[10].toInt() > 0 ? f[10].toInt() : 5;
    // Keeps the default country when PAIS is empty. The description is looked up below for
    // whichever id is in force.
    if (!dbText(f[11]).isEmpty()) a.pais = dbText(f[11]);
    a.textoSms = dbText(f[12]);
    // Looked up once, because every address block written later ends with the country's name.
    a.nombrePais = dbText(db.scalar(QStringLiteral("SELECT DESCRIPCION FROM PAISES WHERE ID = ?"), {a.pais}));
    return a;
}

// A document line before it is written. calcula fills total from pvp, dto and unidades. servicio,
// fechaServ and agenda go straight to LIN_VEN.
struct Linea
{
    QString articulo;
    QString descripcion;
    // calcula treats 0 units as one, so the line total is then the unit price.
    double unidades = 1;
    // Unit price before the line discount. For a customer not subject to VAT it already includes
    // VAT; see lineaArticulo.
    double pvp = 0;
    double dto = 0;
    // Compared with the header rates for grouping. A rate equal to none of them adds the line to
    // no base.
    double iva = 0;
    double total = 0;
    bool servicio = true;
    QDate fechaServ;
    int cita = -1;  ///< index of the appointment it bills (demo) ...
    int agenda = 0; ///< ... and its ID once known
};

// A quote (tipo "PV") or an invoice ("FV") built in memory. id and numero stay 0 until
// escribeFacturasYCitas or Escala::factura assigns them. The amounts at the end are filled only by
// calcula, or directly by the expense code.
struct Documento
{
    int id = 0;
    // Defaults describe an invoice of series A. Quotes override both fields with "PV" and "P".
    QString tipo = QStringLiteral("FV");
    QString serie = QStringLiteral("A");
    int numero = 0;
    QDate fecha;
    // Set through vencimiento(), from the date and the form of payment.
    QDate vencimiento;
    QDate cobro;
    int origen = 0;   ///< payer (patient or insurer) ID
    int paciente = 0; ///< patient treated
    int formaPago = 1;
    // ID of the remittance that collected it. 0 means none and is written as NULL.
    int remesa = 0;
    // For a quote: the ID of the invoice it became. 0 means none.
    int pasaA = 0;
    bool cobrado = false;
    bool facturado = false;
    bool iva = false; ///< customer subject to VAT: product lines carry their rate
    double dto = 0;
    // Withholding percentage, applied to the discounted base.
    double irpf = 0;
    bool conIrpf = true; ///< quotes start without a withholding rate
    QString observaciones;
    QVector<Linea> lineas;
    int secuencia = 0; ///< creation order, keeps numbering stable on equal dates
    int enlace = -1;   ///< demo: index of the invoice a quote became
    // results of the calculation
    double base[4] = {0, 0, 0, 0};
    // The same bases after the document discount, unrounded.
    double based[4] = {0, 0, 0, 0};
    // VAT per rate group, rounded to cents.
    double impiva[4] = {0, 0, 0, 0};
    // Header totals. Only the amounts derived from percentages are rounded to cents.
    double baseTotal = 0, baseDes = 0, impivaTotal = 0, impdto = 0, impirpf = 0, total = 0;
};

/// The document arithmetic: line amounts at the price factor, lines grouped by the first header
/// rate equal to theirs (exempt first), header amounts at cents, halves to even.
void calcula(Documento &d, const Ajustes &a)
{
    // Only the bases are reset here, because every other result field is overwritten below.
    // Calling calcula again on the same document gives the same amounts.
    for (double &b : d.base)
        b = 0;
    for (Linea &l : d.lineas) {
        // The discounted unit price is rounded at the line factor before it is multiplied. Price
        // 35 with a 10 % discount at factor 100 gives 31.5, and four units then give a line total
        // of 126.
        const double u = l.dto != 0 ? redondea(l.pvp - l.pvp * l.dto / 100, a.factor) : l.pvp;
        l.total = l.unidades != 0 ? redondea(u * l.unidades, a.factor) : u;
        // The scan starts at the exempt index. With header rates 21, 10, 4 and 0, a 0 % line goes
        // to base[3] and a 10 % line to base[1]. If two header rates were equal, the higher index
        // would take the line.
        for (int k = 3; k >= 0; --k) {
            if (l.iva == a.iva[k]) {
                d.base[k] += l.total;
                break;
            }
        }
    }
    d.baseTotal = d.base[0] + d.base[1] + d.base[2] + d.base[3];
    // The document discount is applied to the total base and to each group without rounding. Only
    // the VAT, discount and withholding amounts derived from them are rounded to cents.
    d.baseDes = d.baseTotal - d.baseTotal * d.dto / 100;
    for (int k = 3; k >= 0; --k) {
        d.based[k] = d.base[k] - d.base[k] * d.dto / 100;
        d.impiva[k] = redondea(a.iva[k] * d.based[k] / 100, 100);
    }
    d.impivaTotal = d.impiva[0] + d.impiva[1] + d.impiva[2] + d.impiva[3];
    // Discount amount computed from the undiscounted base, at cents.
    d.impdto = redondea(d.dto * d.baseTotal / 100, 100);
    d.impirpf = redondea(d.irpf * d.baseDes / 100, 100);
    // The total is the discounted base plus VAT of every group minus withholding, rounded to cents
    // again.
    d.total = redondea(d.baseDes + d.impiva[3] + d.impiva[2] + d.impiva[1] + d.impiva[0] - d.impirpf, 100);
}

QString numDocu(const QString &serie, int numero)
{
    // Series, a hyphen and the number padded to five digits: series A number 42 gives "A-00042".
    return serie + QLatin1Char('-') + relleno(numero, 5);
}

// ------------------------------------------------------------------ writing rows

using Campos = QVector<QPair<QString, QVariant>>;

/// Where generated rows go: one parameterised statement per row, or, for volume, many rows per
/// round trip in EXECUTE BLOCK statements whose values are written as literals (numbers by
/// QString::number, texts through sqlQuote, dates in ISO form).
class Escritor
{
public:
    // Holds a reference to the database, so the Database must outlive the writer. enBloque chooses
    // between immediate parameterised inserts and buffered EXECUTE BLOCK text.
    Escritor(Database &db, bool enBloque) : m_db(db), m_enBloque(enBloque) {}
    // The defaulted destructor does not call vacia(). In block mode the caller flushes before its
    // transaction ends, as Escala does at the end of every batch.
    ~Escritor() = default;

    void inserta(const QString &tabla, const Campos &c)
    {
        // Counts every row requested in either mode. The demo reports this total at the end.
        ++m_filas;
        QStringList cols;
        cols.reserve(c.size());
        for (const auto &p : c)
            cols << p.first;
        // Row-by-row mode: values travel as bound parameters, so no quoting is needed and the row
        // is written before inserta returns.
        if (!m_enBloque) {
            QStringList marcas;
            QVariantList valores;
            for (const auto &p : c) {
                marcas << QStringLiteral("?");
                valores << p.second;
            }
            m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(tabla, cols.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))),
                      valores);
            return;
        }
        QStringList vals;
        vals.reserve(c.size());
        // In block mode every value becomes SQL text through literal(), because a block carries no
        // parameters per row.
        for (const auto &p : c)
            vals << literal(p.second);
        const QByteArray sentencia = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);\n")
                                         .arg(tabla, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')))
                                         .toUtf8();
        // Compiling a block costs more than linearly in its size: ten rows per block loaded twice
        // as fast as one parameterised statement per row, and 200 three times slower (measured
        // on the embedded engine). Firebird 3 also caps a statement at 64 KB.
        if (m_sentencias >= 10 || m_bloque.size() + sentencia.size() > 60000) vacia();
        m_bloque += sentencia;
        ++m_sentencias;
    }

    void vacia()
    {
        // With nothing pending there is nothing to send. Calling vacia() at the end of every batch
        // therefore costs nothing when the buffer is empty.
        if (m_sentencias == 0) return;
        // With an output the block is run like EXECUTE PROCEDURE; the driver cannot fetch from a
        // block that has none.
        m_db.exec(QString::fromUtf8(QByteArrayLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN\n") +
                                    m_bloque + QByteArrayLiteral("N = ") + QByteArray::number(m_sentencias) +
                                    QByteArrayLiteral(";\nEND")));
        // Cleared only after exec returns. An exec that throws leaves the buffer and its count as
        // they were.
        m_bloque.clear();
        m_sentencias = 0;
    }

    // Total rows requested since construction, in either mode.
    qint64 filas() const { return m_filas; }

private:
    // Turns one value into SQL source text. A null variant becomes the keyword NULL whatever its
    // type.
    static QString literal(const QVariant &v)
    {
        if (v.isNull()) return QStringLiteral("NULL");
        switch (v.userType()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
            // All four integer types go through qlonglong, so an unsigned int keeps its magnitude.
            return QString::number(v.toLongLong());
        case QMetaType::Bool:
            // Booleans become the numbers 1 and 0.
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double: {
            const double d = v.toDouble();
            // NaN or infinity would produce text the database cannot parse, so generation stops
            // with an error. Finite doubles use 17 significant digits in exponent form.
            if (!std::isfinite(d)) throw DbError(0, QStringLiteral("A generated amount is not a number"));
            // exponent form is read back as exactly this double
            return QString::number(d, 'e', 17);
        }
        case QMetaType::QDate:
            // ISO date text behind the DATE keyword.
            return QStringLiteral("DATE '%1'").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        case QMetaType::QDateTime:
            // Timestamps are written to the second, so any fraction of a second is dropped.
            return QStringLiteral("TIMESTAMP '%1'")
                .arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QByteArray:
            // Byte arrays, such as the HTML notes, are read as UTF-8 and quoted like text.
            return sqlQuote(QString::fromUtf8(v.toByteArray()));
        default:
            // QString and any other type are quoted from their string form through sqlQuote.
            return sqlQuote(v.toString());
        }
    }

    Database &m_db;
    bool m_enBloque;
    // Pending statements as UTF-8, one INSERT per line.
    QByteArray m_bloque;
    // Statements in m_bloque. The limit of ten is checked against this count.
    int m_sentencias = 0;
    // Rows requested since construction, whether already sent or still buffered.
    qint64 m_filas = 0;
};

QVariant nulo()
{
    return QVariant();
}
QVariant texto(const QString &s)
{
    // An empty text is stored as NULL rather than as an empty string.
    return s.isEmpty() ? QVariant() : QVariant(s);
}
QVariant fecha(const QDate &d)
{
    // An invalid date, such as an unset due date, is stored as NULL.
    return d.isValid() ? QVariant(d) : QVariant();
}
QVariant idONulo(int n)
{
    // IDs of 0 or below mean "none" in the generated structures and are written as NULL.
    return n > 0 ? QVariant(n) : QVariant();
}

/// Takes n consecutive values of a NEW_ID counter at once; returns the first. The increment
/// commits on its own, like NEW_ID, so other connections never get these values.
int reservaIds(Database &db, const QString &contador, int n)
{
    int ultimo = 0;
    // A single UPDATE ... RETURNING moves the counter by n and returns its new value, inside a
    // transaction of its own.
    db.transaction([&] {
        const QVariant v = db.scalar(
            QStringLiteral("UPDATE CONTADORES SET VALOR = VALOR + ? WHERE NOMBRE = ? RETURNING VALOR"),
            {n, contador});
        // An unknown counter name updates no row, so RETURNING yields NULL and this throws.
        if (v.isNull()) throw DbError(0, QStringLiteral("Unknown counter %1").arg(contador));
        ultimo = v.toInt();
    });
    // The block is the n values that end at the new counter value. From 1000 with n 600 the
    // counter becomes 1600, and the caller receives 1001, using 1001 to 1600.
    return ultimo - n + 1;
}

// ------------------------------------------------------------------ catalogue

struct Articulo
{
    QString codigo;
    QString descripcion;
    int familia = 0;
    bool servicio = true;
    double iva = 0;
    double pvp = 0;
    // Price including VAT, rounded to cents. Customers not subject to VAT are charged this amount.
    double total = 0;
    // Written as COLOR of the article and used as the category of its appointments.
    int categoria = 0;
    // Length of an appointment for this service. Products have 0.
    int minutos = 30;
    // Sessions in a voucher. 0 for any article that is not a voucher.
    int bono = 0;
    // The service a voucher's sessions are of.
    QString artBono;
    // Supplier ID for products. 0, written as NULL, for services.
    int proveedor = 0;
};

// Holds a patient, an insurer or a supplier alike. Each kind fills only the fields it uses, and
// empty texts and zero IDs are written as NULL.
struct Cliente
{
    int id = 0;
    // Marks an insurer. insertaCliente then fills NOMBREFISCAL.
    bool seguro = false;
    // Filled by numeraFicha, or rebuilt from the patient's index in Escala.
    QString codigo, historia;
    QString ape, nom, nombre;
    QString sexo, cif, domicilio, poblacion, cdpostal, telefonos, movil, email, banco, cuenta, iban, web,
        contacto;
    QDate nacimiento, alta;
    int provincia = 28;
    // ciaseg is the insurer ID of an insured patient. sector and enviado are written through
    // idONulo, so 0 stores NULL.
    int sector = 0, formaPago = 0, ciaseg = 0, enviado = 0;
    bool activo = true;
    // Index into kCasos. -1 writes no clinical notes.
    int caso = -1;
    QString observaciones;
};

// Everything later steps look up: the articles by code, the resource IDs, and the insurers with
// the rate each pays per service.
struct Catalogo
{
    QVector<Articulo> articulos;
    // Article code mapped to its index in articulos.
    QHash<QString, int> porCodigo;
    // recFisio and recTrauma come from the RECURSOS counter. recSala is resource 1, which exists
    // with the installation.
    int recFisio = 0, recTrauma = 0, recSala = 1;
    QVector<Cliente> aseguradoras;
    QHash<int, QHash<QString, double>> servCia; ///< insurer ID → service → what it pays
    // Resolves a code through the index. Every code used in these generators is defined in
    // cargaCatalogo's table.
    const Articulo &art(const QString &c) const { return articulos.at(porCodigo.value(c)); }
    const Cliente &aseguradora(int id) const
    {
        // Linear scan over the three insurers. An unknown ID throws instead of returning a default
        // record.
        for (const Cliente &s : aseguradoras)
            if (s.id == id) return s;
        throw DbError(0, QStringLiteral("No insurer %1 in the catalogue").arg(id));
    }
};

/// Gives a patient or an insurer its ID, code and clinical-history number the way the patient
/// store does: two consecutive values of the history counter, code first.
void numeraFicha(Database &db, Ajustes &a, Cliente &c)
{
    // The ID comes from the CONTADOR counter. Both numbers come from the settings' history
    // counter, advanced in memory. From 100 at five digits, the code is "00101", the history
    // "0000102", and the counter ends at 102.
    c.id = db.newId(QStringLiteral("CONTADOR"));
    c.codigo = relleno(++a.historia, a.digitos);
    c.historia = relleno(++a.historia, 7);
}

QString direccion(const QString &domicilio, const QString &poblacion, const QString &cp,
                  const QString &provincia, const QString &pais)
{
    // Joins the non-empty parts with carriage returns. For "Calle de Goya, 3", "Madrid", "28001",
    // province "Madrid" and country "España" it gives four lines, the third being "28001 -
    // Madrid". Without a postcode the province takes a line of its own.
    QString s;
    for (const QString &p : {domicilio, poblacion, cp}) {
        if (p.isEmpty()) continue;
        if (!s.isEmpty()) s += QLatin1Char('\r');
        s += p;
    }
    if (!provincia.isEmpty()) s += (cp.isEmpty() ? QStringLiteral("\r") : QStringLiteral(" - ")) + provincia;
    // The country goes on a line of its own, or stands alone when everything before it was empty.
    if (!pais.isEmpty()) s += (s.isEmpty() ? QString() : QStringLiteral("\r")) + pais;
    return s;
}

void insertaCliente(Escritor &w, const Cliente &c, const QString &pais)
{
    // DESCUENTO, IVA and RECARGO are written as 0, 1 and 0 for every customer. NOMBREFISCAL is
    // filled only for insurers.
    Campos f{{QStringLiteral("ID"), c.id},
             {QStringLiteral("CODIGO"), c.codigo},
             {QStringLiteral("HISTORIA"), c.historia},
             {QStringLiteral("ACTIVO"), c.activo ? 1 : 0},
             {QStringLiteral("SEGURO"), c.seguro ? 1 : 0},
             {QStringLiteral("NOMBRE"), c.nombre},
             {QStringLiteral("APE"), texto(c.ape)},
             {QStringLiteral("NOM"), texto(c.nom)},
             {QStringLiteral("NOMBREFISCAL"), c.seguro ? QVariant(c.nombre) : nulo()},
             {QStringLiteral("CIF"), texto(c.cif)},
             {QStringLiteral("CONTACTO"), texto(c.contacto)},
             {QStringLiteral("DOMICILIO"), texto(c.domicilio)},
             {QStringLiteral("POBLACION"), texto(c.poblacion)},
             {QStringLiteral("CDPOSTAL"), texto(c.cdpostal)},
             {QStringLiteral("PROVINCIA"), c.provincia},
             {QStringLiteral("PAIS"), pais},
             {QStringLiteral("TELEFONOS"), texto(c.telefonos)},
             {QStringLiteral("MOVIL"), texto(c.movil)},
             {QStringLiteral("EMAIL"), texto(c.email)},
             {QStringLiteral("WEB"), texto(c.web)},
             {QStringLiteral("SECTOR"), idONulo(c.sector)},
             {QStringLiteral("BANCO"), texto(c.banco)},
             {QStringLiteral("CUENTA"), texto(c.cuenta)},
             {QStringLiteral("IBAN"), texto(c.iban)},
             {QStringLiteral("FORMAPAGO"), idONulo(c.formaPago)},
             {QStringLiteral("FECHAALTA"), fecha(c.alta)},
             {QStringLiteral("FECHANAC"), fecha(c.nacimiento)},
             {QStringLiteral("SEXO"), texto(c.sexo)},
             {QStringLiteral("DESCUENTO"), 0.0},
             {QStringLiteral("IVA"), 1},
             {QStringLiteral("RECARGO"), 0},
             {QStringLiteral("CIASEG"), idONulo(c.ciaseg)},
             {QStringLiteral("ENVIADO_POR"), idONulo(c.enviado)}};
    // The observation is stored as HTML, and only when there is one.
    if (!c.observaciones.isEmpty()) f.append({QStringLiteral("OBSERVACIONES"), html(c.observaciones)});
    if (c.caso >= 0) {
        // caso wraps modulo the number of cases, so any non-negative value selects a valid entry.
        const Caso &k = kCasos[c.caso % cuantos(kCasos)];
        f.append({QStringLiteral("ANTECEDENTES"), html(QString::fromUtf8(k.antecedentes))});
        f.append({QStringLiteral("ENF_ACTUALES"), html(QString::fromUtf8(k.actuales))});
        f.append({QStringLiteral("EXPLORACION"), html(QString::fromUtf8(k.exploracion))});
        f.append({QStringLiteral("TRATAMIENTO"), html(QString::fromUtf8(k.tratamiento))});
        f.append({QStringLiteral("EVOLUCION"), html(QString::fromUtf8(k.evolucion))});
        f.append({QStringLiteral("PRU_COMP"), html(QString::fromUtf8(k.pruebas))});
        f.append({QStringLiteral("JUICIO"), html(QString::fromUtf8(k.juicio))});
    }
    w.inserta(QStringLiteral("CLIENTES"), f);
}

/// Products and services, resources, insurers with the services they cover; the suppliers of
/// the products when given.
Catalogo cargaCatalogo(Database &db, Ajustes &a, Escritor &w, int proveedorProductos)
{
    Catalogo cat;
    struct Def
    {
        const char *codigo, *descripcion;
        int familia;
        bool servicio;
        double iva, pvp;
        int categoria, minutos, bono;
        const char *artBono;
    };
    // Fields in order: code, description, family, service flag, VAT rate, price before VAT,
    // category, minutes, sessions per voucher, and the service a voucher covers.
    const Def defs[] = {
        {"CON-PRIM", "Primera consulta de traumatología", 1, true, 0, 60, 0, 30, 0, nullptr},
        {"CON-REV", "Consulta de revisión", 1, true, 0, 40, 2, 30, 0, nullptr},
        {"CON-URG", "Consulta urgente", 1, true, 0, 70, 1, 30, 0, nullptr},
        {"FIS-SES", "Sesión de fisioterapia", 2, true, 0, 35, 5, 45, 0, nullptr},
        {"FIS-PUN", "Sesión de fisioterapia con punción seca", 2, true, 0, 45, 5, 45, 0, nullptr},
        {"OST-SES", "Sesión de osteopatía", 2, true, 0, 50, 3, 60, 0, nullptr},
        {"INF-ECO", "Infiltración ecoguiada", 2, true, 0, 90, 4, 30, 0, nullptr},
        {"ECO-MSK", "Ecografía musculoesquelética", 3, true, 0, 65, 6, 30, 0, nullptr},
        {"VIS-DOM", "Visita de fisioterapia a domicilio", 2, true, 0, 80, 8, 60, 0, nullptr},
        {"BONO-5", "Bono de 5 sesiones de fisioterapia", 2, true, 0, 160, 5, 45, 5, "FIS-SES"},
        {"BONO-10", "Bono de 10 sesiones de fisioterapia", 2, true, 0, 300, 5, 45, 10, "FIS-SES"},
        // a report for a court or an employer has no healthcare purpose: it carries VAT
        {"INF-MED", "Informe médico pericial", 1, true, 21, 120, 7, 30, 0, nullptr},
        {"CRE-ARN", "Crema de árnica 100 ml", 4, false, 21, 9.5, 9, 0, 0, nullptr},
        {"VEN-KIN", "Vendaje neuromuscular, rollo de 5 m", 4, false, 21, 12, 9, 0, 0, nullptr},
        {"COJ-CER", "Cojín cervical viscoelástico", 4, false, 21, 28, 9, 0, 0, nullptr},
        // orthopaedic aids carry the reduced rate
        {"ROD-ORT", "Rodillera ortopédica articulada", 4, false, 10, 40, 9, 0, 0, nullptr}};
    for (const Def &d : defs) {
        Articulo ar;
        ar.codigo = QString::fromUtf8(d.codigo);
        ar.descripcion = QString::fromUtf8(d.descripcion);
        ar.familia = d.familia;
        ar.servicio = d.servicio;
        ar.iva = d.iva;
        ar.pvp = d.pvp;
        // Price with VAT at cents. The cervical cushion at 28 and 21 % gives 33.88, while services
        // at 0 % keep their price.
        ar.total = redondea(d.pvp * (1 + d.iva / 100), 100);
        ar.categoria = d.categoria;
        ar.minutos = d.minutos;
        ar.bono = d.bono;
        ar.artBono = d.artBono ? QString::fromUtf8(d.artBono) : QString();
        // Only products are linked to a supplier. In the benchmark the caller passes 0, so none
        // is.
        ar.proveedor = d.servicio ? 0 : proveedorProductos;
        // The index is recorded before the append, so it equals the new article's position.
        cat.porCodigo.insert(ar.codigo, cat.articulos.size());
        cat.articulos.append(ar);
        w.inserta(QStringLiteral("ARTICULOS"), {{QStringLiteral("ARTICULO"), ar.codigo},
                                                {QStringLiteral("DESCRIPCION"), ar.descripcion},
                                                {QStringLiteral("TEXTO"), ar.descripcion},
                                                {QStringLiteral("IVA"), ar.iva},
                                                {QStringLiteral("PVP"), ar.pvp},
                                                {QStringLiteral("TOTAL"), ar.total},
                                                {QStringLiteral("FAMILIA"), ar.familia},
                                                {QStringLiteral("SERVICIO"), ar.servicio ? 1 : 0},
                                                {QStringLiteral("ACTIVO"), 1},
                                                {QStringLiteral("COLOR"), ar.categoria},
                                                {QStringLiteral("BONO"), ar.bono > 0 ? 1 : 0},
                                                {QStringLiteral("UNI_BONO"), ar.bono},
                                                {QStringLiteral("ART_BONO"), texto(ar.artBono)},
                                                {QStringLiteral("PROVEEDOR"), idONulo(ar.proveedor)}});
    }

    // Resource 1, the consulting room, comes with the installation.
    cat.recSala = 1;
    // The two practitioners take RECURSOS IDs in this order. Demo::huecos tells their schedules
    // apart by these IDs.
    cat.recFisio = db.newId(QStringLiteral("RECURSOS"));
    w.inserta(QStringLiteral("RECURSOS"),
              {{QStringLiteral("ID"), cat.recFisio},
               {QStringLiteral("DESCRIPCION"), QStringLiteral("L. Herrero (fisioterapeuta)")},
               {QStringLiteral("NOTAS"),
                QStringLiteral("Lucía Herrero Vidal, fisioterapeuta colegiada n.º 10482.")},
               {QStringLiteral("ACTIVO"), 1}});
    cat.recTrauma = db.newId(QStringLiteral("RECURSOS"));
    w.inserta(QStringLiteral("RECURSOS"),
              {{QStringLiteral("ID"), cat.recTrauma},
               {QStringLiteral("DESCRIPCION"), QStringLiteral("J. Molina (traumatólogo)")},
               {QStringLiteral("NOTAS"),
                QStringLiteral(
                    "Dr. Javier Molina Ortega, traumatología y cirugía ortopédica. Colegiado 28/41577.")},
               {QStringLiteral("ACTIVO"), 1}});

    struct Seg
    {
        const char *nombre, *contacto, *domicilio, *cp, *telefono, *email, *web;
        int cif;
        QVector<QPair<const char *, double>> cubre;
    };
    // Each code in cubre must be defined in the article table above, because cat.art() looks its
    // description up. The number is what that insurer pays for one service.
    const Seg seguros[] = {
        {"Mutua Sanitaria Castellana",
         "Departamento de prestaciones",
         "Calle de Velázquez, 94",
         "28006",
         "913 456 700",
         "prestaciones@mutuacastellana.example",
         "www.mutuacastellana.example",
         2817345,
         {{"CON-PRIM", 35}, {"CON-REV", 22}, {"FIS-SES", 18}, {"ECO-MSK", 40}}},
        {"Previsión Médica del Centro",
         "Área de proveedores sanitarios",
         "Paseo de la Castellana, 163",
         "28046",
         "915 550 210",
         "proveedores@previsionmedica.example",
         "www.previsionmedica.example",
         2890112,
         {{"CON-PRIM", 38}, {"CON-REV", 25}, {"FIS-SES", 20}, {"FIS-PUN", 24}, {"OST-SES", 28}}},
        {"Aseguradora Salud y Vida",
         "Gestión de cuadro médico",
         "Calle de Orense, 20",
         "28020",
         "917 020 300",
         "cuadromedico@saludyvida.example",
         "www.saludyvida.example",
         2803958,
         {{"CON-PRIM", 32}, {"FIS-SES", 16}, {"INF-ECO", 55}}}};
    const QDate hoy = QDate::currentDate();
    for (const Seg &s : seguros) {
        Cliente c;
        c.seguro = true;
        // numeraFicha advances the history counter, so insurers consume history numbers before any
        // patient does.
        numeraFicha(db, a, c);
        c.nombre = QString::fromUtf8(s.nombre);
        c.contacto = QString::fromUtf8(s.contacto);
        c.domicilio = QString::fromUtf8(s.domicilio);
        c.cdpostal = QString::fromUtf8(s.cp);
        c.poblacion = QStringLiteral("Madrid");
        c.telefonos = QString::fromUtf8(s.telefono);
        c.email = QString::fromUtf8(s.email);
        c.web = QString::fromUtf8(s.web);
        // Tax ids are built with letter A from the number in the table.
        c.cif = cifSociedad(QLatin1Char('A'), s.cif);
        c.formaPago = 6; // transfer at 30 days
        // Each insurer's registration date is 40 days earlier than the previous insurer's, all
        // about three years ago.
        c.alta = hoy.addYears(-3).addDays(-40 * int(cat.aseguradoras.size()));
        for (const auto &p : s.cubre) {
            const QString codigo = QString::fromUtf8(p.first);
            // Keyed by the insurer's ID, which numeraFicha assigned just above. Each covered
            // service also gets a SERV_CIA row with its own ID.
            cat.servCia[c.id].insert(codigo, p.second);
            w.inserta(QStringLiteral("SERV_CIA"),
                      {{QStringLiteral("ID"), db.newId(QStringLiteral("SERV_CIA"))},
                       {QStringLiteral("ID_FICHA"), c.id},
                       {QStringLiteral("ARTICULO"), codigo},
                       {QStringLiteral("DESCRIPCION"), cat.art(codigo).descripcion},
                       {QStringLiteral("TOTAL"), p.second}});
        }
        // The insurer's own row follows its SERV_CIA rows. The writer sends rows in call order.
        insertaCliente(w, c, a.pais);
        cat.aseguradoras.append(c);
    }
    return cat;
}

/// Header and lines of a quote or invoice; idLinea hands out the lines' identifiers.
void insertaDocumento(Escritor &w, const Documento &d, const Cliente &c, const Ajustes &a,
                      const std::function<int()> &idLinea)
{
    // Invoices and quotes share VENTAS. The type decides which extra columns are appended at the
    // end.
    const bool factura = d.tipo == QLatin1String("FV");
    // Name and address are copied from the payer (origen). An invoice billed to an insurer
    // therefore shows the insurer's details, while PACIENTE keeps the patient. DIRECCION always
    // names the province Madrid.
    Campos f{{QStringLiteral("ID"), d.id},
             {QStringLiteral("TIPO"), d.tipo},
             {QStringLiteral("SERIE"), d.serie},
             {QStringLiteral("NUMERO"), d.numero},
             {QStringLiteral("NUMDOCU"), numDocu(d.serie, d.numero)},
             {QStringLiteral("FECHA"), d.fecha},
             {QStringLiteral("ORIGEN"), d.origen},
             {QStringLiteral("PACIENTE"), idONulo(d.paciente)},
             {QStringLiteral("NOMBRE"), c.nombre},
             {QStringLiteral("NOMBREFISCAL"), c.nombre},
             {QStringLiteral("CIF"), texto(c.cif)},
             {QStringLiteral("DOMICILIO"), texto(c.domicilio)},
             {QStringLiteral("POBLACION"), texto(c.poblacion)},
             {QStringLiteral("CDPOSTAL"), texto(c.cdpostal)},
             {QStringLiteral("PROVINCIA"), c.provincia},
             {QStringLiteral("PAIS"), a.pais},
             {QStringLiteral("DIRECCION"),
              direccion(c.domicilio, c.poblacion, c.cdpostal, QStringLiteral("Madrid"), a.nombrePais)},
             {QStringLiteral("CUENTA"), texto(c.iban)},
             {QStringLiteral("FORMAPAGO"), d.formaPago},
             {QStringLiteral("F_VENCIMIENTO"), fecha(d.vencimiento)},
             {QStringLiteral("IVA"), d.iva ? 1 : 0},
             {QStringLiteral("RECARGO"), 0},
             {QStringLiteral("IVA1"), a.iva[0]},
             {QStringLiteral("IVA2"), a.iva[1]},
             {QStringLiteral("IVA3"), a.iva[2]},
             {QStringLiteral("IVA4"), a.iva[3]},
             {QStringLiteral("RE1"), a.re[0]},
             {QStringLiteral("RE2"), a.re[1]},
             {QStringLiteral("RE3"), a.re[2]},
             {QStringLiteral("RE4"), a.re[3]},
             {QStringLiteral("BASE"), d.baseTotal},
             {QStringLiteral("BASE1"), d.base[0]},
             {QStringLiteral("BASE2"), d.base[1]},
             {QStringLiteral("BASE3"), d.base[2]},
             {QStringLiteral("BASE4"), d.base[3]},
             {QStringLiteral("BASEDES"), d.baseDes},
             {QStringLiteral("BASED1"), d.based[0]},
             {QStringLiteral("BASED2"), d.based[1]},
             {QStringLiteral("BASED3"), d.based[2]},
             {QStringLiteral("BASED4"), d.based[3]},
             {QStringLiteral("IMPIVA1"), d.impiva[0]},
             {QStringLiteral("IMPIVA2"), d.impiva[1]},
             {QStringLiteral("IMPIVA3"), d.impiva[2]},
             {QStringLiteral("IMPIVA4"), d.impiva[3]},
             {QStringLiteral("IMPIVA"), d.impivaTotal},
             {QStringLiteral("IMPRE1"), 0.0},
             {QStringLiteral("IMPRE2"), 0.0},
             {QStringLiteral("IMPRE3"), 0.0},
             {QStringLiteral("IMPRE4"), 0.0},
             {QStringLiteral("DTO"), d.dto},
             {QStringLiteral("IMPDTO"), d.impdto},
             {QStringLiteral("IRPF"), d.conIrpf ? QVariant(d.irpf) : nulo()},
             {QStringLiteral("IMPIRPF"), d.impirpf},
             {QStringLiteral("GASTO1"), 0.0},
             {QStringLiteral("GASTO2"), 0.0},
             {QStringLiteral("TOTAL"), d.total},
             {QStringLiteral("COBRADO"), d.cobrado ? 1 : 0},
             {QStringLiteral("F_COBRO"), fecha(d.cobro)},
             {QStringLiteral("OBSERVACIONES"), texto(d.observaciones)}};
    // Invoices get the invoice-only columns, with PROFORMA, RECTIFICATIVA and both product and
    // service bases at 0.
    if (factura) {
        f.append({QStringLiteral("PROFORMA"), 0});
        f.append({QStringLiteral("RECTIFICATIVA"), 0});
        f.append({QStringLiteral("REMESA"), idONulo(d.remesa)});
        f.append({QStringLiteral("BASE_PRODUCTOS"), 0.0});
        f.append({QStringLiteral("BASE_SERVICIOS"), 0.0});
    } else {
        // Quotes record whether they were invoiced and into which invoice ID.
        f.append({QStringLiteral("FACTURADO"), d.facturado ? 1 : 0});
        f.append({QStringLiteral("PASA_A"), idONulo(d.pasaA)});
    }
    w.inserta(QStringLiteral("VENTAS"), f);
    // ORDEN starts at 1 and follows the order of d.lineas.
    int orden = 0;
    for (const Linea &l : d.lineas) {
        // idLinea is called once per line, in order. The demo draws a fresh LIN_VEN value each
        // time, while Escala hands out the next value of its reserved block. Only invoice lines
        // get TEXTO.
        w.inserta(QStringLiteral("LIN_VEN"),
                  {{QStringLiteral("ID"), idLinea()},
                   {QStringLiteral("ORIGEN"), d.id},
                   {QStringLiteral("ORDEN"), orden + 1},
                   {QStringLiteral("ARTICULO"), l.articulo},
                   {QStringLiteral("DESCRIPCION"), l.descripcion},
                   {QStringLiteral("TEXTO"), factura ? QVariant(l.descripcion) : nulo()},
                   {QStringLiteral("UNIDADES"), l.unidades},
                   {QStringLiteral("PVP"), l.pvp},
                   {QStringLiteral("DTO"), l.dto},
                   {QStringLiteral("IVA"), l.iva},
                   {QStringLiteral("TOTAL"), l.total},
                   {QStringLiteral("SERVICIO"), l.servicio ? 1 : 0},
                   {QStringLiteral("FECHA_SERV"), fecha(l.fechaServ)},
                   {QStringLiteral("AGENDA"), idONulo(l.agenda)}});
        ++orden;
    }
}

// A price that is given and not negative replaces the catalogue price as it is. Otherwise a
// customer subject to VAT gets the price before VAT, and one not subject gets the VAT-inclusive
// total. The knee brace at 40 and 10 % gives 40 at 10 %, or 44 at 0 %.
Linea lineaArticulo(const Articulo &ar, double unidades, const Documento &d, double precio = -1)
{
    Linea l;
    l.articulo = ar.codigo;
    l.descripcion = ar.descripcion;
    l.unidades = unidades;
    l.servicio = ar.servicio;
    // a customer not subject to VAT gets lines without a rate, which fall in the exempt group
    l.iva = d.iva ? ar.iva : 0;
    l.pvp = precio >= 0 ? precio : (d.iva ? ar.pvp : ar.total);
    return l;
}

/// Due date of a form of payment as the program sets it: the date plus the method's days.
QDate vencimiento(const QDate &f, int formaPago)
{
    // Forms 5 and 6 fall due 30 days after the date, and every other form on the date itself.
    // Expenses apply their own 30 days for form 6.
    switch (formaPago) {
    case 5:
    case 6:
        return f.addDays(30);
    default:
        return f;
    }
}

// ------------------------------------------------------------------ the demo clinic

struct Cita
{
    // Filled from the AGENDA counter once all bookings exist and are sorted, except for the
    // follow-up meeting, which takes its own.
    int id = 0;
    // Resource ID, as kept in Catalogo or resource 1.
    int recurso = 0;
    QDateTime inicio, fin;
    // servicio is an article code. It is empty for free entries, which facturas() never bills.
    QString descripcion, notas, servicio;
    int categoria = 0;
    int ficha = 0; ///< patient index + 1 in the demo's list, 0 for none (resolved to an ID on insert)
    // The patient's ID resolved from ficha. 0 writes FICHA as 0.
    int fichaId = 0;
    // When set, a reminder one day ahead is written.
    bool aviso = false;
    bool completado = false;
    int factura = -1; ///< index of the invoice that bills it
    // Free user fields. The follow-up meeting stores the contact's name and group code here.
    QString uf0, uf1;
};

// Builds the demo clinic in memory and writes it row by row. Draws come from one fixed-seed
// generator, so the order of every draw matters: inserting or removing a draw shifts all later
// patients, bookings and amounts. Each step of carga() reads the members earlier steps filled.
class Demo
{
public:
    // Row-by-row writer, so nothing waits in a buffer. The seed is fixed, and today's date anchors
    // every relative date.
    Demo(Database &db) : m_db(db), m_w(db, false), m_rng(0x51454C4Du), m_hoy(QDate::currentDate()) {}

    void carga()
    {
        // Order matters. Settings come first for rates and counters. Suppliers precede the
        // catalogue, which links products to the orthopaedic one. Patients need the insurers, the
        // agenda needs patients, invoices bill the agenda, and the follow-up needs the contacts
        // from otros().
        m_a = leeAjustes(m_db);
        proveedores();
        m_cat = cargaCatalogo(m_db, m_a, m_w, m_provOrtopedia);
        pacientes();
        agenda();
        facturas();
        escribeFacturasYCitas();
        gastos();
        otros();
        seguimiento();
        sms();
        tareasYContactos();
        correo();
        // Writes back the counters advanced in memory, so the program numbers invoices, quotes and
        // histories on from the demo's last ones.
        m_db.exec(
            QStringLiteral("UPDATE EMPRESA SET FACTURA_A = ?, PRESUPUESTO = ?, HISTORIA = ? WHERE ID = 1"),
            {m_a.facturaA, m_a.presupuesto, m_a.historia});
        // Stored separately as PNG bytes from logo().
        m_db.exec(QStringLiteral("UPDATE EMPRESA SET LOGO = ? WHERE ID = 1"), {logo()});
    }

    qint64 filas() const { return m_w.filas(); }

private:
    // --- people
    void proveedores()
    {
        struct Def
        {
            const char *nombre, *contacto, *domicilio, *cp, *poblacion, *telefono, *email, *retencion;
            QChar letra;
            int cif, formaPago, sector;
        };
        // Each entry carries name, contact, address, postcode, town, phone, e-mail, withholding
        // text, CIF letter and number, form of payment and sector. An empty withholding or a
        // sector of 0 is written as NULL.
        const Def defs[] = {
            {"Inmuebles Retiro, S.L.", "Carlos Benavente", "Calle de Narváez, 15", "28009", "Madrid",
             "914 093 112", "administracion@inmueblesretiro.example", "19", QLatin1Char('B'), 8412937, 3, 0},
            {"Energía Eléctrica del Centro, S.A.", "Atención al cliente", "Calle de Méndez Álvaro, 44",
             "28045", "Madrid", "900 100 251", "empresas@energiacentro.example", "", QLatin1Char('A'),
             2209871, 4, 0},
            {"Suministros Ortopédicos Castilla, S.L.", "Raquel Soto", "Calle de la Industria, 8", "28923",
             "Alcorcón", "916 110 457", "pedidos@ortocastilla.example", "", QLatin1Char('B'), 8566120, 6, 5},
            {"Asesoría Fiscal Martín y Asociados, S.L.P.", "Elena Martín", "Calle de Diego de León, 21",
             "28006", "Madrid", "915 620 334", "elena@asesoriamartin.example", "15", QLatin1Char('B'),
             8701346, 3, 0},
            {"Mutua de Responsabilidad Profesional", "Oficina de Madrid", "Calle de Génova, 7", "28004",
             "Madrid", "913 101 900", "madrid@mutuaresponsabilidad.example", "", QLatin1Char('V'), 8033417, 4,
             0},
            {"Limpiezas Brillo Madrid, S.L.", "Antonio Gil", "Calle de Embajadores, 190", "28045", "Madrid",
             "914 672 018", "contratos@limpiezasbrillo.example", "", QLatin1Char('B'), 8690554, 3, 0}};
        int n = 0;
        for (const Def &d : defs) {
            Cliente p;
            // The ID comes from the CONTADOR counter shared with customers, and the code from the
            // PROVEEDORES counter padded to the code width.
            p.id = m_db.newId(QStringLiteral("CONTADOR"));
            p.codigo = relleno(m_db.newId(QStringLiteral("PROVEEDORES")), m_a.digitos);
            p.nombre = QString::fromUtf8(d.nombre);
            p.contacto = QString::fromUtf8(d.contacto);
            p.domicilio = QString::fromUtf8(d.domicilio);
            p.cdpostal = QString::fromUtf8(d.cp);
            p.poblacion = QString::fromUtf8(d.poblacion);
            p.telefonos = QString::fromUtf8(d.telefono);
            p.email = QString::fromUtf8(d.email);
            p.cif = cifSociedad(d.letra, d.cif);
            p.formaPago = d.formaPago;
            // Banks are taken in turn, and branch and number grow with the position. Each supplier
            // therefore has a different account that is the same on every run: the first gets
            // branch 1000 and number 2000347118.
            const Banco &b = kBancos[n % cuantos(kBancos)];
            p.cuenta =
                cuentaBancaria(QString::fromUtf8(b.entidad), 1000 + 173 * n, 2000347118LL + 7919LL * n);
            // Generar_IBAN builds the IBAN from the domestic account with country ES.
            p.iban = Generar_IBAN(QStringLiteral("ES"), p.cuenta);
            m_w.inserta(QStringLiteral("PROVEEDORES"),
                        {{QStringLiteral("ID"), p.id},
                         {QStringLiteral("CODIGO"), p.codigo},
                         {QStringLiteral("ACTIVO"), 1},
                         {QStringLiteral("NOMBRE"), p.nombre},
                         {QStringLiteral("NOMBREFISCAL"), p.nombre},
                         {QStringLiteral("CIF"), p.cif},
                         {QStringLiteral("CONTACTO"), p.contacto},
                         {QStringLiteral("DOMICILIO"), p.domicilio},
                         {QStringLiteral("POBLACION"), p.poblacion},
                         {QStringLiteral("CDPOSTAL"), p.cdpostal},
                         {QStringLiteral("PROVINCIA"), 28},
                         {QStringLiteral("PAIS"), m_a.pais},
                         {QStringLiteral("TELEFONOS"), p.telefonos},
                         {QStringLiteral("EMAIL"), p.email},
                         {QStringLiteral("SECTOR"), idONulo(d.sector)},
                         {QStringLiteral("BANCO"), QString::fromUtf8(b.entidad)},
                         {QStringLiteral("CUENTA"), p.cuenta},
                         {QStringLiteral("IBAN"), p.iban},
                         {QStringLiteral("FORMAPAGO"), p.formaPago},
                         {QStringLiteral("RETENCION"), texto(QString::fromUtf8(d.retencion))}});
            m_proveedores.append(p);
            ++n;
        }
        // The third supplier is the orthopaedic one. cargaCatalogo links products to it, and
        // gastos() and seguimiento() address it by the same index 2.
        m_provOrtopedia = m_proveedores.at(2).id;
    }

    // Takes an index into m_pacientes, not an ID. Appointments store index + 1 so that 0 can mean
    // no patient.
    Cliente &pac(int i) { return m_pacientes[i]; }

    void pacientes()
    {
        // Sixty patients. The index ranges in the role comment below depend on this count.
        const int total = 60;
        QSet<QString> usados;
        for (int i = 0; i < total; ++i) {
            Cliente c;
            const bool mujer = prob(m_rng, 55);
            QString nom, ape;
            // Redraws until surnames and name together are new, so no two patients share a full
            // name. Each redraw consumes numbers and shifts every later draw.
            do {
                nom = QString::fromUtf8(mujer ? kMujeres[azar(m_rng, 0, cuantos(kMujeres) - 1)]
                                              : kHombres[azar(m_rng, 0, cuantos(kHombres) - 1)]);
                ape = QString::fromUtf8(kApellidos[azar(m_rng, 0, cuantos(kApellidos) - 1)]) +
                      QLatin1Char(' ') +
                      QString::fromUtf8(kApellidos[azar(m_rng, 0, cuantos(kApellidos) - 1)]);
            } while (usados.contains(ape + nom));
            usados.insert(ape + nom);
            numeraFicha(m_db, m_a, c);
            // Names are upper-case, and the display name is "SURNAMES, NAME".
            c.nom = nom.toUpper();
            c.ape = ape.toUpper();
            c.nombre = c.ape + QStringLiteral(", ") + c.nom;
            c.sexo = mujer ? QStringLiteral("M") : QStringLiteral("H");
            // children are few in a physiotherapy practice; the elderly come for visits at home
            c.nacimiento = m_hoy.addDays(-azar(m_rng, 12 * 365, 84 * 365));
            // Registered between 35 days and four years ago. Course patients are moved back
            // further below.
            c.alta = m_hoy.addDays(-azar(m_rng, 35, 4 * 365));
            const Calle &k = kCalles[azar(m_rng, 0, cuantos(kCalles) - 1)];
            c.domicilio =
                QString::fromUtf8(k.calle) + QStringLiteral(", ") + QString::number(azar(m_rng, 1, 180));
            // About 70 % also get a floor from 1 to 9 and a door letter from A to D.
            if (prob(m_rng, 70))
                c.domicilio +=
                    QStringLiteral(", %1.º %2").arg(azar(m_rng, 1, 9)).arg(QChar('A' + azar(m_rng, 0, 3)));
            c.cdpostal = QString::fromUtf8(k.cp);
            c.poblacion = QString::fromUtf8(k.poblacion);
            // About 40 % get a landline. Next, patients 5, 22, 39 and 56 get no mobile, and
            // patients 7, 30 and 53 get a mobile starting with 7.
            if (prob(m_rng, 40))
                c.telefonos = QStringLiteral("91%1 %2 %3")
                                  .arg(azar(m_rng, 1, 9))
                                  .arg(relleno(azar(m_rng, 0, 999), 3))
                                  .arg(relleno(azar(m_rng, 0, 999), 3));
            // a few numbers start with 7: they get no SMS reminder
            if (i % 17 != 5)
                c.movil =
                    QStringLiteral("%1%2").arg(i % 23 == 7 ? 7 : 6).arg(relleno(azar(m_rng, 0, 99999999), 8));
            // About 65 % get an e-mail made of the first word of the name, the first word of the
            // surnames and i + 10. The number keeps every address different.
            if (prob(m_rng, 65))
                c.email = ascii(nom.section(QLatin1Char(' '), 0, 0)) + QLatin1Char('.') +
                          ascii(ape.section(QLatin1Char(' '), 0, 0)) + QString::number(i + 10) +
                          QStringLiteral("@example.com");
            // sector 0 to 6 and enviado 0 to 5. A 0 is written as NULL.
            c.sector = azar(m_rng, 0, 6);
            c.enviado = azar(m_rng, 0, 5);
            // Cash or card, half and half. Direct-debit patients are changed to form 4 below.
            c.formaPago = prob(m_rng, 50) ? 1 : 2;
            // The first eleven patients always get a DNI, the rest with 45 % probability. The
            // probability draw comes first in the condition, so it is consumed for every patient.
            if (prob(m_rng, 45) || i < 11) c.cif = dni(azar(m_rng, 1000000, 79999999));
            // About 15 % get a standing observation.
            if (prob(m_rng, 15))
                c.observaciones =
                    QString::fromUtf8(kObservaciones[azar(m_rng, 0, cuantos(kObservaciones) - 1)]);
            m_pacientes.append(c);
        }
        // Roles by position (names and addresses are random, so the roles do not show):
        //  0-15 in a course of physiotherapy, of whom 0-5 pay by direct debit and 6-10 are insured;
        //  16-45 occasional visits, 16-21 insured, 22-27 with a bank account but paying by card;
        //  46-59 nothing this period, 57-59 inactive.
        for (int i = 0; i < total; ++i) {
            Cliente &c = pac(i);
            const bool domiciliado = i < 6;
            // Patients 6 to 10 are insured within the courses, and 16 to 21 among the occasional
            // visits.
            const bool asegurado = (i >= 6 && i <= 10) || (i >= 16 && i <= 21);
            // Besides the direct-debit and card-with-account ranges, every patient whose index
            // leaves 4 modulo 9 (4, 13, 22, 31, 40, 49, 58) gets an account.
            const bool conCuenta = domiciliado || (i >= 22 && i <= 27) || i % 9 == 4;
            // Insurers are assigned by index modulo their number, so patients 6, 9, 18 and 21 go
            // to the first one.
            if (asegurado) c.ciaseg = m_cat.aseguradoras.at(i % m_cat.aseguradoras.size()).id;
            // Account draws happen only for these patients, in index order, after all sixty names
            // were drawn.
            if (conCuenta) {
                const Banco &b = kBancos[azar(m_rng, 0, cuantos(kBancos) - 1)];
                c.banco = QString::fromUtf8(b.nombre);
                c.cuenta = cuentaBancaria(QString::fromUtf8(b.entidad), azar(m_rng, 1, 9999),
                                          qint64(azar(m_rng, 0, 99999)) * 100000 + azar(m_rng, 0, 99999));
                c.iban = Generar_IBAN(QStringLiteral("ES"), c.cuenta);
            }
            // Form 4 marks direct debit, which facturas() and the remittance treat as bank
            // receipts.
            if (domiciliado) c.formaPago = 4;
            // Course patients get clinical notes, cycling through the cases.
            if (i < 16) c.caso = i % cuantos(kCasos);
            // Patients 57 to 59 are written as inactive, and later steps leave them out.
            if (i >= 57) c.activo = false;
            // Course patients are registered at least 40 days ago, before any course can start in
            // the booking window.
            if (i < 16) c.alta = std::min(c.alta, m_hoy.addDays(-40));
            // Written only after every role is set, in index order.
            insertaCliente(m_w, c, m_a.pais);
        }
    }

    // --- agenda
    struct Hueco
    {
        // Start time of the slot and its length in minutes.
        QTime hora;
        int minutos;
    };

    // Slots per resource. The physiotherapist has seven 45-minute slots from 9:00 and five from
    // 16:00, twelve in all numbered 0 to 11. The traumatologist has six 30-minute slots from 16:30
    // on Tuesdays and Thursdays and eight from 10:00 on other days. Any other resource has five
    // hourly slots from 9:00.
    QVector<Hueco> huecos(int recurso, const QDate &d) const
    {
        QVector<Hueco> out;
        if (recurso == m_cat.recFisio) {
            for (int k = 0; k < 7; ++k)
                out.append({QTime(9, 0).addSecs(k * 45 * 60), 45});
            for (int k = 0; k < 5; ++k)
                out.append({QTime(16, 0).addSecs(k * 45 * 60), 45});
        } else if (recurso == m_cat.recTrauma) {
            if (d.dayOfWeek() == 2 || d.dayOfWeek() == 4) {
                for (int k = 0; k < 6; ++k)
                    out.append({QTime(16, 30).addSecs(k * 30 * 60), 30});
            } else {
                for (int k = 0; k < 8; ++k)
                    out.append({QTime(10, 0).addSecs(k * 30 * 60), 30});
            }
        } else {
            for (int k = 0; k < 5; ++k)
                out.append({QTime(9, 0).addSecs(k * 60 * 60), 60});
        }
        return out;
    }

    static QString clave(int recurso, const QDate &d, int hueco)
    {
        // Identifies one slot of one resource on one day. The Julian day number keeps the key
        // independent of date formats.
        return QStringLiteral("%1|%2|%3").arg(recurso).arg(d.toJulianDay()).arg(hueco);
    }

    /// Books a patient's service in a free slot of that day (the given slot or the first free
    /// one from it); false when the day is full.
    bool reserva(int recurso, const QDate &d, int hueco, int paciente, const QString &servicio,
                 int categoria = -1, bool buscar = true)
    {
        // Weekends and days outside m_inicio..m_fin are refused, so agenda() sets the window
        // before any booking.
        if (!laborable(d) || d < m_inicio || d > m_fin) return false;
        const QVector<Hueco> hs = huecos(recurso, d);
        for (int n = 0; n < hs.size(); ++n) {
            // The search wraps round. Asked for slot 10 of 12, it tries 10, 11, 0, 1 and so on. A
            // slot number past the end wraps the same way: 7 on a six-slot day starts at slot 1.
            const int k = (hueco + n) % hs.size();
            if (m_ocupado.contains(clave(recurso, d, k))) {
                // With buscar false only the exact slot is wanted, so an occupied one ends the
                // attempt.
                if (!buscar) return false;
                continue;
            }
            m_ocupado.insert(clave(recurso, d, k));
            const Articulo &ar = m_cat.art(servicio);
            Cita c;
            c.recurso = recurso;
            c.inicio = QDateTime(d, hs[k].hora);
            // The appointment lasts the service's minutes, cut to the slot's length. A 60-minute
            // osteopathy session in an hourly slot keeps 60, while a 30-minute consultation in a
            // 45-minute slot ends after 30.
            c.fin = c.inicio.addSecs(60 * std::min(ar.minutos, hs[k].minutos));
            c.descripcion = ar.descripcion;
            c.servicio = servicio;
            // A category of -1 takes the service's own category.
            c.categoria = categoria >= 0 ? categoria : ar.categoria;
            // Stored as index + 1, so 0 keeps meaning no patient.
            c.ficha = paciente + 1;
            m_citas.append(c);
            return true;
        }
        return false;
    }

    void citaLibre(int recurso, const QDateTime &inicio, int minutos, const QString &asunto, int categoria,
                   const QString &notas = QString())
    {
        // Entries without patient or service. They skip the m_ocupado check and the window, so
        // they may overlap booked slots.
        Cita c;
        c.recurso = recurso;
        c.inicio = inicio;
        c.fin = inicio.addSecs(60 * minutos);
        c.descripcion = asunto;
        c.categoria = categoria;
        c.notas = notas;
        m_citas.append(c);
    }

    void agenda()
    {
        // The booking window runs from 30 days before today to 30 days after.
        m_inicio = m_hoy.addDays(-30);
        m_fin = m_hoy.addDays(30);
        // courses of physiotherapy: two fixed weekdays and hour for several weeks
        const int pares[3][2] = {{1, 3}, {2, 4}, {3, 5}};
        // Each course draws a distinct weekday pair and slot out of 36 combinations (3 pairs × 12
        // slots). Combo 17, for instance, is pair 1 (Tuesday and Thursday) at slot 5. Pairs that
        // share Wednesday can still meet in the same slot, and the later booking is then dropped
        // because searching is off.
        QSet<int> combinados;
        for (int p = 0; p < 16; ++p) {
            int combo;
            do
                combo = azar(m_rng, 0, 3 * 12 - 1);
            while (combinados.contains(combo));
            combinados.insert(combo);
            const int par = combo / 12, hueco = combo % 12;
            // The first six courses start within eight days of the window's start, the rest within
            // 25 days.
            const QDate desde = m_inicio.addDays(p < 6 ? azar(m_rng, 0, 8) : azar(m_rng, 0, 25));
            // Courses last four to eight weeks, but days past m_fin are not booked.
            const QDate hasta = desde.addDays(7 * azar(m_rng, 4, 8));
            // Patients 1, 5, 9 and 13 get dry-needling sessions, the rest plain physiotherapy.
            const QString servicio = p % 4 == 1 ? QStringLiteral("FIS-PUN") : QStringLiteral("FIS-SES");
            for (QDate d = desde; d <= hasta && d <= m_fin; d = d.addDays(1))
                if (d.dayOfWeek() == pares[par][0] || d.dayOfWeek() == pares[par][1])
                    reserva(m_cat.recFisio, d, hueco, p, servicio, -1, false);
        }
        // A day offset from today, moved forward to a weekday.
        auto diaLaborable = [&](int desde, int hasta) {
            return laborableSiguiente(m_hoy.addDays(azar(m_rng, desde, hasta)));
        };
        // occasional visits: a first consultation, often a check-up, sometimes a test
        for (int p = 16; p < 46; ++p) {
            // The first consultation falls between 30 days ago and 24 days ahead. reserva drops it
            // if moving to a weekday pushes it past the window.
            const QDate primera = diaLaborable(-30, 24);
            // The check-up reuses the same slot number. Traumatology has six or eight slots by
            // weekday, so a number above 5 wraps on Tuesdays and Thursdays.
            const int h = azar(m_rng, 0, 7);
            reserva(m_cat.recTrauma, primera, h, p, QStringLiteral("CON-PRIM"));
            // About 60 % return for a check-up 14 to 21 days after the first visit.
            if (prob(m_rng, 60))
                reserva(m_cat.recTrauma, laborableSiguiente(primera.addDays(azar(m_rng, 14, 21))), h, p,
                        QStringLiteral("CON-REV"));
            // Scans, infiltrations and osteopathy take place in resource 1, searching onward from
            // a random slot.
            if (prob(m_rng, 35))
                reserva(m_cat.recSala, laborableSiguiente(primera.addDays(azar(m_rng, 1, 5))),
                        azar(m_rng, 0, 4), p, QStringLiteral("ECO-MSK"));
            if (prob(m_rng, 15))
                reserva(m_cat.recSala, laborableSiguiente(primera.addDays(azar(m_rng, 6, 12))),
                        azar(m_rng, 0, 4), p, QStringLiteral("INF-ECO"));
            if (prob(m_rng, 30))
                reserva(m_cat.recSala, laborableSiguiente(primera.addDays(azar(m_rng, 2, 9))),
                        azar(m_rng, 0, 4), p, QStringLiteral("OST-SES"));
        }
        // urgent visits, visits at home for the eldest, loose physiotherapy sessions
        for (int n = 0; n < 4; ++n)
            reserva(m_cat.recTrauma, diaLaborable(-28, 10 + n), azar(m_rng, 0, 7), azar(m_rng, 16, 45),
                    QStringLiteral("CON-URG"));
        // Patients over 70 among the active ones, 0 to 56.
        QVector<int> mayores;
        for (int p = 0; p < 57; ++p)
            if (pac(p).nacimiento.daysTo(m_hoy) > 70 * 365) mayores.append(p);
        // Without any elderly patient, patient 45 receives the home visits.
        if (mayores.isEmpty()) mayores.append(45);
        // Three home visits about fifteen days apart. Slots 7 to 11 are the physiotherapist's
        // afternoon slots.
        for (int n = 0; n < 3; ++n)
            reserva(m_cat.recFisio, diaLaborable(-25 + 15 * n, -15 + 15 * n), 7 + azar(m_rng, 0, 4),
                    elige(m_rng, mayores), QStringLiteral("VIS-DOM"));
        // Daily loose physiotherapy sessions, a Friday team meeting and a monthly equipment check
        // across the whole window.
        for (QDate d = m_inicio; d <= m_fin; d = d.addDays(1)) {
            if (!laborable(d)) continue;
            // Each of the twelve slots is offered with 22 % probability to a random occasional
            // patient, on the exact slot only.
            for (int k = 0; k < 12; ++k)
                if (prob(m_rng, 22))
                    reserva(m_cat.recFisio, d, k, azar(m_rng, 16, 45), QStringLiteral("FIS-SES"), -1, false);
            // On Fridays resource 1 holds the team meeting from 14:15 to 15:00.
            if (d.dayOfWeek() == 5)
                citaLibre(m_cat.recSala, QDateTime(d, QTime(14, 15)), 45, QStringLiteral("Reunión de equipo"),
                          7, QStringLiteral("Revisión de casos y organización de la semana siguiente."));
            // An hour-long equipment check in the physiotherapist's agenda at 15:00 around the
            // middle of each month.
            if (d.day() == 15 || (d.day() == 16 && d.addDays(-1).dayOfWeek() > 5) ||
                (d.day() == 17 && d.addDays(-2).dayOfWeek() > 5))
                citaLibre(m_cat.recFisio, QDateTime(d, QTime(15, 0)), 60,
                          QStringLiteral("Revisión de los equipos de electroterapia"), 9);
        }
        // an annotation mirrored in the agenda is added with the follow-up; number what we have
        std::stable_sort(m_citas.begin(), m_citas.end(), [](const Cita &x, const Cita &y) {
            return x.inicio != y.inicio ? x.inicio < y.inicio : x.recurso < y.recurso;
        });
        for (int i = 0; i < m_citas.size(); ++i) {
            Cita &c = m_citas[i];
            // IDs are drawn one by one in sorted order.
            c.id = m_db.newId(QStringLiteral("AGENDA"));
            // Resolves the stored index + 1 into the patient's ID.
            c.fichaId = c.ficha > 0 ? pac(c.ficha - 1).id : 0;
            // Anything before today counts as attended.
            c.completado = c.inicio.date() < m_hoy;
            // Every 41st appointment by position (13, 54, 95, ...) that is a past patient
            // appointment becomes a no-show. It stays uncompleted, so facturas() does not bill it.
            if (c.ficha > 0 && c.completado && i % 41 == 13) {
                c.completado = false;
                c.notas = QStringLiteral("No acudió a la cita ni avisó.");
            }
            // One in three future patient appointments, by position, gets a reminder.
            if (c.ficha > 0 && !c.completado && c.inicio.date() > m_hoy && i % 3 == 0) c.aviso = true;
        }
    }

    // --- sales documents
    int nuevaFactura(const QDate &f, int origen, int paciente, int formaPago)
    {
        // Adds an empty invoice and returns its index. Cita::factura and Documento::enlace keep
        // referring to that index, so m_docs is never reordered. secuencia breaks ties between
        // equal dates when numbering.
        Documento d;
        d.fecha = f;
        d.origen = origen;
        d.paciente = paciente;
        d.formaPago = formaPago;
        d.vencimiento = vencimiento(f, formaPago);
        d.secuencia = m_docs.size();
        m_docs.append(d);
        return m_docs.size() - 1;
    }

    // Bills one appointment. The line price is the given price when not negative (the insurer's
    // rate), otherwise the catalogue price. The rate is forced to 0 even on a document subject to
    // VAT.
    void factura(int doc, int cita, double precio)
    {
        Cita &c = m_citas[cita];
        const Articulo &ar = m_cat.art(c.servicio);
        Linea l = lineaArticulo(ar, 1, m_docs[doc], precio);
        l.iva = 0; // appointments are billed as exempt services
        l.fechaServ = c.inicio.date();
        l.cita = cita;
        m_docs[doc].lineas.append(l);
        // Records the link that insertaCita turns into the FACTURA column.
        c.factura = doc;
    }

    void paga(int doc, const QDate &f)
    {
        m_docs[doc].cobrado = true;
        m_docs[doc].cobro = f;
    }

    const Cliente &clientePorId(int id) const
    {
        for (const Cliente &c : m_pacientes)
            if (c.id == id) return c;
        for (const Cliente &c : m_cat.aseguradoras)
            if (c.id == id) return c;
        throw DbError(0, QStringLiteral("No customer %1 among the generated ones").arg(id));
    }

    void facturas()
    {
        // Insurer cut-off: the working day on or before a week ago.
        const QDate corteSeguro = laborableAnterior(m_hoy.addDays(-7));
        // The remittance date is ten days back. Its receipts close the working day before it, so
        // only the first of a direct-debit patient's two invoices falls before the remittance.
        m_fechaRemesa = laborableAnterior(m_hoy.addDays(-10));
        const QDate corteRecibos = laborableAnterior(m_fechaRemesa.addDays(-1));
        // The last working day before today.
        const QDate ayer = laborableAnterior(m_hoy.addDays(-1));
        QHash<int, int> seguro;           // patient → insurer invoice
        QHash<int, int> recibo1, recibo2; // patient → invoice of each period
        for (int i = 0; i < m_citas.size(); ++i) {
            const Cita &c = m_citas[i];
            const QDate d = c.inicio.date();
            // Bills only completed patient appointments with a service, before today. No-shows and
            // free entries are skipped.
            if (c.ficha == 0 || c.servicio.isEmpty() || !c.completado || d >= m_hoy) continue;
            const int p = c.ficha - 1;
            const Cliente &cl = pac(p);
            const auto cubre = m_cat.servCia.value(cl.ciaseg);
            // A covered service goes to the insurer even for a direct-debit patient. An uncovered
            // service of an insured patient falls through to the branches below.
            if (cl.ciaseg && cubre.contains(c.servicio)) {
                if (d > corteSeguro) continue; // the insurer's services of the last week are still to invoice
                // One invoice per patient for all covered services, dated at the cut-off and
                // payable by form 6.
                if (!seguro.contains(p)) seguro[p] = nuevaFactura(corteSeguro, cl.ciaseg, cl.id, 6);
                factura(seguro[p], i, cubre.value(c.servicio));
            } else if (cl.formaPago == 4) {
                // Direct-debit patients get at most two invoices. Services up to the receipts'
                // cut-off go on one dated at it, later ones on one dated the last working day.
                QHash<int, int> &grupo = d <= corteRecibos ? recibo1 : recibo2;
                if (!grupo.contains(p))
                    grupo[p] = nuevaFactura(d <= corteRecibos ? corteRecibos : ayer, cl.id, cl.id, 4);
                factura(grupo[p], i, -1);
            } else {
                if (d >= m_hoy.addDays(-2)) continue; // the last two days are still to invoice
                // Every thirteenth appointment by position (6, 19, 32, ...) is paid by transfer
                // and stays unpaid. The others are paid the same day in the patient's usual way.
                const bool transferencia = i % 13 == 6;
                const int doc = nuevaFactura(d, cl.id, cl.id, transferencia ? 3 : cl.formaPago);
                factura(doc, i, -1);
                if (!transferencia) paga(doc, d);
            }
        }
        // insurers pay their invoices a month later; the oldest has been paid
        for (auto it = seguro.cbegin(); it != seguro.cend(); ++it)
            if (it.key() % 3 == 0)
                paga(it.value(), corteSeguro.addDays(5) < m_hoy ? corteSeguro.addDays(5) : m_hoy);

        // sales made at the counter and last month's insurer invoice
        auto linea = [&](int doc, const QString &codigo, double unidades, double dto = 0) {
            // Adds a catalogue line at the document's VAT status, with an optional line discount.
            Linea l = lineaArticulo(m_cat.art(codigo), unidades, m_docs[doc]);
            l.dto = dto;
            m_docs[doc].lineas.append(l);
        };
        // Counter sale on the working day on or before the given days back. Cash and card (forms 1
        // and 2) are paid at once, and conIva makes product lines keep their rates.
        auto mostrador = [&](int dias, int paciente, int formaPago, bool conIva) {
            const QDate f = laborableAnterior(m_hoy.addDays(-dias));
            const int doc = nuevaFactura(f, pac(paciente).id, pac(paciente).id, formaPago);
            m_docs[doc].iva = conIva;
            if (formaPago <= 2) paga(doc, f);
            return doc;
        };
        // Without VAT, the ten-session voucher is billed at its total as an exempt line.
        int d = mostrador(62, 12, 2, false);
        linea(d, QStringLiteral("BONO-10"), 1);
        d = mostrador(55, 24, 2, true);
        linea(d, QStringLiteral("ROD-ORT"), 1);
        linea(d, QStringLiteral("VEN-KIN"), 2);
        linea(d, QStringLiteral("CON-REV"), 1);
        d = mostrador(48, 33, 1, true);
        linea(d, QStringLiteral("CRE-ARN"), 1);
        d = mostrador(35, 16, 2, true);
        linea(d, QStringLiteral("INF-MED"), 1);
        linea(d, QStringLiteral("CON-REV"), 1);
        d = mostrador(20, 38, 3, true);
        linea(d, QStringLiteral("COJ-CER"), 1);
        // The second line carries a 10 % line discount.
        linea(d, QStringLiteral("VEN-KIN"), 1, 10);
        // These two receipts are dated two and three days ago, after the remittance date, so they
        // stay unpaid.
        d = mostrador(2, 0, 4, false);
        linea(d, QStringLiteral("BONO-5"), 1);
        d = mostrador(3, 1, 5, false);
        linea(d, QStringLiteral("BONO-5"), 1, 5);
        {
            // Last month's insurer invoice. Patient 6 is insured with the first insurer, which
            // pays 18 per session, so the four sessions make 72.
            const Cliente &p = pac(6);
            const QDate f = laborableAnterior(m_hoy.addDays(-41));
            const int doc = nuevaFactura(f, p.ciaseg, p.id, 6);
            // value() returns 0 for a service the insurer does not cover.
            const double precio = m_cat.servCia.value(p.ciaseg).value(QStringLiteral("FIS-SES"));
            for (int s = 0; s < 4; ++s) {
                Linea l = lineaArticulo(m_cat.art(QStringLiteral("FIS-SES")), 1, m_docs[doc], precio);
                l.iva = 0;
                // Service dates fall 3, 10, 17 and 24 days before the invoice, each moved back to
                // a weekday.
                l.fechaServ = laborableAnterior(f.addDays(-3 - 7 * s));
                m_docs[doc].lineas.append(l);
            }
            // Paid twelve days ago.
            paga(doc, laborableAnterior(m_hoy.addDays(-12)));
        }

        // quotes; the first was accepted and became an invoice with the same lines
        auto presupuesto = [&](int dias, int paciente) {
            // Quotes are subject to VAT, carry no withholding rate (written NULL) and are numbered
            // in series P.
            Documento q;
            q.tipo = QStringLiteral("PV");
            q.serie = QStringLiteral("P");
            q.fecha = laborableAnterior(m_hoy.addDays(-dias));
            q.origen = pac(paciente).id;
            q.formaPago = pac(paciente).formaPago;
            q.iva = true;
            q.conIrpf = false;
            q.observaciones = QStringLiteral("Presupuesto válido durante 30 días.");
            // Position in m_presupuestos, which is also the order in which quotes are numbered.
            q.secuencia = m_presupuestos.size();
            m_presupuestos.append(q);
            return m_presupuestos.size() - 1;
        };
        auto lineaP = [&](int q, const QString &codigo, double unidades, double dto = 0) {
            Linea l = lineaArticulo(m_cat.art(codigo), unidades, m_presupuestos[q]);
            l.dto = dto;
            m_presupuestos[q].lineas.append(l);
        };
        // Patient 23's quote: the voucher at 300, exempt, plus the knee brace at 40 and 10 %, with
        // 5 % off. With a reduced rate of 10 that gives a discounted base of 323, VAT 3.80 and a
        // total of 326.80.
        int q = presupuesto(66, 23);
        lineaP(q, QStringLiteral("BONO-10"), 1);
        lineaP(q, QStringLiteral("ROD-ORT"), 1);
        m_presupuestos[q].dto = 5;
        m_presupuestos[q].facturado = true;
        {
            const QDate f = laborableSiguiente(m_presupuestos[q].fecha.addDays(3));
            const int doc = nuevaFactura(f, pac(23).id, pac(23).id, 2);
            m_docs[doc].iva = true;
            m_docs[doc].dto = 5;
            // The invoice made three days after the quote copies its lines and discount, so its
            // amounts equal the quote's.
            m_docs[doc].lineas = m_presupuestos[q].lineas;
            paga(doc, f);
            m_presupuestos[q].enlace = doc;
        }
        q = presupuesto(5, 30);
        lineaP(q, QStringLiteral("OST-SES"), 6, 10);
        q = presupuesto(12, 17);
        lineaP(q, QStringLiteral("INF-ECO"), 1);
        lineaP(q, QStringLiteral("ECO-MSK"), 1);
        q = presupuesto(20, 35);
        lineaP(q, QStringLiteral("COJ-CER"), 1);
        lineaP(q, QStringLiteral("FIS-SES"), 4, 10);

        // Invoices are calculated only once every line is in. Withholding is cleared first.
        for (Documento &doc : m_docs) {
            doc.irpf = 0; // patients and insurers withhold nothing from a clinic
            calcula(doc, m_a);
        }
        // Quotes keep their default withholding of 0, so IMPIRPF is 0 next to the NULL rate.
        for (Documento &doc : m_presupuestos)
            calcula(doc, m_a);
    }

    void escribeFacturasYCitas()
    {
        // Each line draws the next LIN_VEN value as it is written.
        const std::function<int()> idLinea = [this] { return m_db.newId(QStringLiteral("LIN_VEN")); };
        // invoices are numbered in date order
        QVector<int> orden(m_docs.size());
        for (int i = 0; i < orden.size(); ++i)
            orden[i] = i;
        // Orders by date, then by creation, so two invoices of the same day keep the order in
        // which they were made.
        std::stable_sort(orden.begin(), orden.end(), [&](int x, int y) {
            return m_docs[x].fecha != m_docs[y].fecha ? m_docs[x].fecha < m_docs[y].fecha
                                                      : m_docs[x].secuencia < m_docs[y].secuencia;
        });
        // IDs and numbers are assigned before anything is written, because the remittance step and
        // the quotes' PASA_A need them. Numbers follow FACTURA_A in date order.
        for (int i : orden) {
            Documento &d = m_docs[i];
            d.id = m_db.newId(QStringLiteral("VENTAS"));
            d.numero = ++m_a.facturaA;
        }

        // the remittance collects the bank receipts issued before its date
        m_remesa = m_db.newId(QStringLiteral("REMESA"));
        // Described by month and year of its date.
        m_w.inserta(QStringLiteral("REMESA"),
                    {{QStringLiteral("ID"), m_remesa},
                     {QStringLiteral("FECHA"), m_fechaRemesa},
                     {QStringLiteral("DESCRIPCION"), QStringLiteral("Recibos domiciliados de %1 de %2")
                                                         .arg(nombreMes(m_fechaRemesa.month()))
                                                         .arg(m_fechaRemesa.year())},
                     {QStringLiteral("CUENTA"), 1},
                     {QStringLiteral("SUFIJO"), QStringLiteral("000")}});
        // Receipts (forms 4 and 5) whose payer has an IBAN, still unpaid and dated before the
        // remittance, join it and are paid on its date.
        for (Documento &d : m_docs) {
            const Cliente &c = clientePorId(d.origen);
            const bool recibo = d.formaPago == 4 || d.formaPago == 5;
            if (recibo && !c.iban.isEmpty() && !d.cobrado && d.fecha < m_fechaRemesa) {
                d.remesa = m_remesa;
                // paga takes an index, recovered here from the element's address within m_docs.
                paga(int(&d - m_docs.data()), m_fechaRemesa);
            }
        }
        // Written in number order, with each invoice registered right after its rows.
        for (int i : orden) {
            Documento &d = m_docs[i];
            // A line that bills an appointment gets that appointment's ID, known since agenda().
            for (Linea &l : d.lineas)
                l.agenda = l.cita >= 0 ? m_citas[l.cita].id : 0;
            insertaDocumento(m_w, d, clientePorId(d.origen), m_a, idLinea);
            // Issued as the program issues: its record joins the chain in number order.
            registraEmision(m_db, d.id);
        }
        // Quotes are numbered after the invoices, so an accepted quote's enlace already resolves
        // to an invoice ID.
        for (Documento &q : m_presupuestos) {
            q.id = m_db.newId(QStringLiteral("VENTAS"));
            q.numero = ++m_a.presupuesto;
            if (q.enlace >= 0) q.pasaA = m_docs[q.enlace].id;
            insertaDocumento(m_w, q, clientePorId(q.origen), m_a, idLinea);
        }
        // Appointments go last, after every invoice they reference has its ID.
        for (const Cita &c : m_citas)
            insertaCita(c);
    }

    void insertaCita(const Cita &c)
    {
        // FICHA and FACTURA use 0 for none rather than NULL.
        m_w.inserta(QStringLiteral("AGENDA"),
                    {{QStringLiteral("ID"), c.id},
                     {QStringLiteral("RECURSOID"), c.recurso},
                     {QStringLiteral("F_INICIO"), c.inicio},
                     {QStringLiteral("F_FIN"), c.fin},
                     {QStringLiteral("DESCRIPCION"), c.descripcion},
                     {QStringLiteral("NOTAS"), texto(c.notas)},
                     {QStringLiteral("CATEGORIA"), c.categoria},
                     {QStringLiteral("TODOELDIA"), 0},
                     {QStringLiteral("AVISO"), c.aviso ? 1 : 0},
                     // a reminder one day ahead; without one the dialog's default of 15 minutes
                     {QStringLiteral("AVISAR_CON"), c.aviso ? 1 : 15},
                     {QStringLiteral("AVISAR_UNIDADES"), c.aviso ? 2 : 0},
                     {QStringLiteral("REPETIR"), 0},
                     {QStringLiteral("INTERVALO"), 0},
                     {QStringLiteral("COMPLETADO"), c.completado ? 1 : 0},
                     {QStringLiteral("FICHA"), c.fichaId},
                     {QStringLiteral("SERVICIO"), texto(c.servicio)},
                     {QStringLiteral("FACTURA"), c.factura >= 0 ? m_docs[c.factura].id : 0},
                     {QStringLiteral("USERFIELD0"), texto(c.uf0)},
                     {QStringLiteral("USERFIELD1"), texto(c.uf1)}});
    }

    // --- expenses
    void gastos()
    {
        struct Gasto
        {
            int proveedor, tipo;
            double base1, base2, base4, irpf;
            const char *concepto;
        };
        // Fields: supplier index, expense type, bases at the general, reduced and exempt rates,
        // withholding percentage and concept.
        const Gasto mensuales[] = {{0, 1, 1450, 0, 0, 19, "Alquiler del local"},
                                   {1, 2, 0, 0, 0, 0, "Suministro eléctrico"},
                                   {3, 4, 180, 0, 0, 15, "Asesoría fiscal y laboral"},
                                   {5, 6, 235, 0, 0, 0, "Limpieza del centro"}};
        // First day of the current month.
        const QDate mesActual(m_hoy.year(), m_hoy.month(), 1);
        int referencia = 140;
        // Works out an expense header the way calcula does for documents, but without lines or
        // discount. Rent of 1450 at a general rate of 21 with 19 % withholding gives VAT 304.50,
        // withholding 275.50 and a total of 1479.
        auto alta = [&](const Cliente &p, int tipo, const QDate &f, double b1, double b2, double b4,
                        double irpf, const QString &concepto, bool pagado, const QString &ref) {
            Documento g; // the header arithmetic of expenses, with no lines and no discount
            g.base[0] = b1;
            g.base[1] = b2;
            g.base[3] = b4;
            g.irpf = irpf;
            g.baseTotal = b1 + b2 + b4;
            g.baseDes = g.baseTotal;
            for (int k = 3; k >= 0; --k)
                g.impiva[k] = redondea(m_a.iva[k] * g.base[k] / 100, 100);
            g.impivaTotal = g.impiva[0] + g.impiva[1] + g.impiva[2] + g.impiva[3];
            g.impirpf = redondea(irpf * g.baseDes / 100, 100);
            g.total =
                redondea(g.baseDes + g.impiva[3] + g.impiva[2] + g.impiva[1] + g.impiva[0] - g.impirpf, 100);
            // Form 6 falls due 30 days later. A paid expense records its due date as payment date
            // once that date has passed, otherwise its invoice date.
            const QDate vence = p.formaPago == 6 ? f.addDays(30) : f;
            // IDs come from the VVEN_GAS counter. The surcharge and discount columns are all 0.
            m_w.inserta(
                QStringLiteral("GASTOS"),
                {{QStringLiteral("ID"), m_db.newId(QStringLiteral("VVEN_GAS"))},
                 {QStringLiteral("TIPO"), QStringLiteral("FC")},
                 {QStringLiteral("REFERENCIA"), ref},
                 {QStringLiteral("FECHA"), f},
                 {QStringLiteral("ORIGEN"), p.id},
                 {QStringLiteral("NOMBRE"), p.nombre},
                 {QStringLiteral("NOMBREFISCAL"), p.nombre},
                 {QStringLiteral("CIF"), p.cif},
                 {QStringLiteral("DOMICILIO"), p.domicilio},
                 {QStringLiteral("POBLACION"), p.poblacion},
                 {QStringLiteral("CDPOSTAL"), p.cdpostal},
                 {QStringLiteral("PROVINCIA"), 28},
                 {QStringLiteral("PAIS"), m_a.pais},
                 {QStringLiteral("DIRECCION"),
                  direccion(p.domicilio, p.poblacion, p.cdpostal, QStringLiteral("Madrid"), QString())},
                 {QStringLiteral("CUENTA"), p.cuenta},
                 {QStringLiteral("FORMAPAGO"), p.formaPago},
                 {QStringLiteral("TIPO_GASTO"), tipo},
                 {QStringLiteral("CONCEPTO"), concepto},
                 {QStringLiteral("BASE"), g.baseTotal},
                 {QStringLiteral("BASEDES"), g.baseDes},
                 {QStringLiteral("BASE1"), b1},
                 {QStringLiteral("BASE2"), b2},
                 {QStringLiteral("BASE3"), 0.0},
                 {QStringLiteral("BASE4"), b4},
                 {QStringLiteral("BASED1"), b1},
                 {QStringLiteral("BASED2"), b2},
                 {QStringLiteral("BASED3"), 0.0},
                 {QStringLiteral("BASED4"), b4},
                 {QStringLiteral("IVA1"), m_a.iva[0]},
                 {QStringLiteral("IVA2"), m_a.iva[1]},
                 {QStringLiteral("IVA3"), m_a.iva[2]},
                 {QStringLiteral("IVA4"), m_a.iva[3]},
                 {QStringLiteral("RE1"), m_a.re[0]},
                 {QStringLiteral("RE2"), m_a.re[1]},
                 {QStringLiteral("RE3"), m_a.re[2]},
                 {QStringLiteral("RE4"), m_a.re[3]},
                 {QStringLiteral("IMPIVA1"), g.impiva[0]},
                 {QStringLiteral("IMPIVA2"), g.impiva[1]},
                 {QStringLiteral("IMPIVA3"), g.impiva[2]},
                 {QStringLiteral("IMPIVA4"), g.impiva[3]},
                 {QStringLiteral("IMPIVA"), g.impivaTotal},
                 {QStringLiteral("IMPRE1"), 0.0},
                 {QStringLiteral("IMPRE2"), 0.0},
                 {QStringLiteral("IMPRE3"), 0.0},
                 {QStringLiteral("IMPRE4"), 0.0},
                 {QStringLiteral("DTO"), 0.0},
                 {QStringLiteral("IMPDTO"), 0.0},
                 {QStringLiteral("IRPF"), irpf},
                 {QStringLiteral("IMPIRPF"), g.impirpf},
                 {QStringLiteral("GASTO1"), 0.0},
                 {QStringLiteral("GASTO2"), 0.0},
                 {QStringLiteral("TOTAL"), g.total},
                 {QStringLiteral("F_VENCIMIENTO"), vence},
                 {QStringLiteral("PAGADO"), pagado ? 1 : 0},
                 {QStringLiteral("F_PAGADO"), pagado ? QVariant(vence <= m_hoy ? vence : f) : nulo()}});
        };
        // Three months, oldest first: the two before the current one, then the current one.
        for (int m = 2; m >= 0; --m) {
            const QDate mes = mesActual.addMonths(-m);
            const QString periodo = QStringLiteral("%1 de %2").arg(nombreMes(mes.month())).arg(mes.year());
            for (const Gasto &g : mensuales) {
                // Electricity is dated the 10th and everything else the 1st. Dates after today are
                // skipped, so the current month's electricity may not exist yet.
                const QDate f = g.tipo == 2 ? mes.addDays(9) : mes;
                if (f > m_hoy) continue;
                // The electricity base is 160 plus up to 90.00 in cents. The draw happens only for
                // electricity entries, month by month.
                double b1 = g.base1;
                if (g.tipo == 2) // the electricity bill changes every month
                    b1 = 160 + azar(m_rng, 0, 9000) / 100.0;
                // Older months are paid. In the current month only the rent, type 1, is paid.
                const bool pagado = m == 0 ? g.tipo == 1 : true;
                // Reference made of the year, a slash and a running number padded to four digits.
                alta(m_proveedores.at(g.proveedor), g.tipo, f, b1, g.base2, g.base4, g.irpf,
                     QString::fromUtf8(g.concepto) + QStringLiteral(", ") + periodo, pagado,
                     QStringLiteral("%1/%2").arg(mes.year()).arg(relleno(referencia++, 4)));
            }
        }
        // Two orders from the orthopaedic supplier, one paid and one pending, and a yearly policy
        // with an exempt base.
        const Cliente &orto = m_proveedores.at(2);
        alta(orto, 3, laborableAnterior(m_hoy.addDays(-50)), 312.40, 186.00, 0, 0,
             QStringLiteral("Material de vendaje, electrodos y rodilleras"), true, QStringLiteral("OC-2291"));
        alta(orto, 3, laborableAnterior(m_hoy.addDays(-9)), 148.75, 0, 0, 0,
             QStringLiteral("Agujas de punción seca y gel conductor"), false, QStringLiteral("OC-2417"));
        alta(m_proveedores.at(4), 5, laborableAnterior(m_hoy.addDays(-70)), 0, 0, 684.20, 0,
             QStringLiteral("Seguro de responsabilidad civil profesional, anualidad"), true,
             QStringLiteral("P-55810"));
    }

    // --- other contacts, follow-up, SMS, tasks, mail
    void otros()
    {
        struct Def
        {
            const char *nombre, *contacto, *cargo, *domicilio, *cp, *telefono, *email, *web;
            int grupo, sector;
            bool oportunidad;
        };
        // Fields: name, contact, position, address, postcode, phone, e-mail, web, group, sector,
        // and whether the entry is an opportunity rather than a contact.
        const Def defs[] = {
            {"Gimnasio Forma Activa", "Pedro Lozano", "Director", "Calle de Doctor Castelo, 33", "28009",
             "914 316 220", "info@formaactiva.example", "www.formaactiva.example", 2, 0, false},
            {"Club de Corredores Retiro", "Silvia Caballero", "Presidenta", "Calle de Menorca, 4", "28009",
             "620 114 382", "club@corredoresretiro.example", "", 1, 0, true},
            {"Colegio Profesional de Fisioterapeutas de la Comunidad de Madrid", "Secretaría", "",
             "Calle de José Picón, 9", "28028", "915 040 155", "secretaria@colegiofisio.example",
             "www.colegiofisio.example", 4, 5, false},
            {"Residencia de Mayores Los Álamos", "Isabel Prieto", "Directora médica",
             "Calle de Arturo Soria, 240", "28033", "913 882 910", "direccion@residencialosalamos.example",
             "", 1, 5, true},
            {"Podología Sánchez", "Andrés Sánchez", "Podólogo", "Calle de Ibiza, 27", "28009", "915 745 063",
             "consulta@podologiasanchez.example", "", 2, 5, false}};
        for (const Def &d : defs) {
            // Takes its ID from the CONTADOR counter shared with customers and suppliers.
            const int id = m_db.newId(QStringLiteral("CONTADOR"));
            // Kept as ID and name for seguimiento(), which addresses contacts by index and names
            // the gym in the agenda.
            m_otros.append(qMakePair(id, QString::fromUtf8(d.nombre)));
            m_w.inserta(QStringLiteral("OTROS"),
                        {{QStringLiteral("ID"), id},
                         {QStringLiteral("GRUPO"), d.grupo},
                         {QStringLiteral("NOMBRE"), QString::fromUtf8(d.nombre)},
                         {QStringLiteral("CONTACTO"), QString::fromUtf8(d.contacto)},
                         {QStringLiteral("CARGO"), texto(QString::fromUtf8(d.cargo))},
                         {QStringLiteral("DOMICILIO"), QString::fromUtf8(d.domicilio)},
                         {QStringLiteral("POBLACION"), QStringLiteral("Madrid")},
                         {QStringLiteral("CDPOSTAL"), QString::fromUtf8(d.cp)},
                         {QStringLiteral("PROVINCIA"), 28},
                         {QStringLiteral("PAIS"), m_a.pais},
                         {QStringLiteral("TELEFONOS"), QString::fromUtf8(d.telefono)},
                         {QStringLiteral("EMAIL"), QString::fromUtf8(d.email)},
                         {QStringLiteral("WEB"), texto(QString::fromUtf8(d.web))},
                         {QStringLiteral("SECTOR"), idONulo(d.sector)},
                         {QStringLiteral("ES_OPORTUNIDAD"), d.oportunidad ? 1 : 0},
                         {QStringLiteral("ES_CONTACTO"), d.oportunidad ? 0 : 1}});
        }
        // a person who asked for information and later became a patient
        const Cliente &p = pac(30);
        // Patient 30 also appears as a prospect in title case and is linked through ID_CLIENTE.
        const int id = m_db.newId(QStringLiteral("CONTADOR"));
        m_w.inserta(QStringLiteral("OTROS"),
                    {{QStringLiteral("ID"), id},
                     {QStringLiteral("GRUPO"), 1},
                     {QStringLiteral("NOMBRE"), titulo(p.nom) + QLatin1Char(' ') + titulo(p.ape)},
                     {QStringLiteral("DOMICILIO"), p.domicilio},
                     {QStringLiteral("POBLACION"), p.poblacion},
                     {QStringLiteral("CDPOSTAL"), p.cdpostal},
                     {QStringLiteral("PROVINCIA"), 28},
                     {QStringLiteral("PAIS"), m_a.pais},
                     {QStringLiteral("MOVIL"), texto(p.movil)},
                     {QStringLiteral("EMAIL"), texto(p.email)},
                     {QStringLiteral("OBSERVACIONES"),
                      QStringLiteral("Pidió información sobre los bonos de osteopatía por teléfono.")},
                     {QStringLiteral("ID_CLIENTE"), p.id},
                     {QStringLiteral("ES_OPORTUNIDAD"), 1},
                     {QStringLiteral("ES_CONTACTO"), 0}});
    }

    void seguimiento()
    {
        struct Def
        {
            int grupo;
            int origen; ///< patient index, or index into the insurers, suppliers or other contacts
            int dias;   ///< start, days from today
            // Hour of the start.
            int hora;
            const char *asunto, *notas, *producto, *resolucion;
            // tipo goes to TIPO_INCIDENCIA. diasFin is the closing day, in days from today, used
            // only when there is a resolution.
            int tipo, categoria, diasFin;
        };
        const Def defs[] = {
            {100, 3, -26, 10, "Llamada para cambiar la hora de las sesiones",
             "Prefiere las tardes a partir de marzo.", nullptr, nullptr, 1, 5, 0},
            {100, 12, -18, 12, "Queja por el tiempo de espera en recepción",
             "Esperó veinte minutos un día de mucha afluencia.", nullptr,
             "Se le pidió disculpas y se ajustó la agenda de los lunes.", 2, 9, -16},
            {100, 24, -9, 17, "Solicita la factura a nombre de su empresa", "Pendiente de que envíe el CIF.",
             nullptr, nullptr, 4, 7, 0},
            {100, 40, -4, 11, "Interesado en el bono de 10 sesiones",
             "Se le envía el presupuesto por correo.", "BONO-10", nullptr, 3, 5, 0},
            {101, 0, -30, 9, "Revisión de las tarifas de fisioterapia",
             "La mutua propone subir la sesión a 19 €.", "FIS-SES", nullptr, 4, 7, 0},
            {200, 2, -8, 13, "Pedido de agujas incompleto", "Faltan dos cajas de agujas de 0,30 x 40.",
             nullptr, "Repuesto en el pedido siguiente sin cargo.", 4, 9, -3},
            {300, 3, -14, 16, "Presentación de los servicios a la residencia",
             "Interés en fisioterapia a domicilio para diez residentes.", "VIS-DOM", nullptr, 3, 7, 0}};
        // Group codes pick where the index points: 100 patients, 101 insurers, 200 suppliers,
        // anything else the contacts from otros().
        auto origenDe = [&](int grupo, int i) {
            switch (grupo) {
            case 100:
                return pac(i).id;
            case 101:
                return m_cat.aseguradoras.at(i).id;
            case 200:
                return m_proveedores.at(i).id;
            default:
                return m_otros.at(i).first;
            }
        };
        for (const Def &d : defs) {
            // Starts at the given hour, on the working day on or before the given offset.
            const QDateTime inicio(laborableAnterior(m_hoy.addDays(d.dias)), QTime(d.hora, 0));
            // An unresolved entry leaves RESOLUCION and F_FIN NULL. A resolved one closes at 18:00
            // on the working day on or before diasFin. IDAGENDA -1 means no agenda entry.
            m_w.inserta(
                QStringLiteral("SEGUIMIENTO"),
                {{QStringLiteral("ID"), m_db.newId(QStringLiteral("SEGUIMIENTO"))},
                 {QStringLiteral("ORIGEN"), origenDe(d.grupo, d.origen)},
                 {QStringLiteral("GRUPO_ORIGEN"), d.grupo},
                 {QStringLiteral("F_CREACION"), inicio},
                 {QStringLiteral("F_INICIO"), inicio},
                 {QStringLiteral("DESCRIPCION"), QString::fromUtf8(d.asunto)},
                 {QStringLiteral("NOTAS"), QString::fromUtf8(d.notas)},
                 {QStringLiteral("PRODUCTO"), d.producto ? QVariant(QString::fromUtf8(d.producto)) : nulo()},
                 {QStringLiteral("CATEGORIA"), d.categoria},
                 {QStringLiteral("TIPO_INCIDENCIA"), d.tipo},
                 {QStringLiteral("PASAR_AGENDA"), 0},
                 {QStringLiteral("IDAGENDA"), -1},
                 {QStringLiteral("RESOLUCION"),
                  d.resolucion ? QVariant(QString::fromUtf8(d.resolucion)) : nulo()},
                 {QStringLiteral("F_FIN"),
                  d.resolucion
                      ? QVariant(QDateTime(laborableAnterior(m_hoy.addDays(d.diasFin)), QTime(18, 0)))
                      : nulo()}});
        }
        // a meeting with the gym, mirrored in the agenda of resource 1 as the follow-up window does
        const int gimnasio = m_otros.at(0).first;
        // The gym meeting is at least three days ahead.
        QDate dia = laborableSiguiente(m_hoy.addDays(3));
        // Fridays are avoided, since resource 1 holds the team meeting until 15:00 then.
        if (dia.dayOfWeek() == 5) dia = laborableSiguiente(dia.addDays(1));
        const QDateTime inicio(dia, QTime(15, 0));
        const QDateTime creada(laborableAnterior(m_hoy.addDays(-2)), QTime(12, 30));
        const QString asunto = QStringLiteral("Reunión para el convenio con el gimnasio");
        const QString notas = QStringLiteral("Descuento del 10 % para sus socios en la primera consulta.");
        // Written directly rather than through m_citas, so it is never billed, reminded or
        // messaged. Its ID is drawn after every other appointment's.
        Cita c;
        c.id = m_db.newId(QStringLiteral("AGENDA"));
        c.recurso = 1;
        c.inicio = inicio;
        c.fin = inicio.addSecs(30 * 60);
        c.descripcion = asunto;
        c.notas = notas;
        c.categoria = 7;
        // The user fields hold the contact's name and its group code as text.
        c.uf0 = m_otros.at(0).second;
        c.uf1 = QStringLiteral("300");
        insertaCita(c);
        // This follow-up entry points at the agenda entry through IDAGENDA, with PASAR_AGENDA set.
        m_w.inserta(QStringLiteral("SEGUIMIENTO"),
                    {{QStringLiteral("ID"), m_db.newId(QStringLiteral("SEGUIMIENTO"))},
                     {QStringLiteral("ORIGEN"), gimnasio},
                     {QStringLiteral("GRUPO_ORIGEN"), 300},
                     {QStringLiteral("F_CREACION"), creada},
                     {QStringLiteral("F_INICIO"), inicio},
                     {QStringLiteral("DESCRIPCION"), asunto},
                     {QStringLiteral("NOTAS"), notas},
                     {QStringLiteral("CATEGORIA"), 7},
                     {QStringLiteral("TIPO_INCIDENCIA"), 1},
                     {QStringLiteral("PASAR_AGENDA"), 1},
                     {QStringLiteral("F_AGENDA"), inicio},
                     {QStringLiteral("IDAGENDA"), c.id},
                     {QStringLiteral("F_PREVISTA"), dia}});
    }

    QString textoSms(const QDate &d) const
    {
        // Works on a copy, because replace changes the string in place. Every [fecha] becomes the
        // date as day/month/year.
        QString t = m_a.textoSms;
        return t.replace(QStringLiteral("[fecha]"), d.toString(QStringLiteral("dd/MM/yyyy")));
    }

    void sms()
    {
        // reminders were sent the working day before for the last days; some of tomorrow's today
        const QDate manana = laborableSiguiente(m_hoy.addDays(1));
        // enviados counts past-day messages, fallidos failures, and hoy the messages created
        // today.
        int enviados = 0, fallidos = 0, hoy = 0;
        QHash<qint64, int> porDia;
        // Appointments are visited in start order, as agenda() sorted them, so past days come
        // before tomorrow.
        for (const Cita &c : m_citas) {
            if (c.ficha == 0) continue;
            const Cliente &p = pac(c.ficha - 1);
            // Only mobiles starting with 6 get messages. Patients without a mobile, or with one
            // starting with 7, get none.
            if (!p.movil.startsWith(QLatin1Char('6'))) continue;
            const QDate d = c.inicio.date();
            QDate creado;
            // A past appointment of the last six days gets a message created the working day
            // before, at most two per appointment day. Up to two of tomorrow's appointments get
            // one created today.
            if (d < m_hoy && d >= m_hoy.addDays(-6) && porDia.value(d.toJulianDay()) < 2)
                creado = laborableAnterior(d.addDays(-1));
            else if (d == manana && hoy < 2)
                creado = m_hoy;
            else
                continue;
            // A message is marked failed when two past ones have been sent and none has failed
            // yet. After that fallidos is 1, so only one message ever fails.
            const bool falla = enviados == 2 && fallidos == 0;
            m_w.inserta(QStringLiteral("SMS"), {{QStringLiteral("ID"), m_db.newId(QStringLiteral("SMS"))},
                                                {QStringLiteral("FECHA"), creado},
                                                {QStringLiteral("FICHA"), p.id},
                                                {QStringLiteral("NOMBRE"), p.nombre},
                                                {QStringLiteral("TEXTO"), textoSms(creado)},
                                                {QStringLiteral("ENVIADO"), falla ? 0 : 1},
                                                {QStringLiteral("ERRONEO"), falla ? 1 : 0},
                                                {QStringLiteral("RESPUESTA"),
                                                 falla ? QStringLiteral("#104-ERROR Destinatario no válido")
                                                       : QStringLiteral("#000-OK Mensaje aceptado")},
                                                {QStringLiteral("ANOTACION"), c.id}});
            fallidos += falla ? 1 : 0;
            if (creado == m_hoy) {
                ++hoy;
            } else {
                ++enviados;
                // Counted per appointment day, for the limit of two above.
                ++porDia[d.toJulianDay()];
            }
        }
    }

    void tareasYContactos()
    {
        struct Tarea
        {
            // fisio selects the physiotherapist's list or the traumatologist's. vence is the due
            // day relative to today.
            bool fisio;
            const char *descripcion, *detalles;
            int vence, prioridad;
            bool hecha;
        };
        const Tarea tareas[] = {
            {true, "Pedir electrodos y gel conductor", "Quedan dos paquetes de electrodos de 5 x 5.", 3, 1,
             false},
            {true, "Revisar la camilla eléctrica de la sala 2", "Hace ruido al subir.", 7, 2, false},
            {false, "Enviar a la mutua los informes de marzo", "Los pide el departamento de prestaciones.",
             -6, 1, true},
            {false, "Actualizar el protocolo de infiltraciones", "", 14, 3, false}};
        for (const Tarea &t : tareas) {
            // Due at 20:00. Created ten days earlier at 9:00, and completed, when done, one day
            // before the due time.
            const QDateTime vence(m_hoy.addDays(t.vence), QTime(20, 0));
            m_w.inserta(QStringLiteral("TAREAS"),
                        {{QStringLiteral("ID"), m_db.newId(QStringLiteral("TAREAS"))},
                         {QStringLiteral("RECURSOID"), t.fisio ? m_cat.recFisio : m_cat.recTrauma},
                         {QStringLiteral("DESCRIPCION"), QString::fromUtf8(t.descripcion)},
                         {QStringLiteral("DETALLES"), texto(QString::fromUtf8(t.detalles))},
                         {QStringLiteral("COMPLETADO"), t.hecha ? 1 : 0},
                         {QStringLiteral("F_VENCIMIENTO"), vence},
                         {QStringLiteral("F_CREACION"), QDateTime(m_hoy.addDays(t.vence - 10), QTime(9, 0))},
                         {QStringLiteral("F_COMPLETADO"), t.hecha ? QVariant(vence.addDays(-1)) : nulo()},
                         {QStringLiteral("PRIORIDAD"), t.prioridad},
                         {QStringLiteral("CATEGORIA"), 7}});
        }
        struct Contacto
        {
            const char *nombre, *apellidos, *empresa, *cargo, *telefono, *email;
        };
        const Contacto contactos[] = {{"Raquel", "Soto Méndez", "Suministros Ortopédicos Castilla",
                                       "Comercial", "916 110 457", "pedidos@ortocastilla.example"},
                                      {"Tomás", "Ruiz Arias", "Hospital Universitario del Este",
                                       "Traumatología", "914 000 120",
                                       "traumatologia@hospitaldeleste.example"}};
        // Both address-book contacts belong to the traumatologist.
        for (const Contacto &c : contactos)
            m_w.inserta(QStringLiteral("CONTACTOS"),
                        {{QStringLiteral("ID"), m_db.newId(QStringLiteral("CONTACTOS"))},
                         {QStringLiteral("RECURSOID"), m_cat.recTrauma},
                         {QStringLiteral("NOMBRE"), QString::fromUtf8(c.nombre)},
                         {QStringLiteral("APELLIDOS"), QString::fromUtf8(c.apellidos)},
                         {QStringLiteral("EMPRESA"), QString::fromUtf8(c.empresa)},
                         {QStringLiteral("CARGO"), QString::fromUtf8(c.cargo)},
                         {QStringLiteral("TELEFONO1"), QString::fromUtf8(c.telefono)},
                         {QStringLiteral("TIPO_TEL_1"), 0},
                         {QStringLiteral("EMAIL"), QString::fromUtf8(c.email)},
                         {QStringLiteral("PAIS"), m_a.nombrePais},
                         {QStringLiteral("CATEGORIA"), 0}});
    }

    void correo()
    {
        // a letter template under "Cartas" and the mailing made with it
        const QString cuerpo = QStringLiteral(
            "Estimado/a paciente:\n\nHa pasado un año desde su última revisión. Le recomendamos pedir cita "
            "para comprobar su evolución.\n\nUn cordial saludo,\nClínica Quelmar");
        // A letter template stored as HTML text.
        const int plantilla = m_db.newId(QStringLiteral("PLANTILLA"));
        m_w.inserta(QStringLiteral("PLANTILLA"),
                    {{QStringLiteral("ID"), plantilla},
                     {QStringLiteral("DESCRIPCION"), QStringLiteral("Recordatorio de revisión anual")},
                     {QStringLiteral("PADRE"), 2},
                     {QStringLiteral("TIPO"), 3},
                     {QStringLiteral("TEXTO"), QString::fromUtf8(html(cuerpo))}});
        const int envio = m_db.newId(QStringLiteral("ENVIOS"));
        // The mailing went out fifteen days ago and stores the template's ID.
        const QDate f = laborableAnterior(m_hoy.addDays(-15));
        const QString asunto = QStringLiteral("Revisión anual en Clínica Quelmar");
        m_w.inserta(QStringLiteral("ENVIOS"), {{QStringLiteral("ID"), envio},
                                               {QStringLiteral("DESCRIPCION"), asunto},
                                               {QStringLiteral("FECHA"), f},
                                               {QStringLiteral("DESTINO"), 1},
                                               {QStringLiteral("PLANTILLA"), plantilla}});
        int n = 0;
        // Up to five recipients among patients 46 to 56, those with no activity this period and
        // not inactive. Patients without an e-mail are skipped.
        for (int i = 46; i < 57 && n < 5; ++i) {
            const Cliente &p = pac(i);
            if (p.email.isEmpty()) continue;
            m_w.inserta(QStringLiteral("ENVIOS_DETALLE"),
                        {{QStringLiteral("ID"), m_db.newId(QStringLiteral("ENVIOS_DETALLE"))},
                         {QStringLiteral("ENVIO"), envio},
                         {QStringLiteral("FECHA"), f},
                         {QStringLiteral("DESTINO"), 1},
                         {QStringLiteral("TEXTO"), QString::fromUtf8(html(cuerpo))},
                         {QStringLiteral("DESCRIPCION"), asunto},
                         {QStringLiteral("PLANTILLA"), plantilla},
                         {QStringLiteral("ORIGEN"), p.id}});
            ++n;
        }
    }

    Database &m_db;
    Escritor m_w;
    Rng m_rng;
    // m_inicio and m_fin bound the bookings. m_fechaRemesa is set by facturas() and read when the
    // remittance is written.
    QDate m_hoy, m_inicio, m_fin, m_fechaRemesa;
    Ajustes m_a;
    Catalogo m_cat;
    // Patients and suppliers in creation order. Later steps address them by index.
    QVector<Cliente> m_pacientes, m_proveedores;
    QVector<QPair<int, QString>> m_otros;
    int m_provOrtopedia = 0;
    int m_remesa = 0;
    QVector<Cita> m_citas;
    // Keys from clave() of every booked slot.
    QSet<QString> m_ocupado;
    // Indices into m_docs are kept by Cita::factura and Documento::enlace, so the vector is only
    // appended to.
    QVector<Documento> m_docs, m_presupuestos;
};

// ------------------------------------------------------------------ benchmark volumes

bool aseguradoSintetico(qint64 p)
{
    // About 20 % of patient numbers, decided from the number alone. Building the patient and
    // choosing an invoice's payer both use this test, so they always agree.
    return h(p, 23) % 100 < 20;
}

/// A synthetic patient, rebuilt from its number alone so invoices can name it without keeping
/// every patient in memory.
Cliente pacienteSintetico(qint64 p, int id, int historia, const Ajustes &a, const Catalogo &cat)
{
    Cliente c;
    c.id = id;
    // Follows numeraFicha's pairs: historia is the patient's history number, and the code is the
    // value just before it.
    c.codigo = relleno(historia - 1, a.digitos);
    c.historia = relleno(historia, 7);
    // Every attribute has its own salt, so no draw depends on the order in which patients are
    // generated.
    const bool mujer = h(p, 11) % 100 < 55;
    const QString nom = QString::fromUtf8(mujer ? kMujeres[h(p, 12) % cuantos(kMujeres)]
                                                : kHombres[h(p, 12) % cuantos(kHombres)]);
    const QString ape = QString::fromUtf8(kApellidos[h(p, 13) % cuantos(kApellidos)]) + QLatin1Char(' ') +
                        QString::fromUtf8(kApellidos[h(p, 14) % cuantos(kApellidos)]);
    c.nom = nom.toUpper();
    c.ape = ape.toUpper();
    c.nombre = c.ape + QStringLiteral(", ") + c.nom;
    c.sexo = mujer ? QStringLiteral("M") : QStringLiteral("H");
    const QDate hoy = QDate::currentDate();
    // Aged 12 to 84 years, registered between 400 days and about seven years ago.
    c.nacimiento = hoy.addDays(-qint64(12 * 365 + h(p, 15) % (72 * 365)));
    c.alta = hoy.addDays(-qint64(400 + h(p, 16) % (6 * 365)));
    const Calle &k = kCalles[h(p, 17) % cuantos(kCalles)];
    c.domicilio = QString::fromUtf8(k.calle) + QStringLiteral(", ") + QString::number(1 + h(p, 18) % 180);
    c.cdpostal = QString::fromUtf8(k.cp);
    c.poblacion = QString::fromUtf8(k.poblacion);
    // The mobile always starts with 6.
    c.movil = QStringLiteral("6") + relleno(qint64(h(p, 19) % 100000000), 8);
    // Half get an e-mail. The patient number inside makes each address different.
    if (h(p, 20) % 100 < 50)
        c.email = ascii(nom.section(QLatin1Char(' '), 0, 0)) + QLatin1Char('.') +
                  ascii(ape.section(QLatin1Char(' '), 0, 0)) + QString::number(p) +
                  QStringLiteral("@example.com");
    // About 30 % get a DNI.
    if (h(p, 21) % 100 < 30) c.cif = dni(qint64(1000000 + h(p, 22) % 79000000));
    // An insured patient gets an insurer chosen by hash among the catalogue's insurers.
    if (aseguradoSintetico(p)) c.ciaseg = cat.aseguradoras.at(int(h(p, 24) % cat.aseguradoras.size())).id;
    c.formaPago = h(p, 25) % 2 ? 1 : 2;
    // About 15 % get a bank account, and half of those pay by direct debit.
    if (h(p, 26) % 100 < 15) {
        const Banco &b = kBancos[h(p, 27) % cuantos(kBancos)];
        c.banco = QString::fromUtf8(b.nombre);
        c.cuenta = cuentaBancaria(QString::fromUtf8(b.entidad), int(h(p, 28) % 10000),
                                  qint64(h(p, 29) % 10000000000ull));
        c.iban = Generar_IBAN(QStringLiteral("ES"), c.cuenta);
        if (h(p, 30) % 2) c.formaPago = 4;
    }
    c.sector = int(h(p, 31) % 7);
    c.enviado = int(h(p, 32) % 6);
    return c;
}

// Writes the benchmark volume: n synthetic patients, n invoices spread over the last year with one
// to three lines each, one appointment per service line and a few more per patient, plus monthly
// remittances. Counts come first so identifiers can be reserved in blocks, then rows go through
// EXECUTE BLOCK in batched transactions, and every row is rebuilt from its index through h().
class Escala
{
public:
    // The block writer. Every batch below flushes it before its transaction ends.
    Escala(Database &db, int pacientes) : m_db(db), m_w(db, true), m_n(pacientes), m_hoy(QDate::currentDate())
    {
    }

    void carga()
    {
        QElapsedTimer reloj;
        reloj.start();
        m_a = leeAjustes(m_db);
        {
            // The catalogue uses a separate row-by-row writer in its own transaction, so none of
            // its rows waits in the block buffer.
            Escritor w(m_db, false);
            m_db.transaction([&] { m_cat = cargaCatalogo(m_db, m_a, w, 0); });
        }
        // Weighted by repetition: four of the eleven entries are plain physiotherapy, so about 36
        // % of service lines start as FIS-SES.
        m_servicios = {QStringLiteral("FIS-SES"), QStringLiteral("FIS-SES"), QStringLiteral("FIS-SES"),
                       QStringLiteral("FIS-SES"), QStringLiteral("FIS-PUN"), QStringLiteral("FIS-PUN"),
                       QStringLiteral("CON-REV"), QStringLiteral("CON-REV"), QStringLiteral("CON-PRIM"),
                       QStringLiteral("OST-SES"), QStringLiteral("ECO-MSK")};
        m_productos = {QStringLiteral("CRE-ARN"), QStringLiteral("VEN-KIN"), QStringLiteral("COJ-CER"),
                       QStringLiteral("ROD-ORT")};

        // how many rows of each kind, so their identifiers can be taken in blocks
        qint64 lineas = 0, citas = 0;
        // Counts lines and appointments with the same functions factura() and extras() use when
        // writing, so the reserved blocks fit what is written.
        for (qint64 k = 0; k < m_n; ++k) {
            const int nl = lineasDe(k);
            lineas += nl;
            for (int j = 0; j < nl; ++j)
                citas += esProducto(k, j) ? 0 : 1;
        }
        for (qint64 p = 0; p < m_n; ++p)
            citas += extrasDe(p);
        // Reserves one patient ID per patient from CONTADOR, one invoice ID per invoice, and the
        // counted lines and appointments.
        m_primerPaciente = reservaIds(m_db, QStringLiteral("CONTADOR"), m_n);
        m_primeraFactura = reservaIds(m_db, QStringLiteral("VENTAS"), m_n);
        m_primeraLinea = reservaIds(m_db, QStringLiteral("LIN_VEN"), int(lineas));
        m_primeraCita = reservaIds(m_db, QStringLiteral("AGENDA"), int(citas));
        // Block ends that siguiente() checks against.
        m_finLineas = m_primeraLinea + int(lineas);
        m_finCitas = m_primeraCita + int(citas);
        // Counter bases taken after the catalogue's insurers have consumed their history numbers.
        m_historia0 = m_a.historia;
        m_factura0 = m_a.facturaA;

        // one remittance a month for the receipts older than a month
        m_desde = laborableAnterior(m_hoy.addDays(-365));
        // One month per remittance, from the first of m_desde's month while that first is at least
        // 31 days ago.
        const QDate limite = m_hoy.addDays(-31);
        for (QDate mes(m_desde.year(), m_desde.month(), 1); mes <= limite; mes = mes.addMonths(1))
            m_meses.append(mes);
        m_primeraRemesa = reservaIds(m_db, QStringLiteral("REMESA"), int(m_meses.size()));

        // 2000 patients per transaction. Each batch ends with vacia(), so nothing is left buffered
        // at commit.
        const int lote = 2000;
        for (qint64 p0 = 0; p0 < m_n; p0 += lote)
            m_db.transaction([&] {
                for (qint64 p = p0; p < std::min<qint64>(m_n, p0 + lote); ++p)
                    insertaCliente(m_w, paciente(p), m_a.pais);
                m_w.vacia();
            });
        m_db.transaction([&] {
            for (int i = 0; i < m_meses.size(); ++i) {
                // Each remittance is dated the last day of its month.
                const QDate fin = m_meses[i].addMonths(1).addDays(-1);
                m_w.inserta(QStringLiteral("REMESA"), {{QStringLiteral("ID"), m_primeraRemesa + i},
                                                       {QStringLiteral("FECHA"), fin},
                                                       {QStringLiteral("DESCRIPCION"),
                                                        QStringLiteral("Recibos domiciliados de %1 de %2")
                                                            .arg(nombreMes(fin.month()))
                                                            .arg(fin.year())},
                                                       {QStringLiteral("CUENTA"), 1},
                                                       {QStringLiteral("SUFIJO"), QStringLiteral("000")}});
            }
            m_w.vacia();
        });
        // Cursors into the reserved line and appointment blocks, advanced by siguiente().
        m_linea = m_primeraLinea;
        m_cita = m_primeraCita;
        // 600 invoices per transaction. Each invoice writes its header, its lines and its
        // appointments.
        const int loteFacturas = 600;
        for (qint64 k0 = 0; k0 < m_n; k0 += loteFacturas)
            m_db.transaction([&] {
                for (qint64 k = k0; k < std::min<qint64>(m_n, k0 + loteFacturas); ++k)
                    factura(k);
                m_w.vacia();
            });
        // Appointments not billed by any invoice, in batches of 2000 patients.
        for (qint64 p0 = 0; p0 < m_n; p0 += lote)
            m_db.transaction([&] {
                for (qint64 p = p0; p < std::min<qint64>(m_n, p0 + lote); ++p)
                    extras(p);
                m_w.vacia();
            });
        // Counters set to what was consumed: one invoice number and two history numbers per
        // patient.
        m_db.exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_A = ?, HISTORIA = ? WHERE ID = 1"),
                  {m_factura0 + m_n, m_historia0 + 2 * m_n});
        // Summary of what was written and the elapsed time.
        std::printf("loaded %d patients, %lld appointments, %d invoices and %lld invoice lines in %.1f s\n",
                    m_n, citas, m_n, lineas, reloj.elapsed() / 1000.0);
    }

private:
    // One to three lines per invoice, fixed by the invoice's index.
    static int lineasDe(qint64 k) { return 1 + int(h(k, 1) % 3); }
    // The invoice's patient is chosen by hash, so some patients get several invoices and others
    // none.
    qint64 pacienteDe(qint64 k) const { return qint64(h(k, 4) % quint64(m_n)); }
    /// Some invoices of insured patients go to the insurer, which pays for services only.
    bool aSeguro(qint64 k) const { return aseguradoSintetico(pacienteDe(k)) && h(k, 5) % 3 == 0; }
    /// The same answer when counting rows and when writing them, or the identifiers taken in
    /// advance would not cover what is written.
    bool esProducto(qint64 k, int j) const { return !aSeguro(k) && h(k * 4 + j, 2) % 100 < 12; }
    static int extrasDe(qint64 p)
    {
        // Extra appointments per patient. The table averages 13 over 10 entries, so 1.3 per
        // patient.
        static const int tabla[10] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 1};
        return tabla[h(p, 3) % 10];
    }

    /// The next identifier of a block taken in advance; running past its end would reuse
    /// values NEW_ID still has to hand out.
    static int siguiente(int &actual, int fin)
    {
        // Running past the block would hand out values the counter still owns, so generation stops
        // instead.
        if (actual >= fin)
            throw DbError(0, QStringLiteral("More rows were generated than identifiers were taken for"));
        return actual++;
    }

    Cliente paciente(qint64 p) const
    {
        // The ID comes from the reserved block by index. Patient 0 gets history number historia0 +
        // 2 and code historia0 + 1.
        return pacienteSintetico(p, m_primerPaciente + int(p), m_historia0 + 2 * int(p) + 2, m_a, m_cat);
    }

    int recursoDe(const QString &servicio) const
    {
        // Services are routed by code prefix: FIS to the physiotherapist, CON to the
        // traumatologist, anything else to resource 1.
        if (servicio.startsWith(QLatin1String("FIS"))) return m_cat.recFisio;
        if (servicio.startsWith(QLatin1String("CON"))) return m_cat.recTrauma;
        return m_cat.recSala;
    }

    void cita(int id, qint64 semilla, const QDate &d, const Cliente &p, const QString &servicio, int factura)
    {
        const Articulo &ar = m_cat.art(servicio);
        // Starts at 9:00 plus 0 to 21 half-hours, so between 9:00 and 19:30. No slot bookkeeping
        // is done, so appointments may overlap.
        const QDateTime inicio(d, QTime(9, 0).addSecs(int(h(semilla, 40) % 22) * 30 * 60));
        // Future appointments are not completed, and one in three of them gets a reminder.
        const bool futura = d >= m_hoy;
        m_w.inserta(QStringLiteral("AGENDA"),
                    {{QStringLiteral("ID"), id},
                     {QStringLiteral("RECURSOID"), recursoDe(servicio)},
                     {QStringLiteral("F_INICIO"), inicio},
                     {QStringLiteral("F_FIN"), inicio.addSecs(60 * ar.minutos)},
                     {QStringLiteral("DESCRIPCION"), ar.descripcion},
                     {QStringLiteral("CATEGORIA"), ar.categoria},
                     {QStringLiteral("TODOELDIA"), 0},
                     {QStringLiteral("AVISO"), futura && h(semilla, 41) % 3 == 0 ? 1 : 0},
                     {QStringLiteral("AVISAR_CON"), 15},
                     {QStringLiteral("AVISAR_UNIDADES"), 0},
                     {QStringLiteral("REPETIR"), 0},
                     {QStringLiteral("COMPLETADO"), futura ? 0 : 1},
                     {QStringLiteral("FICHA"), p.id},
                     {QStringLiteral("SERVICIO"), servicio},
                     {QStringLiteral("FACTURA"), factura}});
    }

    void factura(qint64 k)
    {
        const Cliente p = paciente(pacienteDe(k));
        Documento d;
        // ID and number follow straight from the index. Invoice k has ID m_primeraFactura + k and
        // number FACTURA_A + k + 1, so numbers grow with the date.
        d.id = m_primeraFactura + int(k);
        d.numero = m_factura0 + int(k) + 1;
        // Dates spread evenly over 364 days from m_desde. With n 1000, invoice 500 falls 182 days
        // in and is moved back to a weekday.
        d.fecha = laborableAnterior(m_desde.addDays(k * 364 / m_n));
        const auto cubre = m_cat.servCia.value(p.ciaseg);
        const bool alSeguro = aSeguro(k);
        // The insurer is looked up in the catalogue, and aseguradora() throws if it is missing.
        const Cliente &pagador = alSeguro ? m_cat.aseguradora(p.ciaseg) : p;
        d.origen = pagador.id;
        d.paciente = p.id;
        d.formaPago = alSeguro ? 6 : p.formaPago;
        d.vencimiento = vencimiento(d.fecha, d.formaPago);
        const int nl = lineasDe(k);
        QVector<QPair<int, QString>> citas;
        for (int j = 0; j < nl; ++j) {
            Linea l;
            // A product line makes the invoice subject to VAT before the line is built, so the
            // product keeps its rate.
            if (esProducto(k, j)) {
                const Articulo &ar = m_cat.art(m_productos.at(int(h(k * 4 + j, 6) % m_productos.size())));
                d.iva = true;
                l = lineaArticulo(ar, 1 + double(h(k * 4 + j, 7) % 2), d);
            } else {
                QString servicio = m_servicios.at(int(h(k * 4 + j, 8) % m_servicios.size()));
                // An uncovered service becomes FIS-SES, which every insurer in the catalogue
                // covers.
                if (alSeguro && !cubre.contains(servicio)) servicio = QStringLiteral("FIS-SES");
                const Articulo &ar = m_cat.art(servicio);
                // The insurer's rate for its invoices, otherwise the VAT-inclusive total.
                l = lineaArticulo(ar, 1, d, alSeguro ? cubre.value(servicio, ar.total) : ar.total);
                l.iva = 0;
                l.fechaServ = d.fecha;
                // The service line's appointment takes the next reserved ID, and the line points
                // at it through AGENDA.
                l.agenda = siguiente(m_cita, m_finCitas);
                citas.append({l.agenda, servicio});
            }
            d.lineas.append(l);
        }
        // products sold with VAT: the services of the same invoice keep their exempt rate
        calcula(d, m_a);
        const qint64 edad = d.fecha.daysTo(m_hoy);
        if (d.formaPago == 4 && edad > 31) {
            // Direct debit older than 31 days joins the remittance of its own month when that
            // month is listed, and counts as paid on the month's last day.
            const int mes = int(m_meses.indexOf(QDate(d.fecha.year(), d.fecha.month(), 1)));
            if (mes >= 0) {
                d.remesa = m_primeraRemesa + mes;
                d.cobrado = true;
                d.cobro = m_meses[mes].addMonths(1).addDays(-1);
            }
        } else if (d.formaPago == 6) {
            // Insurer invoices older than 45 days are paid on their due date.
            if (edad > 45) {
                d.cobrado = true;
                d.cobro = d.vencimiento;
            }
        } else if (d.formaPago <= 2 && (edad > 30 || h(k, 9) % 2)) {
            d.cobrado = true;
            d.cobro = d.fecha;
        }
        // Line IDs come from the reserved block in line order.
        insertaDocumento(m_w, d, pagador, m_a, [this] { return siguiente(m_linea, m_finLineas); });
        // Appointments are written after the invoice, on its date, each seeded by its own ID.
        for (const auto &c : citas)
            cita(c.first, qint64(c.first), d.fecha, p, c.second, d.id);
    }

    void extras(qint64 p)
    {
        const int n = extrasDe(p);
        if (n == 0) return;
        const Cliente c = paciente(p);
        for (int i = 0; i < n; ++i) {
            const qint64 s = p * 3 + i;
            // Between 20 days ago and 40 ahead, moved forward to a weekday. These appointments
            // bill no invoice, so FACTURA is 0.
            const QDate d = laborableSiguiente(m_hoy.addDays(-20 + qint64(h(s, 42) % 61)));
            cita(siguiente(m_cita, m_finCitas), s + 7777777, d, c,
                 m_servicios.at(int(h(s, 43) % m_servicios.size())), 0);
        }
    }

    Database &m_db;
    Escritor m_w;
    int m_n;
    QDate m_hoy, m_desde;
    Ajustes m_a;
    Catalogo m_cat;
    QVector<QString> m_servicios, m_productos;
    QVector<QDate> m_meses;
    int m_primerPaciente = 0, m_primeraFactura = 0, m_primeraLinea = 0, m_primeraCita = 0,
        m_primeraRemesa = 0;
    int m_historia0 = 0, m_factura0 = 0;
    int m_linea = 0, m_cita = 0, m_finLineas = 0, m_finCitas = 0;
};

} // namespace

void loadDemo(Database &db)
{
    QElapsedTimer reloj;
    reloj.start();
    Demo demo(db);
    // The whole demo is generated and written inside one transaction call. The elapsed time
    // includes generation.
    db.transaction([&] { demo.carga(); });
    std::printf("loaded the demo clinic: %lld rows in %.1f s\n", demo.filas(), reloj.elapsed() / 1000.0);
}

void loadScale(Database &db, int patients)
{
    // Escala opens its own transactions, one per batch.
    Escala(db, patients).carga();
}
