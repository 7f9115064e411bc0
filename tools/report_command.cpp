// quelmar-admin report: renders a report template to PDF through the program's report module,
// without a window (for scheduled printouts and for checking templates).
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "demodata.h"
#include "reports/informes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

// Prints the reason and the usage text to stderr and returns 2, the exit status of a wrong command
// line.
int uso(const QString &motivo)
{
    std::fprintf(stderr,
                 "quelmar-admin: %s\n\n"
                 "usage: quelmar-admin report <file | host:file> --template NAME --out FILE.pdf\n"
                 "         [--keys 1,2,...] [--where CONDITION] [--order COLUMNS] [--group N] [--view VIEW]\n"
                 "         [--kind 1-5 --year Y --months 1,2,...] [--reports DIR]\n"
                 "  The group, order and view come from the report catalogue when the template is in it.\n"
                 "  --where is a condition on the group's view, for groups 500, 550, 600 and 900.\n"
                 "  --kind/--year/--months select a treasury or tax report (no --template needed).\n"
                 "  --reports reads templates from DIR (default: the installation's reports).\n",
                 qPrintable(motivo));
    return 2;
}

} // namespace

// Parses the options, opens the database and makes the selection, either from a treasury kind or
// from the catalogue and group, then prepares the template and exports the PDF; returns 2 on usage
// errors, 1 on failures and 0 with the page count and timings.
int reportCommand(const QStringList &args)
{
    QString baseDatos, plantilla, salida, claves, where, orden, vista, meses, carpeta;
    int grupo = 0, anio = 0, tipo = 0;
    bool ordenDado = false, vistaDada = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Every option takes a value, and a repeated option keeps its last value.
        if (a.startsWith(QLatin1String("--"))) {
            // An option given as the last argument has no value and is a usage error.
            if (i + 1 >= args.size()) return uso(QStringLiteral("%1 needs a value").arg(a));
            const QString v = args.at(++i);
            // ok stays true for the text options; only --group, --year and --kind can set it
            // false.
            bool ok = true;
            if (a == QLatin1String("--template"))
                plantilla = v;
            else if (a == QLatin1String("--out"))
                salida = v;
            else if (a == QLatin1String("--keys"))
                claves = v;
            else if (a == QLatin1String("--where"))
                where = v;
            else if (a == QLatin1String("--order")) {
                orden = v;
                // The flag records that --order was given, even as an empty string, so the
                // catalogue does not replace it.
                ordenDado = true;
            } else if (a == QLatin1String("--view")) {
                vista = v;
                // As with --order, an explicit --view, even empty, keeps the catalogue's view out.
                vistaDada = true;
            } else if (a == QLatin1String("--months"))
                meses = v;
            else if (a == QLatin1String("--reports"))
                carpeta = v;
            else if (a == QLatin1String("--group"))
                grupo = v.toInt(&ok);
            else if (a == QLatin1String("--year"))
                anio = v.toInt(&ok);
            else if (a == QLatin1String("--kind"))
                tipo = v.toInt(&ok);
            else
                return uso(QStringLiteral("unknown option %1").arg(a));
            // A value such as "abc" fails here, while "0" parses and later counts as not given.
            if (!ok) return uso(QStringLiteral("%1 needs a whole number").arg(a));
        } else if (baseDatos.isEmpty()) {
            baseDatos = a;
        } else {
            return uso(QStringLiteral("only one database may be named"));
        }
    }
    if (baseDatos.isEmpty()) return uso(QStringLiteral("name the database"));
    // A treasury kind supplies its own template, so --template is needed only without --kind.
    if (plantilla.isEmpty() && !tipo) return uso(QStringLiteral("name the template with --template NAME"));
    if (salida.isEmpty()) return uso(QStringLiteral("name the output file with --out FILE.pdf"));
    // --kind 0 counts as absent, so year and months are required only for a nonzero kind.
    if (tipo && (!anio || meses.isEmpty())) return uso(QStringLiteral("--kind needs --year and --months"));

    TDatos datos(instalaReglasSubsistemas);
    if (!abreDatosAdmin(datos, baseDatos)) return 1;
    TInformes informes(&datos, QString());
    // The template folder is set before any name is resolved: DIR when given, else the
    // installation's reports folder.
    informes.ponCarpetaInformes(carpeta.isEmpty() ? installDir() + QStringLiteral("/reports") : carpeta);
    QElapsedTimer reloj;
    // The timer starts before the selection, so the "selection" time covers the queries and the
    // "total" adds preparation and export.
    reloj.start();
    try {
        if (tipo) {
            // The kind names its template.
            plantilla = informes.seleccionaTesoreria(anio, meses, tipo);
            // An empty name means seleccionaTesoreria refused the kind or the month list.
            if (plantilla.isEmpty())
                return uso(QStringLiteral("--kind must be 1 to 5 and --months a list of month numbers"));
        }
        // The template path is checked before any catalogue query, so a missing file ends with
        // status 1 and no selection.
        const QString archivo = informes.archivoPlantilla(plantilla);
        if (!QFileInfo::exists(archivo)) {
            std::fprintf(stderr, "quelmar-admin: the template file %s does not exist\n", qPrintable(archivo));
            return 1;
        }
        // Treasury kinds skip the catalogue; their selection was made by seleccionaTesoreria.
        if (!tipo) {
            // The catalogue row, looked up with the name bound as a value.
            const auto cat = datos.db().exec(
                QStringLiteral("SELECT GRUPO, ORDER_BY, TABLA FROM INFORMES WHERE INFORME = ?"), {plantilla});
            // The catalogue only fills gaps: with no --group and a row of group 500, grupo becomes
            // 500, while an explicit order or view is kept.
            if (!cat.rows.isEmpty()) {
                if (!grupo) grupo = cat.rows[0][0].toInt();
                if (!ordenDado) orden = cat.rows[0][1].toString();
                if (!vistaDada) vista = cat.rows[0][2].toString();
            }
            // With group 0, from neither the command line nor the catalogue, no statement is built
            // and the template runs without a selection.
            if (grupo) {
                if (!where.isEmpty() && grupo != 500 && grupo != 550 && grupo != 600 && grupo != 900)
                    return uso(QStringLiteral("group %1 takes no --where").arg(grupo));
                QString error;
                const QString sql = TInformes::sentencia(grupo, vista, claves, where, orden, &error);
                // An empty statement means sentencia refused the inputs; its error text becomes
                // the usage message, with status 2.
                if (sql.isEmpty()) return uso(error);
                informes.selecciona(grupo, vista, sql);
            } else if (!claves.isEmpty() || !where.isEmpty()) {
                return uso(QStringLiteral("the template is not in the catalogue: give --group"));
            }
        }
    } catch (const DbError &e) {
        // Only DbError is caught here, from the catalogue query or the selection; it ends the
        // command with status 1.
        std::fprintf(stderr, "quelmar-admin: the selection failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    const qint64 seleccion = reloj.elapsed();
    informe::ErrorPlantilla e;
    // prepara returns a null document on failure and fills e with the reason.
    std::shared_ptr<informe::Documento> doc = informes.prepara(plantilla, e);
    if (!doc) {
        std::fprintf(stderr, "quelmar-admin: %s\n", qPrintable(e.texto()));
        return 1;
    }
    QString error;
    // Made absolute so the printed path does not depend on the working directory.
    const QString fichero = QFileInfo(salida).absoluteFilePath();
    if (!doc->exportaPdf(fichero, &error)) {
        std::fprintf(stderr, "quelmar-admin: %s\n", qPrintable(error));
        return 1;
    }
    // Prints the file, then the page count, the selection time and the total time in milliseconds.
    std::printf("%s\n%d pages (selection %lld ms, total %lld ms)\n", qPrintable(fichero), doc->paginas(),
                seleccion, reloj.elapsed());
    return 0;
}
