// One follow-up annotation stored from two workstations against a Firebird server on loopback
// (the test script starts it): the second store of a row the first changed is refused whole, so
// the agenda never gets a second appointment for one annotation; and an appointment another
// workstation holds makes the store fail whole, annotation included.
#include "agenda/seguimiento.h"
#include "data/dataset.h"
#include "data/dbcreate.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QtTest>
#include <memory>

class TstSeguimientoPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    std::unique_ptr<ScriptedSink> m_sink;

    // A workstation: its own connection and its own copy of the annotation, put into edit.
    struct Puesto
    {
        Database db;
        Dataset seg;
        Puesto(const QString &nombre, const DbLocation &loc)
            : db(nombre), seg(&db, nombre + QStringLiteral("Seg"))
        {
            db.open(loc);
            db.setLockTimeout(2);
            seg.setKeyFields({QStringLiteral("ID")});
            seg.setSql(QStringLiteral("SELECT * FROM SEGUIMIENTO WHERE ID = 300"));
            seg.open();
        }
        void pon(const char *campo, const QVariant &v)
        {
            if (!seg.isEditing()) QVERIFY(seg.edit());
            seg.field(QLatin1String(campo)).setValue(v);
        }
    };

    QVariant valor(const QString &sql)
    {
        Database db(QStringLiteral("check"));
        db.open(m_loc);
        return db.scalar(sql);
    }

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qseg"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_sink = std::make_unique<ScriptedSink>();
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml")));
    }
    void init()
    {
        Database db(QStringLiteral("setup"));
        db.open(m_loc);
        db.exec(QStringLiteral("DELETE FROM SEGUIMIENTO"));
        db.exec(QStringLiteral("DELETE FROM AGENDA"));
        db.exec(QStringLiteral(
            "UPDATE OR INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (77, 'Vega, Sara', "
            "1, 0) MATCHING (ID)"));
        db.exec(QStringLiteral("INSERT INTO SEGUIMIENTO (ID, ORIGEN, GRUPO_ORIGEN, F_INICIO, DESCRIPCION, "
                               "PASAR_AGENDA, IDAGENDA) VALUES (300, 77, 100, ?, 'Llamar', 0, -1)"),
                {QDateTime(QDate(2014, 6, 2), QTime(16, 45))});
        m_sink->clear();
    }
    void cleanupTestCase()
    {
        m_sink.reset();
        TextTable::instance().clear();
        QFile::remove(m_loc.path);
    }

    // Both workstations tick the mirror of the same annotation: the first store wins, the
    // second is refused as changed by another user and keeps its edit; one appointment only.
    void sameAnnotationTwice()
    {
        Puesto a(QStringLiteral("wsA"), m_loc), b(QStringLiteral("wsB"), m_loc);
        a.pon("PASAR_AGENDA", 1);
        a.pon("F_AGENDA", QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        b.pon("PASAR_AGENDA", 1);
        b.pon("F_AGENDA", QDateTime(QDate(2014, 6, 11), QTime(0, 0)));
        b.pon("DESCRIPCION", QStringLiteral("Llamar otra vez"));
        QVERIFY(grabaSeguimiento(&a.seg));
        QVERIFY(!grabaSeguimiento(&b.seg));
        QVERIFY(b.seg.isEditing());
        QCOMPARE(b.seg.field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Llamar otra vez"));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        const int cita = valor(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = 300")).toInt();
        QCOMPARE(a.seg.field(QStringLiteral("IDAGENDA")).asInteger(), cita);
        QCOMPARE(valor(QStringLiteral("SELECT F_INICIO FROM AGENDA")).toDateTime(),
                 QDateTime(QDate(2014, 6, 10), QTime(16, 45)));
        QCOMPARE(valor(QStringLiteral("SELECT DESCRIPCION FROM SEGUIMIENTO WHERE ID = 300")).toString(),
                 QStringLiteral("Llamar"));
        QVERIFY(b.seg.lastError().contains(QStringLiteral("otro puesto")));

        // B reads the row again and stores its own change: the same appointment follows.
        b.seg.cancel();
        b.seg.refresh();
        b.pon("DESCRIPCION", QStringLiteral("Llamar otra vez"));
        QVERIFY(grabaSeguimiento(&b.seg));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        QCOMPARE(valor(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = 300")).toInt(), cita);
        QCOMPARE(valor(QStringLiteral("SELECT DESCRIPCION FROM AGENDA")).toString(),
                 QStringLiteral("Llamar otra vez"));
    }

    // Both workstations press OK at the same moment, several times over: one store wins each
    // time, the other is refused; never two appointments for the annotation.
    void sameAnnotationAtOnce()
    {
        for (int ronda = 0; ronda < 5; ++ronda) {
            init();
            Puesto a(QStringLiteral("wsA"), m_loc), b(QStringLiteral("wsB"), m_loc);
            Puesto *p[2] = {&a, &b};
            for (int k = 0; k < 2; ++k) {
                p[k]->pon("PASAR_AGENDA", 1);
                p[k]->pon("F_AGENDA", QDateTime(QDate(2014, 6, 10 + k), QTime(0, 0)));
            }
            bool hecho[2] = {false, false};
            auto graba = [&](int k) { hecho[k] = grabaSeguimiento(&p[k]->seg); };
            QVERIFY(enDosPuestos(graba, 60000));
            QCOMPARE(int(hecho[0]) + int(hecho[1]), 1);
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
            const int gana = hecho[0] ? 0 : 1;
            QCOMPARE(valor(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = 300")).toInt(),
                     valor(QStringLiteral("SELECT ID FROM AGENDA")).toInt());
            QCOMPARE(valor(QStringLiteral("SELECT F_INICIO FROM AGENDA")).toDateTime(),
                     QDateTime(QDate(2014, 6, 10 + gana), QTime(16, 45)));
            QVERIFY(p[1 - gana]->seg.isEditing());
        }
    }

    // The mirroring appointment is being changed on another workstation: the store fails after
    // the lock wait and the annotation keeps what the database had; once free, it stores.
    void appointmentHeldElsewhere()
    {
        Puesto a(QStringLiteral("wsA"), m_loc);
        a.pon("PASAR_AGENDA", 1);
        a.pon("F_AGENDA", QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        QVERIFY(grabaSeguimiento(&a.seg));
        const int cita = a.seg.field(QStringLiteral("IDAGENDA")).asInteger();
        QVERIFY(cita > 0);

        Database otro(QStringLiteral("wsC"));
        otro.open(m_loc);
        otro.begin();
        otro.exec(QStringLiteral("UPDATE AGENDA SET NOTAS = 'en curso' WHERE ID = ?"), {cita});
        a.pon("DESCRIPCION", QStringLiteral("Llamar por la tarde"));
        m_sink->clear();
        QVERIFY(!grabaSeguimiento(&a.seg));
        QVERIFY(a.seg.isEditing());
        // The failure is told once no transaction holds rows any more.
        otro.rollback();
        QVERIFY(!m_sink->shown.empty());
        QCOMPARE(valor(QStringLiteral("SELECT DESCRIPCION FROM SEGUIMIENTO WHERE ID = 300")).toString(),
                 QStringLiteral("Llamar"));
        QCOMPARE(valor(QStringLiteral("SELECT DESCRIPCION FROM AGENDA")).toString(),
                 QStringLiteral("Llamar"));

        QVERIFY(grabaSeguimiento(&a.seg));
        QCOMPARE(valor(QStringLiteral("SELECT DESCRIPCION FROM AGENDA")).toString(),
                 QStringLiteral("Llamar por la tarde"));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
    }
};

QTEST_MAIN(TstSeguimientoPuestos)
#include "test_seguimiento_puestos.moc"
