/*
 * Installs the callbacks through which core mail and search code reaches windows: the compose
 * window for a message, plus TFBusqueda hooks to mail a row's PDF, open the template window and
 * merge selected search rows.
 */
#include "ventanas_correo.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/tfbusqueda.h"
#include "mail/lib01_mail.h"
#include "mail/tfbscplant.h"
#include "mail/tfmail.h"
#include "mail/tfmerge.h"
#include "mail/ui/comunicaciones.h"

#include <QApplication>

void registraVentanasCorreo()
{
    setVentanaCorreo([](MensajeCorreo &m) {
        // Made and freed per message, over whatever window asked for it.
        TFMail w(QApplication::activeWindow());
        w.carga(m);
        // True only when the dialog is accepted, after lee has copied the edited fields back into
        // the message.
        if (w.exec() != QDialog::Accepted) return false;
        w.lee(m);
        return true;
    });
    TFBusqueda::enviaCorreoFila = [](const QString &email, const QString &nombre, int pdf) {
        enviaMail(email, nombre, archivoDocumento(pdf));
    };
    TFBusqueda::abreVentanaPlantillas = [] { TFbscPlant::instancia()->exec(); };
    TFBusqueda::combinaCorreoLista = [](TFBusqueda *b) {
        Dataset *lista = b->ZBusca();
        if (!lista->isOpen() || lista->isEmpty()) return;
        DatasetModel *m = b->modelo();
        const int elegidas = m->selectedCount();
        // A selection that is not the whole list but has reached kMaxClaves needs confirmation,
        // since selectedRows is passed that same limit.
        if (elegidas < lista->recordCount() && elegidas >= kMaxClaves && !Confirm(buscaTraduccion(302)))
            return;
        QList<int> filas;
        // With nothing selected, every row of the list is merged after a confirmation.
        if (elegidas == 0) {
            if (!Confirm(buscaTraduccion(618))) return;
            for (int i = 0; i < lista->recordCount(); ++i)
                filas << i;
        } else {
            filas = m->selectedRows(kMaxClaves);
        }
        QStringList campos;
        int plantilla = 0;
        QString texto;
        if (!eligePlantillaMerge(b, &plantilla, &texto, &campos)) return;
        QVector<FilaMerge> merge;
        merge.reserve(filas.size());
        for (int k = 0; k < filas.size(); ++k) {
            merge << filaCombinacion(lista, filas[k], texto, campos, b->grupoInformes().toInt());
            messageSink()->progress(k + 1, filas.size());
        }
        // Resets the progress shown by the loop once every row has been built.
        messageSink()->progress(0, 0);
        if (merge.isEmpty()) return;
        TFMerge w(&merge, plantilla, b);
        w.exec();
    };
}
