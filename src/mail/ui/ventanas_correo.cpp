#include "ventanas_correo.h"

#include "grids/tfbusqueda.h"
#include "mail/lib01_mail.h"
#include "mail/tfbscplant.h"
#include "mail/tfmail.h"

#include <QApplication>

void registraVentanasCorreo()
{
    setVentanaCorreo([](MensajeCorreo &m) {
        // Made and freed per message, over whatever window asked for it.
        TFMail w(QApplication::activeWindow());
        w.carga(m);
        if (w.exec() != QDialog::Accepted) return false;
        w.lee(m);
        return true;
    });
    TFBusqueda::enviaCorreoFila = [](const QString &email, const QString &nombre, int pdf) {
        enviaMail(email, nombre, archivoDocumento(pdf));
    };
    TFBusqueda::abreVentanaPlantillas = [] { TFbscPlant::instancia()->exec(); };
}
