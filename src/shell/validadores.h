#pragma once
// Validators shared by the record windows.
#include <QValidator>

/// Keeps a text in capitals whatever the keyboard does (names, surnames, history numbers).
class Mayusculas : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &s, int &) const override
    {
        s = s.toUpper();
        return Acceptable;
    }
};
