#include "instancia.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
const QByteArray kActivar = "activar\n";
}

InstanciaUnica::InstanciaUnica(const QString &clave, QObject *parent)
    : QObject(parent), m_nombre(nombreServidor(clave))
{
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::nombreServidor(const QString &clave)
{
    QString usuario = qEnvironmentVariable("USER");
    if (usuario.isEmpty()) usuario = qEnvironmentVariable("USERNAME");
    const QByteArray h =
        QCryptographicHash::hash((usuario + QLatin1Char('\n') + clave).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("quelmar-") + QString::fromLatin1(h);
}

bool InstanciaUnica::primera()
{
    // Two copies started together must not both decide they are first: the check and the
    // listen happen under a lock file (a lock left by a crashed copy is taken over).
    QLockFile lock(QDir::temp().filePath(m_nombre + QStringLiteral(".lock")));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);

    {
        QLocalSocket s;
        s.connectToServer(m_nombre);
        if (s.waitForConnected(1000)) {
            s.write(kActivar);
            s.waitForBytesWritten(1000);
            s.disconnectFromServer();
            if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(500);
            return false;
        }
    }

    // Nobody answered: a socket file left by a copy that crashed must not block this start.
    QLocalServer::removeServer(m_nombre);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanciaUnica::nuevaConexion);
    if (!m_server->listen(m_nombre))
        qWarning("quelmar: single-instance socket unavailable: %s", qPrintable(m_server->errorString()));
    return true;
}

void InstanciaUnica::nuevaConexion()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        const auto lee = [this, s] {
            while (s->canReadLine()) {
                if (s->readLine() == kActivar) emit activar();
            }
        };
        connect(s, &QLocalSocket::readyRead, this, lee);
        // The other copy writes and leaves at once: read what it left before letting go.
        connect(s, &QLocalSocket::disconnected, this, [s, lee] {
            lee();
            s->deleteLater();
        });
        lee();
    }
}
