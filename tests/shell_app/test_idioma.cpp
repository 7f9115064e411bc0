// The program in the language its text table names: every window of the demo clinic walked in
// English must show no Spanish that did not come from the clinic's data, and the toolkit's own
// texts (message-box buttons) follow the table's language. Pictures of the windows in both
// languages are kept in <build>/screenshots.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "grids/tfbuscar.h"
#include "grids/tfbusqueda.h"
#include "grids/tffiltro.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/tffields.h"
#include "shell/arranque.h"
#include "shell/config.h"
#include "shell/dblookupcombo.h"
#include "shell/idioma.h"
#include "shell/tfacerca.h"
#include "shell/tffechas.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Returns the folder named by QUELMAR_SHOTS, creating it on each call; mkpath also succeeds when
// the folder already exists, so repeated pictures reuse it.
QString carpetaCapturas()
{
    const QString d = QStringLiteral(QUELMAR_SHOTS);
    QDir().mkpath(d);
    return d;
}

// Builds the text-table path for a language code, e.g. "en" gives QUELMAR_TEXTS +
// "/textos_en.xml". leeTabla reads this same path, and abreEn writes it into EMPRESA.RECURSO.
QString tabla(const QString &idioma)
{
    return QStringLiteral(QUELMAR_TEXTS "/textos_") + idioma + QStringLiteral(".xml");
}

// Maps each <texto> element's recurso attribute to its text, and a duplicate key keeps the last
// text. A file that cannot be opened gives an empty hash. The reader stops at the first XML error,
// so a broken table shows up as a low count in initTestCase.
QHash<QString, QString> leeTabla(const QString &ruta)
{
    QHash<QString, QString> t;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return t;
    QXmlStreamReader x(&f);
    while (!x.atEnd()) {
        // Only <texto> start tags are taken; readElementText then consumes everything up to the
        // matching end tag.
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("texto")) continue;
        const QString clave = x.attributes().value(QLatin1String("recurso")).toString();
        t.insert(clave, x.readElementText());
    }
    return t;
}

// Normalises a caption so one text compares equal however it is dressed: mnemonic ampersands go,
// then outer blanks, then trailing colons and dots one at a time. For example "&Guardar...:" loses
// the '&', then the ':' and the three dots, giving "Guardar". "Nombre :" ends as "Nombre" through
// the final trim.
QString limpio(QString s)
{
    s.remove(QLatin1Char('&'));
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(':')) || s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.trimmed();
}

/// Whether a widget is shown with its window, taking every page of a tab widget as shown.
bool alaVista(const QWidget *w, const QWidget *ventana)
{
    // Walks up from the widget and stops before the window. Only an explicitly hidden ancestor
    // counts, and one whose parent is a QStackedWidget is let through, since the stack hides every
    // page but the current one. A widget outside the window walks to the top and is judged the
    // same way.
    for (const QWidget *x = w; x && x != ventana; x = x->parentWidget()) {
        if (!x->isHidden()) continue;
        if (qobject_cast<const QStackedWidget *>(x->parentWidget())) continue;
        return false;
    }
    return true;
}

/// Closes a dialog without storing anything: a record being edited is cancelled first.
void cierra(QDialog *d)
{
    // Clicking btNo may already close the dialog, so reject() is called only if it is still
    // visible.
    if (auto *b = d->findChild<QPushButton *>(QStringLiteral("btNo")); b && b->isVisible()) b->click();
    if (d->isVisible()) d->reject();
}

/// Runs f on the next modal dialog that opens, then closes it; gives up after a while.
void alAbrirse(const std::function<void(QDialog *)> &f)
{
    // Polls every 10 ms for a visible modal QDialog. It must be started before the call that opens
    // the dialog, because exec() blocks and this timer fires inside its event loop. The counter
    // lives in a shared_ptr so the copied lambda can advance it. After 500 empty ticks, about five
    // seconds, the timer stops and deletes itself without calling f.
    auto *t = new QTimer;
    t->setInterval(10);
    auto vueltas = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, f, vueltas] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A visible dialog short-circuits the condition, so ticks are counted only while waiting.
        if ((!d || !d->isVisible()) && ++*vueltas < 500) return;
        t->stop();
        t->deleteLater();
        if (!d || !d->isVisible()) return;
        f(d);
        cierra(d);
    });
    t->start();
}

} // namespace

