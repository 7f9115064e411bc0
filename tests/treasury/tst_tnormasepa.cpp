// Direct-debit file writer: record layout against a golden file, field rules, validation, errors
// and safe writing.
#include "data/libengine.h"
#include "testkit.h"
#include "treasury/bancos.h"
#include "treasury/tnormasepa.h"

#include <QtTest>

namespace {

const QString kClinica = QStringLiteral("CLINICA QUELMAR SL");

// The remittance of golden/remesa_dos.txt (built independently by golden/remesa_dos.py).
RemesaDatos remesaDos()
{
    // Every field of the remittance is filled, so the golden file depends on nothing outside this
    // function.
    RemesaDatos d;
    d.empresa = {QStringLiteral("B-12345678"),
                 kClinica,
                 QStringLiteral("Calle Mayor, 1"),
                 QStringLiteral("28013"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("ES")};
    // The suffix, the charge date and the creditor IBAN; the IBAN is typed with spaces and comes
    // out compact in the order.
    d.remesa = {QStringLiteral("000"), QDate(2014, 3, 3), QStringLiteral("ES91 2100 0418 4502 0005 1332")};
    // Two invoices of 10.00 and 20.55, one debtor with a DNI and one with a NIE; the first name
    // has accents and Ñ so that single-byte output is exercised.
    d.facturas = {
        {QStringLiteral("A-2014/0001"), QDate(2014, 2, 28), QStringLiteral("José Ñúñez Peña"),
         QStringLiteral("12345678Z"), QStringLiteral("ES3501821234561234567890"), QStringLiteral("ES"), 10.0},
        {QStringLiteral("A-2014/0002"), QDate(2014, 3, 1), QStringLiteral("MARIA LOPEZ GARCIA"),
         QStringLiteral("X1234567L"), QStringLiteral("ES0202390001110000000001"), QStringLiteral("ES"),
         20.55},
    };
    return d;
}

// The time of day is fixed so that references and the file identifier repeat: 10:25:47.123 gives
// 2547 in each debit reference and 102547123 in the presenter's identifier.
SepaOrden ordenDos()
{
    return construyeOrdenSepa(remesaDos(), QStringLiteral("Factura"),
                              QLocale(QLocale::Spanish, QLocale::Spain), QTime(10, 25, 47, 123));
}

// A debit filled in directly, without construyeOrdenSepa. Its account's bank code 2100 is one
// GetBic knows, and tests vary only the amount or the account.
SepaAdeudo adeudo(double importe, const QString &factura = QStringLiteral("A-1"))
{
    SepaAdeudo a;
    a.factura = factura;
    a.referencia = QStringLiteral("201403030000000001");
    a.referenciaMandato = EnDeCrypt(QStringLiteral("12345678Z"));
    a.importe = importe;
    a.nombre = QStringLiteral("PACIENTE");
    a.direccion1 = a.direccion2 = a.direccion3 = QStringLiteral(".");
    a.pais = QStringLiteral("ES");
    a.cuenta = QStringLiteral("ES9121000418450200051332");
    a.concepto = QStringLiteral("Factura A-1");
    return a;
}

QByteArray leer(const QString &fichero)
{
    QFile f(fichero);
    // A file that cannot be opened reads as empty, and so as zero records.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records of a file, each checked to be 599 bytes plus CR LF.
QList<QByteArray> registros(const QByteArray &contenido)
{
    QList<QByteArray> r;
    // One record at a time. A record without CR LF at its end, with a stray CR or LF inside, or a
    // trailing partial record empties the whole result, so every size check also checks the
    // layout.
    for (qsizetype i = 0; i + 601 <= contenido.size(); i += 601) {
        const QByteArray reg = contenido.mid(i, 601);
        if (!reg.endsWith("\r\n") || reg.left(599).contains('\n') || reg.left(599).contains('\r')) return {};
        r.append(reg.left(599));
    }
    return contenido.size() % 601 == 0 ? r : QList<QByteArray>();
}

// 1-based positions, as the layout gives them.
QByteArray campo(const QByteArray &registro, int desde, int hasta)
{
    // Both ends are inclusive: positions 119 to 133 give 15 bytes starting at offset 118.
    return registro.mid(desde - 1, hasta - desde + 1);
}

} // namespace

class TstTNormaSEPA : public QObject
{
    Q_OBJECT
private slots:
    void ficheroDorado();
    void construccionDeLaOrden();
    void ajusta_data();
    void ajusta();
    void ajustaCifYReplicate();
    void identificadorAcreedor_data();
    void identificadorAcreedor();
    void getBic();
    void enDeCrypt();
    void importes_data();
    void importes();
    void camposLargosYFechas();
    void marcadoresDeDatosQueFaltan();
    void importeCero_data();
    void importeCero();
    void importeNegativo();
    void rutaNoEscribible_data();
    void rutaNoEscribible();
    void paisDeTresLetras();
    void remesaSinAdeudos();
    void isoPais_data();
    void isoPais();
    void textoCp1252_data();
    void textoCp1252();

private:
    QTemporaryDir m_dir;
    QString ruta(const QString &nombre) const { return m_dir.filePath(nombre); }
    // Writes an order with the golden headers and the single debit a to uno.txt, removing any
    // earlier one first, and returns its records; resultado receives the writer's result when
    // given.
    QList<QByteArray> escribeUno(const SepaAdeudo &a, SepaResultado *resultado = nullptr);
};

QList<QByteArray> TstTNormaSEPA::escribeUno(const SepaAdeudo &a, SepaResultado *resultado)
{
    SepaOrden o = ordenDos();
    o.adeudos = {a};
    const QString f = ruta(QStringLiteral("uno.txt"));
    QFile::remove(f);
    const SepaResultado r = escribeFicheroSepa(o, f);
    if (resultado) *resultado = r;
    return registros(leer(f));
}

void TstTNormaSEPA::ficheroDorado()
{
    // Captures whatever the writer shows, so a clean remittance can be required to show nothing.
    ScriptedSink sink;
    const QString f = ruta(QStringLiteral("remesa_dos.txt"));
    const SepaResultado r = escribeFicheroSepa(ordenDos(), f);
    QVERIFY(r.ok);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.numAdeudos, 2);
    // 3055 cents is 10.00 plus 20.55.
    QCOMPARE(r.totalCentimos, qint64(3055));
    QVERIFY2(sink.shown.empty(), qPrintable(sink.texts().join(QLatin1Char('|'))));

    const QByteArray escrito = leer(f);
    const QByteArray dorado = leer(QStringLiteral(SEPA_GOLDEN_DIR "/remesa_dos.txt"));
    // Seven records: the presenter header, the creditor header, the two debits and three totals
    // records, read below.
    QCOMPARE(dorado.size(), 7 * 601);
    if (escrito != dorado) {
        // On a mismatch each differing byte is reported with its record and position; offset 1203,
        // for example, is record 3, position 2.
        for (qsizetype i = 0; i < qMin(escrito.size(), dorado.size()); ++i)
            QVERIFY2(escrito.at(i) == dorado.at(i),
                     qPrintable(QStringLiteral("record %1, position %2").arg(i / 601 + 1).arg(i % 601 + 1)));
        QCOMPARE(escrito.size(), dorado.size());
    }

    // The accented name is single-byte Windows-1252, not UTF-8.
    const QList<QByteArray> regs = registros(escrito);
    QCOMPARE(campo(regs.at(2), 119, 133), QByteArray("Jos\xE9 \xD1\xFA\xF1"
                                                     "ez Pe\xF1"
                                                     "a"));
    // Totals: 10.00 + 20.55, two debits, record counts 4, 5 and 7.
    QCOMPARE(campo(regs.at(4), 46, 62), QByteArray("00000000000003055"));
    QCOMPARE(campo(regs.at(4), 63, 80), QByteArray("000000020000000004"));
    QCOMPARE(campo(regs.at(5), 38, 72), QByteArray("00000000000003055000000020000000005"));
    QCOMPARE(campo(regs.at(6), 3, 37), QByteArray("00000000000003055000000020000000007"));
}

void TstTNormaSEPA::construccionDeLaOrden()
{
    RemesaDatos d = remesaDos();
    d.facturas[1].cif = QStringLiteral("  ");
    const SepaOrden o = construyeOrdenSepa(d, QStringLiteral("Factura"),
                                           QLocale(QLocale::Spanish, QLocale::Spain), QTime(9, 5, 7));
    // Bank and office are characters 5–8 and 9–12 of the creditor IBAN once its spaces are gone.
    QCOMPARE(o.presentador.entidad, QStringLiteral("2100"));
    QCOMPARE(o.presentador.oficina, QStringLiteral("0418"));
    QCOMPARE(o.acreedor.cuenta, QStringLiteral("ES9121000418450200051332"));
    // Postcode and town are joined with " - " into the second address line.
    QCOMPARE(o.acreedor.direccion2, QStringLiteral("28013 - Madrid"));
    QCOMPARE(o.adeudos.size(), 2);
    // Each reference is the invoice date, the minutes and seconds of the given time, then a
    // six-digit sequence: 20140228, 0507 and 000001 for the first invoice; 20140301, 0507 and
    // 000002 for the second.
    QCOMPARE(o.adeudos[0].referencia, QStringLiteral("201402280507000001"));
    QCOMPARE(o.adeudos[1].referencia, QStringLiteral("201403010507000002"));
    // The mandate reference is EnDeCrypt of the debtor's tax id, the same value enDeCrypt checks
    // for 12345678Z.
    QCOMPARE(o.adeudos[0].referenciaMandato, QStringLiteral("EDCDB39BCD7D186385AD3C4B9532D299"));
    // No tax id: no shared digest of the empty text, the writer marks the reference instead.
    QVERIFY(o.adeudos[1].referenciaMandato.isEmpty());
    // The concept is the company name, the prefix passed in, the invoice number and the amount in
    // the locale's currency format, with its decimal comma and non-breaking space.
    QCOMPARE(o.adeudos[1].concepto,
             QStringLiteral("CLINICA QUELMAR SL - Factura A-2014/0002 : 20,55\u00a0€"));
    QCOMPARE(o.adeudos[1].importe, 20.55);
    QCOMPARE(o.adeudos[1].direccion3, QStringLiteral("."));
}

// Ajusta trims the value, then pads or cuts it to the width. D keeps the text at the left and pads
// to the right; I, in either case, pads to the left. A longer value keeps its first characters on
// both sides, and width 0 gives an empty string.
void TstTNormaSEPA::ajusta_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("lado");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<QString>("relleno");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("izquierda rellena a la derecha") << " ab "
                                                    << "D" << 5 << " "
                                                    << "ab   ";
    QTest::newRow("I rellena a la izquierda") << "123"
                                              << "I" << 6 << "0"
                                              << "000123";
    QTest::newRow("i minúscula") << "123"
                                 << "i" << 6 << "0"
                                 << "000123";
    QTest::newRow("corta conservando el principio") << "abcdef"
                                                    << "D" << 4 << " "
                                                    << "abcd";
    QTest::newRow("corta también a la derecha") << "123456"
                                                << "I" << 4 << "0"
                                                << "1234";
    QTest::newRow("vacío") << ""
                           << "I" << 3 << "0"
                           << "000";
    QTest::newRow("ancho cero") << "abc"
                                << "D" << 0 << " "
                                << "";
}

