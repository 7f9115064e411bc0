/*
 * Converts field values between QVariant and the text shown or typed, always through the program's
 * fixed Spanish locale rather than the environment's. Parsing runs through textToValue, which
 * dispatches on the field's declared type, uses parseNumber and parseDateTime, and throws
 * ConversionError with a translated message naming the text and the field. Display goes through
 * formatForDisplay, which turns the metadata's date and number masks into Qt formats.
 * compareValues, textCollator and TextKeyMaker order texts by the same locale, and textCollator
 * rebuilds its collator whenever programLocale() has been changed through its non-const reference.
 */
#include "formato.h"

#include "traduccion.h"

#include <QCollator>
#include <QRegularExpression>
#include <cmath>
#include <unicode/ucol.h>

QLocale &programLocale()
{
    // One static instance for the whole program; callers get a mutable reference, so a change here
    // reaches every formatter and, on its next call, textCollator.
    static QLocale loc(QLocale::Spanish, QLocale::Spain);
    return loc;
}

static bool isIntegerType(int t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}

static bool isFloatType(int t)
{
    return t == QMetaType::Double || t == QMetaType::Float;
}

QString valueToText(const FieldDef &def, const QVariant &v)
{
    Q_UNUSED(def)
    if (v.isNull()) return QString();
    const int t = v.userType();
    // This uses QString::number, not the program locale, so the decimal point is a dot and there
    // is no grouping: 1234.5 gives "1234.5".
    if (isFloatType(t)) return QString::number(v.toDouble(), 'g', 15);
    if (t == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (t == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // Midnight shows only the date, and seconds appear only when nonzero: 12:30:00 gives
        // "dd/MM/yyyy 12:30".
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(dt.time().second() ? QStringLiteral("dd/MM/yyyy hh:mm:ss")
                                              : QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    if (t == QMetaType::QTime) return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    return dbText(v);
}

// Traced for "1.234,5 €": the space and euro sign are removed, giving "1.234,5"; the comma comes
// last, so the dots go and the comma becomes a dot, giving 1234.5. A lone comma is always decimal,
// so "1,234" gives 1.234. Failure returns 0.0; an infinite result is returned but reported as not
// ok.
double parseNumber(const QString &text, bool *ok)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x20AC)); // a euro sign typed with the amount
    // A trailing percent sign is dropped and the number is kept as typed: "21%" gives 21.
    if (s.endsWith(QLatin1Char('%'))) s.chop(1);
    if (s.contains(QLatin1Char(',')) && s.contains(QLatin1Char('.'))) {
        // "1.234,5" (Spanish) or "1,234.5": the last separator is the decimal one.
        if (s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'))) {
            s.remove(QLatin1Char('.'));
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            s.remove(QLatin1Char(','));
        }
    } else {
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool good = false;
    const double d = s.toDouble(&good);
    if (ok) *ok = good && std::isfinite(d);
    return good ? d : 0.0;
}

QDateTime parseDateTime(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) return QDateTime();
    // The first format that parses wins, and the day-first forms are tried before ISO. Each format
    // is tried first as a date-time and then as a date only.
    static const char *const formats[] = {"d/M/yyyy H:m:s",
                                          "d/M/yyyy H:m",
                                          "d/M/yyyy",
                                          "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-dd",
                                          "d-M-yyyy",
                                          "d.M.yyyy",
                                          "d/M/yy"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) {
            // A two-digit year parses into the 1900s, and years before 1950 move forward a
            // century: "5/3/24" becomes 2024, while "5/3/87" stays 1987.
            if (QLatin1String(f) == QLatin1String("d/M/yy") && dt.date().year() < 1950) dt = dt.addYears(100);
            return dt;
        }
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    return QDateTime();
}

