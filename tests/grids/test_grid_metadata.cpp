// The grid metadata shipped with the installation: every list, picker, reference window and
// record-window sub-grid has its GRIDS row, its columns exist in the view it lists with the type
// they are described with, its captions have texts, and VGRIDS gives a user its columns once the
// user's layout exists.
#include "data/database.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QHash>
#include <QSet>
#include <QtTest>

namespace {

// Field type codes of CAMPOS by the engine's type of the column (RDB$FIELD_TYPE).
int typeCode(int firebirdType)
{
    switch (firebirdType) {
    case 7:
        return 3; // SMALLINT
    case 8:
        return 4; // INTEGER
    case 27:
        return 8; // DOUBLE PRECISION
    case 37:
        return 9; // VARCHAR
    case 12:
        return 12; // DATE
    case 35:
        return 14; // TIMESTAMP
    case 261:
        return 15; // BLOB
    default:
        return -1;
    }
}

struct Column
{
    QString name;
    int type = -1;
};

struct GridRow
{
    int id = 0;
    QString form, grid, view, kind, title;
    int group = 0, table = 0, cplus = 0;
};

// Report groups a list can offer (the report catalogue's groups); 0 means none.
const QSet<int> kReportGroups = {0, 100, 101, 200, 300, 400, 500, 550, 600, 700, 750, 900};
// Type codes the filter builder has operators for.
const QSet<int> kFilterTypes = {3, 4, 8, 9, 12, 14, 15};

} // namespace

class TestGridMetadata : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    QHash<int, GridRow> m_grids;

    Database &db() { return *m_db; }

    // Columns of a table or view in their order; empty when it does not exist.
    QList<Column> columnsOf(const QString &relation)
    {
        const auto r =
            db().exec(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE "
                                     "FROM RDB$RELATION_FIELDS RF "
                                     "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                     "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
                      {relation});
        QList<Column> out;
        for (const auto &row : r.rows)
            out.push_back({row.at(0).toString(), typeCode(row.at(1).toInt())});
        return out;
    }

    GridRow gridOf(const QString &form, const QString &grid)
    {
        for (const GridRow &g : std::as_const(m_grids))
            if (g.form == form && g.grid == grid) return g;
        return {};
    }

    // What the program does the first time a user opens a grid: layout rows for every field of
    // the grid's table that may be shown, all visible, default widths, position 0.
    void creaColumnasUSR(int table, int user)
    {
        db().exec(QStringLiteral("DELETE FROM USR_COLUMNS WHERE USUARIO = ? AND ID IN "
                                 "(SELECT ID FROM CAMPOS WHERE IDTABLA = ?)"),
                  {user, table});
        db().exec(QStringLiteral("INSERT INTO USR_COLUMNS (ID, USUARIO, POSICION, ANCHO, VISIBLE) "
                                 "SELECT ID, ?, 0, ANCHO, 1 FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA = ?"),
                  {user, table});
    }

