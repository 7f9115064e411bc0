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

namespace {

const char kLetrasDni[] = "TRWAGMYFPDXBNJZSQVHLCKE";

bool soloDigitos(QStringView s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!EsNumerico(c)) return false;
    return true;
}

QChar letraDni(QStringView digitos)
{
    qulonglong n = 0;
    for (const QChar c : digitos)
        n = n * 10 + (c.unicode() - '0');
    return QLatin1Char(kLetrasDni[n % 23]);
}

} // namespace

ComprobacionIdFiscal compruebaIdFiscal(const QString &texto)
{
    ComprobacionIdFiscal r;
    QString s;
    s.reserve(texto.size());
    for (const QChar c : texto)
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-')) s.append(c.toUpper());
    if (s.size() > 9 && s.startsWith(QLatin1String("ES"))) s.remove(0, 2);
    r.normalizado = s;
    if (s.isEmpty()) return r;
    r.tipo = TipoIdFiscal::Otro;
    const QChar ultimo = s.back();
    const QStringView cuerpo = QStringView(s).chopped(1);

    // DNI: digits and a letter; K, L and M ids take the DNI letter of their seven digits.
    if (s.size() >= 2 && s.size() <= 9 && EsAlfanumerico(ultimo) && soloDigitos(cuerpo)) {
        r.tipo = TipoIdFiscal::Dni;
        const QChar letra = letraDni(cuerpo);
        r.valido = letra == ultimo;
        if (!r.valido) r.esperado = letra;
        return r;
    }
    if (s.size() != 9 || !soloDigitos(cuerpo.mid(1))) return r;
    const QChar primero = s.front();
    if (QStringLiteral("KLM").contains(primero) && EsAlfanumerico(ultimo)) {
        r.tipo = TipoIdFiscal::Dni;
        const QChar letra = letraDni(cuerpo.mid(1));
        r.valido = letra == ultimo;
        if (!r.valido) r.esperado = letra;
        return r;
    }
    // NIE: X, Y, Z stand for 0, 1, 2 in front of the seven digits.
    if (QStringLiteral("XYZ").contains(primero) && EsAlfanumerico(ultimo)) {
        r.tipo = TipoIdFiscal::Nie;
        const QString digitos = QString::number(primero.unicode() - 'X') + cuerpo.mid(1).toString();
        const QChar letra = letraDni(digitos);
        r.valido = letra == ultimo;
        if (!r.valido) r.esperado = letra;
        return r;
    }
    // CIF: the seven digits give one control value, written as a digit or as a letter of
    // "JABCDEFGHI" depending on the kind of organisation.
    if (QStringLiteral("ABCDEFGHJNPQRSUVW").contains(primero)) {
        r.tipo = TipoIdFiscal::Cif;
        int suma = 0;
        for (int i = 0; i < 7; ++i) {
            const int d = cuerpo.at(1 + i).unicode() - '0';
            if (i % 2 == 0) {
                const int doble = 2 * d;
                suma += doble / 10 + doble % 10;
            } else {
                suma += d;
            }
        }
        const int control = (10 - suma % 10) % 10;
        const QChar digito = QLatin1Char(char('0' + control));
        const QChar letra = QLatin1Char("JABCDEFGHI"[control]);
        const bool soloLetra = QStringLiteral("PQRSNW").contains(primero);
        const bool soloDigito = QStringLiteral("ABEH").contains(primero);
        if (soloLetra)
            r.valido = ultimo == letra;
        else if (soloDigito)
            r.valido = ultimo == digito;
        else
            r.valido = ultimo == letra || ultimo == digito;
        if (!r.valido) r.esperado = soloLetra ? QString(letra) : QString(digito);
        return r;
    }
    return r;
}
