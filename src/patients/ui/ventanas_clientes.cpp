/*
 * Files the patient and insurer window classes with the shell's factories, as lists, record
 * windows or pickers, each under its own class name as a string.
 */
#include "patients/ui/ventanas_clientes.h"

#include "patients/tfbsc_clientes.h"
#include "patients/tfbuscar_clientes.h"
#include "patients/tfclientes.h"
#include "patients/tferpaciente.h"
#include "patients/tfseguro.h"
#include "shell/fabricas.h"

void registraVentanasClientes()
{
    registraLista<TFBscClientes>("TFBscClientes");
    registraLista<TFBscSeguro>("TFBscSeguro");
    registraFicha<TFClientes>("TFClientes");
    registraFicha<TFERPaciente>("TFERPaciente");
    registraFicha<TFSeguro>("TFSeguro");
    registraPicker<TFBuscarCliente>("TFBuscarCliente");
    registraPicker<TFBuscarClienteSeg>("TFBuscarClienteSeg");
}