void TstTNormaSEPA::ajusta()
{
    QFETCH(QString, valor);
    QFETCH(QString, lado);
    QFETCH(int, ancho);
    QFETCH(QString, relleno);
    QFETCH(QString, resultado);
    QCOMPARE(Ajusta(valor, lado.at(0), ancho, relleno.at(0)), resultado);
}

// AjustaCIF upper-cases and keeps only ASCII letters and digits, so separators and ñ go; when
// nothing is left it gives "0". Replicate gives nothing for a count of zero or less.
void TstTNormaSEPA::ajustaCifYReplicate()
{
    QCOMPARE(AjustaCIF(QStringLiteral("b-12.345.678")), QStringLiteral("B12345678"));
    QCOMPARE(AjustaCIF(QString()), QStringLiteral("0"));
    QCOMPARE(AjustaCIF(QStringLiteral("ñ 1")), QStringLiteral("1"));
    QCOMPARE(Replicate(QLatin1Char('x'), 3), QStringLiteral("xxx"));
    QCOMPARE(Replicate(QLatin1Char('x'), 0), QString());
    QCOMPARE(Replicate(QLatin1Char('x'), -2), QString());
}

// The identifier is the country, two check digits, the suffix, then the cleaned tax id. An empty
// suffix becomes 000, and the suffix takes no part in the check, so ABC still gives 97.
void TstTNormaSEPA::identificadorAcreedor_data()
{
    QTest::addColumn<QString>("cif");
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("sufijo");
    QTest::addColumn<QString>("id");
    // s = 11 12345678 14 28 00 leaves 1 modulo 97: check 97.
    QTest::newRow("ejemplo") << "B12345678"
                             << "ES"
                             << "000"
                             << "ES97000B12345678";
    QTest::newRow("sufijo vacío") << "B12345678"
                                  << "ES"
                                  << ""
                                  << "ES97000B12345678";
    QTest::newRow("sufijo fuera del control") << "B12345678"
                                              << "ES"
                                              << "ABC"
                                              << "ES97ABCB12345678";
    QTest::newRow("cif con separadores") << "b-12345678"
                                         << "ES"
                                         << "001"
                                         << "ES97001B12345678";
}

