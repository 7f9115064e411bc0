// Re-reading only the rows of some keys: a sorted, filtered list with ticked rows and a current
// record takes stored, new, departed and deleted rows into their places and keeps the rest as
// it was, a grid model over it hears of those rows only, and keys that cannot name a row are
// harmless.
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "testkit.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kLista = QStringLiteral("SELECT * FROM PRUEBA WHERE GRUPO = 1");

} // namespace

class TestRefresco : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Database &db() { return m_fx.datos->db(); }

    // Forty rows in group 1 (one without a name) and a few in group 2, ids 1..45.
    void llena()
    {
        db().exec(QStringLiteral("CREATE TABLE PRUEBA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
                                 "GRUPO INTEGER, NOTA VARCHAR(20), CODIGO VARCHAR(6))"));
        for (int i = 1; i <= 45; ++i) {
            // Names in an order unrelated to the ids: "N07", "N14", ... (7 * i mod 97).
            const QVariant nombre =
                i == 13 ? QVariant()
                        : QVariant(QStringLiteral("N%1").arg((7 * i) % 97, 2, 10, QLatin1Char('0')));
            db().exec(QStringLiteral(
                          "INSERT INTO PRUEBA (ID, NOMBRE, GRUPO, NOTA, CODIGO) VALUES (?, ?, ?, 'old', ?)"),
                      {i, nombre, i <= 40 ? 1 : 2, QStringLiteral("C%1").arg(i)});
        }
    }
    static QVector<int> claves(const Dataset &ds)
    {
        QVector<int> out;
        const int f = ds.fieldIndex(QStringLiteral("ID"));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, f).toInt();
        return out;
    }
    static int fila(const Dataset &ds, int id) { return claves(ds).indexOf(id); }
    // Names that begin with "N9" are hidden by the in-memory filter.
    static void filtra(Dataset &ds)
    {
        const int f = ds.fieldIndex(QStringLiteral("NOMBRE"));
        ds.setFilter([f](const Dataset &d, int row) {
            return !d.valueAt(row, f).toString().startsWith(QLatin1String("N9"));
        });
    }
    // What a full reopen shows with the same filter and order (filtered first, so a list that
    // is sorted and then filtered must come out in the same order).
    QVector<int> esperado(const QStringList &orden, bool ascendente)
    {
        Dataset fresco(&db(), QStringLiteral("fresco"));
        fresco.setSql(kLista);
        fresco.open();
        filtra(fresco);
        if (!orden.isEmpty()) fresco.sortBy(orden, ascendente);
        return claves(fresco);
    }

