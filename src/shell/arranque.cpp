#include "arranque.h"

#include "cinta.h"
#include "config.h"
#include "core/subsistemas.h"
#include "data/acceso.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "frontera.h"
#include "idioma.h"
#include "informe_error.h"
#include "instancia.h"
#include "mail/lib01_docs.h"
#include "mail/lib01_mail.h"
#include "mensajesqt.h"
#include "registro.h"
#include "reports/informes.h"
#include "reports/ui/ventanas_informes.h"
#include "senales.h"
#include "texceptiondialogmail.h"
#include "tfprincipal.h"
#include "tfsplash.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {

bool traza()
{
    return qEnvironmentVariableIntValue("QUELMAR_TRACE") != 0;
}

void imprime(const QString &linea)
{
    std::fputs(linea.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/// What the ribbon shows, for tests that compare it with the text table.
void imprimeCinta(TFPrincipal &w)
{
    imprime(QStringLiteral("cinta pagina\t") + w.Cinta->tabText(0));
    for (QLabel *l : w.Cinta->findChildren<QLabel *>())
        if (l->property("tituloGrupo").toBool())
            imprime(QStringLiteral("cinta %1\t%2").arg(l->objectName(), l->text()));
    for (QToolButton *b : w.Cinta->findChildren<QToolButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            imprime(QStringLiteral("cinta %1\t%2").arg(b->objectName(), b->text()));
    imprime(QStringLiteral("cinta titulo\t") + w.Cinta->titulo());
}

/// Without a connection the text table was never loaded; the installation's default table in
/// the program folder still lets the error and the window speak the clinic's language.
void cargaTextosPorDefecto(const QString &carpetaPrograma)
{
    if (TextTable::instance().size() > 0) return;
    const QString defecto = carpetaPrograma + QStringLiteral("textos_es.xml");
    if (QFileInfo::exists(defecto)) TextTable::instance().load(defecto);
}

} // namespace

QString conectaDatos(TDatos &datos, const Configuracion &cfg)
{
    QString motivo;
    try {
        datos.setFormatoMoneda(cfg.formatoMoneda);
        datos.abrir(cfg.conexion());
    } catch (const DbError &e) {
        motivo = e.message();
        cargaTextosPorDefecto(cfg.carpetaPrograma);
        MostrarError(motivo, QString::number(e.displayCode()) + QLatin1Char('\r') + e.message());
    } catch (const std::exception &e) {
        motivo = QString::fromUtf8(e.what());
        cargaTextosPorDefecto(cfg.carpetaPrograma);
        MostrarError(motivo, motivo);
    }
    // The program runs on with every text showing its key; the reason is said once.
    if (motivo.isEmpty() && !datos.textTableError().isEmpty())
        MostrarError(datos.textTableError(), datos.textTableError());
    if (motivo.isEmpty() && usaClaveDeFabrica(cfg.servidor, cfg.usuario, cfg.password))
        Aviso(buscaTraduccion(QStringLiteral("5454")));
    return motivo;
}

namespace {

int ejecuta(QApplication &app, const QElapsedTimer &reloj)
{
    // 1. One copy per installation: a second start brings the first one forward and ends
    //    before it opens the database.
    const QString carpetaPrograma = QCoreApplication::applicationDirPath();
    InstanciaUnica instancia(QFileInfo(carpetaPrograma).canonicalFilePath());
    if (!instancia.primera()) return 0;
    TFPrincipal *principal = nullptr;
    bool pedida = false;
    QObject::connect(&instancia, &InstanciaUnica::activar, &app, [&] {
        if (traza()) imprime(QStringLiteral("peticion_activar"));
        if (principal && principal->isVisible())
            principal->traeAlFrente();
        else
            pedida = true; // still starting: the window comes forward when it shows
    });

    // 2-4. Locale formats, program folder, config.ini, the log, gestion.ini.
    Configuracion cfg = leeConfiguracion(carpetaPrograma);
    cfg.nombrePrograma = appName(QCoreApplication::applicationFilePath());
    setConfiguracion(cfg);
    if (cfg.hayConfigIni) iniciaLog(cfg.rutaLog(), cfg.log);
    // Error reports are kept beside the log; the passwords of the run never reach them.
    if (cfg.hayConfigIni)
        setRutaInformes(
            QFileInfo(cfg.rutaLog()).absoluteDir().filePath(QStringLiteral("quelmar_errores.log")));
    registraSecreto([pw = cfg.password] { return pw; });
    registraSecreto([] {
        TDatos *d = Datos();
        if (!d || !d->ZEmp || !d->ZEmp->isOpen() || d->ZEmp->isEmpty() ||
            !d->ZEmp->hasField(QStringLiteral("SMTP_PASS")))
            return QString();
        return d->ZEmp->field(QStringLiteral("SMTP_PASS")).asString();
    });

    if (traza()) imprime(QStringLiteral("fase configuracion %1").arg(reloj.elapsed()));

    // 5. The data module. A failed connection is reported and the program goes on without
    //    data: the main window says why and keeps the data actions disabled.
    TDatos datos(instalaReglasSubsistemas);
    const QString motivo = conectaDatos(datos, cfg);
    instalaTraduccionesDelPrograma();
    if (traza()) imprime(QStringLiteral("fase datos %1").arg(reloj.elapsed()));

    // SIGTERM and SIGINT close the windows and the database; the Firebird client library put
    // handlers of its own on them when it connected, so ours go in after it.
    CierrePorSenal cierre;
    // The client library may have taken the fatal signals too: the crash report comes first.
    instalaManejadorSenalesFatales();
    bool cerrado = false;
    QObject::connect(&cierre, &CierrePorSenal::recibida, &cierre, [](int signo) {
        if (traza()) imprime(QStringLiteral("senal %1").arg(signo));
    });
    QObject::connect(&cierre, &CierrePorSenal::terminado, &cierre, [&cerrado] { cerrado = true; });

    // 6-8. The splash window fades in; the report module is created behind it once reports
    //      exist.
    if (qEnvironmentVariableIntValue("QUELMAR_NO_SPLASH") == 0) {
        TFSplash splash;
        QEventLoop espera;
        QObject::connect(&splash, &TFSplash::terminado, &espera, &QEventLoop::quit);
        splash.show();
        if (splash.fading()) espera.exec();
        QCoreApplication::processEvents();
    }
    if (cerrado) return 0; // a signal during the splash

    // The report module lives until the main window closes; its windows are hooked in before
    // any list window is built.
    TInformes informes(&datos, carpetaPrograma);
    ponCarpetaPrograma(carpetaPrograma);
    instalaVentanasInformes(&informes);

    // 9. The main window.
    registraVentanas();
    TFPrincipal w;
    principal = &w;
    if (!motivo.isEmpty()) w.setMotivoSinDatos(motivo);

    const QString captura = qEnvironmentVariable("QUELMAR_SCREENSHOT");
    QObject::connect(&w, &TFPrincipal::mostrada, &w, [&] {
        arrancaVigilancias();
        if (traza()) {
            imprime(QStringLiteral("ventana_principal_visible %1").arg(reloj.elapsed()));
            imprimeCinta(w);
        }
        if (pedida) {
            pedida = false;
            w.traeAlFrente();
        }
        if (!captura.isEmpty()) {
            // Let the layout settle and the first paint happen before the picture is taken.
            QTimer::singleShot(150, &w, [&] {
                const bool ok = w.grab().save(captura, "PNG");
                if (traza())
                    imprime(QStringLiteral("captura %1 %2")
                                .arg(ok ? QStringLiteral("ok") : QStringLiteral("error"), captura));
                w.close();
                app.exit(ok ? 0 : 2);
            });
        }
    });
    QObject::connect(&w, &TFPrincipal::traida, &w, [] {
        if (traza()) imprime(QStringLiteral("ventana_traida"));
    });
    if (traza()) imprime(QStringLiteral("fase ventana_creada %1").arg(reloj.elapsed()));
    // Without a window manager nobody maximises: the window then covers the screen anyway.
    if (const QScreen *pantalla = QGuiApplication::primaryScreen())
        w.setGeometry(pantalla->availableGeometry());
    w.showMaximized();
    const int rc = cerrado ? 0 : app.exec();
    principal = nullptr;
    liberaLog();
    datos.cerrar();
    if (traza()) imprime(QStringLiteral("datos_cerrados"));
    return rc;
}

} // namespace

int arranca(int argc, char **argv)
{
    // Before anything else: whatever ends the program unexpectedly leaves its report.
    instalaManejadorTerminate();
    QElapsedTimer reloj;
    reloj.start();
    Aplicacion app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setWindowIcon(QIcon(logoQuelmar(64)));
    preparaTemaIconos();
    // The message boxes and the error window, before anything can go wrong.
    instalaMensajesQt()->setProgressHandler(barraProgreso);
    TExceptionDialogMail::instala();
    // The report goes to the maker's support through the desktop's mail program.
    TExceptionDialogMail::enviaInforme = [](const QString &asunto, const QString &cuerpo) {
        return abreClienteCorreo(QStringLiteral("soporte@quelmar.example"), QStringLiteral("Quelmar"), asunto,
                                 cuerpo);
    };
    instalaManejadorSenalesFatales();
    try {
        return ejecuta(app, reloj);
    } catch (...) {
        // Start-up failed outside the event loop: said in the error window, then the end.
        informaExcepcion(std::current_exception());
        liberaLog();
        return 1;
    }
}