void TstTNormaSEPA::identificadorAcreedor()
{
    QFETCH(QString, cif);
    QFETCH(QString, pais);
    QFETCH(QString, sufijo);
    QFETCH(QString, id);
    QCOMPARE(DC_MOD_97_10(cif, pais, sufijo), id);

    // A tax id too long for a 64-bit number still gets check digits that verify: tax id, country
    // and check digits leave 1 modulo 97.
    const QString largo = QStringLiteral("ZZ9876543210ABCDEFGHXY");
    // With an empty suffix the identifier ends in 000 followed by the tax id, which the endsWith
    // check relies on.
    const QString idLargo = DC_MOD_97_10(largo, QStringLiteral("DE"), QString());
    QVERIFY(idLargo.startsWith(QStringLiteral("DE")) && idLargo.endsWith(QStringLiteral("000") + largo));
    QCOMPARE(restoMod97(largo + idLargo.left(4)), 1);
}

void TstTNormaSEPA::getBic()
{
    // The BIC is looked up by the four-digit bank code; a code missing from the table, a
    // three-digit code or empty text give an empty string.
    QCOMPARE(GetBic(QStringLiteral("2100")), QStringLiteral("CAIXESBBXXX"));
    QCOMPARE(GetBic(QStringLiteral("0049")), QStringLiteral("BSCHESMMXXX"));
    QCOMPARE(GetBic(QStringLiteral("9000")), QStringLiteral("ESPBESMMXXX"));
    QCOMPARE(GetBic(QStringLiteral("0239")), QString()); // a bank that is not in the table
    QCOMPARE(GetBic(QStringLiteral("210")), QString());
    QCOMPARE(GetBic(QString()), QString());

    // In the record: characters 5 to 8 of the debtor's IBAN choose it; unknown leaves spaces.
    QList<QByteArray> regs = escribeUno(adeudo(1.0));
    QCOMPARE(campo(regs.value(2), 108, 118), QByteArray("CAIXESBBXXX"));
    SepaAdeudo a = adeudo(1.0);
    a.cuenta = QStringLiteral("ES0202390001110000000001");
    regs = escribeUno(a);
    QCOMPARE(campo(regs.value(2), 108, 118), QByteArray(11, ' '));
}

