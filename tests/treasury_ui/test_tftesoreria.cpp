// The treasury window over a year of invoices and expenses: every figure it shows is checked
// against sums the test asks the views for itself; the quarter and the one-month filter; the
// declaration's threshold with a proforma that must not count; the charts drawn from the months.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "testkit.h"
#include "treasury/charts/tftesoreria.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QPieSeries>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <cmath>

namespace {

// The year that both the year combo and every test sum use. Invoice 7, dated 2013-12-30, falls
// outside it.
constexpr int kAnio = 2014;

// BASEDES is total / 1.21 and IMPIVA is the remainder. For example, 121.00 gives 100.00 and 21.00.
// F_VENCIMIENTO is thirty days after the date. An invalid cobro becomes a null QVariant, so
// uncollected invoices store no F_COBRO.
void carga(Database &db)
{
    const QString fac = QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, NOMBRE, "
                                       "CIF, TOTAL, BASEDES, IMPIVA, IMPIRPF, "
                                       "PROFORMA, COBRADO, F_COBRO, F_VENCIMIENTO) VALUES (?, 'FV', ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    struct F
    {
        int id;
        const char *serie;
        QDate fecha;
        const char *nombre, *cif;
        double total;
        int proforma, cobrado;
        QDate cobro;
    };
    // No entries in March; May and June both have rows; one customer reaches 3005.06 exactly,
    // one stays at 3005.05, one would pass only with a proforma.
    const F fs[] = {
        {1, "A", {2014, 1, 10}, "Ana Gil", "12345678Z", 2000.00, 0, 1, {2014, 2, 1}},
        {2, "A", {2014, 5, 3}, "Ana Gil", "12345678Z", 1005.06, 0, 0, {}},
        {3, "A", {2014, 2, 14}, "Luis Vidal", "87654321X", 3005.05, 0, 1, {2014, 6, 30}},
        {4, "A", {2014, 6, 20}, "Pedro Sanz", "11111111H", 3000.00, 0, 0, {}},
        {5, "P", {2014, 6, 21}, "Pedro Sanz", "11111111H", 500.00, 1, 0, {}},
        {6, "A", {2014, 5, 28}, "Carmen Ruiz", "22222222J", 121.00, 0, 1, {2014, 5, 30}},
        {7, "A", {2013, 12, 30}, "Ana Gil", "12345678Z", 99.00, 0, 1, {2014, 1, 5}},
    };
    // NUMERO repeats the id and NUMDOCU joins the series and id, so invoice 5 becomes "P-5".
    for (const F &f : fs)
        db.exec(fac, {f.id, QLatin1String(f.serie), f.id,
                      QStringLiteral("%1-%2").arg(QLatin1String(f.serie)).arg(f.id), f.fecha,
                      QLatin1String(f.nombre), QLatin1String(f.cif), f.total, f.total / 1.21,
                      f.total - f.total / 1.21, 0.0, f.proforma, f.cobrado,
                      f.cobro.isValid() ? QVariant(f.cobro) : QVariant(), f.fecha.addDays(30)});
    const QString gas =
        QStringLiteral("INSERT INTO GASTOS (ID, TIPO, REFERENCIA, FECHA, NOMBRE, CIF, TOTAL, BASEDES, "
                       "IMPIVA, IMPIRPF, PAGADO, F_PAGADO) VALUES (?, 'FC', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Expense 101 is 3100.00 = 2561.98 + 538.02, paid in April; its supplier is the one expected
    // in the declaration. Expense 102 carries no VAT, has 120.00 of IRPF and stays unpaid.
    db.exec(gas, {101, QStringLiteral("G-1"), QDate(2014, 4, 2), QStringLiteral("Suministros SL"),
                  QStringLiteral("B11111111"), 3100.00, 2561.98, 538.02, 0.0, 1, QDate(2014, 4, 10)});
    db.exec(gas, {102, QStringLiteral("G-2"), QDate(2014, 6, 5), QStringLiteral("Alquileres SA"),
                  QStringLiteral("A22222222"), 800.00, 800.0, 0.0, 120.0, 0, QVariant()});
}

// Sums asked of the views by the test itself, by month.
QMap<int, std::pair<double, double>> sumas(Database &db, const QString &vista, const QString &meses = {})
{
    // The view name and year are placed straight into the SQL text. With meses "4,5,6" the query
    // becomes "... WHERE ANIO = 2014 AND MES IN (4,5,6) GROUP BY MES". Months without rows are
    // absent from the map.
    QString sql =
        QStringLiteral("SELECT MES, SUM(DEBE), SUM(HABER) FROM %1 WHERE ANIO = %2").arg(vista).arg(kAnio);
    if (!meses.isEmpty()) sql += QStringLiteral(" AND MES IN (%1)").arg(meses);
    sql += QStringLiteral(" GROUP BY MES");
    QMap<int, std::pair<double, double>> out;
    for (const auto &r : db.exec(sql).rows)
        out.insert(r[0].toInt(), {r[1].toDouble(), r[2].toDouble()});
    return out;
}

bool igual(double a, double b)
{
    // The tolerance is half a cent, which absorbs rounding from the divisions in carga. 3005.06
    // and 3005.05 differ by 0.01 and so still count as different.
    return std::fabs(a - b) < 0.005;
}

} // namespace

class TestTFTesoreria : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return fx.datos->db(); }
    // The year is chosen by its data before the window is shown. findData returns -1 if 2014 is
    // missing, which leaves no year selected. cargaPagina is called explicitly after the pending
    // events have run.
    std::unique_ptr<TFTesoreria> abre()
    {
        auto w = std::make_unique<TFTesoreria>();
        w->cbYear->setCurrentIndex(w->cbYear->findData(kAnio));
        w->show();
        QCoreApplication::processEvents();
        w->cargaPagina();
        return w;
    }
    void compruebaMeses(TFTesoreria &w, const QString &vista, const QString &meses, int desde, int hasta)
    {
        // Months missing from the view's sums default to 0/0, which is how March is checked.
        const auto esperado = sumas(db(), vista, meses);
        // The window must show one row for each month from desde to hasta, in order. The second
        // quarter gives 6 - 4 + 1 = 3 rows.
        QCOMPARE(w.meses().size(), hasta - desde + 1);
        for (int i = 0; i < w.meses().size(); ++i) {
            const FilaMes &m = w.meses()[i];
            QCOMPARE(m.mes, desde + i);
            const auto e = esperado.value(m.mes, {0.0, 0.0});
            QVERIFY2(igual(m.debe, e.first) && igual(m.haber, e.second),
                     qPrintable(QStringLiteral("%1 month %2: %3/%4, the view says %5/%6")
                                    .arg(vista)
                                    .arg(m.mes)
                                    .arg(m.debe)
                                    .arg(m.haber)
                                    .arg(e.first)
                                    .arg(e.second)));
        }
    }

