// quelmar-admin records: the invoice records of a database as the agency's envelopes, and the
// check of their chain (every hash recomputed, every link followed) for an auditor or a script.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "sales/registros.h"
#include "sales/registros_xml.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "demodata.h"

namespace {

// Prints the reason and the usage text to stderr and returns 2, the exit status of a wrong command
// line, so each check can end with `return uso(...)`.
int uso(const QString &motivo)
{
    std::fprintf(stderr,
                 "quelmar-admin: %s\n\n"
                 "usage: quelmar-admin records <file | host:file> [--out FILE.xml] [--verify]\n"
                 "  --out     writes the records as RegFactuSistemaFacturacion envelopes of at most 1000\n"
                 "            records: FILE.xml, or FILE-0001.xml, FILE-0002.xml ... when there are more\n"
                 "  --verify  recomputes every hash and follows every link; exit status 3 and the first\n"
                 "            broken record when the chain does not hold\n",
                 qPrintable(motivo));
    return 2;
}

/// The file of envelope k of n: the name given when there is one, numbered otherwise.
QString ficheroSobre(const QString &salida, int k, int n)
{
    // With one envelope, or none, the given name is used unchanged.
    if (n <= 1) return salida;
    const QFileInfo fi(salida);
    // completeBaseName drops only the last suffix, so "out/regs.v2.xml" gives the base
    // "out/regs.v2"; keeping the path puts the numbered files beside the named one.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    // Envelopes are numbered from 1 and padded to four digits: k = 0 of n = 3 for "regs.xml" gives
    // "./regs-0001.xml", and a name without a suffix gets "xml".
    return QStringLiteral("%1-%2.%3")
        .arg(base)
        .arg(k + 1, 4, 10, QLatin1Char('0'))
        .arg(fi.suffix().isEmpty() ? QStringLiteral("xml") : fi.suffix());
}

} // namespace

// Parses the options, opens the database, verifies the chain and/or writes the envelopes, in that
// order; returns 2 on a usage error, 1 when opening, writing or any thrown error fails, 3 when the
// chain is broken and 0 otherwise.
int recordsCommand(const QStringList &args)
{
    QString baseDatos, salida;
    bool verificar = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--out")) {
            // A missing or blank name after --out is refused instead of leaving the output unset.
            if (i + 1 >= args.size() || args.at(i + 1).trimmed().isEmpty())
                return uso(QStringLiteral("--out needs a file name"));
            if (!salida.isEmpty()) return uso(QStringLiteral("--out given twice"));
            salida = args.at(++i);
        } else if (a == QLatin1String("--verify")) {
            verificar = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return uso(QStringLiteral("unknown option %1").arg(a));
        } else {
            // Every argument that does not start with "--" is taken as the database, so a second
            // one is an error.
            if (!baseDatos.isEmpty()) return uso(QStringLiteral("only one database may be named"));
            baseDatos = a;
        }
    }
    if (baseDatos.isEmpty()) return uso(QStringLiteral("name the database"));
    // At least one action is required; when both are given, verification runs before the export.
    if (salida.isEmpty() && !verificar) return uso(QStringLiteral("give --out, --verify or both"));

    TDatos datos(instalaReglasSubsistemas);
    if (!abreDatosAdmin(datos, baseDatos)) return 1;
    try {
        Database &db = datos.db();
        // The records are read once, and the same vector feeds every envelope.
        const QVector<RegistroFactura> rs = leeRegistros(db);
        int estado = 0;
        if (verificar) {
            const Verificacion v = verificaCadena(db);
            // A nonzero roto is the first broken record; v.registros - 1 is printed as the count
            // of records before it.
            if (v.roto != 0) {
                std::fprintf(stdout, "chain broken at record %d (%s) after %d records\n", v.roto,
                             qPrintable(v.motivo), v.registros - 1);
                // The export still runs after a broken chain; status 3 is returned only if no
                // write fails, since a failed write returns 1.
                estado = 3;
            } else {
                std::fprintf(stdout, "chain holds: %d records\n", v.registros);
            }
        }
        if (!salida.isEmpty()) {
            const ObligadoEmision o = obligadoEmision(db);
            // Ceiling division: 2500 records at 1000 per envelope give n = (2500 + 999) / 1000 =
            // 3, and zero records give n = 0, so no file is written.
            const int n = int((rs.size() + kRegistrosPorSobre - 1) / kRegistrosPorSobre);
            if (n == 0) std::fprintf(stdout, "no records to export\n");
            for (int k = 0; k < n; ++k) {
                const QString f = ficheroSobre(salida, k, n);
                QFile out(f);
                // Open, write and flush are checked in that order; the short circuit stops at the
                // first failure, whose text errorString reports. Envelopes already written stay on
                // disk.
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                    out.write(sobreRegistros(o, rs.mid(k * kRegistrosPorSobre, kRegistrosPorSobre))) < 0 ||
                    !out.flush()) {
                    std::fprintf(stderr, "quelmar-admin: cannot write %s: %s\n", qPrintable(f),
                                 qPrintable(out.errorString()));
                    return 1;
                }
                // Each written file name goes to stdout on its own line, for scripts to pick up.
                std::fprintf(stdout, "%s\n", qPrintable(f));
            }
        }
        return estado;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quelmar-admin: %s\n", e.what());
        return 1;
    }
}
