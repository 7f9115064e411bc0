/*
 * Fills the report module's hooks and the static hooks of the list, treasury and agenda windows
 * with lambdas that open the report windows or call back into TInformes. Previews are made on the
 * heap as children of the active window and delete themselves on close; the designer and the date
 * dialog are modal and live on the stack. Every lambda that captures informes keeps using that
 * pointer for as long as the hooks can run.
 */
#include "ventanas_informes.h"

#include "agenda/tfagenda.h"
#include "grids/tfbusqueda.h"
#include "reports/informes.h"
#include "reports/tfdisenador.h"
#include "reports/tfpreview.h"
#include "shell/tffechas.h"
#include "treasury/charts/tftesoreria.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

void instalaVentanasInformes(TInformes *informes)
{
    informes->muestra = [](std::shared_ptr<informe::Documento> doc, bool imprimir, const QString &titulo) {
        auto *w = new TFPreview(doc, titulo, QApplication::activeWindow());
        if (!imprimir) {
            w->show();
            return;
        }
        // Printing straight away: the print dialog, with the preview's printer set up for the
        // template's paper; nothing shows when it is cancelled.
        w->imprime();
        // Closing deletes the window whether the dialog printed or was cancelled; it is never
        // shown.
        w->close();
    };
    informes->muestraAnticipo = [](std::shared_ptr<informe::Documento> primera, const QString &titulo,
                                   std::function<std::shared_ptr<informe::Documento>()> completa) {
        auto *w = new TFPreview(primera, titulo, QApplication::activeWindow());
        // Shown first so the partial pages appear at once; the first paint then triggers the
        // completion.
        w->show();
        w->completaCon(std::move(completa));
    };
    informes->disena = [informes](const QString &archivo) {
        TFDisenador d(archivo, informes, QApplication::activeWindow());
        d.exec();
    };
    TFBusqueda::disenaInformeLista = [informes](const InformeDeLista &i) {
        informes->disenaInforme(i.plantilla, i.vista, i.grupo);
    };
    TFTesoreria::imprime = [informes](int anio, const QString &meses, int tipo) {
        return informes->imprimeTesoreria(anio, meses, tipo);
    };
    // The agenda's reports take the days its view shows; tasks of every state.
    TFAgenda::imprimeInformeAgenda = [informes](const QString &plantilla, const QString &vista, bool imprimir,
                                                const QDate &desde, const QDate &hasta) {
        informes->imprimeAgenda(plantilla, vista, imprimir, 1, desde, hasta, 2);
    };
    TFAgenda::disenaInformeAgenda = [informes](const QString &plantilla, const QString &vista) {
        informes->disenaInforme(plantilla, vista, 700);
    };
    TFBusqueda::imprimeInformeLista = [informes](const InformeDeLista &i, bool imprimir) {
        // Lists in group 700 go through the agenda path and first ask for a date range.
        if (i.grupo == 700) {
            TFFechas f(QApplication::activeWindow());
            // The task-state panel shows only for the VTAREAS view, compared without regard to
            // case.
            f.pTareas->setVisible(i.vista.compare(QLatin1String("VTAREAS"), Qt::CaseInsensitive) == 0);
            if (f.exec() != QDialog::Accepted) return;
            informes->imprimeAgenda(i.plantilla, i.vista, imprimir, f.preset(), f.desde(), f.hasta(),
                                    f.activos());
            return;
        }
        // Other groups pass their keys, filter, order and view through unchanged.
        informes->imprimeInforme(i.plantilla, i.claves, imprimir, i.grupo, i.where, i.orderBy, i.vista);
    };
}
