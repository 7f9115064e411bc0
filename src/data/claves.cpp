#include "claves.h"

#include "libengine.h"
#include "traduccion.h"

#include <QRegularExpression>

namespace {

QString texto(const char *id)
{
    return buscaTraduccion(QString::fromLatin1(id));
}

/// Document number of the key value "TIPO SERIE NUMERO" (see UQ_VENTAS_NUMERO), as NUMDOCU
/// shows it; empty when the value does not have that shape.
QString numeroDocumento(const QStringList &valores)
{
    if (valores.size() != 1) return QString();
    const QStringList partes = valores.first().split(QLatin1Char(' '));
    if (partes.size() != 3) return QString();
    bool ok = false;
    partes[2].toLongLong(&ok);
    if (!ok) return QString();
    return partes[1] + QLatin1Char('-') + padCeros(partes[2], 5);
}

} // namespace

QString claveDeError(const QString &mensajeMotor)
{
    // "violation of PRIMARY or UNIQUE KEY constraint "X" on table "T"" for constraints,
    // "attempt to store duplicate value ... in unique index "X"" for unique indexes.
    static const QRegularExpression re(QStringLiteral("(?:constraint|unique index)\\s+\"([^\"]+)\""),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(mensajeMotor);
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList valoresDeClave(const QString &mensajeMotor)
{
    QStringList out;
    const int at = mensajeMotor.indexOf(QLatin1String("Problematic key value is ("), 0, Qt::CaseInsensitive);
    if (at < 0) return out;
    // ("A" = 'x', "B" = 5, <expression> = 'FV A 5'): each value is a quoted text (quotes
    // doubled inside), a number or NULL.
    static const QRegularExpression par(
        QStringLiteral("(?:\"[^\"]*\"|<expression>)\\s*=\\s*(?:'((?:[^']|'')*)'|([^,)]+))"));
    auto it = par.globalMatch(mensajeMotor, at);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(1) >= 0)
            out << m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
        else
            out << m.captured(2).trimmed();
    }
    return out;
}

QString mensajeClaveDuplicada(const DbError &e)
{
    const QString clave = claveDeError(e.message()).toUpper();
    if (clave == QLatin1String("UQ_CLIENTES_HISTORIA")) return texto("2000") + texto("296");
    if (clave == QLatin1String("PK_ARTICULOS")) return texto("294") + texto("296");
    if (clave == QLatin1String("UQ_VENTAS_NUMERO")) {
        const QString numero = numeroDocumento(valoresDeClave(e.message()));
        return numero.isEmpty() ? texto("5450") : texto("5451").arg(numero);
    }
    return texto("97");
}
