// Typed or pasted text that cannot reach the database as it stands: NUL and other control
// characters, texts longer than the column they are compared with, quotes, LIKE wildcards and
// statement fragments, through the filter builder, the quick search, the list's find and filter
// bar, the data-bound edit and the code look-ups. None may end in an engine error, a text that
// does not fit says so with the field's name, and none may change what a statement does.
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/filtro.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"
#include "patients/tfbsc_clientes.h"
#include "purchasing/lib01_compras.h"
#include "shell/dbedit.h"
#include "shell/validadores.h"
#include "testkit.h"

#include <QLineEdit>
#include <QtTest>

namespace {

const int kPrimero = 90001;
// The rows every case is matched against: a filter finds exactly the rows holding the text.
const QStringList kNombres = {QStringLiteral("O'Brien"), QStringLiteral("abc"), QStringLiteral("50%_x"),
                              QStringLiteral("a b c "),  QStringLiteral("ab"),  QStringLiteral("x"),
                              QStringLiteral("zz zz")};

bool tieneControles(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.isSurrogate())
            return true;
    return false;
}

} // namespace

class TestTextoHostil : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    Database &db() { return m_fx.datos->db(); }

    QList<int> filas(const QString &cond)
    {
        QList<int> out;
        const auto r =
            db().exec(QStringLiteral("SELECT ID FROM VCLIENTES WHERE ID >= %1 AND (").arg(kPrimero) + cond +
                      QStringLiteral(") ORDER BY ID"));
        for (const auto &row : r.rows)
            out << row.at(0).toInt() - kPrimero;
        return out;
    }
    static QList<int> esperadas(const std::function<bool(const QString &)> &cumple)
    {
        QList<int> out;
        for (int i = 0; i < kNombres.size(); ++i)
            if (cumple(kNombres[i])) out << i;
        return out;
    }