// Walks every registered window under one text table at a time. abreEn must run first, since it
// sets the clinic name and language that anota and foto read. m_espanol is built once in
// initTestCase, and the found lists are cleared for each row of ningunaVentanaEnEspanol.
class TestIdioma : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Demo database file inside the temporary folder, made by the admin tool.
    QString m_ruta;
    std::unique_ptr<TDatos> m_datos;
    std::unique_ptr<ScriptedSink> m_sink;
    QString m_idioma;
    // Clinic name from EMPRESA, cut out of each text before it is judged.
    QString m_empresa;
    QSet<QString> m_espanol;   ///< Spanish table texts the English table words differently
    QStringList m_encontrados; ///< "<window>: <text>" of every Spanish text seen
    // Lines already in m_encontrados, so a text repeated in one window is listed once while the
    // list keeps first-seen order.
    QSet<QString> m_vistos;

    // Uses two data modules in turn. The first writes the table path for the language into
    // EMPRESA.RECURSO and is dropped; the second opens with that setting and loads the table.
    // Program translations are installed only after the new table is in. A failed QCOMPARE returns
    // from this helper only, so the caller keeps running on a test already marked failed.
    void abreEn(const QString &idioma)
    {
        m_datos.reset();
        {
            m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
            Configuracion c = leeConfiguracion(m_dir.path());
            setConfiguracion(c);
            m_datos->abrir(c.conexion());
            m_datos->db().exec(QStringLiteral("UPDATE EMPRESA SET RECURSO = ?"), {tabla(idioma)});
            m_datos.reset();
        }
        // The language is the one of the table the settings name, loaded by the data module.
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        Configuracion c = leeConfiguracion(m_dir.path());
        m_datos->abrir(c.conexion());
        QCOMPARE(TextTable::instance().idioma(), idioma);
        m_empresa = m_datos->db().scalar(QStringLiteral("SELECT NOMBRE FROM EMPRESA")).toString().trimmed();
        instalaTraduccionesDelPrograma();
        m_idioma = idioma;
    }

    // Reports a text as Spanish if, once the clinic name is removed and limpio has normalised it,
    // it either is a Spanish-table text worded differently in English or holds an accented letter,
    // ñ, ¿ or ¡. Texts are noted in both languages, but only the English row fails on them.
    void anota(const QString &donde, const QString &texto)
    {
        // The clinic's own name is data wherever it shows.
        const QString t = limpio(QString(texto).remove(m_empresa));
        if (t.isEmpty()) return;
        static const QRegularExpression acentos(QStringLiteral("[áéíóúñÁÉÍÓÚÑ¿¡]"));
        if (!m_espanol.contains(t) && !acentos.match(t).hasMatch()) return;
        const QString linea = donde + QStringLiteral(": ") + t;
        if (!m_vistos.contains(linea)) {
            m_vistos.insert(linea);
            m_encontrados << linea;
        }
    }

    // Reads the text and tooltip of every non-separator action, recursing into submenus so nested
    // entries are filed under the same window name.
    void anotaAcciones(const QString &donde, const QList<QAction *> &acciones)
    {
        for (QAction *a : acciones) {
            if (a->isSeparator()) continue;
            anota(donde, a->text());
            anota(donde, a->toolTip());
            if (QMenu *m = a->menu()) {
                anota(donde, m->title());
                anotaAcciones(donde, m->actions());
            }
        }
    }

    /// Every text of a window a user reads, apart from the data it shows.
    void recoge(QWidget *v, const QString &donde)
    {
        anota(donde, v->windowTitle());
        for (QWidget *w : v->findChildren<QWidget *>()) {
            // Child windows are skipped except menus: a popup menu is a window, yet its texts
            // belong here. Menus are also exempt from the visibility test because a closed popup
            // is hidden.
            if (w->isWindow() && !qobject_cast<QMenu *>(w)) continue;
            if (!qobject_cast<QMenu *>(w) && !alaVista(w, v)) continue;
            anota(donde, w->toolTip());
            // Each widget takes at most one branch of this chain; a continue inside a branch also
            // skips that widget's menu title and actions below.
            if (auto *l = qobject_cast<QLabel *>(w)) {
                anota(donde, l->text());
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                anota(donde, b->text());
            } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
                anota(donde, g->title());
            } else if (auto *tb = qobject_cast<QTabBar *>(w)) {
                for (int i = 0; i < tb->count(); ++i) {
                    anota(donde, tb->tabText(i));
                    anota(donde, tb->tabToolTip(i));
                }
            } else if (auto *lk = qobject_cast<DBLookupCombo *>(w)) {
                anota(donde, lk->emptyText()); // the items are the clinic's data
            } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
                // Value lists of the filter and quick search hold data.
                const QString n = cb->objectName();
                // The agenda categories are the clinic's own names.
                if (n.startsWith(QLatin1String("LST_")) || n == QLatin1String("cbValor") ||
                    n == QLatin1String("Category") || cb->isEditable())
                    continue;
                for (int i = 0; i < cb->count(); ++i)
                    anota(donde, cb->itemText(i));
            } else if (auto *tw = qobject_cast<QTreeWidget *>(w)) {
                if (tw->objectName() == QLatin1String("ArbolPlan")) continue; // template folders: data
                for (QTreeWidgetItemIterator it(tw); *it; ++it)
                    anota(donde, (*it)->text(0));
            } else if (auto *lw = qobject_cast<QListWidget *>(w)) {
                for (int i = 0; i < lw->count(); ++i)
                    anota(donde, lw->item(i)->text());
            } else if (auto *tv = qobject_cast<QTableView *>(w)) {
                // A view without a model has no headers. Only columns the header does not hide are
                // read, so hidden data columns never count.
                if (!tv->model()) continue;
                for (int c = 0; c < tv->model()->columnCount(); ++c)
                    if (!tv->horizontalHeader()->isSectionHidden(c))
                        anota(donde, tv->model()->headerData(c, Qt::Horizontal).toString());
            } else if (auto *le = qobject_cast<QLineEdit *>(w)) {
                anota(donde, le->placeholderText());
            }
            if (auto *m = qobject_cast<QMenu *>(w)) anota(donde, m->title());
            anotaAcciones(donde, w->actions());
        }
        anotaAcciones(donde, v->actions());
        // Each MetaGrid's own menu is read as well, under the window name with " (grid menu)"
        // added.
        for (MetaGrid *g : v->findChildren<MetaGrid *>())
            anotaAcciones(donde + QStringLiteral(" (grid menu)"), g->menu()->actions());
    }

    // Saves idioma_<language>_<name>.png in the picture folder; m_idioma must already be set by
    // abreEn.
    void foto(QWidget *w, const QString &nombre)
    {
        QVERIFY(
            w->grab().save(carpetaCapturas() + QStringLiteral("/idioma_%1_%2.png").arg(m_idioma, nombre)));
    }

    /// A dialog opened by abre(): its texts and its picture, then it is closed.
    void dialogo(const QString &donde, const std::function<void()> &abre)
    {
        bool visto = false;
        // Armed before abre() because abre() blocks in exec(); the handler runs inside that loop,
        // and visto records that it did.
        alAbrirse([&](QDialog *d) {
            visto = true;
            QTest::qWait(20);
            recoge(d, donde);
            foto(d, donde);
            // Every page of a record window, for the eyes.
            if (auto *pc = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"))) {
                // Page 0 was photographed above, so pages from 1 are shown in turn with hidden
                // tabs skipped. The first page is restored before the dialog is closed.
                for (int i = 1; i < pc->count(); ++i) {
                    if (!pc->isTabVisible(i)) continue;
                    pc->setCurrentIndex(i);
                    QTest::qWait(20);
                    foto(d, donde + QStringLiteral(" page %1").arg(i));
                }
                pc->setCurrentIndex(0);
            }
        });
        abre();
        // Passes once the handler has run or no modal dialog remains, retrying for QTRY's default
        // five seconds; the window name is the failure message.
        QTRY_VERIFY2(visto || !QApplication::activeModalWidget(), qPrintable(donde));
    }

    // Creates each registered window with no parent and keeps only the TFBusqueda lists. Deletion
    // on close is turned off so the explicit delete at the end is the list's only end. Each list
    // is read with its filter panel open. Its edit, new, first quick-search and column-chooser
    // dialogs then go through dialogo, the first three only when their action is enabled.
    void listas()
    {
        for (const QString &clase : ventanasRegistradas()) {
            const FabricaVentana crea = fabricaVentana(clase);
            QWidget *w = crea(nullptr);
            auto *lista = qobject_cast<TFBusqueda *>(w);
            if (!lista) {
                // Record windows, pickers and dialogs are reached from the lists below.
                if (!qobject_cast<TFBuscar *>(w)) delete w;
                continue;
            }
            lista->setAttribute(Qt::WA_DeleteOnClose, false);
            lista->resize(1200, 760);
            lista->show();
            QVERIFY(QTest::qWaitForWindowExposed(lista));
            lista->muestraPanelFiltro();
            QTest::qWait(20);
            recoge(lista, clase);
            foto(lista, clase);
            lista->jvFiltro->hide();
            // A list under a filter shows it in words; a find that matches nothing says so.
            if (clase == QLatin1String("TFBscClientes")) {
                // On the client list, a filter of "ma" on the NOMBRE column and a search for "zzz"
                // put the filter wording and the no-match wording on screen. quitaFiltros then
                // clears both before the dialogs below.
                for (int c = 0; c < lista->modelo()->columnCount(); ++c)
                    if (lista->modelo()->column(c).campo == QLatin1String("NOMBRE"))
                        lista->modelo()->setColumnFilter(c, QStringLiteral("ma"));
                lista->Search->setText(QStringLiteral("zzz"));
                lista->buscaTexto(true);
                QTest::qWait(20);
                recoge(lista, clase + QStringLiteral(" filtered"));
                foto(lista, clase + QStringLiteral(" filtered"));
                lista->quitaFiltros();
            }
            if (lista->alEdit->isEnabled())
                dialogo(clase + QStringLiteral(" edit"), [lista] { lista->alEditExecute(); });
            if (lista->alNew->isEnabled())
                dialogo(clase + QStringLiteral(" new"), [lista] { lista->alNewExecute(); });
            if (!lista->mnBusquedas->actions().isEmpty())
                dialogo(clase + QStringLiteral(" quick search"),
                        [lista] { lista->mnBusquedas->actions().first()->trigger(); });
            dialogo(clase + QStringLiteral(" columns"), [lista] { lista->smDBGridUI->chooseColumns(); });
            delete lista;
        }
    }

    // Opens, over the main window, the windows the lists do not reach. The two name tests keep
    // TFBuscar pickers, TFERPaciente, and of the TFBsc lists only TFBscPendientes and TFBscCampos.
    // For example, TFBscClientes fails the first test, and any name other than TFERPaciente that
    // starts with neither TFBuscar nor TFBsc fails the second. Each kept window must be a QDialog.
    // A fixed set of auxiliary windows, the dates window and the about window follow.
    void otrasVentanas(QWidget *principal)
    {
        for (const QString &clase : ventanasRegistradas()) {
            if (clase.startsWith(QLatin1String("TFBsc")) && clase != QLatin1String("TFBscPendientes") &&
                clase != QLatin1String("TFBscCampos"))
                continue;
            // Record windows open over a record from their lists.
            if (!clase.startsWith(QLatin1String("TFBuscar")) && !clase.startsWith(QLatin1String("TFBsc")) &&
                clase != QLatin1String("TFERPaciente"))
                continue;
            QWidget *w = fabricaVentana(clase)(principal);
            auto *d = qobject_cast<QDialog *>(w);
            QVERIFY2(d, qPrintable(clase));
            dialogo(clase, [d] { d->exec(); });
            if (!qobject_cast<TFBuscar *>(w)) delete w; // pickers are kept for the run
        }
        for (const char *aux :
             {"TFFamilia", "TFSector", "TFFormaPago", "TFProvincias", "TFGrupo", "TFCuentas", "TFTipoGasto",
              "TFTipoIncidencia", "TFCat", "TFRecursos", "TFAgente", "TFEnviado"}) {
            // Held by a unique_ptr, so each auxiliary window is destroyed at the end of its loop
            // turn.
            std::unique_ptr<TFAux> w(creaVentanaAux(QLatin1String(aux), principal));
            QVERIFY2(w, aux);
            dialogo(QLatin1String(aux), [&w] { w->exec(); });
        }
        {
            TFFechas f(principal);
            dialogo(QStringLiteral("TFFechas"), [&f] { f.exec(); });
        }
        {
            TFAcerca a(principal);
            dialogo(QStringLiteral("TFAcerca"), [&a] { a.exec(); });
        }
    }

