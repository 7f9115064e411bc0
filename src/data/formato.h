#pragma once
// Conversions between stored values and the texts people type and read: numbers with either
// decimal separator, Spanish dates, and the display masks kept in the metadata table.
#include "dataset.h"

#include <QLocale>

#include <vector>

class QCollator;
struct UCollator;

/// The locale used for display (Spanish by default: "1.234,56 €", "31/12/2026").
QLocale &programLocale();

/// A stored value as plain text (no display mask): numbers with '.', dates dd/MM/yyyy.
QString valueToText(const FieldDef &def, const QVariant &v);
/// A typed text converted to the field's type; an empty text gives null. Throws ConversionError.
QVariant textToValue(const FieldDef &def, const QString &text);
/// The value formatted with the field's display format (dates, currency, masks).
QString formatForDisplay(const FieldDef &def, const QVariant &v);
/// Formats a number with a mask such as ",0.00", "0.##", ",0.## %" or "#,##0.00 €".
QString formatNumber(double value, const QString &mask);
/// The typing mask of a text field whose edit format is a mask such as
/// "9999-9999-99-9999999999;1;_" (positions, whether literals are kept, the blank character),
/// in the form an edit takes it; empty for other fields.
QString mascaraEntrada(const FieldDef &def);
/// Converts a date mask written with "nn" for minutes and "mm" for months to Qt's notation.
QString qtDateFormat(const QString &mask);
/// Parses a number written with '.' or ',' as decimal separator.
double parseNumber(const QString &text, bool *ok);
/// Parses dd/MM/yyyy[ hh:mm[:ss]] or ISO dates; an invalid QDateTime when it is none.
QDateTime parseDateTime(const QString &text);
/// Orders two values of one column; nulls first; texts by the program locale's collation.
int compareValues(const QVariant &a, const QVariant &b);
/// The collation texts are ordered by (programLocale()), one per thread.
const QCollator &textCollator();

/// Byte keys of texts whose plain byte order (strcmp) is textCollator()'s order: what a sort
/// of many rows compares instead of collating at every comparison. One per thread.
class TextKeyMaker
{
public:
    TextKeyMaker();
    ~TextKeyMaker();
    TextKeyMaker(const TextKeyMaker &) = delete;
    TextKeyMaker &operator=(const TextKeyMaker &) = delete;
    /// False when the collation library could not be opened (callers collate instead).
    bool isValid() const { return m_coll != nullptr; }
    /// Appends the key of text, with its terminating zero, to out; returns where it starts.
    size_t append(QStringView text, std::vector<char> &out) const;

private:
    UCollator *m_coll = nullptr;
};
