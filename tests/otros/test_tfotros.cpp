// The other-contact window offscreen over a fresh database, driven through its controls, and the
// two conversions it offers: a contact becomes a patient or a supplier linked both ways, and a
// conversion that fails leaves no record behind and the contact as the user had it.
#include "agenda/tfseguimiento.h"
#include "agenda/ui/listaseguimiento.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "mail/ui/comunicaciones.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfotros.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using manejo::enfoca;
using manejo::sal;
using manejo::teclea;

// Each slot works on a freshly opened fixture database that cleanup closes again.
class TestTFOtros : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    // Both accessors go through the fixture, which is reopened for each slot.
    Database &db() { return fx.datos->db(); }
    Dataset *otros() { return fx.datos->ZOtros; }
    // The table name is pasted into the SQL text, so only literal names are passed in.
    int cuenta(const char *tabla)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla)).toInt();
    }
    // Reads one column of one stored contact; the column name is formatted into the query and the
    // id is bound. A deleted contact gives no row.
    QVariant enlace(int id, const QString &columna)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM OTROS WHERE ID = ?").arg(columna), {id});
    }
    // A stored contact abroad (its province must survive the country's change rule).
    int contacto(const QString &nombre, const QString &poblacion = QStringLiteral("Oporto"))
    {
        // The id is drawn from the CONTADOR counter so it cannot clash with other contacts. The
        // values inserted here (country 620, province 28, sector 5, opportunity mark set, contact
        // mark cleared) are what the conversion tests expect to find copied.
        const int id = fx.datos->nuevoId(QStringLiteral("CONTADOR"));
        db().exec(
            QStringLiteral("INSERT INTO OTROS (ID, NOMBRE, CIF, CONTACTO, CARGO, DOMICILIO, POBLACION, "
                           "CDPOSTAL, PROVINCIA, PAIS, TELEFONOS, EMAIL, WEB, SECTOR, ES_OPORTUNIDAD, "
                           "ES_CONTACTO) VALUES (?, ?, '12345678', 'Rui Costa', 'Gerente', 'Rua Nova 4', ?, "
                           "'4000-123', 28, '620', '910 000 000', 'info@norte.example', "
                           "'www.norte.example', 5, 1, 0)"),
            {id, nombre, poblacion});
        return id;
    }

