// Every window the code looks up by class name has a window behind it. The names are collected
// from the sources themselves: each class-name literal ("TFClientes") in src/ is a name some
// code opens a window by (the ribbon's table, fabricaVentana(), picker(), a list's record window,
// a related record, a reference window). A name passes when the subsystems' registration made
// it a window, when it is a reference window of the grid family, or when it stands in the list
// of windows still to come; anything else fails here before a user finds a button that does
// nothing.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "grids/tfaux.h"
#include "shell/arranque.h"
#include "shell/tfprincipal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Windows whose subsystems have not arrived yet; their actions and buttons stay disabled
// until they register. A name leaves this list when its window is registered.
const QSet<QString> kMasTarde = {};

// The main window's own about box: opened by the main window, never through the registry.
const QSet<QString> kPropias = {QStringLiteral("TFAcerca")};

/// Class-name literals of the C++ sources under a folder, each with the first place it occurs.
QMap<QString, QString> nombresBuscados(const QString &carpeta)
{
    static const QRegularExpression literal(QStringLiteral("\"(TF[A-Z][A-Za-z0-9_]*)\""));
    QMap<QString, QString> out;
    QDirIterator it(carpeta, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly)) continue;
        int n = 0;
        while (!f.atEnd()) {
            const QString linea = QString::fromUtf8(f.readLine());
            ++n;
            if (linea.trimmed().startsWith(QLatin1String("//"))) continue; // prose, not a look-up
            auto m = literal.globalMatch(linea);
            while (m.hasNext()) {
                const QString nombre = m.next().captured(1);
                if (!out.contains(nombre))
                    out.insert(nombre,
                               QDir(carpeta).relativeFilePath(ruta) + QLatin1Char(':') + QString::number(n));
            }
        }
    }
    return out;
}

/// The names of a folder's sources that open nothing, with where they occur.
QStringList sinVentana(const QString &carpeta)
{
    QStringList faltan;
    const QMap<QString, QString> nombres = nombresBuscados(carpeta);
    for (auto i = nombres.cbegin(); i != nombres.cend(); ++i) {
        const QString &nombre = i.key();
        if (fabricaVentana(nombre) || kMasTarde.contains(nombre) || kPropias.contains(nombre)) continue;
        std::unique_ptr<TFAux> aux(creaVentanaAux(nombre));
        if (aux) continue;
        faltan << nombre + QStringLiteral(" (") + i.value() + QLatin1Char(')');
    }
    return faltan;
}

} // namespace

class TestRegistroVentanas : public QObject
{
    Q_OBJECT
    // The reference windows read their datasets from a data module; no connection is needed.
    std::unique_ptr<TDatos> m_datos;

private slots:
    void initTestCase()
    {
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        registraVentanas();
    }

    void everyNameLookedUpOpensAWindow()
    {
        const QMap<QString, QString> nombres = nombresBuscados(QStringLiteral(QUELMAR_SRC_DIR));
        // The scan sees the look-ups of each kind: the ribbon's table, a picker asked for by
        // name, a list's record window, a related record and a reference window.
        for (const char *n :
             {"TFBscClientes", "TFBuscarServicio", "TFGastos", "TFProveedores", "TFFormaPago"})
            QVERIFY2(nombres.contains(QLatin1String(n)), n);
        const QStringList faltan = sinVentana(QStringLiteral(QUELMAR_SRC_DIR));
        QVERIFY2(faltan.isEmpty(), qPrintable(QStringLiteral("looked up but never registered: ") +
                                              faltan.join(QStringLiteral(", "))));
    }

    // A window of the "later" list that is registered now belongs out of the list, so the list
    // keeps saying only what is really missing.
    void laterListHoldsOnlyMissingWindows()
    {
        for (const QString &n : kMasTarde)
            QVERIFY2(!fabricaVentana(n),
                     qPrintable(n + QStringLiteral(" is registered: take it off the later list")));
    }

    // A look-up of a name nobody registers is caught, whichever way the code asks for it.
    void anUnknownNameIsCaught()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("tfnueva.cpp")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("// \"TFEnUnComentario\" is prose\n"
                "void abre() { fabricaVentana(QStringLiteral(\"TFClientes\")); }\n"
                "QString claseFicha() const override { return QStringLiteral(\"TFNadie\"); }\n");
        f.close();
        QCOMPARE(sinVentana(dir.path()), QStringList{QStringLiteral("TFNadie (tfnueva.cpp:3)")});
    }
};

QTEST_MAIN(TestRegistroVentanas)
#include "test_registro_ventanas.moc"
