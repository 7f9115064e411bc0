// A server connection that goes away (the server restarted, the network dropped) between two
// stores: the first store after the loss says so in the error window, keeps what was typed and
// leaves nothing half-stored; a later store reconnects and succeeds. The shared loopback server
// is never stopped: the test talks to it through a relay of its own and drops the relayed
// connections.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/lib01_clientes.h"
#include "shell/frontera.h"
#include "testkit.h"

#include <QTimer>
#include <QUuid>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// A TCP relay from a port of its own on 127.0.0.1 to the Firebird server on 127.0.0.1:3050.
/// corta() resets every relayed connection and turns new ones away until reanuda().
class Relevo
{
public:
    Relevo()
    {
        m_escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = direccion(0);
        socklen_t n = sizeof a;
        if (m_escucha < 0 || ::bind(m_escucha, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_escucha, 16) != 0 ||
            ::getsockname(m_escucha, reinterpret_cast<sockaddr *>(&a), &n) != 0 ||
            ::pipe2(m_aviso, O_CLOEXEC) != 0)
            qFatal("relay: %s", strerror(errno));
        m_puerto = ntohs(a.sin_port);
        m_hilo = std::thread([this] { bucle(); });
    }
    ~Relevo()
    {
        ordena('f');
        m_hilo.join();
        for (int fd : {m_escucha, m_aviso[0], m_aviso[1]})
            ::close(fd);
    }
    int puerto() const { return m_puerto; }
    /// Drops every relayed connection (as a restarting server would) and refuses new ones.
    void corta() { ordena('c'); }
    void reanuda() { ordena('r'); }
    int conexiones() const { return m_abiertas; }

private:
    static sockaddr_in direccion(int puerto)
    {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(puerto));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static void resetea(int fd)
    {
        linger l = {1, 0}; // a reset, not an orderly end
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }
    static bool escribeTodo(int fd, const char *p, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= w;
        }
        return true;
    }
    /// Hands an order to the relay's thread and waits until it has been carried out.
    void ordena(char c)
    {
        const int antes = m_hechas;
        if (::write(m_aviso[1], &c, 1) != 1) qFatal("relay: order lost");
        while (m_hechas == antes)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void cierraPares()
    {
        for (auto &[a, b] : m_pares) {
            resetea(a);
            resetea(b);
        }
        m_pares.clear();
        m_abiertas = 0;
    }
    void bucle()
    {
        bool rechaza = false;
        char buf[65536];
        for (;;) {
            std::vector<pollfd> fds = {{m_aviso[0], POLLIN, 0}, {m_escucha, POLLIN, 0}};
            for (auto &[a, b] : m_pares) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 10000) < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) {
                char c = 0;
                if (::read(m_aviso[0], &c, 1) != 1) c = 'f';
                if (c == 'c') {
                    cierraPares();
                    rechaza = true;
                } else if (c == 'r') {
                    rechaza = false;
                }
                if (c == 'f') {
                    cierraPares();
                    ++m_hechas;
                    return;
                }
                ++m_hechas;
                continue; // the pairs changed
            }
            if (fds[1].revents & POLLIN) {
                const int cliente = ::accept4(m_escucha, nullptr, nullptr, SOCK_CLOEXEC);
                if (cliente >= 0) {
                    const int servidor = rechaza ? -1 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    const sockaddr_in s = direccion(3050);
                    if (servidor >= 0 &&
                        ::connect(servidor, reinterpret_cast<const sockaddr *>(&s), sizeof s) == 0) {
                        m_pares.push_back({cliente, servidor});
                        m_abiertas = int(m_pares.size());
                    } else {
                        if (servidor >= 0) ::close(servidor);
                        resetea(cliente);
                    }
                }
            }
            // Forward what arrived; a side that ended ends its pair.
            std::vector<size_t> muertos;
            for (size_t i = 0; i < m_pares.size(); ++i) {
                for (int lado = 0; lado < 2; ++lado) {
                    const pollfd &p = fds[2 + 2 * i + size_t(lado)];
                    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int desde = lado == 0 ? m_pares[i].first : m_pares[i].second;
                    const int hacia = lado == 0 ? m_pares[i].second : m_pares[i].first;
                    const ssize_t n = ::recv(desde, buf, sizeof buf, 0);
                    if (n <= 0 || !escribeTodo(hacia, buf, n)) {
                        muertos.push_back(i);
                        break;
                    }
                }
            }
            for (auto it = muertos.rbegin(); it != muertos.rend(); ++it) {
                ::close(m_pares[*it].first);
                ::close(m_pares[*it].second);
                m_pares.erase(m_pares.begin() + long(*it));
            }
            m_abiertas = int(m_pares.size());
        }
    }

    int m_escucha = -1;
    int m_aviso[2] = {-1, -1};
    int m_puerto = 0;
    std::thread m_hilo;
    std::vector<std::pair<int, int>> m_pares;
    std::atomic<int> m_hechas{0};
    std::atomic<int> m_abiertas{0};
};

} // namespace

