// Direct-debit file of a 10 000-debit remittance, against the floor of writing the same number of
// 601-byte records with a plain QFile.
#include "treasury/tnormasepa.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main()
{
    const int n = 10000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    RemesaDatos d;
    d.empresa = {QStringLiteral("B12345678"),
                 QStringLiteral("CLÍNICA QUELMAR S.L."),
                 QStringLiteral("Calle Mayor, 1"),
                 QStringLiteral("28013"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("Madrid"),
                 QStringLiteral("ES")};
    d.remesa = {QStringLiteral("000"), QDate(2014, 3, 3), QStringLiteral("ES9121000418450200051332")};
    d.facturas.reserve(n);
    for (int i = 0; i < n; ++i)
        d.facturas.append({QStringLiteral("A-2014/%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                           QDate(2014, 2, 28), QStringLiteral("Paciente Núñez Peña %1").arg(i),
                           QStringLiteral("%1Z").arg(10000000 + i),
                           QStringLiteral("ES3501821234561234567890"), QStringLiteral("ES"), 10.0 + i % 500});

    QElapsedTimer t;
    t.start();
    const SepaOrden orden = construyeOrdenSepa(
        d, QStringLiteral("Factura"), QLocale(QLocale::Spanish, QLocale::Spain), QTime::currentTime());
    const SepaResultado r = escribeFicheroSepa(orden, dir.filePath(QStringLiteral("remesa.txt")));
    const qint64 ms = t.elapsed();
    if (!r.ok || r.numAdeudos != n) {
        std::fprintf(stderr, "writing failed: %s\n", qPrintable(r.mensajes.join(QLatin1Char('\n'))));
        return 1;
    }

    t.restart();
    {
        QFile f(dir.filePath(QStringLiteral("plano.txt")));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        const QByteArray linea = QByteArray(599, 'x') + "\r\n";
        for (int i = 0; i < n + 5; ++i)
            f.write(linea);
    }
    const qint64 suelo = t.elapsed();

    std::printf("sepa_%d_ms %lld\n", n, static_cast<long long>(ms));
    std::printf("plain_qfile_%d_lines_ms %lld\n", n + 5, static_cast<long long>(suelo));
    std::printf("goal_ms 1000 %s\n", ms <= 1000 ? "met" : "missed");
    return 0;
}