private slots:
    void init()
    {
        fx.abre();
        // After the data module, which loads the table its settings name.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        carga(db());
    }
    void cleanup() { fx.cierra(); }

    // The whole year in each mode: twelve months, March with nothing, every month as the view
    // sums it; the journal holds the year's rows, by date.
    void anioEntero()
    {
        auto w = abre();
        // Each mode button switches the view that vistaDiario names, and that view is checked in
        // turn. Index 2 of meses is March.
        for (QToolButton *b : {w->btIngGas, w->btCobPag, w->btPrev}) {
            b->click();
            const QString vista = vistaDiario(w->modo());
            compruebaMeses(*w, vista, {}, 1, 12);
            QCOMPARE(w->meses()[2].debe, 0.0);
            QCOMPARE(w->meses()[2].haber, 0.0);
            const int filas =
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ANIO = %2").arg(vista).arg(kAnio))
                    .toInt();
            QCOMPARE(w->diario()->recordCount(), filas);
            // antes starts invalid, so the first date passes. Each later row must not be earlier
            // than the one before it.
            QDate antes;
            for (int r = 0; r < filas; ++r) {
                const QDate f =
                    w->diario()->valueAt(r, w->diario()->fieldIndex(QStringLiteral("FECHA"))).toDate();
                QVERIFY(!antes.isValid() || antes <= f);
                antes = f;
            }
        }
        // A proforma is no income.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VDIARIO WHERE ID = 5 AND IG = 1")).toInt(),
                 0);
    }

    // The second quarter: April to June only; the one-month filter shows the month chosen.
    void trimestreYMes()
    {
        auto w = abre();
        // Index 2 is taken as the second quarter, which the check of months 4 to 6 confirms.
        w->cbTrimestre->setCurrentIndex(2);
        w->cargaPagina();
        compruebaMeses(*w, QStringLiteral("VDIARIO"), QStringLiteral("4,5,6"), 4, 6);
        const int iMes = w->diario()->fieldIndex(QStringLiteral("MES"));
        QVERIFY(w->diario()->recordCount() > 0);
        for (int r = 0; r < w->diario()->recordCount(); ++r) {
            const int m = w->diario()->valueAt(r, iMes).toInt();
            QVERIFY(m >= 4 && m <= 6);
        }
        // The month grid starts at April in this quarter, so row 1 is May and row 2 is June.
        w->smDBGridMes->setCurrentCell(1, 0); // May
        w->btFilter->setChecked(true);
        QCOMPARE(w->diario()->recordCount(),
                 db().scalar(QStringLiteral("SELECT COUNT(*) FROM VDIARIO WHERE ANIO = 2014 AND MES = 5"))
                     .toInt());
        // With the filter still on, moving to another month refilters the journal without toggling
        // the button.
        w->smDBGridMes->setCurrentCell(2, 0); // June
        QVERIFY(w->diario()->recordCount() > 0);
        for (int r = 0; r < w->diario()->recordCount(); ++r)
            QCOMPARE(w->diario()->valueAt(r, iMes).toInt(), 6);
    }

    // 3,005.06 in the year is declared, 3,005.05 is not, a proforma adds nothing; the quarters
    // add up to the year.
    void declaracion()
    {
        auto w = abre();
        w->pgPaginas->setCurrentWidget(w->pg347);
        // Every row's four quarterly amounts must add up to its IMPORTE. Ana Gil reaches 2000.00 +
        // 1005.06 = 3005.06 because her 2013 invoice is left out. Pedro Sanz stays at 3000.00
        // because the 500.00 proforma adds nothing. Luis Vidal at 3005.05 is left out. The
        // supplier B11111111 appears at 3100.00, making two entries in all.
        Dataset *d = w->declaracion();
        QMap<QString, double> importes;
        for (int r = 0; r < d->recordCount(); ++r) {
            const QString cif = d->valueAt(r, d->fieldIndex(QStringLiteral("CIF"))).toString();
            const double imp = d->valueAt(r, d->fieldIndex(QStringLiteral("IMPORTE"))).toDouble();
            double t = 0;
            for (const char *c : {"T1", "T2", "T3", "T4"})
                t += d->valueAt(r, d->fieldIndex(QLatin1String(c))).toDouble();
            QVERIFY(igual(t, imp));
            importes.insert(cif, imp);
        }
        QVERIFY(importes.contains(QStringLiteral("12345678Z")));
        QVERIFY(igual(importes.value(QStringLiteral("12345678Z")), 3005.06));
        QVERIFY(!importes.contains(QStringLiteral("87654321X")));
        QVERIFY(!importes.contains(QStringLiteral("11111111H")));
        QVERIFY(importes.contains(QStringLiteral("B11111111")));
        QCOMPARE(importes.size(), 2);
    }

    // The VAT page: the rows of the quarter with the view's own sums of the tax columns.
    void iva()
    {
        auto w = abre();
        w->cbTrimestre->setCurrentIndex(2);
        w->pgPaginas->setCurrentWidget(w->pgIva);
        Dataset *d = w->iva();
        // An aggregate query without GROUP BY always returns one row, so first() is safe to call
        // here.
        const auto r =
            db().exec(QStringLiteral("SELECT COUNT(*), SUM(IVA_R), SUM(IVA_S), SUM(IRPF_R) FROM VDIARIO "
                                     "WHERE ANIO = 2014 AND MES IN (4,5,6)"))
                .rows.first();
        QCOMPARE(d->recordCount(), r[0].toInt());
        double ivaR = 0, ivaS = 0, irpfR = 0;
        for (int i = 0; i < d->recordCount(); ++i) {
            ivaR += d->valueAt(i, d->fieldIndex(QStringLiteral("IVA_R"))).toDouble();
            ivaS += d->valueAt(i, d->fieldIndex(QStringLiteral("IVA_S"))).toDouble();
            irpfR += d->valueAt(i, d->fieldIndex(QStringLiteral("IRPF_R"))).toDouble();
        }
        QVERIFY(igual(ivaR, r[1].toDouble()) && igual(ivaS, r[2].toDouble()) &&
                igual(irpfR, r[3].toDouble()));
        // BASE_H is required to be the last column of the VAT dataset.
        QCOMPARE(d->fieldIndex(QStringLiteral("BASE_H")), d->fieldCount() - 1);
    }

    // Bars and pies drawn from the month rows.
    void graficos()
    {
        auto w = abre();
        // The first series must be bars with two sets of twelve values each. January's first value
        // equals the debe of month row 0.
        auto *bars = qobject_cast<QBarSeries *>(w->grafico()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().size(), 2);
        QCOMPARE(bars->barSets()[0]->count(), 12);
        QVERIFY(igual(bars->barSets()[0]->at(0), w->meses()[0].debe));
        // After btBarClick(3) the first series must be a pie. Its sum must equal the haber added
        // over all the month rows, and the chart title must be the text under key 569.
        w->btBarClick(3);
        auto *pie = qobject_cast<QPieSeries *>(w->grafico()->series().value(0));
        QVERIFY(pie);
        double suma = 0;
        for (const FilaMes &m : w->meses())
            suma += m.haber;
        QVERIFY(igual(pie->sum(), suma));
        QCOMPARE(w->grafico()->title(), buscaTraduccion(QStringLiteral("569")));
    }

    void capturas()
    {
        // For each language, the three pages are captured in turn. Each file name combines the
        // page's objectName with the language.
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            auto w = abre();
            for (QWidget *p : {w->pgIG, w->pg347, w->pgIva}) {
                w->pgPaginas->setCurrentWidget(p);
                QCoreApplication::processEvents();
                w->grab().save(QDir::current().filePath(
                    QStringLiteral("tesoreria_%1_%2.png").arg(p->objectName(), QLatin1String(idioma))));
            }
        }
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestTFTesoreria)
#include "test_tftesoreria.moc"
