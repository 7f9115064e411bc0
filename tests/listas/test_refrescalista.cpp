// A list window after its record window closed: the patients' list, with the active-only
// condition, a sort by name, a filter-bar value, ticked rows and a current row, shows an edited
// patient, a new one, one that left the condition and a deleted one, each in its place, while a
// change made meanwhile to a row nobody touched stays unseen (the list did not read the view
// again) and the grid is never reset. The patient picker does the same for a record edited from it.
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "patients/tfbsc_clientes.h"
#include "patients/tfbuscar_clientes.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QComboBox>
#include <QDialog>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {

/// Stands for the patient window: does to the record what the test says, as a user would
/// before pressing OK.
class FichaFalsa : public QDialog
{
public:
    FichaFalsa(QWidget *parent, std::function<void()> accion) : QDialog(parent), m_accion(std::move(accion))
    {
    }
    int exec() override
    {
        if (m_accion) m_accion();
        return Accepted;
    }

private:
    std::function<void()> m_accion;
};

} // namespace

class TestRefrescaLista : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    std::function<void()> m_accion;

    Database &db() { return m_fx.datos->db(); }
    Dataset *cli() { return m_fx.datos->ZCli; }

    static QVector<int> claves(const Dataset &ds)
    {
        QVector<int> out;
        const int f = ds.fieldIndex(QStringLiteral("ID"));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, f).toInt();
        return out;
    }
    static int fila(const Dataset &ds, int id) { return claves(ds).indexOf(id); }
    // The list as a full reopen shows it: same statement, the filter-bar value, then the sort.
    QVector<int> esperado(const Dataset &lista)
    {
        Dataset fresco(&db(), QStringLiteral("fresco"));
        fresco.setSql(lista.sql());
        fresco.open();
        const int f = fresco.fieldIndex(QStringLiteral("NOMBRE"));
        fresco.setFilter(
            [f](const Dataset &d, int r) { return d.valueAt(r, f).toString().startsWith(QLatin1Char('P')); });
        fresco.sortBy({QStringLiteral("NOMBRE")});
        return claves(fresco);
    }
    // What the record window does to the record in the cursor, then stores it.
    void graba(const QString &campo, const QVariant &valor)
    {
        m_accion = [this, campo, valor] {
            cli()->field(campo).setValue(valor);
            QVERIFY(cli()->post());
        };
    }
    QString telefonos(const Dataset &ds, int id)
    {
        return ds.valueAt(fila(ds, id), ds.fieldIndex(QStringLiteral("TELEFONOS"))).toString();
    }

