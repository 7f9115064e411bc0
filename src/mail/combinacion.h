#pragma once
// Mail merge: one personalised text per recipient from a template with bracketed
// placeholders, then printed, mailed or recorded as communications of each recipient.
#include "mail/smtp.h"
#include "reports/motor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Database;

class Dataset;

/// One recipient of a run: a row of the merge table the merge report prints.
struct FilaMerge
{
    int codigo = 0; ///< the recipient record's ID
    QString nombre, cif, nombreFiscal, contacto, cargo, domicilio, poblacion, cdPostal, provincia, telefonos,
        email, productoNombre, facturaNumero;
    QDate facturaFecha;
    double facturaBase = 0, facturaIva = 0, facturaRet = 0, facturaTotal = 0;
    bool conFactura = false; ///< the amounts and date are known (else they merge as empty)
    QString texto;           ///< first the template, then the merged text (Qt HTML)
    int id = 0;              ///< a stored communication being reopened
    int idEnvio = 0;         ///< its send batch
    int grupo = 0;
};

/// The merge table as a report source, under the merge report's column names.
class FuenteMerge : public informe::Fuente
{
public:
    explicit FuenteMerge(const QVector<FilaMerge> *filas) : m_filas(filas) {}
    int filas() const override { return m_filas->size(); }
    int campo(const QString &nombre) const override;
    QVariant valor(int fila, int campo) const override;

private:
    const QVector<FilaMerge> *m_filas;
};

/// The field text ids of the placeholder description file, groups and fields in document order.
/// False, with the reason in *error, when the file is missing or not well-formed XML.
bool leeCamposXml(const QString &archivo, QStringList *campos, QString *error);

/// Replaces in the row's text every placeholder of the listed field ids that the merge knows
/// ("[" group label "." field label "]" in the running language), without regard to case,
/// keeping the formatting of each placeholder's first character. An unknown id is ignored; an
/// empty value removes the placeholder.
void hazMerge(FilaMerge &fila, const QStringList &campos);

/// The text of a field id for a row, as the merge writes it (dates and amounts regional).
QString valorCampo(const FilaMerge &fila, const QString &campoId);

/// What a run does with the texts.
struct OpcionesMerge
{
    bool guardar = false; ///< record each text as a communication
    int destino = 0;      ///< 0 print, 1 e-mail
    QString asunto;
    QDateTime fecha;
    int plantilla = 0;
};

/// Records the texts as communications (ENVIOS_DETALLE), one row per merge row, in one
/// transaction: a row reopened from a stored communication updates that row and keeps its
/// batch; the new rows of the run share one new batch (ENVIOS: subject, date, destination,
/// template and the list's group). The new ids and batch are written back into the rows.
/// Throws DbError (nothing stored then): also when another workstation changed or holds one
/// of the rows being stored again.
void guardaComunicaciones(Database &db, QVector<FilaMerge> &filas, const OpcionesMerge &op);
/// The same on the data module's connection.
void guardaComunicaciones(QVector<FilaMerge> &filas, const OpcionesMerge &op);

/// Result of mailing a run.
struct ResultadoEnvioMerge
{
    int enviados = 0;
    QVector<int> filasEnviadas; ///< indexes of the rows the server accepted
    int sinDireccion = 0;
    QStringList errores; ///< "address: message" of each row that was not sent
    bool cancelado = false;
};

/// Mails each row with an address over one SMTP session (an HTML part with the merged text,
/// From the merge sender), on the calling thread. seguir(i, n) is asked before each row and
/// stops the run by returning false. A refused row is listed and the run goes on; a failure of
/// the connection or login ends it.
ResultadoEnvioMerge enviaMerge(const SmtpServidor &srv, const QString &remitente,
                               const QVector<FilaMerge> &filas, const QString &asunto,
                               const std::function<bool(int, int)> &seguir = {});

/// The placeholder description file of the installation: Fields.xml in the program folder.
QString archivoCampos();

/// A merge row from row `fila` of a list's query: CODIGO from ID, NOMBRE, and each column the
/// list has of EMAIL, CONTACTO, CIF, NOMBREFISCAL, CARGO, DOMICILIO, POBLACION, CDPOSTAL,
/// PROVINCIA, TELEFONOS, PRODUCTO, NUMDOCU, FECHA, BASEDES, IMPIVA, IMPIRPF, TOTAL; then the
/// template text merged.
FilaMerge filaCombinacion(const Dataset *lista, int fila, const QString &plantilla, const QStringList &campos,
                          int grupo);

/// The merge row of one record (patient, insurer, supplier, other contact) from the current row
/// of its dataset: CODIGO from ID, NOMBRE, EMAIL and the record's own address data (CIF,
/// NOMBREFISCAL, CONTACTO, CARGO, DOMICILIO, POBLACION, CDPOSTAL, the name of its PROVINCIA,
/// TELEFONOS) where the record has them; then the template text merged. Values the record lacks
/// merge as empty.
FilaMerge filaFicha(Dataset *ficha, const QString &plantilla, const QStringList &campos);

/// A communication stored for a record, as it is read back to be run again.
struct Comunicacion
{
    int id = 0;
    int envio = 0; ///< its send batch (ENVIOS), 0 when it has none
    int origen = 0;
    int plantilla = 0;
    int destino = 0;
    QString asunto;
    QDate fecha;
    QString texto;
};

/// Reads one stored communication by its ID; false when it is gone. Throws DbError.
bool leeComunicacion(int id, Comunicacion *c);

/// The row that reopens a stored communication of a record: CODIGO, NOMBRE and EMAIL from the
/// record's current row, the stored text as it is (no merging), its ID and batch.
FilaMerge filaComunicacion(Dataset *ficha, const Comunicacion &c);

/// Reloads ZEnv on the communications of a record (ORIGEN); true when it has any.
/// Throws DbError.
bool abreComunicaciones(int origen);

/// Runs a merge as the merge window's run button does. An empty subject when the texts are
/// stored or mailed: message text 180, nothing done. Print: the texts are stored (when asked)
/// and the merge report "pt1" prints over all rows. E-mail, by the settings' route: the
/// desktop program gets one compose per row with an address; our own sending mails them over
/// one session with progress in the status line. Only the texts that left are stored as sent
/// communications, and the user is told how many went, how many had no address and which
/// failed. False when nothing was done.
bool ejecutaMerge(QVector<FilaMerge> &filas, const OpcionesMerge &op);
