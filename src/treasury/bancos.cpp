#include "bancos.h"

bool EsAlfanumerico(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool EsNumerico(QChar c)
{
    const ushort u = c.unicode();
    return u >= '0' && u <= '9';
}

int restoMod97(const QString &texto)
{
    // Digit by digit gives the same remainder as the classic 9-then-7-digit chunks and never
    // overflows, whatever the length of the tax id or account.
    int r = 0;
    bool alguno = false;
    for (const QChar c : texto) {
        if (EsNumerico(c)) {
            r = (r * 10 + (c.unicode() - '0')) % 97;
        } else if (EsAlfanumerico(c)) {
            const int v = c.toUpper().unicode() - 55;
            r = (r * 100 + v) % 97;
        } else {
            continue;
        }
        alguno = true;
    }
    return alguno ? r : -1;
}

static QString sinEspacios(const QString &texto)
{
    QString s;
    s.reserve(texto.size());
    for (const QChar c : texto)
        if (!c.isSpace()) s.append(c);
    return s;
}

bool ibanValido(const QString &iban)
{
    const QString s = sinEspacios(iban).toUpper();
    if (s.size() < 5 || s.size() > 34) return false;
    if (!EsAlfanumerico(s.at(0)) || !EsAlfanumerico(s.at(1)) || !EsNumerico(s.at(2)) || !EsNumerico(s.at(3)))
        return false;
    for (const QChar c : s)
        if (!EsAlfanumerico(c) && !EsNumerico(c)) return false;
    return restoMod97(s.mid(4) + s.left(4)) == 1;
}

QString Generar_IBAN(const QString &pais, const QString &cuenta)
{
    const QString recortada = cuenta.trimmed();
    if (recortada.isEmpty() || recortada.size() > 34) return QString();

    // Spaces would make the account unusable in a bank file, so they go with the hyphens.
    QString parteCuenta = sinEspacios(recortada);
    parteCuenta.remove(QLatin1Char('-'));
    parteCuenta = parteCuenta.toUpper();

    // An IBAN typed into the account field: keep it when its check digits are right, refuse it
    // otherwise; running it through the domestic steps would give a meaningless code.
    if (parteCuenta.size() >= 4 && EsAlfanumerico(parteCuenta.at(0)) && EsAlfanumerico(parteCuenta.at(1)) &&
        EsNumerico(parteCuenta.at(2)) && EsNumerico(parteCuenta.at(3)))
        return ibanValido(parteCuenta) ? parteCuenta : QString();

    QString trabajo;
    for (const QChar c : parteCuenta)
        if (EsAlfanumerico(c) || EsNumerico(c)) trabajo.append(c);
    if (trabajo.isEmpty()) return QString();

    const QString codigoPais = pais.trimmed().isEmpty() ? QStringLiteral("ES") : pais.trimmed().toUpper();
    const int r = restoMod97(trabajo + codigoPais + QStringLiteral("00"));
    return codigoPais + QStringLiteral("%1").arg(98 - r, 2, 10, QLatin1Char('0')) + parteCuenta;
}

QString calcNif(const QString &texto)
{
    static const char letras[] = "TRWAGMYFPDXBNJZSQVHLCKE";
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 18) return QString();
    for (const QChar c : t)
        if (!EsNumerico(c)) return QString();
    const qulonglong n = t.toULongLong();
    return QString(QLatin1Char(letras[n % 23]));
}
