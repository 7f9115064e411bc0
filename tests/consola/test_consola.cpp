// The database console on a real database: scripts split as Firebird's tools split them and run
// in one transaction that a failure undoes (unless the user chose to go on), a failing statement
// that leaves the connection usable, the history, statements classed by their grammar, the
// global search, the monitor and the editing of a table's rows.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/consola.h"
#include "grids/tfedicionglobal.h"
#include "grids/ui/metagrid.h"
#include "tecleo.h"
#include "testkit.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

class TestConsola : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return fx.datos->db(); }
    int sectores(const char *cond)
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE %1").arg(QLatin1String(cond)))
            .toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        // After the data module, which loads the table its settings name.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
    }
    void cleanup() { fx.cierra(); }

    void divide_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("sentencias");
        QTest::newRow("punto y coma")
            << "SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE;"
            << QStringList{"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"};
        QTest::newRow("texto con ; y comentarios")
            << "-- a; b\nINSERT INTO T VALUES ('x;y', 'it''s;') /* c; */;\n\n"
            << QStringList{"INSERT INTO T VALUES ('x;y', 'it''s;')"};
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nCOMMIT;"
            << QStringList{"CREATE PROCEDURE P AS BEGIN EXIT; END", "COMMIT"};
        QTest::newRow("sin terminador final")
            << "SELECT 1 FROM RDB$DATABASE" << QStringList{"SELECT 1 FROM RDB$DATABASE"};
    }
    void divide()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, sentencias);
        QCOMPARE(divideScript(script), sentencias);
    }

    // The first error undoes the whole script and says which statement failed; chosen to go on,
    // the rest stays. Either way the connection keeps working.
    void scriptYDeshacer()
    {
        const QString script = QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9001, 'uno');\n"
                                              "INSERT INTO NO_EXISTE (ID) VALUES (1);\n"
                                              "INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9002, 'dos');\n");
        ResultadoScript r = ejecutaScript(db(), script, false);
        QVERIFY(r.deshecho);
        QCOMPARE(r.errores.size(), 1);
        QVERIFY2(r.errores.first().startsWith(QStringLiteral("2: ")) &&
                     r.errores.first().contains("NO_EXISTE"),
                 qPrintable(r.errores.first()));
        QCOMPARE(sectores("ID IN (9001, 9002)"), 0);
        QVERIFY(!db().inTransaction());

        r = ejecutaScript(db(), script, true);
        QVERIFY(!r.deshecho);
        QCOMPARE(r.ejecutadas, 2);
        QCOMPARE(sectores("ID IN (9001, 9002)"), 2);
    }

    // The window: a statement that fails shows the database's message and the next one runs; an
    // UPDATE with a sub-select is executed, not opened; part of the text runs, all of it is kept.
    void consultas()
    {
        TFEdicionGlobal w;
        w.show();
        w.Paginas->setCurrentWidget(w.pgConsultas);
        w.SQL->setText(QStringLiteral("SELECT * FROM NO_EXISTE"));
        w.btPreviewClick();
        QVERIFY(w.MemoError->isVisible());
        QVERIFY(w.MemoError->toPlainText().contains(QStringLiteral("NO_EXISTE")));
        QVERIFY(!w.consulta()->isOpen());

        db().exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9010, 'Odontología')"));
        w.SQL->setText(QStringLiteral(
            "UPDATE SECTOR SET DESCRIPCION = (SELECT 'Dental' FROM RDB$DATABASE) WHERE ID = 9010"));
        QVERIFY(!w.MemoError->isVisible());
        w.btPreviewClick();
        QCOMPARE(db().scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = 9010")).toString(),
                 QStringLiteral("Dental"));
        QVERIFY(!w.consulta()->isOpen());

        const QString dos =
            QStringLiteral("SELECT ID FROM SECTOR WHERE ID = 9010\nSELECT * FROM RDB$DATABASE");
        w.SQL->setText(dos);
        w.SQL->setSelection(0, 0, 0, 37);
        w.btPreviewClick();
        QVERIFY(w.consulta()->isOpen());
        QCOMPARE(w.consulta()->recordCount(), 1);
        QCOMPARE(w.consulta()->fieldCount(), 1);
        QCOMPARE(w.historial().textos().last(), dos);

        // History: back to the previous statement, forward again.
        QCOMPARE(w.historial().textos().size(), 3);
        QVERIFY(w.btAnt->isEnabled());
        QVERIFY(!w.btNext->isEnabled());
        w.btAntClick();
        QVERIFY(w.SQL->text().startsWith(QStringLiteral("UPDATE")));
        QVERIFY(w.btNext->isEnabled());
        w.btNextClick();
        QCOMPARE(w.SQL->text(), dos);
        QVERIFY(!w.btNext->isEnabled());
    }

    // Tables: listed without VERSION; opened, their columns described; a cell typed is stored;
    // the search by exact value and by part.
    void tablasYBusqueda()
    {
        db().exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9020, 'Fisioterapia')"));
        db().exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9021, 'Fisio')"));
        TFEdicionGlobal w;
        w.show();
        QVERIFY(w.lbTablas->findItems(QStringLiteral("SECTOR"), Qt::MatchExactly).size() == 1);
        QVERIFY(w.lbTablas->findItems(QStringLiteral("VERSION"), Qt::MatchExactly).isEmpty());
        w.abreTabla(QStringLiteral("SECTOR"));
        QVERIFY(w.tabla()->isOpen());
        QVERIFY(!w.btLoad->isEnabled());
        w.btFields->setChecked(true);
        QCOMPARE(w.SMDBGrid2->item(0, 0)->text(), QStringLiteral("ID"));
        QCOMPARE(w.SMDBGrid2->item(0, 7)->text(), QStringLiteral("NO"));
        QCOMPARE(w.SMDBGrid2->item(1, 1)->text(), QStringLiteral("VARCHAR"));
        QCOMPARE(w.SMDBGrid2->item(1, 2)->text(), QStringLiteral("100"));

        w.Search->setText(QStringLiteral("fisio"));
        w.cbMode->setCurrentIndex(1);
        QVERIFY(w.SearchButtonClick());
        QCOMPARE(w.tabla()->field(QStringLiteral("ID")).asInteger(), 9021);
        QVERIFY(!w.SiguienteClick());
        w.cbMode->setCurrentIndex(2);
        w.Search->setText(QStringLiteral("TERAP"));
        QVERIFY(w.SearchButtonClick());
        QCOMPARE(w.tabla()->field(QStringLiteral("ID")).asInteger(), 9020);

        QVERIFY(tecleo::escribe(w, QStringLiteral("DESCRIPCION"), QStringLiteral("Rehabilitación")));
        QCOMPARE(db().scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = 9020")).toString(),
                 QStringLiteral("Rehabilitación"));
        QVERIFY(!w.tabla()->isEditing());
        QCOMPARE(tecleo::muestra(w, QStringLiteral("DESCRIPCION")), QStringLiteral("Rehabilitación"));
    }

    // The cell's own editor: typing opens it with what was typed, Esc drops it; a double click
    // and Enter open it on the stored text; leaving the cell stores it, a cell left unchanged
    // stores nothing.
    void edicionEnCelda()
    {
        db().exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9030, 'Nutrición')"));
        TFEdicionGlobal w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.abreTabla(QStringLiteral("SECTOR"));
        QVERIFY(w.tabla()->locate(QStringLiteral("ID"), 9030));
        const int fila = w.tabla()->recNo();
        QTableView *v = w.smDBGridUI->view();
        const QModelIndex desc = tecleo::celda(w, fila, QStringLiteral("DESCRIPCION"));
        const QModelIndex id = tecleo::celda(w, fila, QStringLiteral("ID"));
        QVERIFY(desc.isValid() && id.isValid());
        const QString antes = QStringLiteral("Nutrición");
        auto enBase = [this] {
            return db().scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = 9030")).toString();
        };

        // Typing: the first key opens the editor and replaces the text; Esc drops it all.
        v->setCurrentIndex(desc);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_D);
        QLineEdit *e = tecleo::editor(w, desc);
        QVERIFY(e);
        QCOMPARE(e->text(), QStringLiteral("d"));
        tecleo::teclea(e, QStringLiteral("ietética"));
        QCoreApplication::processEvents();
        w.grab().save(QDir::current().filePath(QStringLiteral("consola_celda.png")));
        QTest::keyClick(e, Qt::Key_Escape);
        QTRY_VERIFY(!tecleo::editor(w, desc));
        QVERIFY(w.isVisible());
        QVERIFY(!w.tabla()->isEditing());
        QCOMPARE(tecleo::muestra(w, QStringLiteral("DESCRIPCION")), antes);
        QCOMPARE(enBase(), antes);

        // A double click and Enter open the editor on the stored text; Enter without a change
        // stores nothing.
        tecleo::pulsa(w, desc);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(desc).center());
        e = tecleo::editor(w, desc);
        QVERIFY(e);
        QCOMPARE(e->text(), antes);
        QTest::keyClick(e, Qt::Key_Return);
        QTRY_VERIFY(!tecleo::editor(w, desc));
        QVERIFY(!w.tabla()->isEditing());
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Return);
        e = tecleo::editor(w, desc);
        QVERIFY(e);
        QCOMPARE(e->text(), antes);

        // Leaving the cell for another one of the row stores what was typed.
        e->selectAll();
        tecleo::teclea(e, QStringLiteral("Dietética"));
        tecleo::pulsa(w, id);
        QTRY_VERIFY(!tecleo::editor(w, desc));
        QCOMPARE(enBase(), QStringLiteral("Dietética"));
        QVERIFY(!w.tabla()->isEditing());
        QCOMPARE(w.tabla()->recNo(), fila);
        QCOMPARE(tecleo::muestra(w, QStringLiteral("DESCRIPCION")), QStringLiteral("Dietética"));

        // A blob has no editor in the cell (it keeps its box); the texts beside it have one.
        db().exec(QStringLiteral("INSERT INTO FILTRO (ID, CONDICION) VALUES (9030, 'x')"));
        w.abreTabla(QStringLiteral("FILTRO"));
        QVERIFY(w.tabla()->locate(QStringLiteral("ID"), 9030));
        const int f = w.tabla()->recNo();
        QVERIFY(!(tecleo::celda(w, f, QStringLiteral("TABLA")).flags() & Qt::ItemIsEditable));
        QVERIFY(tecleo::celda(w, f, QStringLiteral("CONDICION")).flags() & Qt::ItemIsEditable);
        v->setCurrentIndex(tecleo::celda(w, f, QStringLiteral("TABLA")));
        v->setFocus();
        QTest::keyClick(v, Qt::Key_F2);
        QVERIFY(!tecleo::editor(w, tecleo::celda(w, f, QStringLiteral("TABLA"))));
    }

    // The monitor shows the statements of the program's connection while it is on.
    void monitor()
    {
        TFEdicionGlobal w;
        w.btMonitor->setChecked(true);
        db().exec(QStringLiteral("SELECT 42 FROM RDB$DATABASE"));
        QVERIFY(w.MemoLog->toPlainText().contains(QStringLiteral("SELECT 42 FROM RDB$DATABASE")));
        w.btMonitor->setChecked(false);
        db().exec(QStringLiteral("SELECT 43 FROM RDB$DATABASE"));
        QVERIFY(!w.MemoLog->toPlainText().contains(QStringLiteral("SELECT 43")));
    }

    void capturas()
    {
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFEdicionGlobal w;
            w.show();
            w.abreTabla(QStringLiteral("PAISES"));
            QCoreApplication::processEvents();
            w.grab().save(
                QDir::current().filePath(QStringLiteral("consola_%1.png").arg(QLatin1String(idioma))));
        }
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestConsola)
#include "test_consola.moc"
