// Direct-debit file of a 10 000-debit remittance, flat and XML, against the floor of writing the
// same number of 601-byte records with a plain QFile.
#include "treasury/remesa_xml.h"
#include "treasury/tnormasepa.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main()
{
    // Debit count for both timed runs; the floor writes n + 5 lines and the checks at 44 and 74
    // expect exactly n debits back.
    const int n = 10000;
    // The folder and the three files written into it go away when dir is destroyed; without a
    // folder the run stops with exit code 1.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    RemesaDatos d;
    d.empresa = {QStringLiteral("B12345674"),
                 QStringLiteral("CLÍNICA QUELMAR S.L."),
                 QStringLiteral("Calle Mayor, 1"),
                 QStringLiteral("28013"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("ES")};
    d.remesa = {QStringLiteral("000"), QDate(2014, 3, 3), QStringLiteral("ES9121000418450200051332")};
    d.facturas.reserve(n);
    // Invoice numbers are zero-padded to five digits (i = 0 gives A-2014/00001, i = 9999 gives
    // A-2014/10000), and amounts cycle through 10.0 to 509.0.
    for (int i = 0; i < n; ++i)
        d.facturas.append({QStringLiteral("A-2014/%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                           QDate(2014, 2, 28), QStringLiteral("Paciente Núñez Peña %1").arg(i),
                           QStringLiteral("%1Z").arg(10000000 + i),
                           QStringLiteral("ES3501821234561234567890"), QStringLiteral("ES"), 10.0 + i % 500});

    QElapsedTimer t;
    // The timed span covers building the order and writing the file, not filling the invoice list.
    t.start();
    const SepaOrden orden = construyeOrdenSepa(
        d, QStringLiteral("Factura"), QLocale(QLocale::Spanish, QLocale::Spain), QTime::currentTime());
    const SepaResultado r = escribeFicheroSepa(orden, dir.filePath(QStringLiteral("remesa.txt")));
    const qint64 ms = t.elapsed();
    if (!r.ok || r.numAdeudos != n) {
        std::fprintf(stderr, "writing failed: %s\n", qPrintable(r.mensajes.join(QLatin1Char('\n'))));
        return 1;
    }

    // The same debits as XML, with the patients' addresses the flat file leaves out.
    RemesaDatosXml x;
    x.empresa = d.empresa;
    x.remesa = d.remesa;
    x.idRemesa = 1;
    x.facturas.reserve(n);
    for (int i = 0; i < n; ++i) {
        RemesaFacturaXml f;
        f.factura = d.facturas.at(i);
        f.direccion = {QStringLiteral("Calle Ñuño Peña, %1").arg(i % 200 + 1),
                       QStringLiteral("2º B"),
                       QStringLiteral("28013"),
                       QStringLiteral("Madrid"),
                       QStringLiteral("Madrid"),
                       QStringLiteral("ES")};
        f.fechaAlta = QDate(2013, 1, 1).addDays(i % 365);
        // Two invoices out of three (every i not divisible by 3) are marked as collected before.
        f.cobradaAntes = i % 3 != 0;
        x.facturas.append(f);
    }
    t.restart();
    const SepaXmlOrden ordenXml =
        construyeOrdenSepaXml(x, QStringLiteral("Factura"), QLocale(QLocale::Spanish, QLocale::Spain),
                              QDateTime::currentDateTime());
    const SepaResultado rx = escribeFicheroSepaXml(ordenXml, dir.filePath(QStringLiteral("remesa.xml")));
    const qint64 msXml = t.elapsed();
    if (!rx.ok || rx.numAdeudos != n || rx.totalCentimos != r.totalCentimos) {
        std::fprintf(stderr, "XML writing failed: %s\n", qPrintable(rx.mensajes.join(QLatin1Char('\n'))));
        return 1;
    }

    t.restart();
    {
        QFile f(dir.filePath(QStringLiteral("plano.txt")));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        // Each record is 599 bytes plus CRLF, 601 in all, written 10 005 times.
        const QByteArray linea = QByteArray(599, 'x') + "\r\n";
        for (int i = 0; i < n + 5; ++i)
            f.write(linea);
    }
    const qint64 suelo = t.elapsed();

    std::printf("sepa_%d_ms %lld\n", n, static_cast<long long>(ms));
    std::printf("plain_qfile_%d_lines_ms %lld\n", n + 5, static_cast<long long>(suelo));
    std::printf("sepa_xml_%d_ms %lld\n", n, static_cast<long long>(msXml));
    // Each file is held to the same one-second goal on its own.
    std::printf("goal_ms 1000 flat %s, xml %s\n", ms <= 1000 ? "met" : "missed",
                msXml <= 1000 ? "met" : "missed");
    return 0;
}