class TestConexionPerdida : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    std::unique_ptr<Relevo> m_relevo;
    std::unique_ptr<ScriptedSink> m_sink;
    std::unique_ptr<TDatos> m_datos;
    std::unique_ptr<Database> m_directa; ///< straight to the server, to see what was stored

    int cuenta(const QString &ape)
    {
        return m_directa->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = ?"), {ape})
            .toInt();
    }
    int historia() { return m_directa->scalar(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(); }
    const ScriptedSink::Shown *ultimoError() const
    {
        for (auto it = m_sink->shown.rbegin(); it != m_sink->shown.rend(); ++it)
            if (it->kind == QLatin1String("error")) return &*it;
        return nullptr;
    }
    Dataset *cli() { return m_datos->ZCli; }

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qtest"));
            m_directa = std::make_unique<Database>(QStringLiteral("directa"));
            m_directa->open(m_loc);
            m_directa->exec(QStringLiteral("UPDATE EMPRESA SET HISTORIA = 0, PAIS = '724'"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_relevo = std::make_unique<Relevo>();
        m_sink = std::make_unique<ScriptedSink>();
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.host = QStringLiteral("127.0.0.1/%1").arg(m_relevo->puerto());
        cfg.database = m_loc.path;
        m_datos->abrir(cfg);
        QVERIFY(m_relevo->conexiones() > 0);
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml")));
        QVERIFY(buscaTraduccion(5400) != QLatin1String("5400"));
    }
    void cleanupTestCase()
    {
        m_datos.reset();
        m_sink.reset();
        m_relevo.reset();
        if (m_directa) {
            m_directa->close();
            m_directa.reset();
        }
        QFile::remove(m_loc.path);
    }

    void unaTiendaTrasLaPerdidaLoDiceYLaSiguienteReconecta()
    {
        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("ANTES"));
        QVERIFY(cli()->post());
        QCOMPARE(cuenta(QStringLiteral("ANTES")), 1);
        const int contador = historia();

        // Typed before the server went away, stored after.
        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("DURANTE"));
        m_relevo->corta();
        m_sink->clear();
        QVERIFY(!cli()->post());
        const ScriptedSink::Shown *e = ultimoError();
        QVERIFY(e);
        QVERIFY2(e->text == buscaTraduccion(5400), qPrintable(e->text + QLatin1Char('|') + e->detail));
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(cli()->field(QStringLiteral("APE")).asString(), QStringLiteral("DURANTE"));
        QCOMPARE(cuenta(QStringLiteral("DURANTE")), 0);
        QCOMPARE(historia(), contador);

        // While the server still refuses, a store fails again, cleanly.
        m_sink->clear();
        QVERIFY(!cli()->post());
        QVERIFY(ultimoError());
        QCOMPARE(cli()->state(), DsState::Insert);

        // Back: the same record stores once, with the next history numbers.
        m_relevo->reanuda();
        m_sink->clear();
        QVERIFY2(cli()->post(), qPrintable(ultimoError() ? ultimoError()->detail : QString()));
        QCOMPARE(cuenta(QStringLiteral("DURANTE")), 1);
        QVERIFY(historia() > contador);
    }

    // A statement outside any dataset, run by an event handler, meets the lost connection: the
    // event loop says so and the next action works.
    void enElBucleDeEventos()
    {
        m_relevo->corta();
        m_relevo->reanuda();
        m_sink->clear();
        QTimer::singleShot(0,
                           [this] { m_datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")); });
        QTRY_VERIFY(ultimoError());
        QVERIFY2(ultimoError()->text == buscaTraduccion(5400),
                 qPrintable(ultimoError()->text + QLatin1Char('|') + ultimoError()->detail));
        QCOMPARE(m_datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 2);
        QVERIFY(m_relevo->conexiones() > 0);
    }
};

int main(int argc, char **argv)
{
    Aplicacion app(argc, argv);
    TestConexionPerdida t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_conexion_perdida.moc"
