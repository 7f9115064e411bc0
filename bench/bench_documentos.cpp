// The desktop-mail side of the document store: importing 10 000 vCards into the other contacts
// (goal: 5 s) and opening a Maildir folder of 10 000 messages up to its first screen of rows
// (goal: 300 ms), each next to a floor measured in the same run: the same rows inserted by a
// bare statement loop, and the folder's file names listed by the file system.
//   bench_documentos            builds its own database and folders in a temporary place
#include "data/database.h"
#include "data/dbcreate.h"
#include "mail/buzon.h"
#include "mail/vcard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = 10000;
    QTemporaryDir dir;
    const DbLocation loc{QString(), dir.filePath(QStringLiteral("bench.fdb"))};
    Database db(QStringLiteral("bench"));
    try {
        createEmptyDatabase(loc, QStringLiteral("SYSDBA"), QString());
        db.open(loc);
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }

    // --- vCards: an address book export of n cards.
    QByteArray libreta;
    for (int i = 0; i < n; ++i)
        libreta +=
            QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:bench-%1\r\nFN:Paciente Núñez %1\r\n"
                           "N:Núñez;Paciente %1;;;\r\nORG:Empresa %2\r\nTITLE:Gerente\r\n"
                           "ADR;TYPE=HOME:;;Calle Mayor %1;Sevilla;;41001;España\r\n"
                           "TEL;TYPE=HOME,VOICE:954%3\r\nEMAIL:p%1@example.org\r\nEND:VCARD\r\n")
                .arg(i)
                .arg(i % 100)
                .arg(i, 6, 10, QLatin1Char('0'))
                .toUtf8();
    QElapsedTimer t;
    t.start();
    const QList<ContactoVCard> contactos = leeVCards(libreta);
    const double lectura = ms(t);
    t.restart();
    ResultadoImportacion r;
    try {
        r = importaContactos(db, contactos, QStringLiteral("ES"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "import: %s\n", qPrintable(e.message()));
        return 1;
    }
    const double importacion = ms(t);
    t.restart();
    try {
        r = importaContactos(db, contactos, QStringLiteral("ES")); // all found again: updates
    } catch (const DbError &e) {
        std::fprintf(stderr, "import: %s\n", qPrintable(e.message()));
        return 1;
    }
    const double reimportacion = ms(t);
    // Floor: the same number of rows inserted by a bare loop in one transaction.
    t.restart();
    {
        Transaccion tr(db);
        for (int i = 0; i < n; ++i)
            db.exec(QStringLiteral("INSERT INTO OTROS (ID, NOMBRE, GRUPO) VALUES (?, ?, 5)"),
                    {1000000 + i, QStringLiteral("Suelo %1").arg(i)});
        tr.commit();
    }
    const double suelo = ms(t);
    std::printf("vCard import of %d cards: parse %.0f ms, first import %.0f ms, again (updates) %.0f ms "
                "(goal 5000 ms); floor (bare INSERT loop) %.0f ms; %d new, %d updated\n",
                n, lectura, importacion, reimportacion, suelo, int(contactos.size()), r.actualizados);

    // --- Maildir: a folder of n messages, then the first screen of its list.
    const QString md = dir.filePath(QStringLiteral("Maildir"));
    for (const char *s : {"cur", "new", "tmp"})
        QDir().mkpath(md + QLatin1Char('/') + QLatin1String(s));
    for (int i = 0; i < n; ++i) {
        QFile f(md + QStringLiteral("/cur/%1.M%2P1.bench:2,S").arg(1700000000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(QStringLiteral(
                    "From: Paciente %1 <p%1@example.org>\r\nTo: recepcion@clinica.es\r\n"
                    "Subject: =?UTF-8?Q?Cita_n=C2=BA_%1?=\r\nDate: Tue, 3 Mar 2026 10:15:00 +0100\r\n\r\n"
                    "Texto del mensaje %1.\r\n")
                    .arg(i)
                    .toUtf8());
    }
    const int pantalla = 40;
    double mejor = 1e9, mejorSuelo = 1e9;
    for (int vez = 0; vez < 3; ++vez) {
        t.restart();
        const CarpetaCorreo arbol = leeArbolCorreo(md);
        BuzonCorreo b;
        QString error;
        if (!b.abre(arbol, &error)) return 1;
        for (int i = 0; i < pantalla && i < b.cuenta(); ++i)
            b.cabecera(i);
        mejor = std::min(mejor, ms(t));
        t.restart();
        const QStringList nombres = QDir(md + QStringLiteral("/cur")).entryList(QDir::Files, QDir::Unsorted);
        mejorSuelo = std::min(mejorSuelo, ms(t));
        if (nombres.size() != n || b.cuenta() != n) return 1;
    }
    std::printf("Maildir of %d messages, folder open and first %d rows: %.1f ms (goal 300 ms); "
                "floor (file names listed) %.1f ms\n",
                n, pantalla, mejor, mejorSuelo);
    return 0;
}
