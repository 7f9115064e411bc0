// The search window and the list windows on a real database with a small fixture: layout rows
// on first opening, sorting by title, find, the selectors, delete and duplicate, footers, the
// key lists for reports, the stored filter, placement, and the record-copy routines.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/filtro.h"
#include "grids/libengine_grids.h"
#include "grids/tfbsccampos.h"
#include "grids/tffiltro.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "patients/tfbsc_clientes.h"
#include "purchasing/tfbsc_compras.h"
#include "sales/duplica.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

/// A record window stand-in: notes the cursor it was shown over and closes at once.
struct Visto
{
    // How many times the factory was called.
    int veces = 0;
    // The cursor's key when the window was built, or null if the cursor was empty.
    QVariant id;
    // The cursor's state when the window was built: Edit for edit and double click, Insert for
    // new.
    DsState estado = DsState::Inactive;
};

// Returns a factory for registraVentana. The cursor is looked up through the member pointer at
// call time, so it sees the dataset as the list left it. The Visto must outlive the registration,
// which is why tests register an empty FabricaVentana before they return.
FabricaVentana fichaFalsa(Visto *v, Dataset *TDatos::*cursor, const char *clave = "ID")
{
    return [v, cursor, clave](QWidget *parent) -> QWidget * {
        auto *d = new QDialog(parent);
        Dataset *c = Datos()->*cursor;
        ++v->veces;
        v->id = c->isEmpty() ? QVariant() : c->field(QLatin1String(clave)).value();
        v->estado = c->state();
        // Queued with a zero delay, so it runs once the dialog's own loop starts. It cancels any
        // edit first, so the cursor never stays in Edit or Insert after the list regains control.
        QTimer::singleShot(0, d, [d, c] {
            if (c->isEditing()) c->cancel();
            d->reject();
        });
        return d;
    };
}

QString pregunta(int sujeto)
{
    // The delete question is text 30, a space, the subject text and a question mark. Subject 42 is
    // used for one row and 100 for several.
    return buscaTraduccion(30) + QLatin1Char(' ') + buscaTraduccion(sujeto) + QLatin1Char('?');
}

} // namespace

class TestBusqueda : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Database &db() { return m_fx.datos->db(); }

    void paciente(int id, const QString &nombre, int activo = 1)
    {
        // CODIGO is the ID as text and HISTORIA the ID zero-padded to seven digits, so 5 gives
        // "0000005".
        db().exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, APE, PAIS, ACTIVO, SEGURO, CODIGO, HISTORIA) "
                           "VALUES (?, ?, ?, '724', ?, 0, ?, ?)"),
            {id, nombre, nombre, activo, QString::number(id),
             QStringLiteral("%1").arg(id, 7, 10, QLatin1Char('0'))});
    }
    void producto(const QString &codigo, int activo, int servicio, QVariant color = QVariant())
    {
        // The description is "Producto " plus the code. COLOR stays null unless given.
        db().exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, ACTIVO, SERVICIO, COLOR) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {codigo, QStringLiteral("Producto ") + codigo, activo, servicio, color});
    }
    int cuenta(const QString &sql) { return db().scalar(sql).toInt(); }

    /// Shows a list window and waits for its list.
    template <class W> W *abre()
    {
        auto *w = new W;
        // Turned off so the unique_ptr owning the window stays its only deleter, even if the
        // window closes itself.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // A fixed size gives the grid room for its columns, so column positions and pixel checks
        // do not depend on the screen.
        w->resize(1100, 700);
        w->show();
        // Returns even when not exposed, only warning, so later checks report the actual failure.
        if (!QTest::qWaitForWindowExposed(w)) qWarning("window not exposed");
        return w;
    }
    /// The list row whose field holds the value (-1 when absent).
    static int fila(TFBusqueda &w, const char *campo, const QVariant &valor)
    {
        Dataset *ds = w.ZBusca();
        const int f = ds->fieldIndex(QLatin1String(campo));
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->valueAt(r, f).toString().trimmed() == valor.toString()) return r;
        return -1;
    }
    static QString actual(TFBusqueda &w, const char *campo)
    {
        Dataset *ds = w.ZBusca();
        // Reads the field on the list's current row (recNo), which is what find and the selectors
        // move.
        return ds->valueAt(ds->recNo(), ds->fieldIndex(QLatin1String(campo))).toString().trimmed();
    }

