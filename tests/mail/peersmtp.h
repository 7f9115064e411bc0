/*
 * Runs a Python SMTP peer as a child process for as long as one PeerSmtp object lives, and reads
 * back what it received. The constructor starts the script with a private temporary directory. It
 * then reads the first line the script prints to learn its port. puerto() stays 0 if the process
 * never starts or never prints a "PORT " line. Received messages are read from numbered JSON files
 * in that directory, and datos() decodes the base64 payload of one message part. The destructor
 * closes the child's stdin and waits for it, killing it if it does not exit in time.
 */
#pragma once
// A real SMTP server for a test: smtp_peer.py (aiosmtpd) on 127.0.0.1, started and stopped by
// the test, and what it received read back as parsed by Python's own e-mail package.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef QUELMAR_MAIL_TESTS
// When the build gives no directory, the script path is taken relative to the current working
// directory.
#define QUELMAR_MAIL_TESTS "."
#endif

class PeerSmtp
{
public:
    explicit PeerSmtp(const QStringList &opciones = {})
    {
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        // The script gets the temporary directory through --dir, which is where recibidos() later
        // looks; extra options, such as a recipient to refuse, are appended after it.
        m_proc.setArguments(QStringList{QStringLiteral(QUELMAR_MAIL_TESTS "/smtp_peer.py"),
                                        QStringLiteral("--dir"), m_dir.path()} +
                            opciones);
        // The script's stderr goes to the test's own stderr so its failures show in the log, while
        // stdout is kept for the port line read below.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start();
        if (!m_proc.waitForStarted(5000)) return;
        QByteArray linea;
        // Keeps reading until a newline arrives, since one readyRead may deliver only part of the
        // line; it gives up after 10 seconds without data. Example: "PORT 40123\n" loses its first
        // five characters and is trimmed to give 40123.
        while (!linea.endsWith('\n') && m_proc.waitForReadyRead(10000))
            linea += m_proc.readAll();
        if (linea.startsWith("PORT ")) m_puerto = linea.mid(5).trimmed().toInt();
    }
    ~PeerSmtp()
    {
        m_proc.closeWriteChannel();
        // The child gets 3 seconds to finish after its stdin is closed; only then is it killed,
        // and waited for again so no process outlives the object.
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    int puerto() const { return m_puerto; }
    /// The messages received so far, in order of arrival.
    QList<QJsonObject> recibidos() const
    {
        QList<QJsonObject> out;
        // Files are numbered 1.json, 2.json and so on; the loop stops at the first missing number,
        // so any gap hides the files after it.
        for (int i = 1;; ++i) {
            QFile f(m_dir.filePath(QString::number(i) + QStringLiteral(".json")));
            if (!f.open(QIODevice::ReadOnly)) break;
            out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }
    static QByteArray datos(const QJsonObject &parte)
    {
        // Only the "data" member is decoded; a part without it gives an empty array.
        return QByteArray::fromBase64(parte.value(QStringLiteral("data")).toString().toLatin1());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    int m_puerto = 0;
};

/// A self-signed certificate for localhost and 127.0.0.1, made with openssl in dir.
inline bool creaCertificado(const QString &dir, QString *cert, QString *key)
{
    *cert = dir + QStringLiteral("/cert.pem");
    *key = dir + QStringLiteral("/key.pem");
    // Both output streams are discarded, so success is judged only by a zero exit code within 30
    // seconds; -nodes leaves the key unencrypted and the SAN lists both names a client may connect
    // by.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
             QStringLiteral("-keyout"), *key, QStringLiteral("-out"), *cert});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}
