#pragma once
// One running copy per installation and user. The first copy listens on a local socket; a
// second start finds it there, asks it to bring its main window forward and ends before it
// touches the database.
#include <QObject>
#include <QString>

class QLocalServer;

class InstanciaUnica : public QObject
{
    Q_OBJECT
public:
    /// clave tells installations apart (the program folder); the user is added to it.
    explicit InstanciaUnica(const QString &clave, QObject *parent = nullptr);
    ~InstanciaUnica() override;

    /// True when this is the first copy (it now listens). False when another copy runs: it
    /// has been asked to come forward and this copy should end.
    bool primera();

    /// The socket name used for a key (stable for one user and one folder).
    static QString nombreServidor(const QString &clave);

signals:
    /// Another start asked this copy to bring its window forward.
    void activar();

private:
    void nuevaConexion();

    QString m_nombre;
    QLocalServer *m_server = nullptr;
};
