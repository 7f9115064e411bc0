// Merged texts recorded as communications by two workstations at once, against a Firebird
// server on loopback (the test script starts it): new rows never share an id or a batch, and
// a communication run again on both never becomes two rows.
#include "data/database.h"
#include "data/dbcreate.h"
#include "mail/combinacion.h"
#include "testkit.h"

#include <QtTest>
#include <functional>
#include <set>

namespace {

// The workstations share these options: guardar on, template 3 and a fixed date, so only the
// subject differs between runs.
OpcionesMerge opciones(const QString &asunto)
{
    OpcionesMerge op;
    op.guardar = true;
    op.asunto = asunto;
    op.plantilla = 3;
    op.fecha = QDateTime(QDate(2026, 5, 4), QTime(9, 30));
    return op;
}

} // namespace

class TstCombinacionPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;

    // Counts through a connection of its own, so the result does not depend on any workstation
    // connection still being open.
    int cuenta(const QString &sql)
    {
        Database db(QStringLiteral("check"));
        db.open(m_loc);
        return db.scalar(sql).toInt();
    }

private slots:
    void initTestCase()
    {
        try {
            // The server database is created once for all tests; any exception ends the run with
            // its message, and cleanupTestCase deletes the file at the end.
            m_loc = makeServerTestDatabase(QStringLiteral("qmerge"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    void init()
    {
        Database db(QStringLiteral("setup"));
        db.open(m_loc);
        // Detail rows are deleted before the batches they belong to, so every test starts with
        // both tables empty.
        db.exec(QStringLiteral("DELETE FROM ENVIOS_DETALLE"));
        db.exec(QStringLiteral("DELETE FROM ENVIOS"));
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    // Each workstation records a run of 25 letters at the same moment.
    void dosTandasALaVez()
    {
        QVector<FilaMerge> filas[2];
        QString fallo[2];
        // Each workstation uses its own named connection; failures are stored in fallo and checked
        // only after both have finished.
        auto work = [&](int k) {
            Database db(QStringLiteral("ws%1").arg(k));
            try {
                db.open(m_loc);
                filas[k].resize(25);
                for (int i = 0; i < 25; ++i) {
                    // Record codes run 100 to 124 for workstation 0 and 200 to 224 for workstation
                    // 1, so each row's ORIGEN tells which run wrote it.
                    filas[k][i].codigo = 100 * (k + 1) + i;
                    filas[k][i].texto = QStringLiteral("carta %1-%2").arg(k).arg(i);
                }
                guardaComunicaciones(db, filas[k], opciones(QStringLiteral("Revisión %1").arg(k)));
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));
        std::set<int> ids;
        for (int k = 0; k < 2; ++k)
            for (const FilaMerge &f : filas[k])
                ids.insert(f.id);
        // 50 distinct ids across both runs means no id was handed out twice.
        QCOMPARE(int(ids.size()), 50);
        QVERIFY(filas[0][0].idEnvio != filas[1][0].idEnvio);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENVIOS")), 2);
        // Each batch must hold exactly its own 25 rows, checked by the code range 100*(k+1) to
        // 100*(k+1)+24.
        for (int k = 0; k < 2; ++k)
            QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE WHERE ENVIO = %1 AND "
                                           "ORIGEN BETWEEN %2 AND %3")
                                .arg(filas[k][0].idEnvio)
                                .arg(100 * (k + 1))
                                .arg(100 * (k + 1) + 24)),
                     25);
    }

    // Both reopen one stored letter and run it again at once: still one row, holding the text
    // of a run that reported success; a run that lost is told and keeps its row's id.
    void mismaComunicacionALaVez()
    {
        QVector<FilaMerge> base(1);
        base[0].codigo = 300;
        base[0].texto = QStringLiteral("original");
        {
            Database db(QStringLiteral("primero"));
            db.open(m_loc);
            guardaComunicaciones(db, base, opciones(QStringLiteral("Cita")));
        }
        // The base row is stored once; every round starts both workstations from copies of it that
        // carry its id.
        QVERIFY(base[0].id > 0);
        for (int vuelta = 0; vuelta < 5; ++vuelta) {
            QVector<FilaMerge> filas[2] = {base, base};
            bool hecho[2] = {false, false};
            QString fallo[2];
            auto work = [&](int k) {
                Database db(QStringLiteral("ws%1").arg(k));
                try {
                    db.open(m_loc);
                    // The short lock timeout makes a workstation blocked by the other's write end
                    // its run with an error rather than wait, and the catch below accepts that
                    // error.
                    db.setLockTimeout(2);
                    filas[k][0].texto = QStringLiteral("puesto %1 vuelta %2").arg(k).arg(vuelta);
                    guardaComunicaciones(db, filas[k], opciones(QStringLiteral("Cita")));
                    hecho[k] = true;
                } catch (const DbError &e) {
                    // Refused whole: the other workstation was storing the same row.
                    if (e.kind() != DbErrorKind::Changed && e.kind() != DbErrorKind::InUse)
                        fallo[k] = e.message();
                } catch (const std::exception &e) {
                    fallo[k] = QString::fromUtf8(e.what());
                }
                db.close();
            };
            QVERIFY(enDosPuestos(work));
            QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
            QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));
            // Each round at least one run must succeed; a run that lost counts as correct only
            // when its error was Changed or InUse.
            QVERIFY(hecho[0] || hecho[1]);
            QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")), 1);
            QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENVIOS")), 1);
            // Even the losing run still holds the stored row's id.
            for (int k = 0; k < 2; ++k)
                QCOMPARE(filas[k][0].id, base[0].id);
            Database db(QStringLiteral("check"));
            db.open(m_loc);
            const QString texto = dbText(
                db.scalar(QStringLiteral("SELECT TEXTO FROM ENVIOS_DETALLE WHERE ID = ?"), {base[0].id}));
            // The stored text must be the one written by a run that reported success.
            QVERIFY2((hecho[0] && texto == filas[0][0].texto) || (hecho[1] && texto == filas[1][0].texto),
                     qPrintable(texto));
        }
    }

    // One workstation deletes a letter the other then runs again: it is written anew, once.
    void borradaEnOtroPuesto()
    {
        QVector<FilaMerge> filas(1);
        filas[0].codigo = 400;
        filas[0].texto = QStringLiteral("primera");
        // Two connections on one thread: a stores the letter, and b deletes it behind a's back.
        Database a(QStringLiteral("a")), b(QStringLiteral("b"));
        a.open(m_loc);
        b.open(m_loc);
        guardaComunicaciones(a, filas, opciones(QStringLiteral("Aviso")));
        const int antes = filas[0].id;
        b.exec(QStringLiteral("DELETE FROM ENVIOS_DETALLE WHERE ID = ?"), {antes});
        filas[0].texto = QStringLiteral("segunda");
        guardaComunicaciones(a, filas, opciones(QStringLiteral("Aviso")));
        // After the delete, the second store inserts a new row with a new id, leaving exactly one
        // row with the new text.
        QVERIFY(filas[0].id != antes);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")), 1);
        QCOMPARE(dbText(b.scalar(QStringLiteral("SELECT TEXTO FROM ENVIOS_DETALLE"))),
                 QStringLiteral("segunda"));
    }
};

QTEST_GUILESS_MAIN(TstCombinacionPuestos)
#include "test_combinacion_puestos.moc"
