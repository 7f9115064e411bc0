// The agenda window offscreen on a real database: appointments moved across days and resized
// with the mouse land on the rows of the grid, a drop outside the days changes nothing, double
// click books through the dialog, Delete asks first; and the views as a user sees them.
#include "agenda/lib01_agenda.h"
#include "agenda/tfagenda.h"
#include "agenda/tfcfgagen.h"
#include "agenda/tvpzeosdatastore.h"
#include "agenda/ui/tdlgeventedit.h"
#include "agenda/ui/vistasagenda.h"
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "testkit.h"

#include "shell/dbcombobox.h"
#include "shell/dbedit.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

QDateTime dt(const QDate &d, int h, int m = 0)
{
    // Seconds are always zero.
    return QDateTime(d, QTime(h, m));
}

// Inserts an appointment that ends minutos after it starts; for example, 10:00 with 30 gives
// 10:30. FACTURA and REPETIR are set to 0.
void cita(Database &db, int id, int recurso, const QDateTime &i, int minutos, const QString &desc,
          int ficha = 0, int cat = 0)
{
    db.exec(QStringLiteral(
                "INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, DESCRIPCION, FICHA, CATEGORIA, FACTURA, "
                "REPETIR) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
            {id, recurso, i, i.addSecs(minutos * 60), desc, ficha, cat});
}

// Returns the stored start and end. If the row is gone, it returns a pair of invalid date-times.
QPair<QDateTime, QDateTime> horas(Database &db, int id)
{
    const auto r = db.exec(QStringLiteral("SELECT F_INICIO, F_FIN FROM AGENDA WHERE ID = ?"), {id});
    if (r.rows.isEmpty()) return {};
    return {r.rows[0][0].toDateTime(), r.rows[0][1].toDateTime()};
}

} // namespace

class TestTFAgenda : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    // 10 June 2024 is a Monday, so the week view starts on it.
    const QDate lunes{2024, 6, 10};

    Database &db() { return Datos()->db(); }

    // The agenda on the week of 10 June 2024, 15-minute rows, at a size a desk screen has.
    std::unique_ptr<TFAgenda> abre(QWidget *pagina = nullptr)
    {
        // The fixed size keeps the pixel positions worked out with horaEn and rectCita inside the
        // visible grid. If the window is not exposed offscreen, that is only a warning.
        auto w = std::make_unique<TFAgenda>();
        w->resize(1300, 820);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        w->Calendario->setSelectedDate(lunes);
        if (pagina) w->Paginas->setCurrentWidget(pagina);
        return w;
    }

