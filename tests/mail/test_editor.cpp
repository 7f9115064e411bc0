// The rich-text editor window bound to a column: saving, the closing question, rebinding,
// placeholders and the loose-text form the sales windows use.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/lib01_plantillas.h"
#include "mail/tfbsccamposcombinacion.h"
#include "mail/tfbscplant.h"
#include "mail/tfeditmail.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// Tests of the template editor and template tree against the fixture; before each test, templates
// 50 (with text) and 51 (without) are added under folder 2.
class TestEditor : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    // Returns the shared ZPlantillas dataset reopened on one template, so each call moves what an
    // open editor is bound to.
    Dataset *plantilla(int id)
    {
        Dataset *ds = fx.datos->ZPlantillas;
        ds->reopen(QStringLiteral("SELECT * FROM PLANTILLA WHERE ID = ") + QString::number(id));
        return ds;
    }
    // Reads the stored text straight from the database, independent of the editor and the dataset.
    QString textoGuardado(int id)
    {
        return dbText(
            fx.datos->db().scalar(QStringLiteral("SELECT TEXTO FROM PLANTILLA WHERE ID = ?"), {id}));
    }
    // A widget added to a toolbar is shown or hidden through its action, so the button's
    // visibility is read from the action named btFieldsAccion; the function returns false if no
    // such action exists.
    bool botonCampos(TFEditMail *w)
    {
        for (QAction *a : w->btFields->parentWidget()->actions())
            if (a->objectName() == QLatin1String("btFieldsAccion")) return a->isVisible();
        return false;
    }

