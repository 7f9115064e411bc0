#pragma once
// The document store on disk and in DOCUMENTOS: files under Data/Doc/<year>/ named after their
// row's ID, filed so that a row never points at a file that is not there and a file never lies
// there without its row. Works on any connection, so several workstations can file at once.
#include <QDate>
#include <QList>
#include <QString>

class Database;

/// What a new document belongs to and how it is described.
struct DatosDocumento
{
    int idFicha = 0; ///< patient, insurer, supplier or other contact; 0 for none
    int tipo =
        0; ///< what origen refers to: 0 nothing, 1 quote, 4 invoice, 5 expense, 8 remittance, 9 annotation
    int origen = 0;
    QDate fecha; ///< its year picks the disk folder; today when not valid
    QString descripcion;
    int carpeta = 1; ///< virtual folder (CARPETAS); 1 is the root
};

/// The extension a stored file gets from a name that came from outside (a chosen file, a mail
/// attachment, a scanner): its dot and up to nine letters or digits after the last dot of the
/// last path component; empty when there is none or it holds anything else. A name can
/// therefore never carry a path into the store.
QString extensionSegura(const QString &nombreArchivo);

/// The year folder of the store under a program folder (with or without a trailing '/').
QString carpetaAnioDoc(const QString &carpetaPrograma, const QDate &fecha);

/// Files a copy of an existing file as a new document. The file is copied under a temporary
/// name, then the row is written and the file renamed to its ID in one transaction; on any
/// failure neither row nor file remains. Returns the new ID, or -1 with the reason in *error.
int archivaArchivo(Database &db, const QString &carpetaPrograma, const QString &origen,
                   const DatosDocumento &d, QString *error);
/// The same for bytes held in memory (a mail message or attachment, a scan); nombreOriginal
/// gives the extension and is kept in NOMBRE_ORIGINAL without its folder.
int archivaDatos(Database &db, const QString &carpetaPrograma, const QByteArray &datos,
                 const QString &nombreOriginal, const DatosDocumento &d, QString *error);

/// Gives an existing document row a (new) file: the copy replaces the file of the same name
/// only once the row is updated, and comes back when that fails. False with *error when the
/// source cannot be read, the folder or file cannot be written, or the row is gone.
bool ponArchivoDoc(Database &db, const QString &carpetaPrograma, int id, const QString &origen,
                   QString *error);
/// The same with bytes held in memory (a scan, a mail message); nombreOriginal gives the extension.
bool ponDatosDoc(Database &db, const QString &carpetaPrograma, int id, const QByteArray &datos,
                 const QString &nombreOriginal, QString *error);

/// IDs of the documents of a record (ID_FICHA), oldest first.
QList<int> documentosDeFicha(Database &db, int idFicha);

// --- virtual folders (CARPETAS) ---

struct Carpeta
{
    int id = 0;
    QString descripcion;
    int padre = 0;
};
/// Every folder, parents before children where the tree allows it (ordered by ID).
QList<Carpeta> leeCarpetas(Database &db);
/// Adds a folder under padre; its ID, or -1 when the name is empty.
int creaCarpeta(Database &db, int padre, const QString &nombre);
/// Renames a folder; the fixed root (ID 0 or 1) and empty names are refused.
bool renombraCarpeta(Database &db, int id, const QString &nombre);
/// Deletes a folder (never the root). Its documents and subfolders move up to its parent in the
/// same transaction, so nothing is left pointing at a folder that no longer exists.
bool borraCarpeta(Database &db, int id);
/// "/A/B" for folder B under A under the root; empty for the root. A broken tree (a loop of
/// parents) stops after the first repeated folder instead of hanging.
QString rutaCarpeta(Database &db, int id);