private slots:
    void init()
    {
        m_fx.abre(QStringLiteral("refresca.fdb"));
        registraVentana(QStringLiteral("TFClientes"),
                        [this](QWidget *p) { return new FichaFalsa(p, m_accion); });
        // Thirty patients, names in an order unrelated to their ids; three whose names the
        // filter bar hides, two inactive.
        for (int i = 1; i <= 30; ++i) {
            const QString ape = (i % 10 == 0 ? QStringLiteral("Z%1") : QStringLiteral("P%1"))
                                    .arg((7 * i) % 31, 2, 10, QLatin1Char('0'));
            db().exec(
                QStringLiteral("INSERT INTO CLIENTES (ID, CODIGO, APE, NOM, NOMBRE, ACTIVO, SEGURO, PAIS, "
                               "TELEFONOS) VALUES (?, ?, ?, 'ANA', ?, ?, 0, '724', 'old')"),
                {i, QString::number(i), ape, ape + QStringLiteral(", ANA"), i == 4 || i == 17 ? 0 : 1});
        }
        db().exec(QStringLiteral("UPDATE CONTADORES SET VALOR = 100 WHERE NOMBRE = 'CONTADOR'"));
    }
    void cleanup()
    {
        registraVentana(QStringLiteral("TFClientes"), FabricaVentana());
        m_fx.cierra();
    }

    void recordWindowStoresShowInPlace()
    {
        TFBscClientes w;
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.cbActivos->setCurrentIndex(0);
        w.cbActivosChange();
        QVERIFY(w.ordenaComoTitulo(QStringLiteral("NOMBRE")));
        DatasetModel *m = w.modelo();
        m->setColumnFilter(columnaDeCampo(*m, QStringLiteral("NOMBRE")), QStringLiteral("p"));
        Dataset *lista = w.ZBusca();
        QCOMPARE(claves(*lista), esperado(*lista));
        QCOMPARE(lista->recordCount(), 25);

        const int editado = 5, intacto = 8, sale = 11, borrado = 12;
        m->setSelected(fila(*lista, editado), true);
        m->setSelected(fila(*lista, intacto), true);
        // Another workstation changes a row nobody refreshes.
        db().exec(QStringLiteral("UPDATE CLIENTES SET TELEFONOS = 'new' WHERE ID = ?"), {intacto});
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);

        // Edit: renamed to the end of the order; it stays current and ticked.
        lista->setRecNo(fila(*lista, editado));
        graba(QStringLiteral("APE"), QStringLiteral("P99"));
        w.alEditExecute();
        QCOMPARE(claves(*lista), esperado(*lista));
        QCOMPARE(claves(*lista).last(), editado);
        QCOMPARE(lista->field(QStringLiteral("ID")).asInteger(), editado);
        QVERIFY(m->isSelected(fila(*lista, editado)) && m->isSelected(fila(*lista, intacto)));
        QCOMPARE(m->selectedCount(), 2);

        // New: its place is first, and the list lands on it.
        m_accion = [this] {
            cli()->field(QStringLiteral("APE")).setValue(QStringLiteral("P00"));
            QVERIFY(cli()->post());
        };
        w.alNewExecute();
        const int nuevo = cli()->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(claves(*lista), esperado(*lista));
        QCOMPARE(claves(*lista).first(), nuevo);
        QCOMPARE(lista->recNo(), 0);

        // A patient made inactive leaves the list; the row after it becomes current.
        const int donde = fila(*lista, sale);
        const int siguiente = claves(*lista).at(donde + 1);
        lista->setRecNo(donde);
        graba(QStringLiteral("ACTIVO"), 0);
        w.alEditExecute();
        QCOMPARE(fila(*lista, sale), -1);
        QCOMPARE(claves(*lista), esperado(*lista));
        QCOMPARE(lista->field(QStringLiteral("ID")).asInteger(), siguiente);

        // Delete of the current row (one ticked row does not count as a selection): the row
        // goes, the ticks go with the question answered.
        m->setSelected(fila(*lista, intacto), false);
        lista->setRecNo(fila(*lista, borrado));
        w.alDelExecute();
        QCOMPARE(fila(*lista, borrado), -1);
        QCOMPARE(claves(*lista), esperado(*lista));
        QCOMPARE(m->selectedCount(), 0);

        // Nothing read the whole view again, and the grid was never reset.
        QCOMPARE(telefonos(*lista, intacto), QStringLiteral("old"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(m->rowCount(), lista->recordCount());
        QCOMPARE(m->column(columnaDeCampo(*m, QStringLiteral("NOMBRE"))).filtro, QStringLiteral("p"));
    }

    void pickerEditShowsTheRecord()
    {
        TFBuscarCliente p;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        Dataset *lista = p.lista();
        QVERIFY(lista->recordCount() >= 25);
        QVERIFY(p.posiciona(QStringLiteral("ID"), 7));
        db().exec(QStringLiteral("UPDATE CLIENTES SET TELEFONOS = 'new' WHERE ID = 8"));
        graba(QStringLiteral("TELEFONOS"), QStringLiteral("typed"));
        p.btEditClick();
        QCOMPARE(lista->field(QStringLiteral("ID")).asInteger(), 7);
        if (lista->hasField(QStringLiteral("TELEFONOS"))) {
            QCOMPARE(telefonos(*lista, 7), QStringLiteral("typed"));
            QCOMPARE(telefonos(*lista, 8), QStringLiteral("old"));
        }
        p.done(QDialog::Rejected);
    }
};

QTEST_MAIN(TestRefrescaLista)
#include "test_refrescalista.moc"
