#pragma once
// Validators shared by the record windows.
#include "data/database.h"

#include <QValidator>

/// Drops what a paste may bring and no field can hold: control characters (NUL included);
/// tabs and line breaks become spaces. The cursor stays after the text it was after.
class SinControles : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &s, int &pos) const override
    {
        limpia(s, pos);
        return Acceptable;
    }
    static void limpia(QString &s, int &pos)
    {
        const QString limpio = sinControles(s, false);
        if (limpio.size() == s.size()) {
            s = limpio; // line breaks turned into spaces keep their places
            return;
        }
        // Only the characters dropped before the cursor move it.
        pos = int(sinControles(s.left(qBound(0, pos, int(s.size()))), false).size());
        s = limpio;
    }
};

/// Keeps a text in capitals whatever the keyboard does (names, surnames, history numbers).
class Mayusculas : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &s, int &pos) const override
    {
        SinControles::limpia(s, pos);
        s = s.toUpper();
        return Acceptable;
    }
};
