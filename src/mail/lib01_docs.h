#pragma once
// Shared routines that find, create and open document rows of the document store.
#include <QDate>
#include <QString>
#include <functional>

/// Opens ZDoc on an empty selection and appends a document dated today in the root folder,
/// belonging to nothing yet (ORIGEN, ID_FICHA, REMESA and SEGUIMIENTO 0). The caller presets
/// what the document belongs to; its ID comes on the first store.
void nuevoDoc();
/// Reloads ZDoc on the document with that id; true when found.
bool buscaDoc(int id);
/// Deletes ZDoc's current document for a caller that has already asked the user, so the data
/// module does not ask a second time. False when nothing was deleted (no row, or the database
/// refused it: the data module showed why).
bool borraDocConfirmado();

/// The program folder the store hangs from (Data/Doc/ under it), with a trailing '/'. Set at
/// start-up; until then the folder of the executable.
void ponCarpetaPrograma(const QString &carpeta);
QString carpetaPrograma();
/// The year folder of a document date: program folder, "Data/Doc/" and the four-digit year.
QString nombreCarpetaDoc(const QDate &fecha);
/// Full path of a document's file, or empty text when the row does not exist.
QString buscaNombreDoc(int id);
/// Path of a virtual folder ("/A/B"); empty for the root.
QString buscaNombreCarpeta(int carpeta);

/// Opens a stored file (year folder text, file name) with the desktop's default program. A
/// missing or unreadable file, a name that would leave the store, or no program for it: a
/// message naming the file. True when the desktop took it.
bool abreDoc(const QString &anio, const QString &nombre);
/// What abreDoc hands a file to; QDesktopServices by default (tests put a recorder here).
extern std::function<bool(const QString &ruta)> abridorDocumentos;

/// The shared picture (TFPrincipal::imagen: the desktop theme's icon, else one drawn by the
/// program) for a stored file's extension (".pdf", compared in upper case): word-processor
/// files, spreadsheets, PDF and plain text have one each; any other extension none (empty).
QString iconoExtensionDoc(const QString &ext);

/// Renders the listed quotes ("PV") or invoices ("FV") to PDF in the store through the report
/// module and links each to its PDF (VENTAS.PDF). ids: comma-separated numbers. Returns how
/// many PDFs were made.
int generaDoc(const QString &ids, const QString &tipo);