private slots:
    void init()
    {
        m_fx.abre();
        // Fixture rows take their keys by hand; the shared counter starts above them.
        db().exec(QStringLiteral("UPDATE CONTADORES SET VALOR = 1000 WHERE NOMBRE = 'CONTADOR'"));
        db().exec(QStringLiteral("UPDATE EMPRESA SET HISTORIA = 1000"));
        // Refreshed so the loaded settings row sees the new HISTORIA value.
        m_fx.datos->ZEmp->refresh();
        paciente(1, QStringLiteral("Pedro Gil"));
        paciente(2, QStringLiteral("Mariana Ruiz"));
        // Patient 3 is the one inactive row, giving 4 active and 1 inactive for the selector
        // tests.
        paciente(3, QStringLiteral("Luis Mora"), 0);
        paciente(4, QStringLiteral("ANA"));
        // Holds a quote, a percent sign and an underscore, for the test that find takes them
        // literally.
        paciente(5, QStringLiteral("O'Brien 100%_x"));
    }
    void cleanup() { m_fx.cierra(); }

    void firstOpeningCreatesTheUsersLayout()
    {
        // Counts the current user's layout rows for table 100, the patient list.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM USR_COLUMNS U JOIN CAMPOS C ON C.ID = U.ID "
                                           "WHERE C.IDTABLA = 100 AND U.USUARIO = %1")
                                .arg(m_fx.datos->usuarioActual());
        QCOMPARE(cuenta(sql), 0);
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        QVERIFY(cuenta(sql) > 0);
        QCOMPARE(w->vista(), QStringLiteral("VCLIENTES"));
        QVERIFY(w->modelo()->columnCount() > 3);
        // The list opens with all five patients, inactive ones included.
        QCOMPARE(w->ZBusca()->recordCount(), 5);
        QCOMPARE(w->Titulo->text(), w->windowTitle());
        QVERIFY(!w->windowTitle().isEmpty());
        QCOMPARE(w->windowTitle(), buscaTraduccion(100));
    }

    void titleClicksSortAndExtraColumnsDoNot()
    {
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        QHeaderView *h = w->smDBGridUI->view()->horizontalHeader();
        // Nothing is sorted before a click, so no title may carry a mark.
        QCOMPARE(h->sortIndicatorSection(), -1);
        for (const GridColumn &c : w->modelo()->columns())
            QCOMPARE(c.marca, SortMark::None);

        const int col = columnaDeCampo(*w->modelo(), QStringLiteral("NOMBRE"));
        QVERIFY(col >= 0);
        // Each click turns the mark over: ascending, descending, ascending.
        const SortMark esperadas[] = {SortMark::Ascending, SortMark::Descending, SortMark::Ascending};
        for (SortMark m : esperadas) {
            emit h->sectionClicked(col);
            QCOMPARE(w->modelo()->column(col).marca, m);
            QCOMPARE(h->sortIndicatorSection(), col);
            w->ZBusca()->first();
            // Ascending, ANA comes first, before Luis Mora, Mariana Ruiz, O'Brien and Pedro Gil.
            // Descending, Pedro Gil comes first.
            QCOMPARE(actual(*w, "NOMBRE"),
                     m == SortMark::Ascending ? QStringLiteral("ANA") : QStringLiteral("Pedro Gil"));
        }
        // The sort survives a reload.
        w->aReloadExecute();
        w->ZBusca()->first();
        // The last click left ascending order, so the reload starts on ANA.
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("ANA"));
        // A window's own initial sort is ascending whatever was there.
        QVERIFY(w->ordenaComoTitulo(QStringLiteral("NOMBRE")));
        QCOMPARE(w->modelo()->column(col).marca, SortMark::Ascending);
        QCOMPARE(h->sortIndicatorSection(), col);
        // An unknown field leaves the sort as it was and returns false.
        QVERIFY(!w->ordenaComoTitulo(QStringLiteral("NO_EXISTE")));

        // Products have a leading painted column bound to no field: clicking it sorts nothing.
        producto(QStringLiteral("B"), 1, 0);
        producto(QStringLiteral("A"), 1, 0);
        std::unique_ptr<TFBscProductos> p(abre<TFBscProductos>());
        QVERIFY(p->modelo()->column(0).fija);
        QHeaderView *hp = p->smDBGridUI->view()->horizontalHeader();
        emit hp->sectionClicked(0);
        QCOMPARE(p->modelo()->column(0).marca, SortMark::None);
        // The fixed column has no field, so no sort field is set.
        QCOMPARE(p->modelo()->sortField(), QString());
        QCOMPARE(hp->sortIndicatorSection(), -1);
    }

    void aDesignOrderCarriesNoMarkButAClickedSortKeepsIt()
    {
        // ZSector comes with an order of its own. Its layout is loaded here without a title click.
        Dataset *ds = m_fx.datos->ZSector; // designed to be read in description order
        QVERIFY(!ds->orderBy().isEmpty());
        MetaGrid g;
        g.setDataset(ds);
        QVERIFY(g.cargaColumnas(QStringLiteral("FSector"), false));
        QHeaderView *h = g.view()->horizontalHeader();
        QCOMPARE(h->sortIndicatorSection(), -1);
        for (const GridColumn &c : g.model()->columns())
            QCOMPARE(c.marca, SortMark::None);
        // The design order is one field name, so it maps straight to a column.
        const int col = columnaDeCampo(*g.model(), ds->orderBy());
        QVERIFY(col >= 0);
        emit h->sectionClicked(col);
        const SortMark puesta = g.model()->column(col).marca;
        QVERIFY(puesta != SortMark::None);
        // Reloading the layout after a click must keep the user's mark and header indicator.
        QVERIFY(g.cargaColumnas(QStringLiteral("FSector"), false));
        QCOMPARE(g.model()->column(col).marca, puesta);
        QCOMPARE(h->sortIndicatorSection(), col);
    }

    void findContainsThenNext()
    {
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        // Sorted by ID, the matches for "ana" come in ID order: Mariana Ruiz (2), then ANA (4).
        w->modelo()->sortBy(QStringLiteral("ID"), true);
        // Entry 2 of the selector is all rows, so every patient can be found.
        w->cbActivos->setCurrentIndex(2);
        w->cbMode->setCurrentIndex(kBuscaContiene);
        w->Search->setText(QStringLiteral("ana"));
        QVERIFY(w->buscaTexto(true));
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("Mariana Ruiz"));
        QVERIFY(w->Siguiente->isVisibleTo(w.get()));
        const QModelIndex cur = w->smDBGridUI->view()->currentIndex();
        // Find also moves the grid's current cell onto the searched column.
        QCOMPARE(w->modelo()->column(cur.column()).campo, QStringLiteral("NOMBRE"));
        QVERIFY(w->SiguienteClick());
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("ANA"));

        // Nothing more: the row stays where it was and the link goes.
        QVERIFY(!w->SiguienteClick());
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("ANA"));
        QVERIFY(!w->Siguiente->isVisibleTo(w.get()));

        w->Search->setText(QStringLiteral("zzz"));
        // A failed find leaves the current row on ANA.
        QVERIFY(!w->buscaTexto(true));
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("ANA"));

        // Editing the search text hides the link.
        w->Search->setText(QStringLiteral("ana"));
        QVERIFY(w->buscaTexto(true));
        // Any key in the search box hides the next link, because the old matches no longer apply.
        QTest::keyClick(w->Search, Qt::Key_X);
        QVERIFY(!w->Siguiente->isVisibleTo(w.get()));
    }

    // Find ignores case and accents in every mode, and says so when nothing matched.
    void findIgnoresAccents_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("id");
        // Each row types the name without accents or case and expects the patient it must reach, 6
        // or 7.
        QTest::newRow("begins") << int(kBuscaInicio) << QStringLiteral("lopez") << QStringLiteral("6");
        QTest::newRow("whole") << int(kBuscaCompleto) << QStringLiteral("pena alvarez, jose")
                               << QStringLiteral("7");
        QTest::newRow("contains") << int(kBuscaContiene) << QStringLiteral("garcia") << QStringLiteral("6");
        QTest::newRow("contains, ñ typed plain")
            << int(kBuscaContiene) << QStringLiteral("pena") << QStringLiteral("7");
    }
    void findIgnoresAccents()
    {
        QFETCH(int, modo);
        QFETCH(QString, texto);
        QFETCH(QString, id);
        TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));
        paciente(6, QStringLiteral("LÓPEZ GARCÍA, INÉS"));
        paciente(7, QStringLiteral("PEÑA ÁLVAREZ, JOSÉ"));
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        // Sorted by ID, the first match is the expected patient.
        w->modelo()->sortBy(QStringLiteral("ID"), true);
        w->cbMode->setCurrentIndex(modo);
        w->Search->setText(texto);
        QVERIFY(w->buscaTexto(true));
        QCOMPARE(actual(*w, "ID"), id);
        QVERIFY(!w->lbSinResultado->isVisibleTo(w.get()));

        // Nothing found: the box and a line under it say so until the text is edited.
        w->Search->setText(texto + QStringLiteral("zz"));
        QVERIFY(!w->buscaTexto(true));
        QVERIFY(w->lbSinResultado->isVisibleTo(w.get()));
        QVERIFY(w->lbSinResultado->text().contains(texto + QStringLiteral("zz")));
        QVERIFY(!w->Search->styleSheet().isEmpty());
        QTest::keyClick(w->Search, Qt::Key_Backspace);
        QVERIFY(!w->lbSinResultado->isVisibleTo(w.get()));
        // Editing the text clears both the line and the box's style.
        QVERIFY(w->Search->styleSheet().isEmpty());
    }

    // Every list shows its row count; while a filter is on, the filter in words and a button
    // that removes it. The filter panel's summary is words, never SQL.
    void filterMarkerAndCount()
    {
        TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));
        const QVector<TFiltroDinamico::Fila> filtro{
            {QStringLiteral("NOMBRE"), kTextoEmpieza, QStringLiteral("mar"), {}}};
        // GRID 100 with POR_DEFECTO 1 makes it the default filter of the patient list, applied
        // when the list opens.
        db().exec(
            QStringLiteral("INSERT INTO FILTRO (ID, GRID, POR_DEFECTO, TABLA) VALUES (9001, 100, 1, ?)"),
            {TFiltroDinamico::serializa(filtro)});
        paciente(6, QStringLiteral("MÁRQUEZ ROS, EVA"));
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        // The stored filter compares as find does: "mar" takes Mariana and Márquez.
        QCOMPARE(w->ZBusca()->recordCount(), 2);
        // Text 5606 carries the row count as its argument, here 2.
        QCOMPARE(w->lbFilas->text(), buscaTraduccion(5606).arg(2));
        QVERIFY(w->lbFiltroActivo->isVisibleTo(w.get()));
        QVERIFY(w->btQuitaFiltro->isVisibleTo(w.get()));
        const QString linea = w->jvFiltro->filtro().lineas().first().texto;
        QVERIFY(w->lbFiltroActivo->text().contains(linea));
        QVERIFY(linea.contains(QStringLiteral("mar")));
        // The panel shows the filter in words, so no SQL keyword may appear.
        QVERIFY(!w->jvFiltro->Memo1->toPlainText().contains(QStringLiteral("LIKE")));
        QVERIFY(w->jvFiltro->Memo1->toPlainText().contains(linea));

        // One click: no filter, every row, no marker.
        QTest::mouseClick(w->btQuitaFiltro, Qt::LeftButton);
        QCOMPARE(w->condicion(), QString());
        // With the filter gone, all six patients show, Márquez included.
        QCOMPARE(w->ZBusca()->recordCount(), 6);
        QCOMPARE(w->lbFilas->text(), buscaTraduccion(5606).arg(6));
        QVERIFY(!w->lbFiltroActivo->isVisibleTo(w.get()));
        QVERIFY(!w->btQuitaFiltro->isVisibleTo(w.get()));

        // A value typed in the grid's filter bar is a filter too.
        const int nombre = columnaDeCampo(*w->modelo(), QStringLiteral("NOMBRE"));
        w->modelo()->setColumnFilter(nombre, QStringLiteral("ped"));
        // A filter typed in the grid's bar counts with text 5607. Only Pedro Gil matches "ped".
        QCOMPARE(w->lbFilas->text(), buscaTraduccion(5607).arg(1));
        QVERIFY(w->lbFiltroActivo->isVisibleTo(w.get()));
        QVERIFY(w->lbFiltroActivo->text().contains(QStringLiteral("ped")));
        // Clears the bar filter as well, so all six rows return.
        w->quitaFiltros();
        QCOMPARE(w->ZBusca()->recordCount(), 6);
        QVERIFY(!w->lbFiltroActivo->isVisibleTo(w.get()));
    }

    // The extended search's prompt takes the focus in its value box, and the database compares
    // without case or accents.
    void extendedSearchIgnoresAccents()
    {
        paciente(6, QStringLiteral("LÓPEZ GARCÍA, INÉS"));
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        const TFiltroDinamico &f = w->jvFiltro->filtro();
        const int i = f.indiceCampo(QStringLiteral("NOMBRE"));
        QVERIFY(i >= 0);
        bool visto = false;
        // Queued before the call because busquedaRapida opens a modal prompt and blocks. The
        // lambda runs inside the prompt's loop. A failed QTRY there returns only from the lambda,
        // and visto catches that.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<TFNewFilter *>(QApplication::activeModalWidget()));
            auto *d = qobject_cast<TFNewFilter *>(QApplication::activeModalWidget());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->eValor));
            QTest::keyClicks(d->eValor, QStringLiteral("lopez garcia, ines"));
            visto = true;
            d->accept();
        });
        QVERIFY(w->jvFiltro->busquedaRapida(f.campos().at(i).idCampo, QStringLiteral("Nombre")));
        QVERIFY(visto);
        // Typed plain, the value matches only the accented name, so the database compare ignores
        // case and accents.
        QCOMPARE(w->ZBusca()->recordCount(), 1);
        QCOMPARE(actual(*w, "ID"), QStringLiteral("6"));
    }

    void findTakesQuotesAndWildcardsLiterally_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("modo");
        QTest::newRow("quote") << QStringLiteral("o'b") << int(kBuscaContiene);
        QTest::newRow("percent") << QStringLiteral("%") << int(kBuscaContiene);
        QTest::newRow("underscore") << QStringLiteral("_") << int(kBuscaContiene);
        QTest::newRow("begins with quote word") << QStringLiteral("O'Brien 100%") << int(kBuscaInicio);
        QTest::newRow("whole value") << QStringLiteral("o'brien 100%_x") << int(kBuscaCompleto);
    }
    void findTakesQuotesAndWildcardsLiterally()
    {
        QFETCH(QString, texto);
        QFETCH(int, modo);
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        w->cbMode->setCurrentIndex(modo);
        w->Search->setText(texto);
        QVERIFY(w->buscaTexto(true));
        QCOMPARE(actual(*w, "ID"), QStringLiteral("5"));
        // No next match either. If "_" or "%" worked as wildcards, contains would match all five
        // patients and next would succeed.
        QVERIFY(!w->SiguienteClick());
    }

    void activeSelectorReplacesTheCondition_data()
    {
        QTest::addColumn<int>("entrada");
        QTest::addColumn<QString>("condicion");
        QTest::addColumn<int>("filas");
        QTest::newRow("active") << 0 << QStringLiteral("ACTIVO = 1") << 4;
        QTest::newRow("inactive") << 1 << QStringLiteral("ACTIVO = 0") << 1;
        QTest::newRow("all") << 2 << QString() << 5;
    }
    void activeSelectorReplacesTheCondition()
    {
        QFETCH(int, entrada);
        QFETCH(QString, condicion);
        QFETCH(int, filas);
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        // A builder condition in force is dropped by the selector.
        w->setCondicion(QStringLiteral("ID = 2"));
        w->recargaLista();
        QCOMPARE(w->ZBusca()->recordCount(), 1);
        w->cbActivos->setCurrentIndex(entrada);
        w->cbActivosChange();
        QCOMPARE(w->condicion(), condicion);
        // Active gives 4 rows (1, 2, 4, 5), inactive 1 (3), all 5.
        QCOMPARE(w->ZBusca()->recordCount(), filas);
    }

    void deleteAsksAndRemoves()
    {
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        ScriptedSink &sink = *m_fx.sink;
        w->modelo()->sortBy(QStringLiteral("ID"), true);

        // One ticked row while another is current: the current row is the one deleted.
        w->modelo()->setSelected(fila(*w, "ID", 1), true);
        w->ZBusca()->setRecNo(fila(*w, "ID", 2));
        sink.clear();
        // The sink answers the next confirmation with yes.
        sink.confirmAnswers = {true};
        w->alDel->trigger();
        QCOMPARE(sink.texts(), QStringList{pregunta(42)});
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 2")), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 1")), 1);
        // Deleting clears the ticks, so the row left ticked (1) is no longer selected.
        QCOMPARE(w->modelo()->selectedCount(), 0);
        QCOMPARE(fila(*w, "ID", 2), -1);

        // Two ticked: the plural question, both go.
        w->modelo()->setSelected(fila(*w, "ID", 1), true);
        w->modelo()->setSelected(fila(*w, "ID", 4), true);
        sink.clear();
        // Answering no deletes nothing. Both ticked rows stay.
        sink.confirmAnswers = {false};
        w->alDel->trigger();
        QCOMPARE(sink.texts(), QStringList{pregunta(100)});
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID IN (1, 4)")), 2);
        sink.clear();
        sink.confirmAnswers = {true};
        w->alDel->trigger();
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID IN (1, 4)")), 0);
        // Five minus patient 2 minus patients 1 and 4 leaves 2 rows, 3 and 5.
        QCOMPARE(w->ZBusca()->recordCount(), 2);
        QVERIFY(sink.texts().size() == 1); // no second question per record
    }

    void recordWindowsComeFromTheRegistry()
    {
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        // Before a record window is registered, new and edit are off. Delete needs no window.
        QVERIFY(!w->alNew->isEnabled());
        QVERIFY(!w->alEdit->isEnabled());
        QVERIFY(w->alDel->isEnabled());

        Visto visto;
        registraVentana(QStringLiteral("TFClientes"), fichaFalsa(&visto, &TDatos::ZCli));
        // Makes the list check the registry again, so new and edit turn on.
        w->ActiveSourceDataChange();
        QVERIFY(w->alNew->isEnabled());
        QVERIFY(w->alEdit->isEnabled());

        // Double click edits the row's record, put into edit.
        const int r = fila(*w, "ID", 4);
        w->ZBusca()->setRecNo(r);
        // Double click on the row, which the list treats as edit.
        emit w->smDBGridUI->activated(r);
        QCOMPARE(visto.veces, 1);
        QCOMPARE(visto.id.toInt(), 4);
        QCOMPARE(visto.estado, DsState::Edit);
        QCOMPARE(actual(*w, "ID"), QStringLiteral("4")); // refreshed, still on the record

        // A record removed meanwhile: edit does nothing.
        db().exec(QStringLiteral("DELETE FROM CLIENTES WHERE ID = 4"));
        // The row is still listed but its record is gone, so no window opens and the count stays
        // 1.
        w->alEdit->trigger();
        QCOMPARE(visto.veces, 1);

        w->alNew->trigger();
        QCOMPARE(visto.veces, 2);
        QCOMPARE(visto.estado, DsState::Insert);
        // An empty factory unregisters the fake, so the pointer to the local visto is not kept.
        registraVentana(QStringLiteral("TFClientes"), FabricaVentana());
    }

    void duplicateCopiesAndLandsOnTheCopy()
    {
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        w->ZBusca()->setRecNo(fila(*w, "ID", 2));
        // Answering no makes no copy.
        m_fx.sink->confirmAnswers = {false};
        w->btDup->click();
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'Mariana Ruiz'")), 1);
        m_fx.sink->clear();
        m_fx.sink->confirmAnswers = {true};
        w->btDup->click();
        // The question asked is text 549.
        QCOMPARE(m_fx.sink->texts().first(), buscaTraduccion(549));
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'Mariana Ruiz'")), 2);
        QCOMPARE(actual(*w, "NOMBRE"), QStringLiteral("Mariana Ruiz"));
        // After the copy the list stands on the copy, which has the same name and a new ID.
        QVERIFY(actual(*w, "ID") != QStringLiteral("2"));
    }

    void productSelectors_data()
    {
        QTest::addColumn<int>("activo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("condicion");
        QTest::addColumn<int>("filas");
        QTest::newRow("all, all") << 2 << 0 << QString() << 4;
        QTest::newRow("active, all") << 0 << 0 << QStringLiteral("ACTIVO = 1") << 3;
        QTest::newRow("active, products") << 0 << 1 << QStringLiteral("ACTIVO = 1 AND SERVICIO = 0") << 2;
        QTest::newRow("inactive, services") << 1 << 2 << QStringLiteral("ACTIVO = 0 AND SERVICIO = 1") << 1;
        QTest::newRow("all, services") << 2 << 2 << QStringLiteral("SERVICIO = 1") << 2;
    }
    void productSelectors()
    {
        QFETCH(int, activo);
        QFETCH(int, tipo);
        QFETCH(QString, condicion);
        QFETCH(int, filas);
        producto(QStringLiteral("P1"), 1, 0);
        producto(QStringLiteral("P2"), 1, 0);
        producto(QStringLiteral("S1"), 1, 1);
        // Fixture: two active products, one active service and one inactive service.
        producto(QStringLiteral("S2"), 0, 1);
        std::unique_ptr<TFBscProductos> w(abre<TFBscProductos>());
        // On opening, the selectors give active rows only.
        QCOMPARE(w->condicion(), QStringLiteral("ACTIVO = 1")); // the selectors at first display
        w->cbActivos->setCurrentIndex(activo);
        w->cbTipo->setCurrentIndex(tipo);
        // hazSQL builds the condition from both selectors and reloads. Active and products: P1 and
        // P2, 2 rows.
        w->hazSQL();
        QCOMPARE(w->condicion(), condicion);
        QCOMPARE(w->ZBusca()->recordCount(), filas);
    }

    void productsPaintTheirCategoryColour()
    {
        m_fx.datos->cargaCategorias();
        producto(QStringLiteral("A"), 1, 0, 3);
        // Colour 12 has no category colour and must paint white, like a null colour.
        producto(QStringLiteral("B"), 1, 0, 12); // outside 0 to 9
        producto(QStringLiteral("C"), 1, 0);
        std::unique_ptr<TFBscProductos> w(abre<TFBscProductos>());
        w->modelo()->sortBy(QStringLiteral("ARTICULO"), true);
        // The current row is C, so its highlight does not tint rows 0 and 1, which are sampled.
        w->ZBusca()->setRecNo(2); // keep the highlight off the rows looked at
        QTableView *v = w->smDBGridUI->view();
        const QImage img = v->viewport()->grab().toImage();
        auto centro = [&](int row) {
            const QRect r = v->visualRect(w->modelo()->index(row, 0));
            return img.pixelColor(r.center());
        };
        // Guards the check below: if colour 3 were white, the painted match would prove nothing.
        QVERIFY(colorCategoria(3) != QColor(Qt::white));
        QCOMPARE(centro(0), colorCategoria(3));
        QCOMPARE(centro(1), QColor(Qt::white));
        QCOMPARE(colorCategoria(QVariant()), QColor(Qt::white));
    }

    void otherContactToggles_data()
    {
        QTest::addColumn<bool>("oportunidad");
        QTest::addColumn<bool>("contacto");
        QTest::addColumn<QString>("condicion");
        QTest::addColumn<int>("filas");
        QTest::newRow("none") << false << false << QString() << 3;
        QTest::newRow("opportunities") << true << false << QStringLiteral(" ES_OPORTUNIDAD = 1") << 1;
        QTest::newRow("contacts") << false << true << QStringLiteral(" ES_CONTACTO = 1") << 1;
        QTest::newRow("both") << true << true << QStringLiteral(" ES_OPORTUNIDAD = 1 OR ES_CONTACTO = 1")
                              << 2;
    }
    void otherContactToggles()
    {
        QFETCH(bool, oportunidad);
        QFETCH(bool, contacto);
        QFETCH(QString, condicion);
        QFETCH(int, filas);
        // Row 100 is an opportunity, 101 a contact, 102 neither.
        for (int i = 0; i < 3; ++i)
            db().exec(QStringLiteral(
                          "INSERT INTO OTROS (ID, NOMBRE, ES_OPORTUNIDAD, ES_CONTACTO) VALUES (?, ?, ?, ?)"),
                      {100 + i, QStringLiteral("Otro %1").arg(i), i == 0 ? 1 : 0, i == 1 ? 1 : 0});
        std::unique_ptr<TFBscOtros> w(abre<TFBscOtros>());
        w->btOportunidad->setChecked(oportunidad);
        w->btContacto->setChecked(contacto);
        // Each click runs the rule. Two clicks leave the contact toggle as set above.
        w->btContacto->click();
        w->btContacto->click(); // a click runs the rule; two leave the toggle as set
        QCOMPARE(w->condicion(), condicion);
        QCOMPARE(w->ZBusca()->recordCount(), filas);
    }

    void footerTogglesActOnTheRightClickedColumn()
    {
        producto(QStringLiteral("P1"), 1, 0);
        producto(QStringLiteral("P2"), 1, 0);
        db().exec(QStringLiteral("UPDATE ARTICULOS SET PVP = 10.5"));
        std::unique_ptr<TFBscProductos> w(abre<TFBscProductos>());
        const int pvp = columnaDeCampo(*w->modelo(), QStringLiteral("PVP"));
        QVERIFY(pvp >= 0);
        QTableView *v = w->smDBGridUI->view();
        // A point 5 pixels into the PVP column, so the context menu records that column as the
        // right-clicked one.
        const QPoint pos(v->columnViewportPosition(pvp) + 5, 5);
        emit v->customContextMenuRequested(pos);
        // Hidden at once, so no popup stays open during the test.
        w->smDBGridUI->menu()->hide();
        QCOMPARE(w->columnaDerecha(), pvp);

        QAction *suma = w->Operations->actions().at(1);
        suma->trigger();
        QCOMPARE(w->modelo()->column(pvp).pie, FooterKind::Sum);
        // Two products at 10.5 sum to 21.0.
        QCOMPARE(w->modelo()->column(pvp).pieValor.toDouble(), 21.0);
        suma->trigger();
        // The same action again turns the footer off and empties its text.
        QCOMPARE(w->modelo()->column(pvp).pie, FooterKind::None);
        QVERIFY(w->modelo()->footerText(pvp).isEmpty());

        // Ticking a row recomputes over the selection.
        suma->trigger();
        w->modelo()->setSelected(0, true);
        // With row 0 ticked, the sum covers the selection only: 10.5.
        QCOMPARE(w->modelo()->column(pvp).pieValor.toDouble(), 10.5);
    }

    void selectionListQuotesTextKeys()
    {
        producto(QStringLiteral("A1"), 1, 0);
        producto(QStringLiteral("B'2"), 1, 0);
        producto(QStringLiteral("C3"), 1, 0);
        std::unique_ptr<TFBscProductos> w(abre<TFBscProductos>());
        // "A" is the key kind for product codes, which are text and so quoted in the list.
        QCOMPARE(w->tipoClave(), QStringLiteral("A"));
        w->modelo()->sortBy(QStringLiteral("ARTICULO"), true);
        QCOMPARE(w->listaSeleccion(), QString()); // none: all rows
        w->modelo()->setSelected(0, true);
        w->modelo()->setSelected(1, true);
        // A quote inside a code is doubled: B'2 gives 'B''2'.
        QCOMPARE(w->listaSeleccion(), QStringLiteral("'A1','B''2'"));
        w->btCheck->click(); // every row: empty again
        QCOMPARE(w->modelo()->selectedCount(), 3);
        // All rows ticked gives the same empty list as none ticked.
        QCOMPARE(w->listaSeleccion(), QString());

        std::unique_ptr<TFBscClientes> c(abre<TFBscClientes>());
        c->modelo()->sortBy(QStringLiteral("ID"), true);
        c->modelo()->setSelected(fila(*c, "ID", 2), true);
        c->modelo()->setSelected(fila(*c, "ID", 4), true);
        // Patient keys are numbers and go unquoted.
        QCOMPARE(c->listaSeleccion(), QStringLiteral("2,4"));
        QCOMPARE(c->listaMarcados(), QStringLiteral("2,4"));
    }

    void storedFilterAppliesAndAMissingFieldIsIgnored()
    {
        const QVector<TFiltroDinamico::Fila> buena{
            {QStringLiteral("NOMBRE"), kTextoEmpieza, QStringLiteral("Mar"), {}}};
        db().exec(
            QStringLiteral("INSERT INTO FILTRO (ID, GRID, POR_DEFECTO, TABLA) VALUES (9001, 100, 1, ?)"),
            {TFiltroDinamico::serializa(buena)});
        {
            std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
            QVERIFY(w->condicion().contains(QStringLiteral("NOMBRE")));
            // Only Mariana Ruiz begins with "Mar" among the five patients.
            QCOMPARE(w->ZBusca()->recordCount(), 1);
            QVERIFY(!w->jvFiltro->Memo1->toPlainText().isEmpty());
        }
        const QVector<TFiltroDinamico::Fila> mala{{QStringLiteral("NO_EXISTE"), 1, QStringLiteral("x"), {}}};
        db().exec(QStringLiteral("UPDATE FILTRO SET TABLA = ? WHERE ID = 9001"),
                  {TFiltroDinamico::serializa(mala)});
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        QCOMPARE(w->condicion(), QString());
        // A stored filter on a field the list lacks is dropped whole: no condition, five rows.
        QCOMPARE(w->ZBusca()->recordCount(), 5);
    }

    void placementIsKeptPerUser()
    {
        {
            std::unique_ptr<TFBscGastos> w(abre<TFBscGastos>());
            // The splitter's first pane is stored under Panel14.Width, as the section read below
            // shows.
            w->findChild<QSplitter *>(QStringLiteral("Splitter1"))->setSizes({301, 700});
            w->jvFiltro->setGeometry(5, 40, 600, 300);
            // Writes the placement to the user's FBscGastos section, which the next window reads
            // when it opens.
            w->guardaEstado();
        }
        const auto v = m_fx.datos->leeSeccion(QStringLiteral("FBscGastos"));
        QCOMPARE(v.value(QStringLiteral("Panel14.Width")), QStringLiteral("301"));
        QCOMPARE(v.value(QStringLiteral("jvFiltro.Top")), QStringLiteral("40"));
        QCOMPARE(v.value(QStringLiteral("jvFiltro.Width")), QStringLiteral("600"));
        std::unique_ptr<TFBscGastos> w(abre<TFBscGastos>());
        QCOMPARE(w->Panel14->width(), 301);
        QCOMPARE(w->jvFiltro->y(), 40);
        QCOMPARE(w->jvFiltro->width(), 600);
    }

    void enablingFollowsTheList()
    {
        std::unique_ptr<TFBscGastos> w(abre<TFBscGastos>());
        // With no expenses the list is open but empty. Row buttons are off and reload stays on.
        QVERIFY(w->ZBusca()->isOpen() && w->ZBusca()->isEmpty());
        for (QToolButton *b : {w->btCheck, w->btExcel, w->btDup, w->btSum, w->btFicha})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!w->alDel->isEnabled());
        QVERIFY(w->alReload->isEnabled());
        // ORIGEN 1 ties the expense to supplier 1, inserted below.
        db().exec(QStringLiteral("INSERT INTO GASTOS (ID, NOMBRE, PAGADO, ORIGEN) VALUES (7, 'Luz', 0, 1)"));
        w->aReloadExecute();
        QCOMPARE(w->ZBusca()->recordCount(), 1);
        for (QToolButton *b : {w->btCheck, w->btExcel, w->btDup, w->btSum})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        // No supplier window is registered yet, so the related-record button stays off even with a
        // row.
        QVERIFY(!w->btFicha->isEnabled());   // no supplier window registered
        QVERIFY(w->btDocument->isEnabled()); // the row's documents
        QVERIFY(w->alDel->isEnabled());

        // The related record is the expense's supplier, shown in edit.
        db().exec(QStringLiteral("INSERT INTO PROVEEDORES (ID, NOMBRE) VALUES (1, 'Luz y Gas')"));
        Visto visto;
        registraVentana(QStringLiteral("TFProveedores"), fichaFalsa(&visto, &TDatos::ZProve));
        w->ActiveSourceDataChange();
        QVERIFY(w->btFicha->isEnabled());
        w->btFicha->click();
        QCOMPARE(visto.veces, 1);
        QCOMPARE(visto.id.toInt(), 1);
        // The button opens the expense's supplier (ID 1) in edit.
        QCOMPARE(visto.estado, DsState::Edit);
        registraVentana(QStringLiteral("TFProveedores"), FabricaVentana());
    }

    void mergeFieldPickerLabelsGroupDotField()
    {
        // Emptied first, so the tree holds only the three rows below.
        db().exec(QStringLiteral("DELETE FROM CAMPOS_COMBINACION"));
        db().exec(
            QStringLiteral("INSERT INTO CAMPOS_COMBINACION (ID, NOMBRE, TRADUCCION, ORDEN, PADRE) VALUES "
                           "(1, 'CLI', 'Paciente', 1, 0)"));
        db().exec(
            QStringLiteral("INSERT INTO CAMPOS_COMBINACION (ID, NOMBRE, TRADUCCION, ORDEN, PADRE) VALUES "
                           "(2, 'NOMBRE', 'Nombre', 2, 1)"));
        db().exec(
            QStringLiteral("INSERT INTO CAMPOS_COMBINACION (ID, NOMBRE, TRADUCCION, ORDEN, PADRE) VALUES "
                           "(3, 'X', 'Huérfano', 3, 99)"));
        TFBscCampos w;
        QCOMPARE(w.Arbol->topLevelItemCount(), 1);
        QCOMPARE(w.Arbol->topLevelItem(0)->childCount(), 1); // a field of no group is left out
        QVERIFY(!w.btOk->isEnabled());
        QVERIFY(w.seleccionaId(1));
        QCOMPARE(w.etiqueta(), QStringLiteral("Paciente"));
        // A group alone is no field, so OK stays off.
        QVERIFY(!w.btOk->isEnabled());
        QVERIFY(w.seleccionaId(2));
        // A field is labelled group dot field.
        QCOMPARE(w.etiqueta(), QStringLiteral("Paciente.Nombre"));
        QVERIFY(w.btOk->isEnabled());
        QCOMPARE(w.windowTitle(), buscaTraduccion(301));
    }

    void recordCopies()
    {
        // dupRecID: every column but the key.
        Dataset *cli = m_fx.datos->ZCli;
        cli->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = 2"));
        // The copy takes every column but the key. HISTORIA is named in the list passed here.
        const int nuevo = dupRecID(*cli, {QStringLiteral("HISTORIA")});
        QVERIFY(nuevo > 0 && nuevo != 2);
        QCOMPARE(db().scalar(QStringLiteral("SELECT NOMBRE FROM CLIENTES WHERE ID = ?"), {nuevo}).toString(),
                 QStringLiteral("Mariana Ruiz"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT PAIS FROM CLIENTES WHERE ID = ?"), {nuevo}).toString(),
                 QStringLiteral("724"));
        // The patient list keeps the history number out of the copy: the copy gets its own.
        const int n = cuenta(QStringLiteral("SELECT COUNT(DISTINCT HISTORIA) FROM CLIENTES"));
        std::unique_ptr<TFBscClientes> w(abre<TFBscClientes>());
        w->ZBusca()->setRecNo(fila(*w, "ID", 1));
        w->btDup->click();
        // The list's duplicate gives the copy its own history number, so there is one more
        // distinct value.
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(DISTINCT HISTORIA) FROM CLIENTES")), n + 1);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'Pedro Gil'")), 2);

        // dupRecArt: proposal, taken code, cancel.
        producto(QStringLiteral("X1"), 1, 0, 3);
        producto(QStringLiteral("X1 (Bis)"), 1, 0);
        Dataset *art = m_fx.datos->ZArt;
        struct Caso
        {
            // A null answer makes the callback return false, as a cancelled prompt would.
            const char *respuesta; // null: cancelled
            const char *esperado;
            bool mensaje;
        } casos[] = {{"X1 (Bis)", "", true}, {nullptr, "", false}, {"  ", "", false}, {"X2", "X2", false}};
        for (const Caso &c : casos) {
            art->reopen(QStringLiteral("SELECT * FROM ARTICULOS WHERE ARTICULO = 'X1'"));
            m_fx.sink->clear();
            QString propuesta;
            // The callback gets the proposed code in *t and writes the answer back into it.
            const QString r = dupRecArt(*art, [&](const QString &, const QString &, QString *t) {
                propuesta = *t;
                if (!c.respuesta) return false;
                *t = QLatin1String(c.respuesta);
                return true;
            });
            QCOMPARE(propuesta, QStringLiteral("X1 (Bis)"));
            QCOMPARE(r, QLatin1String(c.esperado));
            QCOMPARE(m_fx.sink->shown.size(), size_t(c.mensaje ? 1 : 0));
            // No case may leave the article cursor in edit.
            QVERIFY(!art->isEditing());
        }
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 3);
        // The three articles are X1, X1 (Bis) and X2. The copy X2 kept X1's colour 3.
        QCOMPARE(cuenta(QStringLiteral("SELECT COLOR FROM ARTICULOS WHERE ARTICULO = 'X2'")), 3);
    }
};

// Builds the application object and runs the private slots, with init and cleanup around each
// test.
QTEST_MAIN(TestBusqueda)
#include "test_busqueda.moc"