private slots:
    void init()
    {
        fx.abre();
        auto &t = TextTable::instance();
        // Spanish texts are registered by number so messages compare with literal strings. For
        // example, 51 followed by 273 gives "Nombre es un dato obligatorio".
        t.insert(QStringLiteral("42"), QStringLiteral("Paciente"));
        t.insert(QStringLiteral("297"), QStringLiteral("Proveedor"));
        t.insert(QStringLiteral("588"), QStringLiteral("Pasar a paciente"));
        t.insert(QStringLiteral("589"), QStringLiteral("Pasar a proveedor"));
        t.insert(QStringLiteral("95"), QStringLiteral("Se ha producido un error"));
        t.insert(QStringLiteral("51"), QStringLiteral("Nombre"));
        t.insert(QStringLiteral("255"), QStringLiteral("Apellidos"));
        t.insert(QStringLiteral("273"), QStringLiteral(" es un dato obligatorio"));
        t.insert(QStringLiteral("5310"), QStringLiteral("%1: admite como máximo %2 caracteres"));
        // With DIGITOS 5 and HISTORIA 41, a converted patient gets code 00042 and history 0000043.
        // With the PROVEEDORES counter at 6, a supplier gets code 00007. conversionEnlazaAmbos
        // checks both.
        db().exec(QStringLiteral("UPDATE EMPRESA SET PAIS = '724', DIGITOS = 5, HISTORIA = 41"));
        db().exec(QStringLiteral("UPDATE CONTADORES SET VALOR = 6 WHERE NOMBRE = 'PROVEEDORES'"));
        // The refresh and the settings reread are needed because the datasets hold the values from
        // before the UPDATEs.
        fx.datos->ZEmp->refresh();
        fx.datos->leeAjustes();
        // Registers how TFClientes is built, so the contact window's patient button has something
        // to open.
        registraVentana(QStringLiteral("TFClientes"), [](QWidget *p) { return new TFClientes(p); });
    }
    void cleanup() { fx.cierra(); }

    // The contact becomes a patient or a supplier with its data, what was typed but not stored
    // goes with it, and each side points at the other; the button then names the new record.
    void conversionEnlazaAmbos_data()
    {
        // The same scenario is run once as a patient and once as a supplier.
        QTest::addColumn<bool>("paciente");
        QTest::newRow("patient") << true;
        QTest::newRow("supplier") << false;
    }
    void conversionEnlazaAmbos()
    {
        QFETCH(bool, paciente);
        const QString nombre = QStringLiteral("Clínica del Norte");
        const int id = contacto(nombre);
        QVERIFY(buscaOtros(id));
        // The contact is put in edit, so anything typed afterwards is pending and not stored.
        QVERIFY(otros()->edit());
        TFOtros w;
        w.show();
        // 300 is the origin kind that the follow-up test also expects on annotations made from
        // this window.
        QCOMPARE(w.grupoOrigen(), 300);
        QPushButton *boton = paciente ? w.btCliente : w.btProveedor;
        QVERIFY(boton->isVisible());
        QCOMPARE(boton->text(),
                 paciente ? QStringLiteral("Pasar a paciente") : QStringLiteral("Pasar a proveedor"));
        // Typed but not stored; the conversion must carry it to the new record and store it on the
        // contact, as the MOVIL checks show.
        teclea(w.DBMovil, QStringLiteral("600 111 222"));

        const char *tabla = paciente ? "CLIENTES" : "PROVEEDORES";
        const int antes = cuenta(tabla);
        fx.sink->clear();
        // Answers the single confirmation that the click asks.
        fx.sink->confirmAnswers = {true};
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{paciente ? QStringLiteral("¿Pasar a paciente?")
                                                        : QStringLiteral("¿Pasar a proveedor?")});
        // Exactly one new record, in the table for the chosen kind.
        QCOMPARE(cuenta(tabla), antes + 1);

        const QString vinculo = paciente ? QStringLiteral("ID_CLIENTE") : QStringLiteral("ID_PROVEEDOR");
        // The contact points at the new record through the link column of the chosen kind only;
        // the other link stays null.
        const int nuevo = enlace(id, vinculo).toInt();
        QVERIFY(nuevo > 0);
        QVERIFY(
            enlace(id, paciente ? QStringLiteral("ID_PROVEEDOR") : QStringLiteral("ID_CLIENTE")).isNull());
        // The conversion stores the contact and leaves it in browse.
        QCOMPARE(otros()->state(), DsState::Browse);
        QCOMPARE(enlace(id, QStringLiteral("MOVIL")).toString(), QStringLiteral("600 111 222"));

        const auto r =
            db().exec(QStringLiteral("SELECT NOMBRE, CIF, PAIS, PROVINCIA, SECTOR, MOVIL, POBLACION, "
                                     "CONTACTO, ACTIVO, CODIGO FROM %1 WHERE ID = ?")
                          .arg(QLatin1String(tabla)),
                      {nuevo});
        QCOMPARE(r.rows.size(), 1);
        const auto &f = r.rows[0];
        QCOMPARE(dbText(f[0]), nombre);
        QCOMPARE(dbText(f[1]), QStringLiteral("12345678")); // as the contact has it, no letter added
        QCOMPARE(dbText(f[2]), QStringLiteral("620"));
        QCOMPARE(f[3].toInt(), 28);
        QCOMPARE(f[4].toInt(), 5);
        QCOMPARE(dbText(f[5]), QStringLiteral("600 111 222"));
        QCOMPARE(dbText(f[6]), QStringLiteral("Oporto"));
        QCOMPARE(dbText(f[7]), QStringLiteral("Rui Costa"));
        QCOMPARE(f[8].toInt(), 1);
        const QString codigo = dbText(f[9]);
        if (paciente) {
            // The name is the surname the patient rules require; the code and history numbers
            // come from the clinical-history counter.
            const auto p = db().exec(
                QStringLiteral("SELECT APE, NOM, SEGURO, HISTORIA FROM CLIENTES WHERE ID = ?"), {nuevo});
            QCOMPARE(dbText(p.rows[0][0]), nombre);
            // The name goes only to the surname; the given name stays null and the patient is not
            // an insurer.
            QVERIFY(p.rows[0][1].isNull());
            QCOMPARE(p.rows[0][2].toInt(), 0);
            QCOMPARE(codigo, QStringLiteral("00042"));
            QCOMPARE(dbText(p.rows[0][3]), QStringLiteral("0000043"));
            QCOMPARE(w.btCliente->text(), QStringLiteral("Paciente: 00042"));
            QVERIFY(w.btCliente->isEnabled());
        } else {
            QCOMPARE(codigo, QStringLiteral("00007"));
            QCOMPARE(w.btProveedor->text(), QStringLiteral("Proveedor: 00007"));
            // The supplier's own window is not part of this build: nothing to open it with.
            QCOMPARE(w.btProveedor->isEnabled(), bool(fabricaVentana(QStringLiteral("TFProveedores"))));
        }
        // The other kind is still offered as a conversion.
        QCOMPARE((paciente ? w.btProveedor : w.btCliente)->text(),
                 paciente ? QStringLiteral("Pasar a proveedor") : QStringLiteral("Pasar a paciente"));

        if (paciente) {
            // Linked: the button opens that patient in edit, without asking anything.
            fx.sink->clear();
            int abierto = -1;
            DsState estado = DsState::Inactive;
            // Hooks the patient window when it opens, records which patient the shared dataset
            // holds and in what state, then rejects the window so the click returns.
            manejo::alAbrirse<TFClientes>([&](TFClientes *c) {
                abierto = fx.datos->ZCli->field(QStringLiteral("ID")).asInteger();
                estado = fx.datos->ZCli->state();
                c->done(QDialog::Rejected);
            });
            QTest::mouseClick(w.btCliente, Qt::LeftButton);
            QCOMPARE(abierto, nuevo);
            QCOMPARE(estado, DsState::Edit);
            // Nothing is shown, and the count below proves no second patient was made.
            QVERIFY(fx.sink->shown.empty());
            QCOMPARE(cuenta("CLIENTES"), antes + 1);
        }
    }

    // Whatever stops a conversion, nothing of it stays: no patient or supplier, no link, no
    // clinical-history numbers used, and the contact still in edit with what the user typed.
    void conversionFallidaNoDejaNada_data()
    {
        // Six rows: each kind with three failures. Only the cleared name expects a named message,
        // and it names the field each kind requires: the surname for a patient, the name for a
        // supplier.
        QTest::addColumn<bool>("paciente");
        QTest::addColumn<QString>("fallo");
        QTest::addColumn<QString>("mensaje");
        for (bool p : {true, false}) {
            const QByteArray q = p ? "patient, " : "supplier, ";
            QTest::newRow(q + "contact deleted by another workstation") << p << "borrado" << QString();
            QTest::newRow(q + "name cleared") << p << "sinNombre"
                                              << (p ? QStringLiteral("Apellidos es un dato obligatorio")
                                                    : QStringLiteral("Nombre es un dato obligatorio"));
            QTest::newRow(q + "value too long") << p << "largo" << QString();
        }
    }
    void conversionFallidaNoDejaNada()
    {
        QFETCH(bool, paciente);
        QFETCH(QString, fallo);
        QFETCH(QString, mensaje);
        // A patient's surname holds 50 characters and a supplier's town 50.
        const QString largo =
            QStringLiteral("Colegio Profesional de Fisioterapeutas de la Comunidad de Madrid");
        const bool esLargo = fallo == QLatin1String("largo");
        // The long value goes where it overflows: the name, which becomes the surname, for a
        // patient, or the town for a supplier.
        const int id = contacto(esLargo && paciente ? largo : QStringLiteral("Clínica del Norte"),
                                esLargo && !paciente ? largo : QStringLiteral("Oporto"));
        QVERIFY(buscaOtros(id));
        QVERIFY(otros()->edit());
        TFOtros w;
        w.show();
        // The phone is typed and the field left, so the dataset holds the new value while the
        // stored row keeps 910 000 000; both are checked at the end.
        teclea(w.DBTelefonos, QStringLiteral("915 555 000"));
        sal(w.DBTelefonos);
        if (fallo == QLatin1String("sinNombre")) {
            teclea(w.DBNombre, QString());
            sal(w.DBNombre);
        }
        // The row is removed behind the window, as another workstation would.
        if (fallo == QLatin1String("borrado"))
            db().exec(QStringLiteral("DELETE FROM OTROS WHERE ID = ?"), {id});

        const int clientes = cuenta("CLIENTES"), proveedores = cuenta("PROVEEDORES");
        // Snapshot of the history counter, which may only move forward.
        const int historia = db().scalar(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt();
        fx.sink->clear();
        QTest::mouseClick(paciente ? w.btCliente : w.btProveedor, Qt::LeftButton);

        // Every failure ends with generic text 95.
        QCOMPARE(fx.sink->last(), QStringLiteral("Se ha producido un error"));
        if (!mensaje.isEmpty())
            QVERIFY2(fx.sink->texts().contains(mensaje), qPrintable(fx.sink->texts().join(QLatin1Char('|'))));
        // For overflow, the second message is text 5310, which names the 50-character limit.
        if (esLargo)
            QVERIFY2(fx.sink->texts().value(1).contains(QStringLiteral("50")),
                     qPrintable(fx.sink->texts().value(1)));
        QCOMPARE(cuenta("CLIENTES"), clientes);
        QCOMPARE(cuenta("PROVEEDORES"), proveedores);
        // A number drawn for the patient stays used: never repeated, a gap at most.
        QVERIFY(db().scalar(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt() >= historia);
        // When the row was deleted there is no stored contact to read the links from.
        if (fallo != QLatin1String("borrado")) {
            QVERIFY(enlace(id, QStringLiteral("ID_CLIENTE")).isNull());
            QVERIFY(enlace(id, QStringLiteral("ID_PROVEEDOR")).isNull());
            QCOMPARE(enlace(id, QStringLiteral("TELEFONOS")).toString(), QStringLiteral("910 000 000"));
        }
        // Nothing half-made is left in the shared datasets either.
        QCOMPARE(fx.datos->ZCli->recordCount(), 0);
        QCOMPARE(fx.datos->ZProve->recordCount(), 0);
        // The contact is still in edit, its links are still empty and the typed phone is kept, so
        // the user can fix the cause and try again.
        QCOMPARE(otros()->state(), DsState::Edit);
        QVERIFY(otros()->field(QStringLiteral("ID_CLIENTE")).isNull());
        QVERIFY(otros()->field(QStringLiteral("ID_PROVEEDOR")).isNull());
        QCOMPARE(otros()->field(QStringLiteral("TELEFONOS")).asString(), QStringLiteral("915 555 000"));
        QCOMPARE(w.DBTelefonos->text(), QStringLiteral("915 555 000"));
        if (fallo == QLatin1String("sinNombre")) QVERIFY(w.DBNombre->text().isEmpty());
        // Both buttons still offer the conversion instead of naming a record.
        QCOMPARE(w.btCliente->text(), QStringLiteral("Pasar a paciente"));
        QCOMPARE(w.btProveedor->text(), QStringLiteral("Pasar a proveedor"));
        QVERIFY(w.isVisible());
    }

    // A new contact: no link buttons until stored, the name required with everything typed
    // kept, the two check marks stored as typed, the province button only with a country and
    // the reference buttons filling their column.
    // Opening a contact and closing it without touching anything asks nothing, even when its
    // kind marks were never set.
    void cerrarSinCambiosNoPregunta()
    {
        const int id = contacto(QStringLiteral("Sin marcas"));
        // Both kind marks are made null, the case where showing the marks could count as a change.
        db().exec(QStringLiteral("UPDATE OTROS SET ES_OPORTUNIDAD = NULL, ES_CONTACTO = NULL WHERE ID = ?"),
                  {id});
        QVERIFY(buscaOtros(id));
        QVERIFY(otros()->edit());
        TFOtros w;
        w.show();
        // Showing the window must not modify the dataset; otherwise closing would ask to save.
        QVERIFY(!otros()->isModified());
        fx.sink->clear();
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(fx.sink->shown.empty());
        // Still null, so closing stored nothing.
        QVERIFY(enlace(id, QStringLiteral("ES_OPORTUNIDAD")).isNull());
    }

    // The communications read on their page are closed with the window, as the patient's are.
    void cerrarCierraComunicaciones()
    {
        const int id = contacto(QStringLiteral("Con envios"));
        QVERIFY(buscaOtros(id));
        TFOtros w;
        w.show();
        // Selecting the page opens ZEnv; closing the window must close it again.
        w.PageControl1->setCurrentWidget(w.pgEnvios);
        QVERIFY(fx.datos->ZEnv->isOpen());
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(!fx.datos->ZEnv->isOpen());
    }

    // A stored contact's follow-up: its own annotations, made here with the contact as their
    // record and the other-contact kind.
    void seguimientoDelContacto()
    {
        const int id = contacto(QStringLiteral("Norte Lda"));
        QVERIFY(buscaOtros(id));
        QVERIFY(otros()->edit());
        TFOtros w;
        w.show();
        QVERIFY(w.btSeguimiento->isEnabled());
        bool visto = false;
        // The follow-up list comes up over the contact window, itself modal.
        auto *espera = new QTimer(this);
        espera->setInterval(10);
        // Checks that the list belongs to this contact, hooks the annotation editor to type a
        // description and confirm it, and then accepts the list asynchronously so the click on
        // btSeguimiento can return.
        std::function<void(QDialog *)> alListado = [&visto, id](QDialog *d) {
            auto *lista = d->findChild<ListaSeguimiento *>();
            QVERIFY(lista);
            QCOMPARE(lista->origen(), id);
            manejo::alAbrirse<TFSeguimiento>([&visto, d](TFSeguimiento *f) {
                QCOMPARE(Datos()->ZSeg->field(QStringLiteral("GRUPO_ORIGEN")).asInteger(), 300);
                manejo::escribe(f->DBDescripcion, QStringLiteral("Enviar presupuesto"));
                QTest::mouseClick(f->btOk, Qt::LeftButton);
                visto = true;
                QTimer::singleShot(0, d, &QDialog::accept);
            });
            QTest::mouseClick(lista->btNuevoSeg, Qt::LeftButton);
        };
        connect(espera, &QTimer::timeout, this, [espera, alListado] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String("FSeguimientoOtros") || !d->isVisible()) return;
            espera->stop();
            espera->deleteLater();
            alListado(d);
        });
        espera->start();
        QTest::mouseClick(w.btSeguimiento, Qt::LeftButton);
        QVERIFY(visto);
        // Exactly one annotation is stored with the contact as origin and kind 300.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO WHERE ORIGEN = ? AND "
                                            "GRUPO_ORIGEN = 300"),
                             {id})
                     .toInt(),
                 1);
    }

    void nuevoContacto()
    {
        // Starts a new contact in the shared dataset, in insert state.
        nuevoOtros();
        TFOtros w;
        w.show();
        // An unstored contact has nothing to link, so neither conversion is offered.
        QVERIFY(!w.btCliente->isVisible() && !w.btProveedor->isVisible());
        // The province button follows PAIS: it is disabled when the country is cleared and enabled
        // again once a country is set.
        QVERIFY(w.btProvincia->isEnabled());
        otros()->field(QStringLiteral("PAIS")).clear();
        QVERIFY(!w.btProvincia->isEnabled());
        otros()->field(QStringLiteral("PAIS")).setValue(QStringLiteral("724"));
        QVERIFY(w.btProvincia->isEnabled());
        // Documents, merge, follow-up and desktop mail are shown but disabled until the contact is
        // stored.
        for (QToolButton *b : {w.btDoc, w.btCombinar, w.btSeguimiento, w.btCorreoEscritorio})
            QVERIFY(b->isVisible() && !b->isEnabled());

        teclea(w.DBCif, QStringLiteral("B28111222"));
        sal(w.DBCif);
        // Mark 1 is stored as ES_CONTACTO = 1, and the unchecked mark 0 as ES_OPORTUNIDAD = 0.
        w.Funcion->item(1)->setCheckState(Qt::Checked);
        // The reference window picks the row with ID 3, which lands in SECTOR.
        manejo::alAbrirse<TFAux>([](TFAux *aux) {
            QVERIFY(aux->dataset()->locate(QStringLiteral("ID"), 3));
            aux->btSelectClick();
        });
        QTest::mouseClick(w.btSector, Qt::LeftButton);
        QCOMPARE(otros()->field(QStringLiteral("SECTOR")).asInteger(), 3);

        fx.sink->clear();
        // Without a name the save stops with one message, stays in insert, and keeps the CIF and
        // the mark that were typed.
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nombre es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(otros()->state(), DsState::Insert);
        QCOMPARE(w.DBCif->text(), QStringLiteral("B28111222"));
        QVERIFY(w.Funcion->item(1)->checkState() == Qt::Checked);
        QVERIFY(!w.btCliente->isVisible());

        teclea(w.DBNombre, QStringLiteral("Gimnasio Vertice"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        // Once named, the save stores the contact and both conversion buttons appear.
        QCOMPARE(otros()->state(), DsState::Browse);
        const int id = otros()->field(QStringLiteral("ID")).asInteger();
        const auto r = db().exec(
            QStringLiteral(
                "SELECT NOMBRE, CIF, SECTOR, ES_OPORTUNIDAD, ES_CONTACTO, PAIS FROM OTROS WHERE ID = ?"),
            {id});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("Gimnasio Vertice"));
        QCOMPARE(dbText(r.rows[0][1]), QStringLiteral("B28111222"));
        QCOMPARE(r.rows[0][2].toInt(), 3);
        QCOMPARE(r.rows[0][3].toInt(), 0);
        QCOMPARE(r.rows[0][4].toInt(), 1);
        QCOMPARE(dbText(r.rows[0][5]), QStringLiteral("724"));
        QVERIFY(w.btCliente->isVisible() && w.btProveedor->isVisible());
        QCOMPARE(w.btCliente->text(), QStringLiteral("Pasar a paciente"));

        // Another stored contact loads its own marks.
        const int otro = contacto(QStringLiteral("Oportunidad"));
        QVERIFY(buscaOtros(otro));
        QVERIFY(w.Funcion->item(0)->checkState() == Qt::Checked);
        QVERIFY(w.Funcion->item(1)->checkState() == Qt::Unchecked);
    }
};

QTEST_MAIN(TestTFOtros)
#include "test_tfotros.moc"
