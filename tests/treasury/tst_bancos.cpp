// Bank-account and tax-id helpers: IBAN from a domestic account, DNI check letter, the check
// characters of DNI, NIE and company CIF, and the plausibility of typed e-mails and phones.
#include "data/libengine.h"
#include "treasury/bancos.h"

#include <QtTest>

// Table-driven checks of the bank and tax-id helpers; each slot with a _data twin runs once per
// row and reads that row's columns with QFETCH.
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
    void idFiscal_data();
    void idFiscal();
    void contactoPlausible_data();
    void contactoPlausible();
};

// Each row pairs a country and a typed account with the IBAN Generar_IBAN must return, and an
// empty expectation means the input is refused. An empty country counts as ES and lower case is
// raised. Spaces and hyphens are dropped before the check digits are worked out.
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
    // Thirty digits plus the country and two check digits make 34 characters, the longest IBAN the
    // standard allows, so this is accepted; 35 characters cannot fit and give an empty result.
    QTest::newRow("30 cifras") << "ES" << QString(30, QLatin1Char('1'))
                               << QStringLiteral("ES24") + QString(30, QLatin1Char('1'));
    QTest::newRow("35 caracteres") << "ES" << QString(35, QLatin1Char('1')) << "";
    // Text already shaped as an IBAN is recognised. A valid one comes back compact and
    // upper-cased; one with wrong check digits (92 where 91 verifies) gives an empty result and is
    // not corrected.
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
    // Every IBAN produced must also pass ibanValido, so the generator and the checker are held to
    // agree.
    if (!r.isEmpty()) QVERIFY(::ibanValido(r));
}

// Spaces between groups are accepted but other separators are not, and the two-letter country must
// lead; a single changed digit breaks the mod-97 check.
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

// The number modulo 23 picks the letter: 12345678 leaves 14 and gives Z, 0 and 23 both leave 0 and
// give T, and 22 gives the last letter, E. Only bare digits, with spaces around them allowed, get
// a letter. A sign, a letter or 19 digits give an empty string.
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

// EsAlfanumerico accepts ASCII letters only, rejecting digits and ñ; EsNumerico accepts ASCII
// digits only, rejecting digits of other scripts.
void TstBancos::clasesDeCaracter()
{
    QVERIFY(EsAlfanumerico(QLatin1Char('a')) && EsAlfanumerico(QLatin1Char('Z')));
    QVERIFY(!EsAlfanumerico(QLatin1Char('5')));
    QVERIFY(!EsAlfanumerico(QChar(0x00F1))); // ñ
    QVERIFY(EsNumerico(QLatin1Char('0')) && EsNumerico(QLatin1Char('9')));
    QVERIFY(!EsNumerico(QLatin1Char('a')) && !EsNumerico(QChar(0x0663))); // Arabic-Indic three
}

