#pragma once

#include <QChar>
#include <QString>

// Bank-account and tax-id helpers used by the record rules and the direct-debit file.

/// True for the ASCII letters "A"–"Z" and "a"–"z" only (digits and accented letters excluded).
bool EsAlfanumerico(QChar c);

/// True for the ASCII digits "0"–"9".
bool EsNumerico(QChar c);

/// Remainder modulo 97 of an ISO 7064 MOD 97-10 string: letters count as two-digit numbers
/// (A = 10 … Z = 35, either case), digits as themselves, anything else is ignored. Returns -1
/// when the text holds no letter or digit.
int restoMod97(const QString &texto);

/// Whether the text (spaces ignored) is an IBAN with valid check digits: two letters, two digits,
/// at most 34 characters and a MOD 97-10 remainder of 1.
bool ibanValido(const QString &iban);

/// IBAN of a domestic account: country code (ISO 3166 alpha-2, "ES" when empty), the ISO 13616
/// check digits and the account without hyphens or spaces, in upper case. Returns empty text for
/// an empty account, one longer than 34 characters, one with no letter or digit, or a typed IBAN
/// (two letters and two digits first) whose check digits are wrong; a typed IBAN that checks is
/// returned as it stands.
QString Generar_IBAN(const QString &pais, const QString &cuenta);

/// Check letter of a Spanish national identity number: the letter at n mod 23 of
/// "TRWAGMYFPDXBNJZSQVHLCKE" when the trimmed text is an unsigned decimal number n, else empty
/// text (texts with letters, such as a complete DNI or an NIE, get no letter).
QString calcNif(const QString &texto);

/// What a typed Spanish tax id is, as far as its shape tells.
enum class TipoIdFiscal {
    Vacio, ///< nothing typed
    Dni,   ///< national identity number: 1 to 8 digits and a check letter (also K, L, M + 7 digits)
    Nie,   ///< foreigner's number: X, Y or Z, 7 digits and a check letter
    Cif,   ///< company: a letter of the organisation kind, 7 digits and a check digit or letter
    Otro   ///< any other text (a foreign id): nothing to check
};

struct ComprobacionIdFiscal
{
    TipoIdFiscal tipo = TipoIdFiscal::Vacio;
    /// The check character agrees (always true for Vacio and Otro).
    bool valido = true;
    /// The check character the id should end with, when it does not.
    QString esperado;
    /// The id as checked: upper case, without blanks, dots and hyphens, without a leading "ES".
    QString normalizado;
};

/// Checks the control character of a Spanish DNI, NIE or company CIF. Blanks, dots and hyphens
/// are ignored, and so is the "ES" of an intra-community VAT number. A CIF of a kind that must
/// end in a letter (P, Q, R, S, N, W) or in a digit (A, B, E, H) is checked for that form; the
/// others may end in either.
ComprobacionIdFiscal compruebaIdFiscal(const QString &texto);