void TstTNormaSEPA::enDeCrypt()
{
    QCOMPARE(EnDeCrypt(QStringLiteral("12345678Z")), QStringLiteral("EDCDB39BCD7D186385AD3C4B9532D299"));
    // Empty text still yields a 32-digit value, not an empty one.
    QCOMPARE(EnDeCrypt(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

// Amounts go out in cents over 11 digits after rounding: 1234.5 gives 123450, 19.999 rounds from
// 1999.9 to 2000 cents, and 999999999.99 fills all 11 digits.
void TstTNormaSEPA::importes_data()
{
    QTest::addColumn<double>("importe");
    QTest::addColumn<QByteArray>("campo");
    QTest::newRow("1234.5") << 1234.5 << QByteArray("00000123450");
    QTest::newRow("un céntimo") << 0.01 << QByteArray("00000000001");
    QTest::newRow("redondeo a céntimos") << 19.999 << QByteArray("00000002000");
    QTest::newRow("máximo") << 999999999.99 << QByteArray("99999999999");
}

void TstTNormaSEPA::importes()
{
    QFETCH(double, importe);
    QFETCH(QByteArray, campo);
    SepaResultado r;
    const QList<QByteArray> regs = escribeUno(adeudo(importe), &r);
    QVERIFY(r.ok);
    // One debit gives six records: the two headers, the debit and three totals records.
    QCOMPARE(regs.size(), 6);
    QCOMPARE(::campo(regs.at(2), 89, 99), campo);
    // Totals carry the same cents, in 17 positions.
    QCOMPARE(::campo(regs.at(3), 46, 62), QByteArray(6, '0') + campo);
    QCOMPARE(::campo(regs.at(5), 3, 19), QByteArray(6, '0') + campo);
}

void TstTNormaSEPA::camposLargosYFechas()
{
    // Names longer than their 70-byte fields and a 150-character concept are cut, not refused.
    SepaOrden o = ordenDos();
    const QString largo = QStringLiteral("CENTRO MEDICO ") + QString(70, QLatin1Char('X'));
    o.presentador.nombre = largo;
    o.acreedor.nombre = largo;
    o.adeudos[0].concepto = QString(150, QLatin1Char('c'));
    const QString f = ruta(QStringLiteral("largos.txt"));
    QVERIFY(escribeFicheroSepa(o, f).ok);
    const QList<QByteArray> regs = registros(leer(f));
    QCOMPARE(regs.size(), 7);
    QCOMPARE(campo(regs[0], 46, 115), largo.left(70).toLatin1());
    QCOMPARE(campo(regs[1], 54, 123), largo.left(70).toLatin1());
    QCOMPARE(campo(regs[1], 124, 124), QByteArray("C")); // address follows at once
    // The 158-byte concept field takes 144 characters and pads the rest with spaces.
    QCOMPARE(campo(regs[2], 442, 599), QByteArray(144, 'c') + QByteArray(14, ' '));

    // 3 March 2014 in the file date and in every charge-date field.
    QCOMPARE(campo(regs[0], 116, 123), QByteArray("20140303"));
    QCOMPARE(campo(regs[1], 46, 53), QByteArray("20140303"));
    QCOMPARE(campo(regs[2], 100, 107), QByteArray("20140303"));
    QCOMPARE(campo(regs[3], 100, 107), QByteArray("20140303"));
    QCOMPARE(campo(regs[4], 38, 45), QByteArray("20140303"));
    // The presenter's file identifier is PRE, the remittance date, the fixed time with its
    // milliseconds, then the tax id without its hyphen, padded to 35.
    QCOMPARE(campo(regs[0], 124, 158), QByteArray("PRE2014030310254712300B12345678    "));
}

void TstTNormaSEPA::marcadoresDeDatosQueFaltan()
{
    ScriptedSink sink;
    SepaOrden o = ordenDos();
    // A missing presenter bank, a blank debtor name, and no account, mandate or concept: each is
    // to be written as the marker <--.
    o.presentador.entidad.clear();
    SepaAdeudo &a = o.adeudos[0];
    a.nombre = QStringLiteral("   ");
    a.cuenta.clear();
    a.referenciaMandato.clear();
    a.concepto.clear();
    const QString f = ruta(QStringLiteral("marcas.txt"));
    const SepaResultado r = escribeFicheroSepa(o, f);
    // Missing data warns and marks, but does not stop the file.
    QVERIFY(r.ok);
    QVERIFY(r.errores.isEmpty());
    const QList<QByteArray> regs = registros(leer(f));
    QCOMPARE(regs.size(), 7);
    // The bank field is filled like a number, right-aligned and zero-padded to 4 bytes, so the
    // marker becomes 0<--.
    QCOMPARE(campo(regs[0], 159, 162), QByteArray("0<--"));
    QCOMPARE(campo(regs[2], 46, 80), QByteArray("<--") + QByteArray(32, ' '));
    // No account means no BIC either: 11 spaces, then the marker at the start of the name field at
    // 119.
    QCOMPARE(campo(regs[2], 108, 122), QByteArray(11, ' ') + "<-- ");
    QCOMPARE(campo(regs[2], 404, 437), QByteArray("<--") + QByteArray(31, ' '));
    QCOMPARE(campo(regs[2], 442, 445), QByteArray("<-- "));
    QCOMPARE(campo(regs[3], 119, 136), QByteArray("MARIA LOPEZ GARCIA")); // the next debit is untouched

    // Two messages are shown. The first, of kind aviso, already names the missing presenter bank;
    // the second lists the first debit with each missing value marked.
    QCOMPARE(sink.shown.size(), size_t(2));
    QCOMPARE(sink.shown[0].kind, QStringLiteral("aviso"));
    // Lines are joined by CR LF; the debit reference carries 2547 from the 10:25:47 time that
    // ordenDos fixes.
    const QString esperado =
        QStringList{
            QString(),
            QStringLiteral("Faltan datos al procesar el siguiente registro: "),
            QString(),
            QStringLiteral("Referencia adeudo:  201402282547000001"),
            QStringLiteral("Referencia mandato: <--"),
            QStringLiteral("Nombre Titular:     <--"),
            QStringLiteral("Concepto:           <--"),
            QStringLiteral("Cuenta  Domiciliar: <--"),
            QStringLiteral("Presentador:        B12345678"),
            QStringLiteral("Nombre Presentador: CLINICA QUELMAR SL"),
            QStringLiteral("Entidad Presentador:<--"),
            QStringLiteral("Oficina Presentador:0418"),
            QStringLiteral("Nombre Ordenante:   CLINICA QUELMAR SL"),
            QStringLiteral("Cuenta Ordenante:   ES9121000418450200051332"),
        }
            .join(QStringLiteral("\r\n"));
    QCOMPARE(sink.shown[1].text, esperado);
    QVERIFY(sink.shown[0].text.contains(QStringLiteral("Entidad Presentador:<--\r\n")));

    // No tax id: the creditor identifier itself is marked in every record that carries it.
    ScriptedSink otro;
    // A blank presenter tax id puts the marker in place of the creditor identifier, both in the
    // header and in the creditor totals.
    o = ordenDos();
    o.presentador.cif = QStringLiteral(" ");
    QVERIFY(escribeFicheroSepa(o, f).ok);
    const QList<QByteArray> sinCif = registros(leer(f));
    QCOMPARE(campo(sinCif[0], 11, 14), QByteArray("<-- "));
    QCOMPARE(campo(sinCif[5], 3, 6), QByteArray("<-- "));
    QCOMPARE(otro.shown.size(), size_t(1));
}

void TstTNormaSEPA::importeCero_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("se detiene") << "parar";
    QTest::newRow("Depura sigue") << "depura";
    QTest::newRow("EnCasoError sigue") << "evento";
}

// The file is written step by step so that each way of handling an error can be set. By default
// the zero amount stops the writer; setDepura goes on; an EnCasoError callback goes on and
// receives the error code.
void TstTNormaSEPA::importeCero()
{
    QFETCH(QString, modo);
    ScriptedSink sink;
    const QString f = ruta(QStringLiteral("cero.txt"));
    {
        // A file already under the name shows whether a stopped write leaves it in place.
        QFile previo(f);
        QVERIFY(previo.open(QIODevice::WriteOnly));
        previo.write("remesa anterior");
    }
    QList<int> codigos;
    bool ok;
    {
        // The writer lives only in this block, so it is destroyed before the file on disk is read.
        TNormaSEPA w;
        w.setNomFichero(f);
        w.setDepura(modo == QLatin1String("depura"));
        if (modo == QLatin1String("evento"))
            w.setEnCasoError([&codigos](TNormaSEPA &, int c) { codigos.append(c); });
        const SepaOrden o = ordenDos();
        // The && chain stops at the first step that returns false; in stop mode that leaves ok
        // false.
        ok = w.abrir() && w.cabeceraPresentador(o.presentador) && w.cabeceraAcreedor(o.acreedor) &&
             w.adeudo(adeudo(0.0)) && w.adeudo(adeudo(5.0)) && w.totalesAcreedor() && w.totalesFichero();
        QVERIFY(w.fallido());
        QCOMPARE(w.errores(), QList<int>{TNormaSEPA::ErrorImporteCero});
        QCOMPARE(w.detenido(), modo == QLatin1String("parar"));
        QCOMPARE(w.guardado(), modo != QLatin1String("parar"));
    }
    QVERIFY(!sink.shown.empty());
    if (modo == QLatin1String("parar")) {
        QVERIFY(!ok);
        QCOMPARE(sink.shown.size(), size_t(1));
        QCOMPARE(sink.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(sink.shown[0].text, QStringLiteral("Error en la generación del fichero"));
        QCOMPARE(sink.shown[0].detail, QStringLiteral("¡¡¡ El importe no puede ser cero !!!"));
        // The stop leaves what stood under the name before, and no temporary beside it.
        QCOMPARE(leer(f), QByteArray("remesa anterior"));
        QCOMPARE(
            QDir(m_dir.path()).entryList(QStringList{QStringLiteral("cero*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("cero.txt")});
        return;
    }
    // Going on writes the zero amount as eleven zeros, and the totals still count both debits.
    QVERIFY(ok);
    QCOMPARE(sink.shown[0].text, QStringLiteral("¡¡¡ El importe no puede ser cero !!!"));
    if (modo == QLatin1String("evento")) QCOMPARE(codigos, QList<int>{TNormaSEPA::ErrorImporteCero});
    const QList<QByteArray> regs = registros(leer(f));
    QCOMPARE(regs.size(), 7);
    QCOMPARE(campo(regs[2], 89, 99), QByteArray(11, '0'));
    QCOMPARE(campo(regs[4], 63, 70), QByteArray("00000002"));
}

void TstTNormaSEPA::importeNegativo()
{
    ScriptedSink sink;
    SepaOrden o = ordenDos();
    o.adeudos[1].importe = -20.55;
    const QString f = ruta(QStringLiteral("negativo.txt"));
    // A negative amount stops the write with no file created; the detail names the invoice and the
    // amount.
    SepaResultado r = escribeFicheroSepa(o, f);
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(f));
    QCOMPARE(r.errores, QList<int>{TNormaSEPA::ErrorImporteNoValido});
    QCOMPARE(r.error, QStringLiteral("Error en la generación del fichero"));
    QCOMPARE(sink.shown.size(), size_t(1));
    QVERIFY2(sink.shown[0].detail.contains(QStringLiteral("A-2014/0002")) &&
                 sink.shown[0].detail.contains(QStringLiteral("-20.55")),
             qPrintable(sink.shown[0].detail));

    // Going on past errors leaves the refused debit out of the file and of its totals.
    r = escribeFicheroSepa(o, f, true);
    QVERIFY(r.ok);
    QCOMPARE(r.numAdeudos, 1);
    const QList<QByteArray> regs = registros(leer(f));
    QCOMPARE(regs.size(), 6);
    QVERIFY(!leer(f).contains("A-2014/0002"));
    // Only the 10.00 debit remains. The creditor totals read 17 digits of cents (1000), an 8-digit
    // debit count (1) and a 10-digit record count (3); the file totals read the same with 6
    // records.
    QCOMPARE(campo(regs[3], 46, 80), QByteArray("00000000000001000000000010000000003"));
    QCOMPARE(campo(regs[5], 3, 37), QByteArray("00000000000001000000000010000000006"));
}

void TstTNormaSEPA::rutaNoEscribible_data()
{
    QTest::addColumn<QString>("destino");
    QTest::newRow("carpeta inexistente") << "no-existe/remesa.txt";
    QTest::newRow("es una carpeta") << "carpeta";
    QTest::newRow("sin nombre") << "";
}

// Each bad destination is refused with ErrorFichero and a single error whose detail names the
// path. The folder is left as it was: nothing is created under no-existe, and carpeta stays a
// directory.
void TstTNormaSEPA::rutaNoEscribible()
{
    QFETCH(QString, destino);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("carpeta")));
    ScriptedSink sink;
    // An empty destination is passed as a null path rather than a path inside the temporary
    // folder.
    const QString f = destino.isEmpty() ? QString() : ruta(destino);
    const SepaResultado r = escribeFicheroSepa(ordenDos(), f);
    QVERIFY(!r.ok);
    QCOMPARE(r.errores, QList<int>{TNormaSEPA::ErrorFichero});
    QCOMPARE(sink.shown.size(), size_t(1));
    QCOMPARE(sink.shown[0].kind, QStringLiteral("error"));
    QVERIFY(!sink.shown[0].detail.isEmpty());
    if (!destino.isEmpty()) QVERIFY2(sink.shown[0].detail.contains(f), qPrintable(sink.shown[0].detail));
    QVERIFY(!QFileInfo(ruta(QStringLiteral("no-existe"))).exists());
    QVERIFY(QFileInfo(ruta(QStringLiteral("carpeta"))).isDir());
}

// A three-letter debtor country gives ErrorLongitud with the value quoted in the detail; a
// one-letter creditor country gives ErrorLongitudAcreedor.
void TstTNormaSEPA::paisDeTresLetras()
{
    ScriptedSink sink;
    SepaOrden o = ordenDos();
    o.adeudos[1].pais = QStringLiteral("ESP");
    const QString f = ruta(QStringLiteral("pais.txt"));
    const SepaResultado r = escribeFicheroSepa(o, f);
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(f));
    QCOMPARE(r.errores, QList<int>{TNormaSEPA::ErrorLongitud});
    QVERIFY2(sink.shown.at(0).detail.contains(QStringLiteral("\"ESP\"")),
             qPrintable(sink.shown.at(0).detail));

    o.acreedor.pais = QStringLiteral("E");
    o.adeudos[1].pais = QStringLiteral("ES");
    QCOMPARE(escribeFicheroSepa(o, f).errores, QList<int>{TNormaSEPA::ErrorLongitudAcreedor});
}

// An order with no debits is refused before anything is written or shown, reporting only a text
// identifier.
void TstTNormaSEPA::remesaSinAdeudos()
{
    ScriptedSink sink;
    SepaOrden o = ordenDos();
    o.adeudos.clear();
    const QString f = ruta(QStringLiteral("vacia.txt"));
    const SepaResultado r = escribeFicheroSepa(o, f);
    QVERIFY(!r.ok);
    QCOMPARE(r.idTexto, QStringLiteral("439"));
    QVERIFY(!QFile::exists(f));
    QVERIFY(sink.shown.empty());
}

// The country is looked up by its numeric id and returned upper-cased. An id not found falls back
// to ES with no warning. An empty or non-numeric id falls back to ES with a warning that names the
// item and the ES used.
void TstTNormaSEPA::isoPais_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<bool>("aviso");
    QTest::newRow("encontrado") << "7"
                                << "PT" << false;
    QTest::newRow("no encontrado") << "99"
                                   << "ES" << false;
    QTest::newRow("vacío") << ""
                           << "ES" << true;
    QTest::newRow("no numérico") << "Francia"
                                 << "ES" << true;
}

void TstTNormaSEPA::isoPais()
{
    QFETCH(QString, id);
    QFETCH(QString, iso);
    QFETCH(bool, aviso);
    // The lookup knows only id 7 and answers in lower case, so the upper-casing can be seen.
    const auto busca = [](qint64 n) { return n == 7 ? QStringLiteral("pt") : QString(); };
    QString texto;
    QCOMPARE(isoPaisRemesa(id, busca, QStringLiteral("la factura A-9"), &texto), iso);
    QCOMPARE(!texto.isEmpty(), aviso);
    if (aviso)
        QVERIFY2(texto.contains(QStringLiteral("A-9")) && texto.contains(QStringLiteral("\"ES\"")),
                 qPrintable(texto));
}

// Text is reduced to characters Windows-1252 can hold. Decomposed accents are composed; a letter
// without a code takes its base letter when that base has one; anything else becomes ?. A
// character outside the basic plane counts as a single ?, and CR, LF and tab each become a space.
void TstTNormaSEPA::textoCp1252_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << "Calle Mayor 1" << QByteArray("Calle Mayor 1");
    QTest::newRow("acentos y eñe") << "Peña Ibáñez Ç"
                                   << QByteArray("Pe\xF1"
                                                 "a Ib\xE1\xF1"
                                                 "ez \xC7");
    QTest::newRow("euro y comillas") << "€ “x” – Œ" << QByteArray("\x80 \x93x\x94 \x96 \x8C");
    QTest::newRow("forma descompuesta") << QStringLiteral("Jose\u0301") << QByteArray("Jos\xE9");
    QTest::newRow("sin equivalente con base") << "Ștefan Dvořák" << QByteArray("Stefan Dvor\xE1k");
    QTest::newRow("sin equivalente") << "Łukasz 李" << QByteArray("?ukasz ?");
    QTest::newRow("fuera del plano básico") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                 "b")
                                            << QByteArray("a?b");
    QTest::newRow("saltos de línea") << "Ana\r\nMaría\tRuiz"
                                     << QByteArray("Ana  Mar\xED"
                                                   "a Ruiz");
}

void TstTNormaSEPA::textoCp1252()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    const QString t = ::textoCp1252(texto);
    // aCp1252 then encodes the reduced text one byte per character.
    QCOMPARE(aCp1252(t), bytes);
    QCOMPARE(t.size(), bytes.size()); // one character per byte: fixed widths hold
}

QTEST_GUILESS_MAIN(TstTNormaSEPA)
#include "tst_tnormasepa.moc"
