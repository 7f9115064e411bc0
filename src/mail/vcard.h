#pragma once
// Contacts of a desktop address book exported as vCard files (3.0 and 4.0; the common 2.1
// forms are read too), and their import into the other contacts (OTROS): a contact imported
// again updates the row it made, found by its identifier in ID_ORG.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

struct ContactoVCard
{
    QString uid; ///< the card's UID; the matching key
    QString nombreCompleto, organizacion, cargo;
    QString calle, poblacion, codigoPostal;
    QString telefono, fax, email;
    /// What ID_ORG holds for this card: its UID, or a digest of its name, e-mail and telephone
    /// when it has none (or one too long for the column).
    QString clave() const;
};

/// The cards of a vCard file's bytes. Lines that are not vCard lines are skipped and named in
/// *avisos with their line number; photos and other large values are passed over unread.
QList<ContactoVCard> leeVCards(const QByteArray &datos, QStringList *avisos = nullptr);

struct ResultadoImportacion
{
    int nuevos = 0, actualizados = 0, omitidos = 0;
    QStringList avisos;
};

/// Stores the contacts in OTROS in one transaction: NOMBRE the organisation or else the person,
/// CONTACTO the person, CARGO, home address, telephone, fax and e-mail, GRUPO 5; a new row also
/// gets ES_OPORTUNIDAD and ES_CONTACTO 0 and the country pais. Every mapped column is
/// overwritten on each import, empty values included. A card with no name at all is skipped.
/// Throws DbError (nothing stored) when the database refuses.
ResultadoImportacion importaContactos(Database &db, const QList<ContactoVCard> &contactos,
                                      const QString &pais);

/// The import the other-contacts list offers: asks text 587 (false when declined, nothing
/// done), then reads and stores the files; unreadable files and skipped lines are listed in the
/// result. Failures of the database are shown and give false.
bool syncOutlook(const QStringList &archivos, ResultadoImportacion *resultado = nullptr);