private slots:
    void init()
    {
        fx.abre();
        // Releasing the store first means no appointment cached by an earlier test leaks into this
        // one.
        liberaVpDataStore();
        // With 15-minute rows, one VistaDia::kFila is a quarter hour, so four rows make an hour.
        // ZEmp is reopened so the windows read the new settings.
        db().exec(QStringLiteral("UPDATE EMPRESA SET GRANULARITY = 15, DIAS_DEF = 1"));
        Datos()->ZEmp->reopen(QStringLiteral("SELECT * FROM EMPRESA"));
        db().exec(QStringLiteral("INSERT INTO RECURSOS (ID, DESCRIPCION) VALUES (2, 'Dra. Martínez')"));
        db().exec(QStringLiteral("UPDATE RECURSOS SET DESCRIPCION = 'Dr. López' WHERE ID = 1"));
    }
    void cleanup()
    {
        liberaVpDataStore();
        fx.cierra();
    }

    // The agenda reports: the group's reports under the root, preview and design only on a
    // report, and the days the view shows as the report's range.
    void reportsTreeTakesTheViewsRange()
    {
        struct Llamada
        {
            QString plantilla, vista;
            QDate desde, hasta;
        };
        QVector<Llamada> vistas;
        QStringList disenos;
        // The print and design hooks are replaced by lambdas that record their arguments. They are
        // reset to nullptr at the end of the test.
        TFAgenda::imprimeInformeAgenda = [&](const QString &p, const QString &v, bool, const QDate &d,
                                             const QDate &h) {
            vistas.append({p, v, d, h});
        };
        TFAgenda::disenaInformeAgenda = [&](const QString &p, const QString &) { disenos << p; };
        auto w = abre();
        QTreeWidget *t = w->ArbolInf;
        QCOMPARE(t->topLevelItemCount(), 1);
        QTreeWidgetItem *raiz = t->topLevelItem(0);
        QCOMPARE(raiz->childCount(), 2);
        t->setCurrentItem(raiz);
        // With the root selected, both buttons are disabled and previewInforme returns false.
        QVERIFY(!w->btPreview->isEnabled() && !w->btDesign->isEnabled());
        QVERIFY(!w->previewInforme(false));
        t->setCurrentItem(raiz->child(0));
        QVERIFY(w->btPreview->isEnabled() && w->btDesign->isEnabled());

        // The expected range for each page: the day page gives the selected day, the week page
        // gives seven days from Monday, the month page gives the whole month, and the list page
        // gives the selected day.
        const QPair<QWidget *, QPair<QDate, QDate>> casos[] = {
            {w->pgDia, {lunes, lunes}},
            {w->pgSemana, {lunes, lunes.addDays(6)}},
            {w->pgMes, {QDate(2024, 6, 1), QDate(2024, 6, 30)}},
            {w->pgBrowse, {lunes, lunes}},
        };
        // Wednesday 12 June is selected. The week page still reports Monday 10 to Sunday 16, and
        // the month page June 1 to 30. The day and list pages are set back to Monday first.
        w->Calendario->setSelectedDate(lunes.addDays(2));
        for (const auto &c : casos) {
            w->Paginas->setCurrentWidget(c.first);
            if (c.first == w->pgDia || c.first == w->pgBrowse) w->Calendario->setSelectedDate(lunes);
            QTest::mouseClick(w->btPreview, Qt::LeftButton);
            // The first report uses template ag1 on view VAGENDA.
            QCOMPARE(vistas.last().plantilla, QStringLiteral("ag1"));
            QCOMPARE(vistas.last().vista, QStringLiteral("VAGENDA"));
            QCOMPARE(qMakePair(vistas.last().desde, vistas.last().hasta), c.second);
        }
        // A double click on the tasks report previews it; design opens its template.
        emit t->itemDoubleClicked(raiz->child(1), 0);
        QCOMPARE(vistas.last().vista, QStringLiteral("VTAREAS"));
        t->setCurrentItem(raiz->child(1));
        QTest::mouseClick(w->btDesign, Qt::LeftButton);
        QCOMPARE(disenos, QStringList{QStringLiteral("tr1")});
        TFAgenda::imprimeInformeAgenda = nullptr;
        TFAgenda::disenaInformeAgenda = nullptr;
    }

    // The month page reads the months it is moved to and what a reload emptied, and switching
    // pages or stepping weeks past the window keeps the views in step with the store.
    void monthAndWeekPagesReadTheirOwnDays()
    {
        cita(db(), 120, 1, dt(QDate(2024, 10, 16), 10), 30, QStringLiteral("Octubre"));
        cita(db(), 121, 1, dt(QDate(2024, 8, 26), 9), 30, QStringLiteral("Agosto"));
        auto w = abre();
        w->Paginas->setCurrentWidget(w->pgMes);
        // Four clicks of Next move the month page from June to October.
        for (int k = 0; k < 4; ++k) // June to October on the month page
            w->btSiguiente->click();
        // The repaint must leave the store holding appointment 120 from October.
        w->repaint();
        QCOMPARE(w->fecha().month(), 10);
        QVERIFY(VpDataStore().cita(120));
        // A reload (the window activated again) on the month page reads the month back.
        w->recarga();
        w->repaint();
        QVERIFY(VpDataStore().cita(120));
        // Week by week back to August on the week page: the appointment is laid out there.
        w->Calendario->setSelectedDate(QDate(2024, 10, 16));
        w->Paginas->setCurrentWidget(w->pgSemana);
        w->vistaSemana->muestraHora(QTime(8, 0));
        QVERIFY(!w->vistaSemana->rectCita(120).isEmpty());
        // From the week of 14 October, seven weeks back lands on Monday 26 August (14 October
        // minus 49 days).
        for (int k = 0; k < 7; ++k)
            w->btAnterior->click();
        w->repaint();
        QCOMPARE(w->vistaSemana->primerDia(), QDate(2024, 8, 26));
        QVERIFY(!w->vistaSemana->rectCita(121).isEmpty());
        // The October appointment is no longer laid out, because rectCita returns an empty
        // rectangle for days not shown.
        QVERIFY(w->vistaSemana->rectCita(120).isEmpty());
    }

    void dragAcrossDaysAndResizeFollowTheGrid()
    {
        cita(db(), 100, 1, dt(lunes, 10), 30, QStringLiteral("Revisión"));
        auto w = abre();
        w->Paginas->setCurrentWidget(w->pgSemana);
        VistaDia *v = w->vistaSemana;
        QCOMPARE(v->primerDia(), lunes);
        QCOMPARE(v->dias(), 7);
        // Scrolling so 08:00 is at the top keeps the 10:00 appointment in view.
        v->muestraHora(QTime(8, 0));
        QRect r = v->rectCita(100);
        QVERIFY(!r.isEmpty());
        // Two days to the right and four rows (an hour) down.
        const QPoint p0 = r.center();
        const QDateTime t0 = v->horaEn(p0);
        // Four 15-minute rows are one hour.
        QPoint p1 = p0 + QPoint(0, 4 * VistaDia::kFila);
        // Find the column of Wednesday by asking the view.
        while (v->horaEn(p1).date() < lunes.addDays(2))
            p1.rx() += 5;
        QCOMPARE(v->horaEn(p1), t0.addDays(2).addSecs(3600));
        QTest::mousePress(v, Qt::LeftButton, {}, p0);
        // A small first move starts the drag before the long move.
        QTest::mouseMove(v, p0 + QPoint(10, 10));
        QTest::mouseMove(v, p1);
        QTest::mouseRelease(v, Qt::LeftButton, {}, p1);
        // Monday 10:00 to 10:30 becomes Wednesday 11:00 to 11:30, keeping its length.
        QCOMPARE(horas(db(), 100), qMakePair(dt(lunes.addDays(2), 11), dt(lunes.addDays(2), 11, 30)));

        // Resize by the bottom edge: two rows down is half an hour longer.
        r = v->rectCita(100);
        QVERIFY(!r.isEmpty());
        // Pressing 2 px above the bottom edge grabs the edge rather than the body of the
        // appointment.
        const QPoint b0(r.center().x(), r.bottom() - 2);
        // Two rows add 30 minutes, so the end goes from 11:30 to 12:00.
        const QPoint b1 = b0 + QPoint(0, 2 * VistaDia::kFila);
        QTest::mousePress(v, Qt::LeftButton, {}, b0);
        QTest::mouseMove(v, b0 + QPoint(0, 6));
        QTest::mouseMove(v, b1);
        QTest::mouseRelease(v, Qt::LeftButton, {}, b1);
        QCOMPARE(horas(db(), 100), qMakePair(dt(lunes.addDays(2), 11), dt(lunes.addDays(2), 12)));

        // Dropped over the hour column, outside the days: nothing changes.
        r = v->rectCita(100);
        QTest::mousePress(v, Qt::LeftButton, {}, r.center());
        QTest::mouseMove(v, r.center() + QPoint(10, 10));
        // x = 10 lies in the hour column, left of the days.
        QTest::mouseMove(v, QPoint(10, r.center().y()));
        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(10, r.center().y()));
        QCOMPARE(horas(db(), 100), qMakePair(dt(lunes.addDays(2), 11), dt(lunes.addDays(2), 12)));
    }

    void dayViewMoveRefusedWhenAnotherWorkstationChangedIt()
    {
        cita(db(), 110, 1, dt(lunes, 9), 30, QStringLiteral("Control"));
        // The default page is the one that shows vistaDia.
        auto w = abre(nullptr);
        VistaDia *v = w->vistaDia;
        v->muestraHora(QTime(8, 0));
        const QRect r = v->rectCita(110);
        QVERIFY(!r.isEmpty());
        // Meanwhile another workstation stored a change of it.
        db().exec(
            QStringLiteral("UPDATE AGENDA SET F_INICIO = ?, F_FIN = ?, REVISION = COALESCE(REVISION, 0) + 1 "
                           "WHERE ID = 110"),
            {dt(lunes, 16), dt(lunes, 16, 30)});
        fx.sink->clear();
        const QPoint p1 = r.center() + QPoint(0, 2 * VistaDia::kFila);
        QTest::mousePress(v, Qt::LeftButton, {}, r.center());
        QTest::mouseMove(v, r.center() + QPoint(0, 8));
        QTest::mouseMove(v, p1);
        QTest::mouseRelease(v, Qt::LeftButton, {}, p1);
        // The move is refused with message 6310, which names the description, and the database
        // keeps 16:00.
        QCOMPARE(fx.sink->last(), buscaTraduccion(6310).arg(QStringLiteral("Control")));
        QCOMPARE(horas(db(), 110), qMakePair(dt(lunes, 16), dt(lunes, 16, 30)));
        // The view now shows what the database holds.
        QVERIFY(v->rectCita(110).top() > r.top());
    }

    void doubleClickBooksAndDeleteAsksFirst()
    {
        auto w = abre();
        VistaDia *v = w->vistaDia;
        v->muestraHora(QTime(8, 0));
        // 40 px right of the hour column and four rows below the header. With 08:00 at the top and
        // 15-minute rows, that point is 09:00.
        QPoint p(VistaDia::kHoras + 40, VistaDia::kCabecera + 4 * VistaDia::kFila + 5); // 09:00
        QCOMPARE(v->horaEn(p), dt(lunes, 9));
        // The handler runs when the dialog opens. It checks the prefilled 09:00 to 09:30, types a
        // description and accepts.
        manejo::alAbrirse<TDlgEventEdit>([](TDlgEventEdit *d) {
            QCOMPARE(d->StartTime->currentText(), QStringLiteral("09:00"));
            QCOMPARE(d->EndTime->currentText(), QStringLiteral("09:30"));
            d->DescriptionEdit->setText(QStringLiteral("Primera visita"));
            d->accept();
        });
        QTest::mouseDClick(v, Qt::LeftButton, {}, p);
        const int id =
            db().scalar(QStringLiteral("SELECT ID FROM AGENDA WHERE DESCRIPCION = 'Primera visita'")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(horas(db(), id), qMakePair(dt(lunes, 9), dt(lunes, 9, 30)));

        // Select it, press Delete, say no: it stays; say yes: it goes.
        QTest::mouseClick(v, Qt::LeftButton, {}, v->rectCita(id).center());
        QCOMPARE(v->seleccionada(), id);
        // The answers are used in order: the first confirmation gets no, the second gets yes.
        fx.sink->confirmAnswers = {false, true};
        QTest::keyClick(v, Qt::Key_Delete);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        // The appointment is clicked again so it is selected before the second Delete.
        QTest::mouseClick(v, Qt::LeftButton, {}, v->rectCita(id).center());
        QTest::keyClick(v, Qt::Key_Delete);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 0);
        QCOMPARE(fx.sink->shown.front().kind, QStringLiteral("confirm"));
    }

    void dialogKeepsWhatWasTypedWhenRefused()
    {
        cita(db(), 120, 1, dt(lunes, 10, 53), 30, QStringLiteral("X"));
        TVpZeosDataStore &st = VpDataStore();
        // The appointment is loaded into the store before the dialog is built on it.
        QVERIFY(LoadEvent(120));
        TDlgEventEdit d(st, 120);
        // 10:53 rounds to no entry; the end 11:23 to 11:30.
        QCOMPARE(d.StartTime->currentIndex(), -1);
        QCOMPARE(d.EndTime->currentText(), QStringLiteral("11:30"));
        // An end before the start makes accept() show error 6301. The typed times stay, and the
        // row is left unchanged.
        d.StartTime->setEditText(QStringLiteral("12:00"));
        d.EndTime->setEditText(QStringLiteral("11:00"));
        // Repetir is chosen by its item data 2. That value is only stored once the accept
        // succeeds.
        d.Repetir->setCurrentIndex(d.Repetir->findData(2));
        d.accept();
        QVERIFY(d.lbError->isVisibleTo(&d));
        QCOMPARE(d.lbError->text(), buscaTraduccion(6301));
        QCOMPARE(d.StartTime->currentText(), QStringLiteral("12:00"));
        QCOMPARE(horas(db(), 120), qMakePair(dt(lunes, 10, 53), dt(lunes, 11, 23)));
        d.EndTime->setEditText(QStringLiteral("12:45"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(horas(db(), 120), qMakePair(dt(lunes, 12), dt(lunes, 12, 45)));
        QCOMPARE(db().scalar(QStringLiteral("SELECT REPETIR FROM AGENDA WHERE ID = 120")).toInt(), 2);
    }

    // The patient window books, changes and deletes the patient's appointments.
    void patientWindowAppointments()
    {
        db().exec(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (4242, 'Sanz, Eva', 1, 0)"));
        // buscaCli makes 4242 the current patient, and TFClientes then shows that patient.
        QVERIFY(buscaCli(4242));
        TFClientes w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgAgenda);
        manejo::alAbrirse<TDlgEventEdit>([](TDlgEventEdit *d) {
            // The dialog opened from the patient window comes with the patient's name filled in.
            QCOMPARE(d->DBCliente->text(), QStringLiteral("Sanz, Eva"));
            d->DescriptionEdit->setText(QStringLiteral("Desde la ficha"));
            d->StartDate->setDate(QDate(2024, 6, 12));
            d->StartTime->setEditText(QStringLiteral("17:00"));
            d->EndTime->setEditText(QStringLiteral("17:45"));
            d->accept();
        });
        QTest::mouseClick(w.btAddAgen, Qt::LeftButton);
        const auto r = db().exec(QStringLiteral("SELECT ID, FICHA, F_INICIO, F_FIN FROM AGENDA"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][1].toInt(), 4242);
        QCOMPARE(r.rows[0][2].toDateTime(), dt(QDate(2024, 6, 12), 17));
        QCOMPARE(r.rows[0][3].toDateTime(), dt(QDate(2024, 6, 12), 17, 45));
        // ZAgenCli, the patient's appointment list, is refreshed after both booking and deleting.
        QCOMPARE(Datos()->ZAgenCli->recordCount(), 1);
        fx.sink->confirmAnswers = {true};
        QTest::mouseClick(w.btDelAgen, Qt::LeftButton);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 0);
        QCOMPARE(Datos()->ZAgenCli->recordCount(), 0);
    }

    // Agenda settings: the rows chosen apply to the day view; closing otherwise keeps the row.
    void settingsApplyAndCloseDiscards()
    {
        // With PASS_SMS null, the test button starts disabled.
        db().exec(QStringLiteral("UPDATE EMPRESA SET USR_SMS = 'u', TEXTO_SMS = 't', PASS_SMS = NULL"));
        Datos()->ZEmp->reopen(QStringLiteral("SELECT * FROM EMPRESA"));
        auto w = abre();
        manejo::alAbrirse<TFCfgAgen>([](TFCfgAgen *d) {
            QVERIFY(!d->btTest->isEnabled());
            manejo::teclea(d->DBPassSMS, QStringLiteral("secreto"));
            // Leaving the field commits the typed password, and only then does the test button
            // enable.
            manejo::sal(d->DBPassSMS);
            QVERIFY(d->btTest->isEnabled());
            QCOMPARE(d->DBPassSMS->echoMode(), QLineEdit::Password);
            const int i20 = d->JvDBGran->findText(QStringLiteral("20 min."));
            d->JvDBGran->setCurrentIndex(i20);
            // setCurrentIndex does not emit activated, so it is emitted here to count as the
            // user's choice.
            emit d->JvDBGran->activated(i20); // as a choice with the mouse
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        });
        // ajustes() opens the dialog, and the registered handler runs inside it.
        w->ajustes();
        QCOMPARE(db().scalar(QStringLiteral("SELECT GRANULARITY FROM EMPRESA")).toInt(), 20);
        QCOMPARE(dbText(db().scalar(QStringLiteral("SELECT PASS_SMS FROM EMPRESA"))),
                 QStringLiteral("secreto"));
        QCOMPARE(w->vistaDia->granularidad(), 20);
        manejo::alAbrirse<TFCfgAgen>([](TFCfgAgen *d) {
            const int i60 = d->JvDBGran->findText(QStringLiteral("60 min."));
            d->JvDBGran->setCurrentIndex(i60);
            emit d->JvDBGran->activated(i60); // as a choice with the mouse
            // Closing without OK keeps 20 minutes both in EMPRESA and in the view.
            d->close();
        });
        w->ajustes();
        QCOMPARE(db().scalar(QStringLiteral("SELECT GRANULARITY FROM EMPRESA")).toInt(), 20);
        QCOMPARE(w->vistaDia->granularidad(), 20);
        // A value outside the list leaves half-hour rows.
        db().exec(QStringLiteral("UPDATE EMPRESA SET GRANULARITY = 25"));
        Datos()->ZEmp->reopen(QStringLiteral("SELECT * FROM EMPRESA"));
        w->aplicaAjustes();
        // 25 is not among the choices, so the view falls back to 30.
        QCOMPARE(w->vistaDia->granularidad(), 30);
    }

    // The views as the front desk sees them, in both languages.
    void capturas()
    {
        const QDate hoy = QDate::currentDate();
        // The Monday of the current week: dayOfWeek runs 1 to 7, so a Thursday (4) goes back 3
        // days.
        const QDate l = hoy.addDays(1 - hoy.dayOfWeek());
        db().exec(QStringLiteral("UPDATE EMPRESA SET GRANULARITY = 30, DIAS_DEF = 3"));
        Datos()->ZEmp->reopen(QStringLiteral("SELECT * FROM EMPRESA"));
        const QStringList pacientes{QStringLiteral("García Pérez, Lucía"),
                                    QStringLiteral("Núñez Ortiz, Pablo"), QStringLiteral("Ruiz Sanz, Carmen"),
                                    QStringLiteral("Moreno Gil, Álvaro"),
                                    QStringLiteral("Iglesias Vidal, Marta")};
        for (int i = 0; i < pacientes.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, 1, 0)"),
                      {9000 + i, pacientes[i]});
        const QStringList motivos{QStringLiteral("Primera visita"), QStringLiteral("Revisión"),
                                  QStringLiteral("Fisioterapia"), QStringLiteral("Limpieza dental"),
                                  QStringLiteral("Control analítica")};
        int id = 500;
        for (int d = 0; d < 5; ++d)
            for (int k = 0; k < 6; ++k) {
                // Hours spread over 9 to 18. For example, d = 1 and k = 2 give (14 + 3) % 10 = 7,
                // so 16:00, and (k % 2) * 30 = 0 minutes. The length is 30 + 15 * 2 = 60 minutes.
                const int h = 9 + (k * 7 + d * 3) % 10;
                // Patients cycle through 9000 to 9004, and categories through (k + d) % 6.
                cita(db(), ++id, 1, dt(l.addDays(d), h, (k % 2) * 30), 30 + 15 * (k % 3),
                     motivos[(k + d) % 5], 9000 + (k + 2 * d) % 5, (k + d) % 6);
            }
        cita(db(), ++id, 1, dt(l.addDays(1), 9), 60, QStringLiteral("Sesión de grupo"), 0, 4); // overlaps
        // A 90-minute meeting on Monday at 13:00 with no patient (ficha 0).
        cita(db(), ++id, 1, dt(l, 13), 90, QStringLiteral("Reunión de equipo"), 0, 8);
        QDir().mkpath(QStringLiteral("capturas"));
        // For each language, the default locale is set and the text table is loaded from the
        // install directory. The check fails if that file cannot be loaded.
        for (const char *idioma : {"es", "en"}) {
            QLocale::setDefault(QLocale(QLatin1String(idioma)));
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFAgenda w;
            w.resize(1400, 860);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.Calendario->setSelectedDate(hoy);
            for (QWidget *p : {w.pgDia, w.pgSemana, w.pgMes, w.pgBrowse}) {
                w.Paginas->setCurrentWidget(p);
                w.vistaDia->muestraHora(QTime(8, 0));
                w.vistaSemana->muestraHora(QTime(8, 0));
                QCoreApplication::processEvents();
                // Files are saved under capturas/ in the working directory as
                // agenda_<page>_<language>.png. A page without an objectName is named lista.
                w.grab().save(QStringLiteral("capturas/agenda_%1_%2.png")
                                  .arg(p->objectName().isEmpty() ? QStringLiteral("lista") : p->objectName(),
                                       QLatin1String(idioma)));
            }
            // 501 is the first generated appointment: Monday, k = 0, so 09:00 for 30 minutes.
            QVERIFY(LoadEvent(501));
            TDlgEventEdit d(VpDataStore(), 501, &w);
            d.show();
            QCoreApplication::processEvents();
            d.grab().save(QStringLiteral("capturas/cita_%1.png").arg(QLatin1String(idioma)));
        }
        // The default locale and the texts are reset, so later tests in this process do not see
        // them.
        QLocale::setDefault(QLocale::c());
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestTFAgenda)
#include "test_tfagenda.moc"