private slots:
    void initTestCase()
    {
        const QString path = makeTestDatabase(m_dir, QStringLiteral("grids.fdb"));
        m_db = std::make_unique<Database>(QStringLiteral("grids"));
        m_db->open(DbLocation::parse(path));
        const auto r =
            db().exec(QStringLiteral("SELECT ID, FORMULARIO, GRID, VISTA, GRUPO_INFORMES, TIPO_CLAVE, "
                                     "IDTABLA, TITULO, CPLUS FROM GRIDS"));
        for (const auto &row : r.rows) {
            GridRow g;
            g.id = row.at(0).toInt();
            g.form = row.at(1).toString();
            g.grid = row.at(2).toString();
            g.view = row.at(3).toString();
            g.group = row.at(4).toInt();
            g.kind = row.at(5).toString();
            g.table = row.at(6).toInt();
            g.title = row.at(7).toString();
            g.cplus = row.at(8).isNull() ? -1 : row.at(8).toInt();
            m_grids.insert(g.id, g);
        }
        const QString texts =
            qEnvironmentVariable("QUELMAR_INSTALL") + QStringLiteral("/texts/textos_es.xml");
        QVERIFY2(TextTable::instance().load(texts), qPrintable(TextTable::instance().lastError()));
    }
    void cleanupTestCase()
    {
        TextTable::instance().clear();
        m_db.reset();
    }

    // Each window looks its grid up by (window name, grid name), exactly; the record windows
    // reset their sub-grids by the table numbers 64, 51 and 90.
    void everyWindowHasItsGrid_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("table"); // 0: any
        const char *ui[] = {"FBscClientes",    "FBscSeguro",        "FBscProveedores",  "FBscProductos",
                            "FBscOtros",       "FBscGastos",        "FBscPresupuestoV", "FBscFacturasV",
                            "FBscIncidencias", "FBuscarCliente",    "FBuscarProveedor", "FBuscarArticulo",
                            "FBuscarServicio", "FBuscarClienteSeg", "FBuscarFactura",   "FBuscarDoc",
                            "FBuscarDocFic",   "FBuscarDocRem",     "FBuscarFacPend",   "FFamilia",
                            "FSector",         "FFormaPago",        "FProvincias",      "FGrupo",
                            "FCuentas",        "FTipoGasto",        "FTipoIncidencia",  "FCat",
                            "FRecursos",       "FAgente",           "FEnviado"};
        for (const char *f : ui)
            QTest::newRow(f) << QString::fromLatin1(f) << QStringLiteral("smDBGridUI") << 0;
        QTest::newRow("FClientes agenda") << "FClientes"
                                          << "smDBGridAgenda" << 64;
        QTest::newRow("FClientes sales") << "FClientes"
                                         << "smDBGridVentas" << 51;
        QTest::newRow("FSeguro services") << "FSeguro"
                                          << "smDBGridServicios" << 90;
        QTest::newRow("FSeguro invoices") << "FSeguro"
                                          << "smDBGridVentas" << 51;
    }
    void everyWindowHasItsGrid()
    {
        QFETCH(QString, form);
        QFETCH(QString, grid);
        QFETCH(int, table);
        int found = 0;
        for (const GridRow &g : std::as_const(m_grids))
            if (g.form == form && g.grid == grid) {
                ++found;
                if (table) QCOMPARE(g.table, table);
            }
        QCOMPARE(found, 1);
    }

    void gridIsSound_data()
    {
        QTest::addColumn<int>("id");
        QVERIFY(!m_grids.isEmpty());
        for (const GridRow &g : std::as_const(m_grids))
            QTest::newRow(qPrintable(g.form + QLatin1Char('.') + g.grid)) << g.id;
    }
    // The view exists and has every described column with the described type; key kind, extra
    // columns, report group, captions, money flags, filter flags and value lists make sense.
    void gridIsSound()
    {
        QFETCH(int, id);
        const GridRow g = m_grids.value(id);
        const QList<Column> cols = columnsOf(g.view);
        QVERIFY2(!cols.isEmpty(), qPrintable(g.view + QStringLiteral(" does not exist")));
        QHash<QString, int> types;
        for (const Column &c : cols)
            types.insert(c.name, c.type);

        // Key lists are quoted exactly when the first column (the key) is text.
        QCOMPARE(g.kind, cols.first().type == 9 ? QStringLiteral("A") : QStringLiteral("N"));
        QVERIFY2(g.cplus >= 0 && g.cplus <= 2, "CPLUS");
        QVERIFY2(kReportGroups.contains(g.group), qPrintable(QString::number(g.group)));
        QVERIFY2(TextTable::instance().contains(g.title),
                 qPrintable(QStringLiteral("no text for ") + g.title));

        const auto fields =
            db().exec(QStringLiteral("SELECT C.CAMPO, C.TITULO, C.TIPO, C.VISIBLE, C.MONEDA, "
                                     "C.VISIBLE_BUSQUEDA, C.BUSQUEDA_RAPIDA, C.LISTA, C.ORDEN, "
                                     "C.ANCHO, C.TABLA, T.NOMBRE "
                                     "FROM CAMPOS C JOIN TABLAS T ON T.ID = C.IDTABLA "
                                     "WHERE C.IDTABLA = ?"),
                      {g.table});
        int shown = 0;
        for (const auto &f : fields.rows) {
            const QString name = f.at(0).toString();
            const QString where = g.view + QLatin1Char('.') + name;
            QVERIFY2(types.contains(name), qPrintable(where + QStringLiteral(" does not exist")));
            QVERIFY2(f.at(2).toInt() == types.value(name), qPrintable(where + QStringLiteral(": type code")));
            QVERIFY2(TextTable::instance().contains(f.at(1).toString()),
                     qPrintable(where + QStringLiteral(": no text for title ") + f.at(1).toString()));
            QCOMPARE(f.at(10).toString(), f.at(11).toString());
            const bool visible = f.at(3).toInt() == 1;
            shown += visible ? 1 : 0;
            if (visible) QVERIFY2(f.at(9).toInt() >= 20, qPrintable(where + QStringLiteral(": width")));
            if (f.at(4).toInt() == 1)
                QVERIFY2(f.at(2).toInt() == 8,
                         qPrintable(where + QStringLiteral(": money on a non-decimal")));
            // The filter builder and quick search walk the layout rows, which exist only for fields
            // that may be shown: a flag on a hidden field would never be offered.
            if (f.at(5).toInt() == 1 || f.at(6).toInt() == 1) {
                QVERIFY2(visible, qPrintable(where + QStringLiteral(": filter flag on a hidden field")));
                QVERIFY2(kFilterTypes.contains(f.at(2).toInt()), qPrintable(where));
            }
            const QString lista = f.at(7).toString();
            if (!lista.isEmpty()) {
                // The value list is read as the program reads it.
                const QString shownBy =
                    f.at(8).toString().isEmpty() ? QStringLiteral("DESCRIPCION") : f.at(8).toString();
                try {
                    db().exec(QStringLiteral("SELECT * FROM ") + lista + QStringLiteral(" ORDER BY ") +
                              shownBy);
                } catch (const DbError &e) {
                    QFAIL(qPrintable(where + QStringLiteral(": value list: ") + e.message()));
                }
            }
        }
        QVERIFY2(shown > 0, "no column to show");
    }

    // Conditions, sorts and painting rules of the windows name columns of the listed view: the
    // statement each window builds must run on the view its grid names.
    void windowStatementsRunOnTheirViews_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("condition");
        const QString ui = QStringLiteral("smDBGridUI");
        auto row = [&](const char *name, const char *form, const QString &grid, const char *cond) {
            QTest::newRow(name) << QString::fromLatin1(form) << grid << QString::fromLatin1(cond);
        };
        // List windows: the record key, the merge row's ID and NOMBRE, selectors and painting.
        row("patients", "FBscClientes", ui, "ACTIVO = 1 AND ID = 0 AND NOMBRE = '' AND EMAIL = ''");
        row("insurers", "FBscSeguro", ui, "ACTIVO = 0 AND ID = 0 AND NOMBRE = ''");
        row("suppliers", "FBscProveedores", ui, "ACTIVO = 1 AND ID = 0 AND NOMBRE = ''");
        row("products", "FBscProductos", ui, "ACTIVO = 1 AND SERVICIO = 0 AND ARTICULO = '' AND COLOR = 0");
        row("contacts", "FBscOtros", ui, " ES_OPORTUNIDAD = 1 OR ES_CONTACTO = 1 AND ID = 0 AND NOMBRE = ''");
        row("expenses", "FBscGastos", ui, "PAGADO = 0 AND ORIGEN = 0 AND ID = 0");
        row("quotes", "FBscPresupuestoV", ui, "FACTURADO = 0 AND ORIGEN = 0 AND ID = 0 AND NOMBRE = ''");
        row("invoices", "FBscFacturasV", ui,
            "PDF > 0 AND COBRADO = 0 AND ORIGEN = 0 AND ID = 0 AND NOMBRE = '' AND NUMDOCU = ''");
        row("incidents", "FBscIncidencias", ui,
            "F_FIN IS NULL AND CATEGORIA = 0 AND ORIGEN = 0 AND IDAGENDA = 0 AND ID = 0");
        // Pickers: their callers' conditions and what they read after OK.
        row("patient picker", "FBuscarCliente", ui, "ACTIVO = 1 AND ID = 0 AND CODIGO = '' AND NOMBRE = ''");
        row("supplier picker", "FBuscarProveedor", ui, "ID = 0 AND CODIGO = ''");
        row("product picker", "FBuscarArticulo", ui, "ARTICULO = ''");
        row("service picker", "FBuscarServicio", ui,
            "ARTICULO NOT IN (SELECT ARTICULO FROM SERV_CIA) AND DESCRIPCION = '' AND TOTAL = 0");
        row("patient or insurer picker", "FBuscarClienteSeg", ui, " SEGURO = 0 AND ID = 0");
        row("invoice picker", "FBuscarFactura", ui,
            " fecha between '01/01/2014' and '01/31/2014' and origen = '11' and  (serie = 'A' OR serie = 'B')"
            " AND NUMDOCU = '' AND ID = 0");
        row("documents of a source", "FBuscarDoc", ui,
            " ORIGEN = 1 AND EXT = '' AND NOMBRE = '' AND FECHA IS NULL");
        row("documents of a record", "FBuscarDocFic", ui, " ID_FICHA = 1");
        row("documents of a remittance", "FBuscarDocRem", ui, " REMESA = 1 AND EXT = ''");
        row("pending invoices", "FBuscarFacPend", ui, "ID = 0 AND TOTAL = 0");
        // Sub-grids: the statements of the record windows.
        row("patient agenda", "FClientes", QStringLiteral("smDBGridAgenda"),
            "FICHA = 1 AND COLOR = 0 AND ID = 0");
        row("patient sales", "FClientes", QStringLiteral("smDBGridVentas"),
            "ORIGEN = 1 AND TIPO = 'FV' AND COBRADO = 0");
        row("insurer services", "FSeguro", QStringLiteral("smDBGridServicios"), "ID_FICHA = 1");
        row("insurer invoices", "FSeguro", QStringLiteral("smDBGridVentas"),
            "ORIGEN = 1 AND TIPO = 'FV' AND COBRADO = 0");
    }
    void windowStatementsRunOnTheirViews()
    {
        QFETCH(QString, form);
        QFETCH(QString, grid);
        QFETCH(QString, condition);
        const GridRow g = gridOf(form, grid);
        QVERIFY(!g.view.isEmpty());
        try {
            db().exec(QStringLiteral("SELECT * FROM ") + g.view + QStringLiteral("\nWHERE ") + condition);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // The nine list windows offer reports, and fields to filter and to search quickly by.
    void listWindowsOfferSearches()
    {
        int lists = 0;
        for (const GridRow &g : std::as_const(m_grids)) {
            if (!g.form.startsWith(QLatin1String("FBsc"))) continue;
            ++lists;
            QVERIFY2(g.group != 0, qPrintable(g.form));
            const auto r = db().exec(QStringLiteral("SELECT SUM(VISIBLE_BUSQUEDA), SUM(BUSQUEDA_RAPIDA) "
                                                    "FROM CAMPOS WHERE IDTABLA = ?"),
                                     {g.table});
            QVERIFY2(r.rows.first().at(0).toInt() >= 3, qPrintable(g.form));
            QVERIFY2(r.rows.first().at(1).toInt() >= 2, qPrintable(g.form));
        }
        QCOMPARE(lists, 9);
    }

    // No columns before the user has a layout (that is what makes the program create it); after
    // the first opening, every field that may be shown, with its title, type and flags.
    void vgridsGivesTheColumnsOfAUsersLayout()
    {
        QVERIFY(!m_grids.isEmpty());
        for (const GridRow &g : std::as_const(m_grids)) {
            const QString name = g.form + QLatin1Char('.') + g.grid;
            const QString q =
                QStringLiteral("SELECT IDCAMPO, CAMPO, TITULO, TIPO, VISIBLE, VISIBLE_GLOBAL, ANCHO, "
                               "IDTABLA FROM VGRIDS WHERE USUARIO = 1 AND GRID = ?");
            db().exec(QStringLiteral("DELETE FROM USR_COLUMNS"));
            QVERIFY2(db().exec(q, {g.id}).rows.isEmpty(), qPrintable(name));

            creaColumnasUSR(g.table, 1);
            const auto expected = db().exec(
                QStringLiteral("SELECT ID FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA = ?"), {g.table});
            const auto got = db().exec(q, {g.id});
            QVERIFY2(got.rows.size() == expected.rows.size(), qPrintable(name));
            for (const auto &row : got.rows) {
                QVERIFY(!row.at(1).toString().isEmpty());
                QVERIFY(!row.at(2).toString().isEmpty());
                QVERIFY(row.at(3).toInt() > 0);
                QCOMPARE(row.at(4).toInt(), 1);
                QCOMPARE(row.at(5).toInt(), 1);
                QVERIFY(row.at(6).toInt() > 0);
                QCOMPARE(row.at(7).toInt(), g.table);
            }
            // Another user still has no layout of this grid.
            QVERIFY(db().exec(QStringLiteral("SELECT 1 FROM VGRIDS WHERE USUARIO = 2 AND GRID = ?"), {g.id})
                        .rows.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestGridMetadata)
#include "test_grid_metadata.moc"