private slots:
    void init()
    {
        fx.abre();
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        // Template 50 holds plain text; 51 has no TEXTO, so its editor opens empty.
        fx.datos->db().exec(
            QStringLiteral("INSERT INTO PLANTILLA (ID, DESCRIPCION, PADRE, TIPO, TEXTO) VALUES "
                           "(50, 'Carta de bienvenida', 2, 3, 'Estimado paciente')"));
        fx.datos->db().exec(
            QStringLiteral("INSERT INTO PLANTILLA (ID, DESCRIPCION, PADRE, TIPO) VALUES (51, 'Otra', 2, 3)"));
    }
    void cleanup() { fx.cierra(); }

    // Typing marks the text modified; closing asks "Guardar <title>?": cancel keeps the window
    // and its text, no drops the change, yes stores the row with its formatting.
    void preguntaAlCerrar()
    {
        // Mode 1 shows the placeholder button; mode 0, used when rebinding below, hides it.
        TFEditMail *w =
            abreWP(plantilla(50), QStringLiteral("TEXTO"), QStringLiteral("Carta de bienvenida"), 1);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("TEXTO - Carta de bienvenida"));
        QVERIFY(botonCampos(w));
        QCOMPARE(w->Editor->toPlainText(), QStringLiteral("Estimado paciente"));
        // "Modified" appears only after an edit; loading the text does not count as one.
        QVERIFY(!w->StatusBar1->text().contains(QStringLiteral("Modified")));
        w->Editor->moveCursor(QTextCursor::End);
        w->Editor->insertPlainText(QStringLiteral(" Núñez"));
        w->Editor->selectAll();
        w->aNegrita->trigger();
        QVERIFY(w->StatusBar1->text().contains(QStringLiteral("Modified")));
        QVERIFY(w->StatusBar1->text().startsWith(QStringLiteral("Line:   1  Col:")));

        // The sink supplies the answer to the next question; Cancel must keep the window open and
        // the row unchanged.
        fx.sink->questionAnswers = {Answer::Cancel};
        w->close();
        QCOMPARE(fx.sink->last(), QStringLiteral("Guardar Carta de bienvenida?"));
        QVERIFY(w->isVisible());
        QCOMPARE(textoGuardado(50), QStringLiteral("Estimado paciente"));

        fx.sink->questionAnswers = {Answer::Yes};
        // Yes stores the text as HTML, so the bold applied above is kept as font-weight in the
        // stored row, and the dataset is left in Browse.
        w->close();
        QVERIFY(!w->isVisible());
        const QString html = textoGuardado(50);
        QVERIFY2(html.contains(QStringLiteral("Estimado paciente Núñez")) &&
                     html.contains(QStringLiteral("font-weight")),
                 qPrintable(html));
        QCOMPARE(fx.datos->ZPlantillas->state(), DsState::Browse);

        // The same window, rebound in mode 0 to another row: no placeholder button, that row's
        // text, nothing modified; closing untouched asks nothing.
        fx.sink->clear();
        // abreWP reuses the open window: the same pointer comes back, now bound to row 51.
        TFEditMail *w2 = abreWP(plantilla(51), QStringLiteral("TEXTO"), QStringLiteral("Otra"), 0);
        QCOMPARE(w2, w);
        QVERIFY(!botonCampos(w2));
        QVERIFY(w2->Editor->toPlainText().isEmpty());
        QTest::keyClicks(w2->Editor, QStringLiteral("borrador"));
        // No discards the typed text; row 51 stays empty and row 50 keeps what was saved before.
        fx.sink->questionAnswers = {Answer::No};
        w2->close();
        QVERIFY(textoGuardado(51).isEmpty());
        QVERIFY(textoGuardado(50).contains(QStringLiteral("Núñez")));
        w2->hide();
    }

    // The picker offers groups and fields in the running language; only a field can be chosen;
    // the editor inserts "[group.field]".
    void marcadores()
    {
        // The list starts with a group entry whose padre is 0.
        const QList<CampoCombinacion> campos = camposCombinacion();
        QVERIFY(!campos.isEmpty());
        QCOMPARE(campos.first().padre, 0);
        TFBscCamposCombinacion p;
        QTreeWidgetItem *grupo = p.Arbol->topLevelItem(0);
        QVERIFY(grupo && grupo->childCount() > 0);
        // Group and field names come from the text table: text 87 for the group and text 51 for
        // the name field.
        QCOMPARE(grupo->text(0), buscaTraduccion(87));
        p.Arbol->setCurrentItem(grupo);
        // With a group selected OK stays disabled; selecting a field enables it and gives the
        // label "Ficha.Nombre".
        QVERIFY(!p.btOk->isEnabled());
        QTreeWidgetItem *nombre = nullptr;
        for (int i = 0; i < grupo->childCount(); ++i)
            if (grupo->child(i)->text(0) == buscaTraduccion(51)) nombre = grupo->child(i);
        QVERIFY(nombre);
        p.Arbol->setCurrentItem(nombre);
        QVERIFY(p.btOk->isEnabled());
        QCOMPARE(p.etiqueta(), QStringLiteral("Ficha.Nombre"));

        TFEditMail *w = abreWP(plantilla(51), QStringLiteral("TEXTO"), QStringLiteral("Otra"), 1);
        // btFields->click() opens the picker modally and blocks; this zero-time timer runs inside
        // that modal loop, picks the name field and presses OK.
        QTimer::singleShot(0, this, [] {
            auto *pk = qobject_cast<TFBscCamposCombinacion *>(QApplication::activeModalWidget());
            QVERIFY(pk);
            QTreeWidgetItem *g = pk->Arbol->topLevelItem(0);
            for (int i = 0; i < g->childCount(); ++i)
                if (g->child(i)->text(0) == buscaTraduccion(51)) pk->Arbol->setCurrentItem(g->child(i));
            pk->btOk->click();
        });
        QTest::keyClicks(w->Editor, QStringLiteral("Hola "));
        w->btFields->click();
        // The label is inserted in brackets at the cursor, after the typed text.
        QCOMPARE(w->Editor->toPlainText(), QStringLiteral("Hola [Ficha.Nombre]"));
        // guarda stores the text without closing the window.
        QVERIFY(w->guarda());
        QVERIFY(textoGuardado(51).contains(QStringLiteral("Hola [Ficha.Nombre]")));
        w->hide();
    }

    // Modal forms: the plain text as the window closed; a loose text is kept only when saved.
    void modales()
    {
        // The same timer approach: it acts on the editor once abreWPModal shows it, then sets
        // HTML, saves and closes.
        QTimer::singleShot(0, this, [] {
            auto *w = qobject_cast<TFEditMail *>(QApplication::activeModalWidget());
            QVERIFY(w);
            w->Editor->setHtml(QStringLiteral("<p><b>Revisión</b> en <i>junio</i></p>"));
            w->aGuardar->trigger();
            w->close();
        });
        // abreWPModal returns the editor's plain text at closing, with the formatting removed.
        QCOMPARE(abreWPModal(plantilla(51), QStringLiteral("TEXTO"), QStringLiteral("Otra")),
                 QStringLiteral("Revisión en junio"));
        QVERIFY(textoGuardado(51).contains(QStringLiteral("junio")));

        // For a loose text, No leaves ok false and returns the input unchanged; Yes returns the
        // whole edited document as HTML, with the typed word in front of the original.
        for (Answer a : {Answer::No, Answer::Yes}) {
            fx.sink->questionAnswers = {a};
            QTimer::singleShot(0, this, [] {
                auto *w = qobject_cast<TFEditMail *>(QApplication::activeModalWidget());
                QVERIFY(w);
                QTest::keyClicks(w->Editor, QStringLiteral("Nuevo "));
                w->close();
            });
            bool ok = true;
            const QString out = editaTextoRico(QStringLiteral("texto"), QStringLiteral("Línea"), &ok);
            QCOMPARE(ok, a == Answer::Yes);
            if (ok)
                QVERIFY(out.contains(QStringLiteral("Nuevo texto")) && out.contains(QStringLiteral("<html")));
            else
                QCOMPARE(out, QStringLiteral("texto"));
        }
    }

    // The template window: the seeded folder tree, templates of the chosen folder, the select
    // button only when choosing, the first folders kept, a folder with templates kept, a
    // template opened in the editor with the placeholder button, an empty title stored as such.
    void ventanaPlantillas()
    {
        // Choosing mode is what shows btSelect.
        TFbscPlant w;
        w.setEligiendo(true);
        w.show();
        // The seeded tree has one root folder with id 1 kept in Qt::UserRole, and folder 2 is one
        // of its children.
        QCOMPARE(w.Arbol->topLevelItemCount(), 1);
        QTreeWidgetItem *raiz = w.Arbol->topLevelItem(0);
        QCOMPARE(raiz->data(0, Qt::UserRole).toInt(), 1);
        QVERIFY(w.btSelect->isVisible());
        // With the root current, the folder delete button is disabled.
        QVERIFY(!w.btBorraCarpeta->isEnabled());
        QTreeWidgetItem *cartas = nullptr;
        for (int i = 0; i < raiz->childCount(); ++i)
            if (raiz->child(i)->data(0, Qt::UserRole).toInt() == 2) cartas = raiz->child(i);
        QVERIFY(cartas);
        w.Arbol->setCurrentItem(cartas);
        QCOMPARE(w.Lista->topLevelItemCount(), 2);
        QCOMPARE(w.Lista->topLevelItem(0)->text(0), QStringLiteral("Carta de bienvenida"));
        QVERIFY(w.btDoc->isEnabled() && w.btBorraCarpeta->isEnabled());
        // Folder 2 holds templates 50 and 51, so deleting it is refused with text 6514 and the row
        // stays.
        w.borraCarpetaClick();
        QCOMPARE(fx.sink->last(), buscaTraduccion(6514));
        QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM PLANTILLA WHERE ID = 2")).toInt(),
                 1);

        w.Lista->setCurrentItem(w.Lista->topLevelItem(1));
        // plantillaActual gives the id of the selected list item; the second item is template 51.
        QCOMPARE(w.plantillaActual(), 51);
        w.docClick();
        TFEditMail *ed = abreWP(plantilla(51), QStringLiteral("TEXTO"), QStringLiteral("Otra"), 1);
        QVERIFY(botonCampos(ed));
        ed->hide();

        // An empty name is stored as an empty description rather than refused.
        renombraPlantilla(51, QString());
        QVERIFY(
            dbText(fx.datos->db().scalar(QStringLiteral("SELECT DESCRIPCION FROM PLANTILLA WHERE ID = 51")))
                .isEmpty());
        // Parent 0 makes a top-level folder, which appears as a second root after cargaArbol.
        const int top = nuevaCarpeta(0, QStringLiteral("Consentimientos"));
        QCOMPARE(
            fx.datos->db().scalar(QStringLiteral("SELECT PADRE FROM PLANTILLA WHERE ID = ?"), {top}).toInt(),
            0);
        w.cargaArbol();
        QCOMPARE(w.Arbol->topLevelItemCount(), 2);
        fx.sink->confirmAnswers = {true};
        // With confirmation given, the new empty folder is deleted, while folder 1 is not.
        QVERIFY(borraCarpeta(top));
        QVERIFY(!borraCarpeta(1));
        w.hide();
    }

    void capturas()
    {
        // Saves screenshots of the editor and the picker in Spanish and English to the working
        // directory; it asserts nothing, and init loads the Spanish table again for the next test.
        for (const char *idioma : {"es", "en"}) {
            // The language's table is loaded before the windows are built, so their texts appear
            // in that language.
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFEditMail w;
            w.abre(plantilla(50), QStringLiteral("TEXTO"), QStringLiteral("Carta de bienvenida"), 1);
            w.show();
            QCoreApplication::processEvents();
            w.grab().save(
                QDir::current().filePath(QStringLiteral("tfeditmail_%1.png").arg(QLatin1String(idioma))));
            TFBscCamposCombinacion p;
            p.show();
            QCoreApplication::processEvents();
            p.grab().save(
                QDir::current().filePath(QStringLiteral("tfbsccampos_%1.png").arg(QLatin1String(idioma))));
        }
    }
};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
