// Bank-account and tax-id helpers: IBAN from a domestic account, DNI check letter.
#include "treasury/bancos.h"

#include <QtTest>

class TstBancos : public QObject
{
    Q_OBJECT
private slots:
    void generarIban_data();
    void generarIban();
    void ibanValido_data();
    void ibanValido();
    void calcNif_data();
    void calcNif();
    void clasesDeCaracter();
};

void TstBancos::generarIban_data()
{
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<QString>("iban");

    QTest::newRow("ejemplo con guiones") << "ES"
                                         << "2100-0418-45-0200051332"
                                         << "ES9121000418450200051332";
    QTest::newRow("sin guiones") << "ES"
                                 << "21000418450200051332"
                                 << "ES9121000418450200051332";
    QTest::newRow("país vacío es ES") << ""
                                      << "2100-0418-45-0200051332"
                                      << "ES9121000418450200051332";
    QTest::newRow("país en minúsculas") << "es"
                                        << "2100-0418-45-0200051332"
                                        << "ES9121000418450200051332";
    QTest::newRow("espacios fuera y dentro") << "ES"
                                             << "  2100 0418 45 0200051332 "
                                             << "ES9121000418450200051332";
    // Check digits below 10 keep their leading zero.
    QTest::newRow("control de una cifra") << "ES"
                                          << "0239-0001-11-0000000001"
                                          << "ES0202390001110000000001";
    // Letters inside a foreign account count as two-digit numbers and stay in the account part.
    QTest::newRow("cuenta con letras") << "GB"
                                       << "nwbk60161331926819"
                                       << "GB29NWBK60161331926819";
    QTest::newRow("vacía") << "ES"
                           << "   "
                           << "";
    QTest::newRow("máscara vacía") << "ES"
                                   << "   -   -  -          "
                                   << "";
    QTest::newRow("30 cifras") << "ES" << QString(30, QLatin1Char('1'))
                               << QStringLiteral("ES24") + QString(30, QLatin1Char('1'));
    QTest::newRow("35 caracteres") << "ES" << QString(35, QLatin1Char('1')) << "";
    QTest::newRow("IBAN tecleado válido") << "ES"
                                          << "es91 2100 0418 4502 0005 1332"
                                          << "ES9121000418450200051332";
    QTest::newRow("IBAN tecleado erróneo") << "ES"
                                           << "ES9221000418450200051332"
                                           << "";
}

void TstBancos::generarIban()
{
    QFETCH(QString, pais);
    QFETCH(QString, cuenta);
    QFETCH(QString, iban);
    const QString r = Generar_IBAN(pais, cuenta);
    QCOMPARE(r, iban);
    if (!r.isEmpty()) QVERIFY(::ibanValido(r));
}

void TstBancos::ibanValido_data()
{
    QTest::addColumn<QString>("iban");
    QTest::addColumn<bool>("valido");
    QTest::newRow("ES") << "ES9121000418450200051332" << true;
    QTest::newRow("con espacios") << "ES91 2100 0418 4502 0005 1332" << true;
    QTest::newRow("DE") << "DE89370400440532013000" << true;
    QTest::newRow("una cifra cambiada") << "ES9121000418450200051333" << false;
    QTest::newRow("sin país") << "9121000418450200051332" << false;
    QTest::newRow("símbolo") << "ES91-2100-0418-4502-0005-1332" << false;
    QTest::newRow("vacío") << "" << false;
}

void TstBancos::ibanValido()
{
    QFETCH(QString, iban);
    QFETCH(bool, valido);
    QCOMPARE(::ibanValido(iban), valido);
}

void TstBancos::calcNif_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("letra");
    QTest::newRow("12345678") << "12345678"
                              << "Z";
    QTest::newRow("cero") << "0"
                          << "T";
    QTest::newRow("22 es la última") << "22"
                                     << "E";
    QTest::newRow("23 vuelve a T") << "23"
                                   << "T";
    QTest::newRow("ceros a la izquierda") << "00000001"
                                          << "R";
    QTest::newRow("espacios alrededor") << " 12345678 "
                                        << "Z";
    QTest::newRow("DNI completo") << "12345678Z"
                                  << "";
    QTest::newRow("NIE") << "X1234567"
                         << "";
    QTest::newRow("negativo") << "-5"
                              << "";
    QTest::newRow("con signo") << "+5"
                               << "";
    QTest::newRow("vacío") << ""
                           << "";
    QTest::newRow("demasiado largo") << "1234567890123456789"
                                     << "";
}

void TstBancos::calcNif()
{
    QFETCH(QString, texto);
    QFETCH(QString, letra);
    QCOMPARE(::calcNif(texto), letra);
}

void TstBancos::clasesDeCaracter()
{
    QVERIFY(EsAlfanumerico(QLatin1Char('a')) && EsAlfanumerico(QLatin1Char('Z')));
    QVERIFY(!EsAlfanumerico(QLatin1Char('5')));
    QVERIFY(!EsAlfanumerico(QChar(0x00F1))); // ñ
    QVERIFY(EsNumerico(QLatin1Char('0')) && EsNumerico(QLatin1Char('9')));
    QVERIFY(!EsNumerico(QLatin1Char('a')) && !EsNumerico(QChar(0x0663))); // Arabic-Indic three
}

QTEST_APPLESS_MAIN(TstBancos)
#include "tst_bancos.moc"
