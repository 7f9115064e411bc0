// quelmar-admin sepa: the direct-debit file of one remittance, for administrators who automate the
// monthly collection. Messages of the core routines reach stderr through the console sink.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "demodata.h"
#include "treasury/remesa_sepa.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// Prints the reason and the usage text to stderr and returns 2, the exit status of a wrong command
// line.
int uso(const QString &motivo)
{
    std::fprintf(
        stderr,
        "quelmar-admin: %s\n\n"
        "usage: quelmar-admin sepa <file | host:file> --remesa <id> --out <file> [--format flat|xml]\n"
        "  --format xml writes the ISO 20022 message (pain.008.001.08) instead of the flat file\n",
        qPrintable(motivo));
    return 2;
}

// Formats cents as euros with the sign in front and two decimals: -1205 gives "-12.05" and 7 gives
// "0.07".
QString euros(qint64 centimos)
{
    const qint64 a = centimos < 0 ? -centimos : centimos;
    return QStringLiteral("%1%2.%3")
        .arg(centimos < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// Parses the options, opens the database, warns when the text table is missing, writes the
// remittance file and closes the database; returns 2 on usage errors, 1 when no file is written
// and 0 with the debit count and total.
int sepaCommand(const QStringList &args)
{
    QString baseDatos, salida, formato;
    int remesa = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // These three options take the next argument as their value, and each may be given only
        // once.
        if (a == QLatin1String("--remesa") || a == QLatin1String("--out") || a == QLatin1String("--format")) {
            if (i + 1 >= args.size()) return uso(QStringLiteral("%1 needs a value").arg(a));
            const QString v = args.at(++i);
            if (a == QLatin1String("--format")) {
                if (!formato.isEmpty()) return uso(QStringLiteral("--format given twice"));
                if (v != QLatin1String("flat") && v != QLatin1String("xml"))
                    return uso(QStringLiteral("--format is flat or xml"));
                formato = v;
            } else if (a == QLatin1String("--out")) {
                if (!salida.isEmpty()) return uso(QStringLiteral("--out given twice"));
                if (v.trimmed().isEmpty()) return uso(QStringLiteral("--out needs a file name"));
                salida = v;
            } else {
                if (remesa) return uso(QStringLiteral("--remesa given twice"));
                bool ok = false;
                remesa = v.toInt(&ok);
                // Text, zero and negative ids are refused, so remesa == 0 always means the option
                // was not given.
                if (!ok || remesa <= 0) return uso(QStringLiteral("--remesa needs a positive whole number"));
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            return uso(QStringLiteral("unknown option %1").arg(a));
        } else if (baseDatos.isEmpty()) {
            baseDatos = a;
        } else {
            return uso(QStringLiteral("only one database may be named"));
        }
    }
    if (baseDatos.isEmpty()) return uso(QStringLiteral("name the database"));
    if (!remesa) return uso(QStringLiteral("name the remittance with --remesa <id>"));
    if (salida.isEmpty()) return uso(QStringLiteral("name the output file with --out <file>"));

    TDatos datos(instalaReglasSubsistemas);
    if (!abreDatosAdmin(datos, baseDatos)) return 1;
    // Without the text table the remittance information would carry "44" instead of its word.
    if (!TextTable::instance().contains(QStringLiteral("44")))
        std::fprintf(stderr, "quelmar-admin: warning: the text table is not available%s%s\n",
                     datos.textTableError().isEmpty() ? "" : ": ", qPrintable(datos.textTableError()));

    // Made absolute before the call, so the file written and the path printed are the same.
    const QString fichero = QFileInfo(salida).absoluteFilePath();
    // Without --format, formato stays empty and the flat file is written; only "xml" selects the
    // ISO 20022 message.
    const SepaResultado r = generaFicheroRemesa(
        remesa, {}, fichero, formato == QLatin1String("xml") ? FormatoRemesa::Xml : FormatoRemesa::Plano);
    // The database is closed before the result is reported, whether or not a file was written.
    datos.cerrar();
    if (!r.ok) {
        // Text id "439" is reported as an empty remittance; any other failure gets the generic
        // message.
        if (r.idTexto == QLatin1String("439"))
            std::fprintf(stderr, "quelmar-admin: remittance %d has no invoices; no file written\n", remesa);
        else
            std::fprintf(stderr, "quelmar-admin: no file written for remittance %d\n", remesa);
        return 1;
    }
    // Prints the file, then the debit count and the total through euros, e.g. 123456 cents as
    // "1234.56".
    std::printf("%s\n%d debits, total %s\n", qPrintable(fichero), r.numAdeudos,
                qPrintable(euros(r.totalCentimos)));
    return 0;
}