private slots:
    // Builds the demo database with the admin tool, allowing two minutes and failing with its
    // error output as the message. Both tables must hold over 500 texts and the same count; only
    // the counts are compared, not the keys.
    void initTestCase()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Data")));
        m_ruta = m_dir.filePath(QStringLiteral("Data/Datos25.fdb"));
        QProcess admin;
        admin.start(QStringLiteral(QUELMAR_ADMIN),
                    {QStringLiteral("create-db"), m_ruta, QStringLiteral("--demo")});
        QVERIFY(admin.waitForFinished(120000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        m_sink = std::make_unique<ScriptedSink>();
        const QHash<QString, QString> es = leeTabla(tabla(QStringLiteral("es")));
        const QHash<QString, QString> en = leeTabla(tabla(QStringLiteral("en")));
        QVERIFY2(es.size() > 500 && es.size() == en.size(),
                 qPrintable(QStringLiteral("%1 %2").arg(es.size()).arg(en.size())));
        // A Spanish text counts only if, once normalised, it has three or more characters and no
        // English text equals it. So "No" is too short, and a text shared by both tables is
        // dropped.
        QSet<QString> ingles;
        for (const QString &t : en)
            ingles.insert(limpio(t));
        for (auto it = es.cbegin(); it != es.cend(); ++it) {
            const QString t = limpio(it.value());
            // One-letter captions and words that are English too ("General") are no evidence.
            if (t.size() < 3 || ingles.contains(t)) continue;
            m_espanol.insert(t);
        }
        qputenv("QUELMAR_NO_OPEN", "1");
        registraVentanas();
    }
    void cleanupTestCase()
    {
        instalaTraduccionesQt(QString());
        m_datos.reset();
    }

    // The Spanish table turns the toolkit Spanish too; the English one leaves Qt's own texts.
    void botonesDelSistema_data()
    {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("si");
        QTest::addColumn<QString>("no");
        QTest::newRow("es") << QStringLiteral("es") << QStringLiteral("Sí") << QStringLiteral("No");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Yes") << QStringLiteral("No");
    }
    // The message box is built after abreEn, so its buttons follow the language just loaded;
    // limpio strips mnemonic ampersands before comparing.
    void botonesDelSistema()
    {
        QFETCH(QString, idioma);
        QFETCH(QString, si);
        QFETCH(QString, no);
        abreEn(idioma);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(limpio(box.button(QMessageBox::Yes)->text()), si);
        QCOMPARE(limpio(box.button(QMessageBox::No)->text()), no);
    }

    void ningunaVentanaEnEspanol_data()
    {
        QTest::addColumn<QString>("idioma");
        QTest::newRow("en") << QStringLiteral("en");
        // Spanish only gives the pictures to compare with.
        QTest::newRow("es") << QStringLiteral("es");
    }
    // The main window is shown first because the dialogs in otrasVentanas are parented to it. It
    // is destroyed with its scope before the findings are judged. Only the English row can fail;
    // the Spanish row still gathers texts and pictures.
    void ningunaVentanaEnEspanol()
    {
        QFETCH(QString, idioma);
        abreEn(idioma);
        // Findings are kept per language, so anything from an earlier row is dropped here.
        m_encontrados.clear();
        m_vistos.clear();
        {
            TFPrincipal principal;
            principal.resize(1280, 800);
            principal.show();
            QVERIFY(QTest::qWaitForWindowExposed(&principal));
            recoge(&principal, QStringLiteral("TFPrincipal"));
            foto(&principal, QStringLiteral("TFPrincipal"));
            listas();
            otrasVentanas(&principal);
        }
        if (idioma == QLatin1String("en"))
            QVERIFY2(m_encontrados.isEmpty(), qPrintable(QStringLiteral("Spanish in English windows:\n") +
                                                         m_encontrados.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestIdioma)
#include "test_idioma.moc"