// Text, unknown and blob fields keep the untrimmed text, and only an empty string becomes a null
// QVariant. For other types, blank input gives a null QVariant of the field's type. Bad input
// throws ConversionError, using the field's label or, when the label is empty, its name.
QVariant textToValue(const FieldDef &def, const QString &text)
{
    const QString s = text.trimmed();
    const int t = def.type;
    if (t == QMetaType::UnknownType || t == QMetaType::QString || def.isBlob)
        return text.isEmpty() ? QVariant() : QVariant(text);
    if (s.isEmpty()) return QVariant(QMetaType(def.type));
    const QString label = def.label.isEmpty() ? def.name : def.label;
    if (isIntegerType(t)) {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (!ok) throw ConversionError(buscaTraduccion(QStringLiteral("5600")).arg(s, label).toStdString());
        // toLongLong accepts only plain digits with an optional sign, so "1.000" is rejected. The
        // qlonglong is then converted to the declared integer type.
        QVariant v(n);
        v.convert(QMetaType(def.type));
        return v;
    }
    if (isFloatType(t)) {
        bool ok = false;
        const double d = parseNumber(s, &ok);
        if (!ok) throw ConversionError(buscaTraduccion(QStringLiteral("5601")).arg(s, label).toStdString());
        return QVariant(d);
    }
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QDateTime dt = parseDateTime(s);
        if (!dt.isValid())
            throw ConversionError(buscaTraduccion(QStringLiteral("5602")).arg(s, label).toStdString());
        // A QDate field keeps only the date part of whatever parseDateTime matched.
        return t == QMetaType::QDate ? QVariant(dt.date()) : QVariant(dt);
    }
    if (t == QMetaType::QTime) {
        QTime tm = QTime::fromString(s, QStringLiteral("H:m:s"));
        if (!tm.isValid()) tm = QTime::fromString(s, QStringLiteral("H:m"));
        if (!tm.isValid())
            throw ConversionError(buscaTraduccion(QStringLiteral("5603")).arg(s, label).toStdString());
        return QVariant(tm);
    }
    return QVariant(text);
}

// Builds a QLineEdit input mask from the first ';'-separated part of editFormat and the first
// character of its third part as the blank character. For example, "99/99;1;-" gives "99/99;-".
// The result is empty for non-text fields, blobs and fields without an editFormat.
QString mascaraEntrada(const FieldDef &def)
{
    const bool texto = def.type == QMetaType::QString || def.type == QMetaType::UnknownType;
    if (!texto || def.isBlob || def.editFormat.isEmpty()) return QString();
    const QStringList partes = def.editFormat.split(QLatin1Char(';'));
    // The mask characters used by the metadata (9 digit, 0 digit required, literals) mean the
    // same to the edit; the blank character defaults to '_'.
    const QString blanco =
        partes.size() > 2 && !partes.at(2).isEmpty() ? partes.at(2).left(1) : QStringLiteral("_");
    return partes.at(0) + QLatin1Char(';') + blanco;
}

// Walks runs of the same letter, ignoring case. Traced for "dd/mm/yyyy hh:nn": "dd", then "mm"
// becomes "MM" because no hour precedes it, then "yyyy", "hh", and "nn" becomes "mm", giving
// "dd/MM/yyyy hh:mm". Characters that are not mask letters are copied unchanged.
QString qtDateFormat(const QString &mask)
{
    // The masks use "mm" for months and "nn" for minutes; "mm" right after "hh" also means minutes.
    QString out;
    const QString m = mask;
    for (int i = 0; i < m.size();) {
        const QChar c = m.at(i).toLower();
        int run = 1;
        while (i + run < m.size() && m.at(i + run).toLower() == c)
            ++run;
        const QString chunk = m.mid(i, run);
        if (c == QLatin1Char('m')) {
            const bool afterHour =
                out.trimmed().endsWith(QLatin1String("hh:")) || out.endsWith(QLatin1String("h:"));
            out += afterHour ? QString(run, QLatin1Char('m')) : QString(run, QLatin1Char('M'));
        } else if (c == QLatin1Char('n')) {
            out += QString(run, QLatin1Char('m'));
        } else if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') ||
                   c == QLatin1Char('s')) {
            out += QString(run, c);
        } else {
            out += chunk;
        }
        i += run;
    }
    return out;
}

// The regular expression splits the mask into a prefix without mask characters, a run of '#', '0',
// ',' and '.', and the rest as suffix. A mask with no such run gets two decimals. A ',' anywhere
// in the run turns on grouping. After the '.', each '0' is a required decimal and each '#' is an
// optional one.
QString formatNumber(double value, const QString &mask)
{
    // Split into prefix, numeric part, suffix.
    static const QRegularExpression re(QStringLiteral("^([^#0,.]*)([#0,.]+)(.*)$"));
    const auto m = re.match(mask);
    if (!m.hasMatch()) return programLocale().toString(value, 'f', 2);
    const QString prefix = m.captured(1);
    const QString num = m.captured(2);
    const QString suffix = m.captured(3);
    const bool grouping = num.contains(QLatin1Char(','));
    const int dot = num.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < num.size(); ++i) {
            if (num.at(i) == QLatin1Char('0')) {
                ++minDec;
                ++maxDec;
            } else if (num.at(i) == QLatin1Char('#')) {
                ++maxDec;
            }
        }
    }
    // Percentages are stored as plain numbers (21 means 21 %), so a '%' suffix is only text.
    const double v = value;
    QLocale loc = programLocale();
    if (!grouping) loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = loc.toString(v, 'f', maxDec);
    // Trailing zeros are trimmed only down to the required decimals. With "0.0#", 2.5 gives "2,5"
    // and 3 gives "3,0". With "0.##", 3 gives "3" because a bare decimal comma is dropped too.
    if (maxDec > minDec) {
        const QChar dp = loc.decimalPoint().at(0);
        const int p = s.indexOf(dp);
        if (p >= 0) {
            int keep = s.size();
            while (keep > p + 1 + minDec && s.at(keep - 1) == QLatin1Char('0'))
                --keep;
            if (keep == p + 1) keep = p;
            s.truncate(keep);
        }
    }
    return prefix + s + suffix;
}

