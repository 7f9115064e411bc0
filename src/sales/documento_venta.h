#pragma once
// What the quote and invoice windows decide about the document they hold: the customer copied
// into the header, the address text, the description a long text gives its line, the values a
// line accepts, and the save of header and lines together.
#include <QString>

class Dataset;

/// Copies the current customer of cli into the header held in cab (which goes into edit).
/// For a quote (cli over CLIENTES): name, tax id and fiscal name, address, province and country
/// when the customer has them, payment method, bank, account, discount and the VAT and surcharge
/// flags. For an invoice (cli over VCLI_SEG): the fiscal name is the customer's name, the account
/// its IBAN, province, country and payment method only when given, and the flags stay as they
/// are. The address text is rebuilt; nothing is recalculated.
void copiaCliente(Dataset &cab, Dataset &cli, bool factura);
/// Rebuilds DIRECCION of the header from its address columns.
void ponDireccion(Dataset &cab);
/// The description a line takes from its long text: the first 25 characters and "..."; empty
/// when the text is one character or none (the description then stays as it was).
QString resumenTexto(const QString &textoPlano);
/// Checks a value typed into a line or header column before it is stored: empty when it may be
/// stored, otherwise the message for the user (a discount outside 0 to 100, a code longer than
/// the column). Numbers and dates that do not parse are refused by the column itself.
QString compruebaValor(Dataset &ds, const QString &campo, const QString &texto);
/// Stores what the header and line still edit and saves both in one transaction. False, with
/// everything still pending for a retry, when a rule refused or the database failed (text 32
/// shown after the rollback).
bool grabaDocumento(Dataset &cab, Dataset &lin);
