// The filter builder: conditions of every field type (the worked example, number 0, yes/no),
// readable lines unchecked or deleted and brought back by Apply, a stored relative range that
// stays relative, stored filters that cannot be used, quick-search refusals, SQL
// metacharacters in values run against a real database, and the builder's windows.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/filtro.h"
#include "grids/tffiltro.h"
#include "shell/traduce.h"
#include "testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using Campo = TFiltroDinamico::Campo;
using Fila = TFiltroDinamico::Fila;

// Used both to read the patients grid's rows from CAMPOS and as the GRID key of stored FILTRO
// rows.
constexpr int kGridClientes = 100; // FBscClientes

// A field list of every kind; ids are the positions.
void camposDePrueba(TFiltroDinamico &f)
{
    // Field ids are positions counted from 1, while estado and cambiaOperador take indexes counted
    // from 0: fijaCondicion(3, …) and estado(2) both mean EDAD.
    f.limpiaCampos();
    f.agregaCampo({1, QStringLiteral("NOMBRE"), QStringLiteral("51"), {}, kFiltroTexto, 1});
    f.agregaCampo({2, QStringLiteral("FECHA"), QStringLiteral("5066"), {}, kFiltroFecha, 2});
    f.agregaCampo({3, QStringLiteral("EDAD"), QStringLiteral("5202"), {}, kFiltroEntero, 3});
    f.agregaCampo({4, QStringLiteral("TOTAL"), QStringLiteral("5007"), {}, kFiltroDecimal, 4});
    f.agregaCampo({5, QStringLiteral("ACTIVO"), QStringLiteral("2003"), {}, kFiltroSiNo, 5});
    f.agregaCampo({6, QStringLiteral("NOM_CLIENTE"), QStringLiteral("51"), {}, kFiltroTexto, 6});
    f.agregaCampo({7, QStringLiteral("F_INICIO"), QStringLiteral("5066"), {}, kFiltroFechaHora, 7});
    f.agregaCampo({8, QStringLiteral("PROVINCIA"), QStringLiteral("57"), QStringLiteral("PROVINCIAS"),
                   kFiltroTexto, 8});
    f.agregaCampo({9, QStringLiteral("NOTAS"), QStringLiteral("5042"), {}, kFiltroMemo, 9});
}

// Collects the first column of each row, in the query's order; the tests select ID minus an offset
// so rows compare as small numbers.
QList<int> ids(Database &db, const QString &sql)
{
    QList<int> out;
    for (const auto &r : db.exec(sql).rows)
        out << r.at(0).toInt();
    return out;
}

} // namespace

class TestFiltro : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    Database &db() { return m_fx.datos->db(); }

    // The patients grid's field list, as the search window builds it from its layout rows.
    void camposClientes(TFiltroDinamico &f)
    {
        // The rows come in descending id order, so the tests look fields up with indiceCampo
        // instead of assuming positions.
        Dataset ds(&db());
        ds.setSql(
            QStringLiteral("SELECT C.ID AS IDCAMPO, C.CAMPO, C.TITULO, C.LISTA, C.TIPO, C.VISIBLE_BUSQUEDA, "
                           "C.POS FROM CAMPOS C WHERE C.IDTABLA = %1 ORDER BY C.ID DESC")
                .arg(kGridClientes));
        ds.open();
        f.cargaCampos(ds);
    }