private slots:
    void init()
    {
        m_fx.abre(QStringLiteral("refresco.fdb"));
        llena();
    }
    void cleanup() { m_fx.cierra(); }

    void storedRowsTakeTheirPlaces_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("sorted ascending") << true << true;
        QTest::newRow("sorted descending") << true << false;
        QTest::newRow("as fetched") << false << true;
    }
    void storedRowsTakeTheirPlaces()
    {
        QFETCH(bool, sorted);
        QFETCH(bool, ascending);
        const QStringList orden = sorted ? QStringList{QStringLiteral("NOMBRE")} : QStringList();
        Dataset lista(&db(), QStringLiteral("lista"));
        lista.setReadOnly(true);
        lista.setSql(kLista);
        lista.open();
        if (sorted) lista.sortBy(orden, ascending);
        filtra(lista);
        DatasetModel modelo;
        modelo.setDataset(&lista);
        QVector<GridColumn> cols(1);
        cols[0].campo = QStringLiteral("NOMBRE");
        modelo.setColumns(cols);
        modelo.setFooter(0, FooterKind::Count);
        QCOMPARE(claves(lista), esperado(orden, ascending));

        // Ticks on an untouched row, on the row about to be edited and on the one about to go;
        // the row about to be edited is current.
        const int editada = 5, intacta = 8, sale = 9, borrada = 10, nueva = 50, oculta = 51;
        for (int id : {editada, intacta, sale})
            modelo.setSelected(fila(lista, id), true);
        QVERIFY(lista.setRecNo(fila(lista, editada)));
        const quint64 marcaEditada = lista.bookmark();
        // Unsorted, the rows keep the order they came in and a new one comes last.
        QVector<int> enOrdenLeido = claves(lista);
        enOrdenLeido.removeOne(sale);
        enOrdenLeido.removeOne(borrada);
        enOrdenLeido << nueva;

        // Another workstation's change to a row nobody refreshes; then the stores.
        db().exec(QStringLiteral("UPDATE PRUEBA SET NOTA = 'new' WHERE ID = ?"), {intacta});
        db().exec(QStringLiteral("UPDATE PRUEBA SET NOMBRE = 'N00', NOTA = 'new' WHERE ID = ?"), {editada});
        db().exec(QStringLiteral("UPDATE PRUEBA SET GRUPO = 2 WHERE ID = ?"), {sale});
        db().exec(QStringLiteral("DELETE FROM PRUEBA WHERE ID = ?"), {borrada});
        db().exec(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, GRUPO, NOTA) VALUES (?, 'N500', 1, 'new')"),
                  {nueva});
        db().exec(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, GRUPO, NOTA) VALUES (?, 'N99', 1, 'new')"),
                  {oculta});

        QSignalSpy resets(&modelo, &QAbstractItemModel::modelReset);
        QSignalSpy quitadas(&modelo, &QAbstractItemModel::rowsRemoved);
        QSignalSpy puestas(&modelo, &QAbstractItemModel::rowsInserted);
        const int leidas = lista.refreshRows(QStringLiteral("ID"), {editada, sale, borrada, nueva, oculta});

        // Only the rows asked for were read: three are still in the list's condition.
        QCOMPARE(leidas, 3);
        QCOMPARE(claves(lista), sorted ? esperado(orden, ascending) : enOrdenLeido);
        QCOMPARE(modelo.rowCount(), lista.recordCount());
        QCOMPARE(resets.count(), 0);
        QVERIFY(quitadas.count() >= 2 && puestas.count() >= 1);
        const int fNota = lista.fieldIndex(QStringLiteral("NOTA"));
        QCOMPARE(lista.valueAt(fila(lista, intacta), fNota).toString(), QStringLiteral("old"));
        QCOMPARE(lista.valueAt(fila(lista, editada), fNota).toString(), QStringLiteral("new"));
        // The edited row is the same record: current, ticked, same bookmark, wherever it went.
        QCOMPARE(lista.bookmark(), marcaEditada);
        QCOMPARE(lista.field(QStringLiteral("ID")).asInteger(), editada);
        QCOMPARE(modelo.isSelected(fila(lista, editada)), true);
        QCOMPARE(modelo.isSelected(fila(lista, intacta)), true);
        QCOMPARE(modelo.selectedCount(), 2);
        // The count footer is over the ticked rows, one of which went.
        QCOMPARE(modelo.footerText(0), QStringLiteral("2"));
        // The row the filter hides is held, and shows at its place once the filter goes.
        QCOMPARE(fila(lista, oculta), -1);
        lista.clearFilter();
        QVERIFY(fila(lista, oculta) >= 0);
        if (sorted) {
            const QVector<int> todas = claves(lista);
            Dataset fresco(&db(), QStringLiteral("fresco"));
            fresco.setSql(kLista);
            fresco.open();
            fresco.sortBy(orden, ascending);
            QCOMPARE(todas, claves(fresco));
        }
    }

    void currentRowGoneOrAskedFor()
    {
        // One list refreshed again and again: its index of rows by key follows every change.
        Dataset lista(&db(), QStringLiteral("lista"));
        lista.setReadOnly(true);
        lista.setSql(kLista);
        lista.open();
        lista.sortBy({QStringLiteral("ID")});
        // The current row is deleted: the row that takes its place becomes current.
        QVERIFY(lista.setRecNo(fila(lista, 20)));
        db().exec(QStringLiteral("DELETE FROM PRUEBA WHERE ID = 20"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {20}), 0);
        QCOMPARE(lista.field(QStringLiteral("ID")).asInteger(), 21);
        // A new row asked for becomes current; a key given as text is the same key.
        db().exec(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, GRUPO) VALUES (60, 'N60', 1)"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {QStringLiteral("60")}, 60), 1);
        QCOMPARE(lista.field(QStringLiteral("ID")).asInteger(), 60);
        QCOMPARE(lista.recNo(), lista.recordCount() - 1);
        // Inside a transaction of the program the row is read through it.
        db().begin();
        db().exec(QStringLiteral("UPDATE PRUEBA SET NOTA = 'tx' WHERE ID = 60"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {60}), 1);
        QCOMPARE(lista.field(QStringLiteral("NOTA")).asString(), QStringLiteral("tx"));
        db().rollback();
        // A key deleted and stored again, and a reopen in between: still one row each.
        db().exec(QStringLiteral("DELETE FROM PRUEBA WHERE ID = 60"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {60}), 0);
        db().exec(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, GRUPO) VALUES (60, 'N60', 1)"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {60}), 1);
        lista.close();
        lista.open();
        db().exec(QStringLiteral("UPDATE PRUEBA SET NOTA = 'again' WHERE ID IN (21, 60)"));
        QCOMPARE(lista.refreshRows(QStringLiteral("ID"), {21, 60}), 2);
        QCOMPARE(claves(lista).count(60), 1);
        QCOMPARE(claves(lista).count(21), 1);
        QCOMPARE(lista.valueAt(fila(lista, 60), lista.fieldIndex(QStringLiteral("NOTA"))).toString(),
                 QStringLiteral("again"));
    }

    void keysThatNameNoRow_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariantList>("keys");
        QTest::addColumn<int>("read");
        QTest::newRow("text key, one real") << "CODIGO" << QVariantList{QStringLiteral("C3")} << 1;
        QTest::newRow("longer than the column")
            << "CODIGO" << QVariantList{QStringLiteral("C3-and-much-more")} << 0;
        QTest::newRow("NUL and quotes")
            << "CODIGO" << QVariantList{QString::fromUtf8("C3\0'x", 5), QStringLiteral("' OR 1=1")} << 0;
        QTest::newRow("null and duplicates")
            << "ID" << QVariantList{QVariant(), 3, 3, QStringLiteral(" 3")} << 1;
    }
    void keysThatNameNoRow()
    {
        QFETCH(QString, campo);
        QFETCH(QVariantList, keys);
        QFETCH(int, read);
        Dataset lista(&db(), QStringLiteral("lista"));
        lista.setSql(kLista);
        lista.open();
        const int antes = lista.recordCount();
        QCOMPARE(lista.refreshRows(campo, keys), read);
        QCOMPARE(lista.recordCount(), antes);
    }

    void badKeyOrMissingKeyField()
    {
        Dataset lista(&db(), QStringLiteral("lista"));
        lista.setSql(kLista);
        lista.open();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 lista.refreshRows(QStringLiteral("ID"), {QStringLiteral("1 OR 1=1")}));
        // A list without the key column can only be read whole.
        Dataset sinClave(&db(), QStringLiteral("sinClave"));
        sinClave.setSql(QStringLiteral("SELECT NOMBRE FROM PRUEBA WHERE GRUPO = 1"));
        sinClave.open();
        QCOMPARE(sinClave.refreshRows(QStringLiteral("ID"), {1}), 40);
    }
};

QTEST_GUILESS_MAIN(TestRefresco)
#include "test_refresco.moc"
