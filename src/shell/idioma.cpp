#include "idioma.h"

#include "data/traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

QList<QPointer<QTranslator>> &instalados()
{
    static QList<QPointer<QTranslator>> lista;
    return lista;
}

} // namespace

bool instalaTraduccionesQt(const QString &idioma)
{
    for (const QPointer<QTranslator> &t : instalados()) {
        if (!t) continue;
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    instalados().clear();
    if (idioma.isEmpty() || idioma.startsWith(QLatin1String("en")) || !QCoreApplication::instance())
        return false;
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale locale(idioma);
    bool alguna = false;
    // qtbase holds the widgets' and dialogs' texts; the rest of Qt's modules the program uses
    // (none with texts of their own so far) would follow here.
    for (const char *modulo : {"qtbase"}) {
        auto *t = new QTranslator(QCoreApplication::instance());
        if (t->load(locale, QLatin1String(modulo), QStringLiteral("_"), carpeta)) {
            QCoreApplication::installTranslator(t);
            instalados() << t;
            alguna = true;
        } else {
            delete t;
        }
    }
    return alguna;
}

bool instalaTraduccionesDelPrograma()
{
    return instalaTraduccionesQt(TextTable::instance().idioma());
}