// With no displayFormat, dates use "dd/mm/yyyy hh:nn", so a plain QDate shows " 00:00". For
// floats, the currency flag takes precedence over displayFormat. Unmasked floats use the locale's
// decimal comma, unlike valueToText.
QString formatForDisplay(const FieldDef &def, const QVariant &v)
{
    if (v.isNull()) return QString();
    const int t = v.userType();
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QString mask =
            def.displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : def.displayFormat;
        const QDateTime dt = t == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        return dt.toString(qtDateFormat(mask));
    }
    if (isFloatType(t)) {
        if (def.currency) return programLocale().toCurrencyString(v.toDouble());
        if (!def.displayFormat.isEmpty()) return formatNumber(v.toDouble(), def.displayFormat);
        return programLocale().toString(v.toDouble(), 'g', 15);
    }
    return valueToText(def, v);
}

// Nulls sort before every value, and two nulls are equal. The branch depends on a's type only, so
// numbers of mixed kinds compare as doubles. Date against date-time compares each side at midnight
// when it is a QDate.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int t = a.userType();
    if (isIntegerType(t) || isFloatType(t)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QDateTime x = t == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        const QDateTime y =
            b.userType() == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return textCollator().compare(dbText(a), dbText(b));
}

// Locale names such as "es-ES" become ICU's "es_ES". If opening fails or any attribute fails,
// m_coll is left null. With numeric collation off, "10" sorts before "9", and non-ignorable
// handling makes spaces and punctuation count.
TextKeyMaker::TextKeyMaker()
{
    // The settings QCollator gives its own ICU collator, so the keys order as it compares.
    const QByteArray name =
        programLocale().bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    UErrorCode st = U_ZERO_ERROR;
    m_coll = ucol_open(name.constData(), &st);
    if (U_FAILURE(st)) {
        m_coll = nullptr;
        return;
    }
    ucol_setAttribute(m_coll, UCOL_NORMALIZATION_MODE, UCOL_ON, &st);
    ucol_setAttribute(m_coll, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &st);
    ucol_setAttribute(m_coll, UCOL_NUMERIC_COLLATION, UCOL_OFF, &st);
    ucol_setAttribute(m_coll, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &st);
    if (U_FAILURE(st)) {
        ucol_close(m_coll);
        m_coll = nullptr;
    }
}

TextKeyMaker::~TextKeyMaker()
{
    if (m_coll) ucol_close(m_coll);
}

// Appends the ICU sort key of text to out and returns the offset where it starts; the byte length
// ICU reports includes the key's terminating zero. The first try reserves 3*len+32 bytes, so 62
// for ten characters, and a longer key triggers one resize and a retry. Resizing may move out's
// storage, so callers should keep offsets, not pointers.
size_t TextKeyMaker::append(QStringView text, std::vector<char> &out) const
{
    const size_t at = out.size();
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t len = int32_t(text.size());
    int32_t room = 3 * len + 32;
    out.resize(at + size_t(room));
    int32_t need = ucol_getSortKey(m_coll, src, len, reinterpret_cast<uint8_t *>(out.data() + at), room);
    if (need > room) {
        out.resize(at + size_t(need));
        need = ucol_getSortKey(m_coll, src, len, reinterpret_cast<uint8_t *>(out.data() + at), need);
    }
    if (need <= 0) { // cannot happen for a valid collator; an empty key still sorts first
        need = 1;
        out[at] = 0;
    }
    out.resize(at + size_t(need));
    return at;
}

const QCollator &textCollator()
{
    // Texts are ordered as the program's locale orders them, not as the environment's: under a
    // C locale "Álvarez" would otherwise come after "Zamora".
    thread_local QCollator collator(programLocale());
    // There is one collator per thread, rebuilt when programLocale() no longer equals the locale
    // it was made with.
    if (collator.locale() != programLocale()) collator = QCollator(programLocale());
    return collator;
}