private slots:
    void init() { m_fx.abre(); }
    void cleanup() { m_fx.cierra(); }

    void ejemploTrabajado()
    {
        // Two conditions are joined with AND, dates written month/day/year; tabla keeps one Fila
        // per condition (field, item, first value, second value) and lineas one readable line
        // built from the field's title text 51, operator text 524 and the value.
        TFiltroDinamico f;
        camposDePrueba(f);
        f.creaControles();
        f.cambiaOperador(0, kTextoContiene);
        f.estado(0).texto = QStringLiteral("ANA");
        f.cambiaOperador(1, kRangoEntre);
        f.estado(1).desde = QDate(2014, 1, 1);
        f.estado(1).hasta = QDate(2014, 1, 31);
        QCOMPARE(f.generaCondicion(), QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI LIKE ('%ANA%')  AND FECHA "
                                                     "BETWEEN '01/01/2014' AND '01/31/2014' "));
        QCOMPARE(f.tabla().size(), 2);
        QCOMPARE(f.tabla().at(1), (Fila{QStringLiteral("FECHA"), 6, QStringLiteral("01/01/2014"),
                                        QStringLiteral("01/31/2014")}));
        QCOMPARE(f.lineas().size(), 2);
        QCOMPARE(f.lineas().at(0).texto,
                 buscaTraduccion(51) + QLatin1Char(' ') + buscaTraduccion(524) + QStringLiteral(" ANA"));
    }

    void condiciones_data()
    {
        QTest::addColumn<int>("campo");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("condicion");
        // campo is the field index, item the operator's position in that field's combo; an empty
        // expected condition means the builder makes none and keeps no table row.
        QTest::newRow("number 0 equal is kept") << 2 << 1 << "0"
                                                << "EDAD = 0";
        QTest::newRow("integer greater") << 2 << 3 << "18"
                                         << "EDAD > 18";
        // A comma decimal is read as 12.5, and "1500.00" is written at its shortest, 1500.
        QTest::newRow("decimal comma") << 3 << 6 << "12,5"
                                       << "TOTAL <= 12.5";
        QTest::newRow("decimal shortest") << 3 << 5 << "1500.00"
                                          << "TOTAL >= 1500";
        QTest::newRow("number emptied") << 2 << 1 << ""
                                        << "";
        QTest::newRow("letters in a number") << 2 << 1 << "12a"
                                             << "";
        QTest::newRow("decimals in an integer") << 2 << 1 << "1.5"
                                                << "";
        QTest::newRow("yes") << 4 << 1 << ""
                             << "ACTIVO = 1";
        QTest::newRow("yes/no second entry") << 4 << 2 << ""
                                             << "ACTIVO = 0";
        QTest::newRow("begins") << 0 << 1 << "Ana"
                                << "NOMBRE COLLATE UNICODE_CI_AI LIKE ('Ana%') ";
        QTest::newRow("ends") << 0 << 3 << "ez"
                              << "NOMBRE COLLATE UNICODE_CI_AI LIKE ('%ez') ";
        QTest::newRow("equal quote") << 0 << 4 << "O'Brien"
                                     << "NOMBRE COLLATE UNICODE_CI_AI = 'O''Brien' ";
        QTest::newRow("different") << 0 << 5 << "x"
                                   << "NOMBRE COLLATE UNICODE_CI_AI <> 'x' ";
        QTest::newRow("percent literal") << 0 << 2 << "50%"
                                         << "NOMBRE COLLATE UNICODE_CI_AI LIKE ('%50\\%%') ESCAPE '\\' ";
        QTest::newRow("text empty") << 0 << 2 << ""
                                    << "";
        QTest::newRow("special field") << 5 << 1 << "Ana"
                                       << "EXISTS (SELECT * FROM VINTCLI WHERE VEXPEDIENTES.id = "
                                          "VINTCLI.EXPEDIENTES AND VINTCLI.NOMBRE  "
                                          "COLLATE UNICODE_CI_AI LIKE ('Ana%') )";
        // The timestamp's upper bound is the last instant of the day, so every time on 15 March
        // falls inside.
        QTest::newRow("timestamp takes the whole last day")
            << 6 << 1 << ""
            << "F_INICIO BETWEEN '03/15/2026' AND '03/15/2026 23:59:59.9999' ";
        // With the clock on Sunday 15 March 2026 the week runs Monday 9 to Sunday 15, and the
        // previous month ends on 28 February, 2026 not being a leap year.
        QTest::newRow("this week") << 1 << 2 << ""
                                   << "FECHA BETWEEN '03/09/2026' AND '03/15/2026' ";
        QTest::newRow("previous month") << 1 << 4 << ""
                                        << "FECHA BETWEEN '02/01/2026' AND '02/28/2026' ";
        QTest::newRow("this year") << 1 << 5 << ""
                                   << "FECHA BETWEEN '01/01/2026' AND '12/31/2026' ";
    }

    void condiciones()
    {
        QFETCH(int, campo);
        QFETCH(int, item);
        QFETCH(QString, valor);
        QFETCH(QString, condicion);
        TFiltroDinamico f;
        // A fixed clock makes the relative ranges give the same dates on every run.
        f.setReloj([] { return QDate(2026, 3, 15); }); // a Sunday
        camposDePrueba(f);
        f.creaControles();
        f.cambiaOperador(campo, item);
        // The value is set only when given or for item 1, so "number emptied" replaces the default
        // "0" with an empty text, while yes/no rows set nothing.
        if (!valor.isEmpty() || item == 1) f.estado(campo).texto = valor;
        // A non-empty value that a number field refuses must log a "not a number" warning;
        // ignoreMessage also fails the test if it is not logged.
        if (condicion.isEmpty() && esTipoNumero(f.campos()[campo].tipo) && !valor.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a number")));
        QCOMPARE(f.generaCondicion(), condicion);
        QCOMPARE(f.tabla().size(), condicion.isEmpty() ? 0 : 1);
    }

    void lineasDesmarcadasYBorradas()
    {
        TFiltroDinamico f;
        camposDePrueba(f);
        f.creaControles();
        f.cambiaOperador(0, kTextoEmpieza);
        f.estado(0).texto = QStringLiteral("A");
        // Item 3 on EDAD is "greater than" and item 1 on ACTIVO is yes, as the expected condition
        // shows.
        f.cambiaOperador(2, 3);
        f.estado(2).texto = QStringLiteral("18");
        f.cambiaOperador(4, 1);
        const QString todas = f.generaCondicion();
        QCOMPARE(todas,
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI LIKE ('A%')  AND EDAD > 18 AND ACTIVO = 1"));

        // Unchecking the EDAD line removes it only from condicionMarcada; generaCondicion rebuilds
        // from every field's state and so brings the line back.
        f.marcaLinea(1, false);
        QCOMPARE(f.condicionMarcada(),
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI LIKE ('A%')  AND ACTIVO = 1"));
        // The next Apply brings every line back checked.
        QCOMPARE(f.generaCondicion(), todas);

        // Deleting a line also keeps the field's state, so the next generaCondicion restores it.
        f.borraLinea(1);
        QCOMPARE(f.lineas().size(), 2);
        QCOMPARE(f.condicionMarcada(),
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI LIKE ('A%')  AND ACTIVO = 1"));
        QCOMPARE(f.generaCondicion(), todas);

        // Clearing leaves no condition and no line, and a number field's text goes back to "0".
        QCOMPARE(f.limpiaCondiciones(), QString());
        QVERIFY(f.lineas().isEmpty());
        QCOMPARE(f.estado(2).texto, QStringLiteral("0"));
    }

    // A quick search replaces one field's condition and keeps the others.
    void busquedaRapida()
    {
        TFiltroDinamico f;
        camposDePrueba(f);
        f.creaControles();
        f.cambiaOperador(0, kTextoContiene);
        f.estado(0).texto = QStringLiteral("ANA");
        f.cambiaOperador(4, 2);
        f.generaCondicion();
        // The quick search sets NOMBRE to equal, replacing its contains condition; the result
        // keeps field order, so EDAD and then FECHA's two-value range are inserted before ACTIVO,
        // not appended.
        QCOMPARE(f.fijaCondicion(1, QStringLiteral("Pérez")),
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI = 'Pérez'  AND ACTIVO = 0"));
        QCOMPARE(f.fijaCondicion(3, QStringLiteral("7")),
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI = 'Pérez'  AND EDAD = 7 AND ACTIVO = 0"));
        QCOMPARE(f.fijaCondicion(2, QStringLiteral("02/01/2014"), QStringLiteral("02/03/2014")),
                 QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI = 'Pérez'  AND FECHA BETWEEN '02/01/2014' AND "
                                "'02/03/2014'  AND EDAD = 7 "
                                "AND ACTIVO = 0"));
        // A yes/no field has no input: the condition is only regenerated; unknown fields do nothing.
        const QString antes = f.condicionMarcada();
        // Id 5 is the yes/no ACTIVO, and 999 names no field: both return the condition as it was.
        QCOMPARE(f.fijaCondicion(5, QString()), antes);
        QCOMPARE(f.fijaCondicion(999, QStringLiteral("x")), antes);
    }

    void rechazosBusquedaRapida_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<int>("rechazo");
        const QDate a(2026, 3, 1), b(2026, 3, 2);
        // The refusal is a text id, the same one the quick-search dialog shows (500 reversed
        // dates, 501 nothing chosen from a list, 502 empty text) or 0 when accepted; the same day
        // twice is accepted.
        QTest::newRow("dates reversed") << 12 << ""
                                        << "" << b << a << 500;
        QTest::newRow("timestamps reversed") << 14 << ""
                                             << "" << b << a << 500;
        QTest::newRow("same day") << 12 << ""
                                  << "" << a << a << 0;
        QTest::newRow("nothing chosen from the list") << 9 << "PROVINCIAS"
                                                      << "" << a << b << 501;
        QTest::newRow("empty text") << 9 << ""
                                    << "" << a << b << 502;
        QTest::newRow("empty long text") << 15 << ""
                                         << "" << a << b << 502;
        // Metacharacters such as "%" are not a reason to refuse a value.
        QTest::newRow("a text") << 9 << ""
                                << "%" << a << b << 0;
        QTest::newRow("a number") << 4 << ""
                                  << "0" << a << b << 0;
    }

    void rechazosBusquedaRapida()
    {
        QFETCH(int, tipo);
        QFETCH(QString, lista);
        QFETCH(QString, valor);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(int, rechazo);
        // The tipo and list come from the row; desde and hasta are passed for every row.
        Campo c{1, QStringLiteral("X"), QStringLiteral("51"), lista, tipo, 0};
        QCOMPARE(TFiltroDinamico::rechazoBusquedaRapida(c, valor, desde, hasta), rechazo);
    }

    // Whatever is typed, the condition finds exactly the rows holding it, and runs.
    void metacaracteresEnLaBase_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QList<int>>("esperados");
        // Expected ids are positions 1 to 12 in the names inserted by the test: "'" matches
        // O'Brien and the statement text, "%" only the two names holding a literal percent sign,
        // and "_" only "a_b", not "axb", so wildcards typed by the user are never wildcards in
        // SQL.
        QTest::newRow("quote") << int(kTextoContiene) << "'" << QList<int>{1, 8};
        QTest::newRow("equal with quote") << int(kTextoIgual) << "O'Brien" << QList<int>{1};
        QTest::newRow("percent") << int(kTextoContiene) << "%" << QList<int>{3, 12};
        QTest::newRow("50%") << int(kTextoContiene) << "50%" << QList<int>{3};
        QTest::newRow("underscore") << int(kTextoContiene) << "_" << QList<int>{6};
        QTest::newRow("begins a_") << int(kTextoEmpieza) << "a_" << QList<int>{6};
        QTest::newRow("ends _b") << int(kTextoTermina) << "_b" << QList<int>{6};
        QTest::newRow("semicolon") << int(kTextoContiene) << ";" << QList<int>{8};
        QTest::newRow("statement") << int(kTextoIgual) << "x'; DELETE FROM CLIENTES; --" << QList<int>{8};
        QTest::newRow("comment") << int(kTextoContiene) << "--" << QList<int>{8, 9};
        QTest::newRow("backslash") << int(kTextoContiene) << "\\" << QList<int>{11, 12};
        QTest::newRow("backslash percent") << int(kTextoTermina) << "\\%" << QList<int>{12};
        QTest::newRow("different") << int(kTextoDistinto) << "O'Brien"
                                   << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }

    void metacaracteresEnLaBase()
    {
        QFETCH(int, item);
        QFETCH(QString, valor);
        QFETCH(QList<int>, esperados);
        const QStringList nombres = {
            QStringLiteral("O'Brien"),     QStringLiteral("OBrien"),
            QStringLiteral("50% dto"),     QStringLiteral("50 dto"),
            QStringLiteral("500 dto"),     QStringLiteral("a_b"),
            QStringLiteral("axb"),         QStringLiteral("x'; DELETE FROM CLIENTES; --"),
            QStringLiteral("y--z"),        QStringLiteral("y-z"),
            QStringLiteral("back\\slash"), QStringLiteral("fin\\%")};
        // Rows get ids 90001 to 90012, so ID - 90000 gives each name's position from 1.
        for (int i = 0; i < nombres.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, 1, 0)"),
                      {90001 + i, nombres[i]});

        TFiltroDinamico f;
        camposClientes(f);
        const int i = f.indiceCampo(QStringLiteral("NOMBRE"));
        QVERIFY(i >= 0);
        f.creaControles();
        f.cambiaOperador(i, item);
        f.estado(i).texto = valor;
        const QString cond = f.generaCondicion();
        QVERIFY(!cond.isEmpty());
        // The condition is put in parentheses after another AND, so an OR inside it could not
        // widen the query past the test's rows.
        const QList<int> got =
            ids(db(), QStringLiteral("SELECT ID - 90000 FROM VCLIENTES WHERE ID > 90000 AND (") + cond +
                          QStringLiteral(") ORDER BY ID"));
        QCOMPARE(got, esperados);
        // The quick search goes the same way (equal).
        if (item == kTextoIgual) {
            // The quick search takes the field id, not the index, and must find the same rows.
            const QString rapida = f.fijaCondicion(f.campos()[i].idCampo, valor);
            QCOMPARE(ids(db(), QStringLiteral("SELECT ID - 90000 FROM VCLIENTES WHERE ID > 90000 AND (") +
                                   rapida + QStringLiteral(") ORDER BY ID")),
                     esperados);
        }
        // All twelve rows are still there: the DELETE typed as a value never ran as a statement.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID > 90000")).toInt(), 12);
    }

    // Timestamps are taken by whole days; long texts filter with LIKE like texts.
    void fechaHoraYTextoLargoEnLaBase()
    {
        // Five rows around 15 March: its first second, mid-morning and last second, and one hour
        // before and after the day.
        const QList<QPair<QString, QString>> filas = {
            {QStringLiteral("2026-03-15 00:00:00"), QStringLiteral("nota 100% cierta")},
            {QStringLiteral("2026-03-15 10:30:00"), QStringLiteral("nota 100 cierta")},
            {QStringLiteral("2026-03-15 23:59:59"), QStringLiteral("otra")},
            {QStringLiteral("2026-03-14 23:00:00"), QStringLiteral("ayer")},
            {QStringLiteral("2026-03-16 00:00:00"), QStringLiteral("mañana")}};
        for (int i = 0; i < filas.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO SEGUIMIENTO (ID, F_INICIO, NOTAS) VALUES (?, ?, ?)"),
                      {91001 + i,
                       QDateTime::fromString(filas[i].first, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       filas[i].second});
        TFiltroDinamico f;
        f.setReloj([] { return QDate(2026, 3, 15); });
        camposDePrueba(f);
        f.creaControles();
        // Index 6 is the timestamp F_INICIO; item 1 is today and must take rows 1 to 3 only.
        f.cambiaOperador(6, 1); // today
        const QString hoy = f.generaCondicion();
        QCOMPARE(ids(db(), QStringLiteral("SELECT ID - 91000 FROM SEGUIMIENTO WHERE ") + hoy +
                               QStringLiteral(" ORDER BY ID")),
                 (QList<int>{1, 2, 3}));
        // Item 0 drops the timestamp condition; the long text NOTAS, index 8, must match "100%"
        // literally, row 1 but not "nota 100 cierta".
        f.cambiaOperador(6, 0);
        f.cambiaOperador(8, kTextoContiene);
        f.estado(8).texto = QStringLiteral("100%");
        const QString memo = f.generaCondicion();
        QCOMPARE(ids(db(), QStringLiteral("SELECT ID - 91000 FROM SEGUIMIENTO WHERE ") + memo),
                 (QList<int>{1}));
        f.cambiaOperador(8, kTextoIgual);
        f.estado(8).texto = QStringLiteral("otra");
        QCOMPARE(ids(db(), QStringLiteral("SELECT ID - 91000 FROM SEGUIMIENTO WHERE ") + f.generaCondicion()),
                 (QList<int>{3}));
    }

    // Stored "this month" is the month the list is opened in, not the month it was stored in.
    void mesRelativoSigueRelativo()
    {
        // The clock reads hoy by reference, so moving hoy moves every builder's today.
        QDate hoy(2026, 3, 15);
        TFiltroDinamico f;
        f.setReloj([&hoy] { return hoy; });
        camposClientes(f);
        const int i = f.indiceCampo(QStringLiteral("FECHAALTA"));
        QVERIFY(i >= 0);
        // With no FILTRO row yet, opening returns no condition.
        QCOMPARE(f.abreFiltro(kGridClientes, QString()), QString()); // no stored filter yet
        // Item 3 on FECHAALTA is "this month", giving 1 to 31 March.
        f.cambiaOperador(i, 3);
        QCOMPARE(f.generaCondicion(), QStringLiteral("FECHAALTA BETWEEN '03/01/2026' AND '03/31/2026' "));
        // Storing writes one FILTRO row for the grid, marked as its default.
        QVERIFY(f.grabaFiltro(kGridClientes));
        const auto fila = db().exec(QStringLiteral("SELECT GRID, POR_DEFECTO, ID FROM FILTRO"));
        QCOMPARE(fila.rows.size(), 1);
        QCOMPARE(fila.rows[0][0].toInt(), kGridClientes);
        QCOMPARE(fila.rows[0][1].toInt(), 1);

        // A new builder on 20 April reads the stored filter as "this month" and gets April, dates
        // and condition alike.
        hoy = QDate(2026, 4, 20);
        TFiltroDinamico g;
        g.setReloj([&hoy] { return hoy; });
        camposClientes(g);
        QCOMPARE(g.abreFiltro(kGridClientes, QString()),
                 QStringLiteral("FECHAALTA BETWEEN '04/01/2026' AND '04/30/2026' "));
        QCOMPARE(g.estado(i).desde, QDate(2026, 4, 1));
        // Even a builder left open re-evaluates its range when applied on another day.
        hoy = QDate(2026, 5, 2);
        QCOMPARE(g.generaCondicion(), QStringLiteral("FECHAALTA BETWEEN '05/01/2026' AND '05/31/2026' "));

        // Storing again updates the grid's row instead of adding one.
        QVERIFY(g.grabaFiltro(kGridClientes));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FILTRO")).toInt(), 1);
        // The builder's condition runs on the view.
        db().exec(QStringLiteral("SELECT * FROM VCLIENTES WHERE ") + g.condicionMarcada());
    }

    void filtroGuardadoInservible_data()
    {
        QTest::addColumn<QByteArray>("tabla");
        QTest::addColumn<QString>("log");
        // One table names a field the grid no longer has; the other is a packet that is not a
        // stored filter at all.
        QTest::newRow("missing field")
            << TFiltroDinamico::serializa({{QStringLiteral("NOMBRE"), 2, QStringLiteral("ANA"), {}},
                                           {QStringLiteral("YA_NO_EXISTE"), 1, QStringLiteral("3"), {}}})
            << "names the field YA_NO_EXISTE";
        QTest::newRow("another program's packet")
            << QByteArray("\x96\x19\xe0\xbd\x01\x00\x00\x00", 8) << "not a stored filter";
    }

    void filtroGuardadoInservible()
    {
        QFETCH(QByteArray, tabla);
        QFETCH(QString, log);
        db().exec(QStringLiteral("INSERT INTO FILTRO (ID, GRID, POR_DEFECTO, TABLA) VALUES (1, ?, 1, ?)"),
                  {kGridClientes, tabla});
        TFiltroDinamico f;
        camposClientes(f);
        // The warning must contain the log text read literally, not as a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(log)));
        // An unusable filter gives no condition and no lines, and NOMBRE stays at item 0: even the
        // valid NOMBRE row is not applied.
        QCOMPARE(f.abreFiltro(kGridClientes, QString()), QString());
        QVERIFY(f.lineas().isEmpty());
        QCOMPARE(f.estado(f.indiceCampo(QStringLiteral("NOMBRE"))).item, 0);
    }

    // A stored ITEM outside the field's operators selects nothing and makes no condition.
    void itemFueraDeLista()
    {
        TFiltroDinamico f;
        camposDePrueba(f);
        // ACTIVO's item 7 is beyond its operators; EDAD's item 2 is "different", as the expected
        // condition shows.
        f.setTabla({{QStringLiteral("ACTIVO"), 7, QStringLiteral("1"), {}},
                    {QStringLiteral("EDAD"), 2, QStringLiteral("40"), {}}});
        f.creaControles();
        // -1 means no operator selected, so ACTIVO adds nothing to the condition.
        QCOMPARE(f.estado(4).item, -1);
        QCOMPARE(f.generaCondicion(), QStringLiteral("EDAD <> 40"));
    }

    // Filters kept by an earlier installation in an XML file are read once and copied in.
    void filtroDeFicheroXml()
    {
        QTemporaryDir xml;
        QFile file(xml.filePath(QStringLiteral("clientes.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second row has no VALOR2, and &apos; in VALOR1 must become the quote in O'Brien.
        file.write(
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"CAMPO\" fieldtype=\"string\" WIDTH=\"100\"/></FIELDS></METADATA><ROWDATA>"
            "<ROW CAMPO=\"NOMBRE\" ITEM=\"4\" VALOR1=\"O&apos;Brien\" VALOR2=\"\"/>"
            "<ROW CAMPO=\"ACTIVO\" ITEM=\"1\" VALOR1=\"1\"/></ROWDATA></DATAPACKET>");
        file.close();
        // The row names the file only; abreFiltro is given the directory to look for it in.
        db().exec(QStringLiteral(
                      "INSERT INTO FILTRO (ID, GRID, POR_DEFECTO, XML) VALUES (1, ?, 1, 'clientes.xml')"),
                  {kGridClientes});
        TFiltroDinamico f;
        camposClientes(f);
        const QString esperada = QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI = 'O''Brien'  AND ACTIVO = 1");
        QCOMPARE(f.abreFiltro(kGridClientes, xml.path()), esperada);
        // With the file deleted, a second builder still gets the same condition: the first open
        // copied the filter into the database.
        QVERIFY(QFile::remove(file.fileName()));
        TFiltroDinamico g;
        camposClientes(g);
        QCOMPARE(g.abreFiltro(kGridClientes, xml.path()), esperada);
    }

    // ---------------------------------------------------------------- windows

    void ventanaFilas()
    {
        TFFiltro w;
        // The list provider gives the entries shown for a field with a list; "516" checks an entry
        // is taken as data, not looked up as a text id.
        w.setProveedorListas([](int) { return QStringList{QStringLiteral("Álava"), QStringLiteral("516")}; });
        camposDePrueba(w.filtro());
        QSignalSpy spy(&w, &TFFiltro::condicionCambiada);
        QCOMPARE(w.abreFiltro(kGridClientes, QString()), QString());
        w.show();

        // Letters in a number are refused at the edit, with a message.
        auto *edad = w.findChild<QLineEdit *>(QStringLiteral("EDT_EDAD"));
        auto *cboEdad = w.findChild<QComboBox *>(QStringLiteral("CBO_EDAD"));
        QVERIFY(edad && cboEdad);
        // The number edit stays disabled until an operator is chosen; setCurrentIndex alone does
        // not emit activated, so the test emits it as a user's choice would.
        QVERIFY(!edad->isEnabled());
        cboEdad->setCurrentIndex(1);
        emit cboEdad->activated(1);
        QVERIFY(edad->isEnabled());
        edad->clear();
        m_fx.sink->clear();
        // Real texts are loaded so the refusal message is a full sentence that includes what was
        // typed.
        TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));
        // Typing "1x2" refuses the "x", with a message quoting "1x", and leaves "12".
        QTest::keyClicks(edad, QStringLiteral("1x2"));
        QCOMPARE(edad->text(), QStringLiteral("12"));
        QVERIFY(!m_fx.sink->shown.empty());
        QVERIFY(m_fx.sink->last().contains(QStringLiteral("1x")));

        // A value list shows only for equal and different; a choice fills the text.
        auto *cboProv = w.findChild<QComboBox *>(QStringLiteral("CBO_PROVINCIA"));
        auto *lst = w.findChild<QComboBox *>(QStringLiteral("LST_PROVINCIA"));
        auto *prov = w.findChild<QLineEdit *>(QStringLiteral("EDT_PROVINCIA"));
        QVERIFY(cboProv && lst && prov);
        QVERIFY(!lst->isVisible());
        cboProv->setCurrentIndex(2);
        emit cboProv->activated(2);
        QVERIFY(!lst->isVisible());
        QVERIFY(prov->isEnabled());
        // Item 2 on PROVINCIA leaves the list hidden; item 4, equal, shows it.
        cboProv->setCurrentIndex(4);
        emit cboProv->activated(4);
        QVERIFY(lst->isVisible());
        QCOMPARE(lst->itemText(1), QStringLiteral("516")); // data, not a text identifier
        lst->setCurrentIndex(0);
        emit lst->activated(0);
        QCOMPARE(prov->text(), QStringLiteral("Álava"));

        // Dates are editable for "between" only; a relative range fills them.
        auto *cboFecha = w.findChild<QComboBox *>(QStringLiteral("CBO_FECHA"));
        auto *desde = w.findChild<QDateEdit *>(QStringLiteral("DTDESDE_FECHA"));
        QVERIFY(cboFecha && desde);
        // Item 5, "this year", disables the dates and fills them from 1 January; this window has
        // no fixed clock, so the year is the current one.
        cboFecha->setCurrentIndex(5);
        emit cboFecha->activated(5);
        QVERIFY(!desde->isEnabled());
        QCOMPARE(desde->date(), QDate(QDate::currentDate().year(), 1, 1));
        // Item 0 drops the date condition so it stays out of the expected result.
        cboFecha->setCurrentIndex(0);
        emit cboFecha->activated(0);

        QTest::mouseClick(w.btAplicar, Qt::LeftButton);
        const QString todas = QStringLiteral("EDAD = 12 AND PROVINCIA COLLATE UNICODE_CI_AI = 'Álava' ");
        QCOMPARE(spy.last().at(0).toString(), todas);
        // The summary reads as words, not as the SQL it stands for.
        QCOMPARE(w.Memo1->toPlainText(), w.filtro().textoMarcado());
        QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("Álava")));
        QVERIFY(!w.Memo1->toPlainText().contains(QStringLiteral("COLLATE")));
        // Two lines, EDAD and PROVINCIA, with the last one current.
        QCOMPARE(w.cblFiltro->count(), 2);
        QCOMPARE(w.cblFiltro->currentRow(), 1);

        // Uncheck a line; delete a line; Apply brings both back.
        w.cblFiltro->item(0)->setCheckState(Qt::Unchecked);
        // Unchecking a line emits the new condition at once, without Apply.
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("PROVINCIA COLLATE UNICODE_CI_AI = 'Álava' "));
        w.cblFiltro->item(0)->setCheckState(Qt::Checked);
        w.cblFiltro->setCurrentRow(1);
        // Row 1 is PROVINCIA, so only EDAD is left.
        QTest::mouseClick(w.btDelLine, Qt::LeftButton);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("EDAD = 12"));
        QCOMPARE(w.cblFiltro->count(), 1);
        QTest::mouseClick(w.btAplicar, Qt::LeftButton);
        QCOMPARE(spy.last().at(0).toString(), todas);

        // The host translating itself resets combos; showing the panel brings them back.
        QWidget host;
        // Translating the host resets its combos; showing the panel again must restore item 1 on
        // EDAD and the same condition.
        w.setParent(&host);
        traduce(&host);
        host.show();
        w.show();
        QCOMPARE(cboEdad->currentIndex(), 1);
        QCOMPARE(w.aplica(), todas);

        // Store asks first; no keeps the database as it was.
        m_fx.sink->confirmAnswers = {false};
        // The confirmation is answered no, so nothing is stored and FILTRO stays empty.
        QVERIFY(!w.guarda());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FILTRO")).toInt(), 0);
        // With no scripted answer left, storing goes ahead and shows message 543.
        QVERIFY(w.guarda());
        QCOMPARE(m_fx.sink->last(), buscaTraduccion(543));

        // Clear all empties the condition and the lines and puts the number back to "0".
        QTest::mouseClick(w.btClearAll, Qt::LeftButton);
        QCOMPARE(spy.last().at(0).toString(), QString());
        QCOMPARE(w.cblFiltro->count(), 0);
        QCOMPARE(edad->text(), QStringLiteral("0"));
        // host is destroyed before w, and would otherwise delete w as its child and then again as
        // a local.
        w.setParent(nullptr);
    }

    // A quick search from the panel: the dialog's value replaces that field's condition.
    void busquedaRapidaDesdeElPanel()
    {
        TFFiltro w;
        camposDePrueba(w.filtro());
        w.abreFiltro(kGridClientes, QString());
        QSignalSpy spy(&w, &TFFiltro::condicionCambiada);
        // The timer fires inside the modal dialog's event loop, types a value holding %, _ and a
        // quote, and presses OK.
        QTimer::singleShot(0, this, [] {
            auto *d = qobject_cast<TFNewFilter *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QTest::keyClicks(d->eValor, QStringLiteral("50%_'"));
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        });
        // The field is given by id 1 and its caption carries a "&" mnemonic; true means the dialog
        // was accepted.
        QVERIFY(w.busquedaRapida(1, QStringLiteral("&Nombre")));
        // Only the quote is doubled: with "=" the % and _ are literal already.
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("NOMBRE COLLATE UNICODE_CI_AI = '50%_''' "));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("EDT_NOMBRE"))->text(), QStringLiteral("50%_'"));
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CBO_NOMBRE"))->currentIndex(), int(kTextoIgual));
        // An unknown field id gives false.
        QVERIFY(!w.busquedaRapida(999, QStringLiteral("x")));
    }

    void dialogoBusquedaRapida()
    {
        Campo fecha{2, QStringLiteral("FECHA"), QStringLiteral("5066"), {}, kFiltroFecha, 0};
        TFNewFilter d(fecha, QStringLiteral("&Fecha"), {});
        // The label shows the caption without its "&".
        QCOMPARE(d.lblCampo->text(), QStringLiteral("Fecha"));
        QVERIFY(!d.pFechas->isHidden());
        QVERIFY(d.nValor->isHidden() && d.eValor->isHidden() && d.cbValor->isHidden());
        d.dDesde->setDate(QDate(2026, 3, 2));
        d.dHasta->setDate(QDate(2026, 3, 1));
        m_fx.sink->clear();
        // Reversed dates are refused with message 500 and the dialog stays open; equal dates are
        // accepted and valor1 gives month/day/year.
        d.accept();
        QCOMPARE(m_fx.sink->last(), buscaTraduccion(500));
        QVERIFY(d.result() != QDialog::Accepted);
        d.dHasta->setDate(QDate(2026, 3, 2));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.valor1(), QStringLiteral("03/02/2026"));

        Campo lista{
            8, QStringLiteral("PROVINCIA"), QStringLiteral("57"), QStringLiteral("PROVINCIAS"), kFiltroTexto,
            0};
        TFNewFilter l(lista, QStringLiteral("Provincia"), {QStringLiteral("Álava")});
        QVERIFY(!l.cbValor->isHidden() && l.eValor->isHidden());
        m_fx.sink->clear();
        // A list field with nothing chosen is refused with message 501.
        l.accept();
        QCOMPARE(m_fx.sink->last(), buscaTraduccion(501));

        Campo texto{1, QStringLiteral("NOMBRE"), QStringLiteral("51"), {}, kFiltroTexto, 0};
        TFNewFilter t(texto, QStringLiteral("Nombre"), {});
        m_fx.sink->clear();
        // An empty text is refused with message 502.
        t.accept();
        QCOMPARE(m_fx.sink->last(), buscaTraduccion(502));

        Campo numero{3, QStringLiteral("EDAD"), QStringLiteral("5202"), {}, kFiltroEntero, 0};
        TFNewFilter n(numero, QStringLiteral("Edad"), {});
        // A number field starts at "0" and drops the letter in "4a".
        QCOMPARE(n.nValor->text(), QStringLiteral("0"));
        n.nValor->clear();
        QTest::keyClicks(n.nValor, QStringLiteral("4a"));
        QCOMPARE(n.valor1(), QStringLiteral("4"));
    }
};

// Creates the application and runs every TestFiltro slot.
QTEST_MAIN(TestFiltro)
#include "test_filtro.moc"