// Each row gives the expected kind, whether the check character matches and, in esperado, the
// character that would match when it does not. NIE letters X, Y and Z stand for 0, 1 and 2, so
// Y1234567 is checked as 11234567, which leaves 10 modulo 23 and gives X. For CIF B1234567, the
// doubled odd-place digits 1, 3, 5 and 7 add up digit by digit to 14 and the even-place digits 2,
// 4 and 6 to 12. That makes 26, so the check is 10 − 6 = 4, or D in the letter form that P
// requires and G also allows.
void TstBancos::idFiscal_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("esperado");
    const int dni = int(TipoIdFiscal::Dni), nie = int(TipoIdFiscal::Nie), cif = int(TipoIdFiscal::Cif),
              otro = int(TipoIdFiscal::Otro), vacio = int(TipoIdFiscal::Vacio);
    QTest::newRow("dni") << "12345678Z" << dni << true << "";
    QTest::newRow("dni, wrong letter") << "12345678A" << dni << false << "Z";
    QTest::newRow("dni, lower case, dots and hyphen") << "12.345.678-z" << dni << true << "";
    QTest::newRow("dni, short number") << "1234567L" << dni << true << "";
    QTest::newRow("dni, short number, wrong") << "1234567K" << dni << false << "L";
    QTest::newRow("dni, leading zeros") << "00000023T" << dni << true << "";
    QTest::newRow("dni, K prefix") << "K1234567L" << dni << true << "";
    QTest::newRow("nie X") << "X1234567L" << nie << true << "";
    QTest::newRow("nie Y") << "Y1234567X" << nie << true << "";
    QTest::newRow("nie Z") << "Z1234567R" << nie << true << "";
    QTest::newRow("nie, wrong letter") << "X1234567A" << nie << false << "L";
    QTest::newRow("cif, digit") << "A58818501" << cif << true << "";
    QTest::newRow("cif, wrong digit") << "A58818502" << cif << false << "1";
    QTest::newRow("cif B") << "B12345674" << cif << true << "";
    QTest::newRow("cif B, letter where a digit goes") << "B1234567D" << cif << false << "4";
    QTest::newRow("cif P, letter") << "P1234567D" << cif << true << "";
    QTest::newRow("cif P, digit where a letter goes") << "P12345674" << cif << false << "D";
    QTest::newRow("cif G, either form") << "G12345674" << cif << true << "";
    QTest::newRow("cif G, letter form") << "G1234567D" << cif << true << "";
    // The ES prefix of an intra-community number is set aside before the CIF check.
    QTest::newRow("cif, intra-community prefix") << "ESB12345674" << cif << true << "";
    QTest::newRow("cif, control 0 is J") << "Q2826000H" << cif << true << "";
    // Text matching none of the Spanish patterns is Otro and counts as valid; blank text is Vacio,
    // also valid.
    QTest::newRow("foreign id") << "DE123456789" << otro << true << "";
    QTest::newRow("passport-like") << "AB1234567" << otro << true << "";
    QTest::newRow("empty") << "  " << vacio << true << "";
}

void TstBancos::idFiscal()
{
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(bool, valido);
    QFETCH(QString, esperado);
    const ComprobacionIdFiscal c = compruebaIdFiscal(texto);
    QCOMPARE(int(c.tipo), tipo);
    QCOMPARE(c.valido, valido);
    QCOMPARE(c.esperado, esperado);
}

// Empty text is plausible as both. Several addresses or numbers may share a field, separated by ;
// or /. A phone may carry spaces, hyphens, brackets and a leading +, but five digits are too few,
// and letters or a + further in are refused.
void TstBancos::contactoPlausible_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("telefono");
    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("address") << "ana.gil@clinica.es" << true << false;
    QTest::newRow("two addresses") << "ana@a.es; luis@b.com" << true << false;
    QTest::newRow("no domain dot") << "ana@clinica" << false << false;
    QTest::newRow("blank inside") << "ana gil@clinica.es" << false << false;
    QTest::newRow("two at signs") << "ana@@clinica.es" << false << false;
    QTest::newRow("double dot") << "ana@clinica..es" << false << false;
    QTest::newRow("spanish phone") << "91 123 45 67" << false << true;
    QTest::newRow("international") << "+34 600-123-456" << false << true;
    QTest::newRow("two numbers") << "912345678 / 600123456" << false << true;
    QTest::newRow("brackets") << "(91) 1234567" << false << true;
    QTest::newRow("too short") << "12345" << false << false;
    QTest::newRow("letters") << "91 12 AB 67" << false << false;
    QTest::newRow("plus in the middle") << "91+1234567" << false << false;
}

void TstBancos::contactoPlausible()
{
    QFETCH(QString, texto);
    QFETCH(bool, email);
    QFETCH(bool, telefono);
    // Both checks run on every text, so each row fixes both answers.
    QCOMPARE(emailPlausible(texto), email);
    QCOMPARE(telefonoPlausible(texto), telefono);
}

QTEST_APPLESS_MAIN(TstBancos)
#include "tst_bancos.moc"