private slots:
    void init()
    {
        m_fx.abre(QStringLiteral("hostil.fdb"));
        for (int i = 0; i < kNombres.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, 1, 0)"),
                      {kPrimero + i, kNombres[i]});
        db().exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('A1', 'uno')"));
        db().exec(QStringLiteral("UPDATE EMPRESA SET PAIS = '724'"));
        m_fx.datos->ZEmp->refresh();
        TextTable::instance().insert(QStringLiteral("5500"), QStringLiteral(" is too long"));
    }
    void cleanup()
    {
        TextTable::instance().clear();
        m_fx.cierra();
    }

    void hostiles_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::newRow("NUL inside") << QString::fromUtf8("ab\0c", 4);
        QTest::newRow("NUL only") << QString(QChar(0));
        QTest::newRow("NUL before a statement") << QString::fromUtf8("\0' OR 1=1 --", 12);
        QTest::newRow("escape sequence and DEL") << QStringLiteral("a\x01\x02\x1b[31mb\x7f");
        QTest::newRow("line breaks and tab") << QStringLiteral("a\tb\nc\r");
        QTest::newRow("C1 control") << QStringLiteral("ab") + QChar(0x85);
        QTest::newRow("half a surrogate pair") << QStringLiteral("ab") + QChar(0xD800);
        QTest::newRow("quote") << QStringLiteral("O'Brien");
        QTest::newRow("wildcards") << QStringLiteral("50%_");
        QTest::newRow("statement") << QStringLiteral("x'; DELETE FROM CLIENTES; --");
        QTest::newRow("quotes to the limit") << QString(kLargoFiltro, QLatin1Char('\''));
        QTest::newRow("longer than any column") << QString(kLargoFiltro + 1, QLatin1Char('x'));
        QTest::newRow("long with NULs") << QString(40000, QChar(0)) + QStringLiteral("abc");
    }

    void filterBuilderAndQuickSearch_data() { hostiles_data(); }
    void filterBuilderAndQuickSearch()
    {
        QFETCH(QString, valor);
        const QString limpio = sinControles(valor, false);
        TFiltroDinamico f;
        f.agregaCampo({1, QStringLiteral("NOMBRE"), QStringLiteral("51"), {}, kFiltroTexto, 1});
        const struct
        {
            int item;
            std::function<bool(const QString &)> cumple;
        } casos[] = {
            {kTextoContiene, [&](const QString &n) { return n.contains(limpio); }},
            {kTextoEmpieza, [&](const QString &n) { return n.startsWith(limpio); }},
            {kTextoIgual, [&](const QString &n) { return n == limpio; }},
        };
        for (const auto &caso : casos) {
            f.cambiaOperador(0, caso.item);
            f.estado(0).texto = valor;
            const QString cond = f.generaCondicion();
            if (limpio.isEmpty() || limpio.size() > kLargoFiltro) {
                // Nothing left to look for, or more than a condition takes: no condition.
                QVERIFY(cond.isEmpty());
                continue;
            }
            QVERIFY(!tieneControles(cond));
            try {
                QCOMPARE(filas(cond), esperadas(caso.cumple));
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        // The quick search refuses with a message of its own, or finds exactly the equal rows.
        const TFiltroDinamico::Campo c = f.campos().first();
        const int rechazo = TFiltroDinamico::rechazoBusquedaRapida(c, valor, QDate(), QDate());
        QCOMPARE(rechazo, limpio.isEmpty() ? 502 : (limpio.size() > kLargoFiltro ? 5501 : 0));
        if (rechazo == 0) {
            try {
                QCOMPARE(filas(f.fijaCondicion(1, valor)),
                         esperadas([&](const QString &n) { return n == limpio; }));
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID >= %1").arg(kPrimero)).toInt(),
            kNombres.size());
    }

    void lookUps_data() { hostiles_data(); }
    void lookUps()
    {
        QFETCH(QString, valor);
        try {
            // Code look-ups: nothing is found (no product, history or postal code is named by
            // such a text), nothing fails.
            QVERIFY(!buscaProducto(valor));
            QVERIFY(!buscaArticulo(valor));
            QVERIFY(!existeArticulo(valor));
            QVERIFY(!buscaHistoria(valor));
            QCOMPARE(buscaCdPostal(valor), QString());
            QVERIFY(!buscaProvincias(valor));
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // Typed into a patient's history number and postal code: a text that does not fit is
        // refused with the field's name; one that fits is looked up without complaint.
        nuevoCli();
        Dataset *z = m_fx.datos->ZCli;
        for (const char *campo : {"HISTORIA", "CDPOSTAL"}) {
            Field f = z->field(QLatin1String(campo));
            m_fx.sink->clear();
            try {
                f.setText(valor);
                QVERIFY(valor.size() <= f.def().size);
            } catch (const Abort &) {
                QVERIFY(valor.size() > f.def().size);
                QCOMPARE(m_fx.sink->last(), f.label() + QStringLiteral(" is too long"));
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        z->cancel();
    }

    // What the edits let in: the data-bound edit, the list's find and its filter bar drop control
    // characters from a paste; what an edit stores is checked against its column.
    void edits_data() { hostiles_data(); }
    void edits()
    {
        QFETCH(QString, valor);
        const QString limpio = sinControles(valor, false);
        nuevoCli();
        Dataset *z = m_fx.datos->ZCli;
        DBEdit nombre(z, QStringLiteral("NOMBRE"));
        // An edit takes what fits its length, then drops the control characters.
        nombre.insert(valor);
        QVERIFY(!tieneControles(nombre.text()));
        QCOMPARE(nombre.text(), sinControles(valor.left(nombre.maxLength()), false));
        m_fx.sink->clear();
        // A control without a length limit of its own hands over the whole text.
        const bool cabe = limpio.size() <= z->field(QStringLiteral("NOMBRE")).def().size;
        QCOMPARE(nombre.dataLink()->applyText(valor), cabe);
        if (cabe)
            QCOMPARE(z->field(QStringLiteral("NOMBRE")).asString(), limpio);
        else
            QVERIFY(m_fx.sink->last().endsWith(QStringLiteral(" is too long")));
        z->cancel();

        TFBscClientes w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Search->clear();
        w.Search->insert(valor);
        QCOMPARE(w.Search->text(), sinControles(valor.left(w.Search->maxLength()), false));
        w.buscaTexto(true);
        int barras = 0;
        for (QLineEdit *e : w.smDBGridUI->findChildren<QLineEdit *>()) {
            if (!dynamic_cast<const SinControles *>(e->validator())) continue;
            ++barras;
            e->insert(valor);
            QVERIFY(!tieneControles(e->text()));
        }
        QVERIFY(barras > 0);
        QVERIFY(m_fx.sink->shown.empty() || m_fx.sink->shown.back().kind != QLatin1String("error"));
    }
};

QTEST_MAIN(TestTextoHostil)
#include "test_textohostil.moc"
