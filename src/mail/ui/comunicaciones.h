#pragma once
// The communications of one record (patient, insurer, supplier, other contact): the merged
// texts stored for it, printed or mailed, with a new merge from a template, the reopening of a
// stored one to change and run it again, and its deletion. A record window puts this page
// among its own; the list is the shared ZEnv, read by the record's ID.
#include <QStringList>
#include <QWidget>

class Dataset;
class MetaGrid;
class QToolButton;

/// Asks for the template of a merge (the template window in choosing mode) after reading the
/// placeholder file. False, with what went wrong already shown, when there is nothing to run.
bool eligePlantillaMerge(QWidget *parent, int *plantilla, QString *texto, QStringList *campos);

class PaginaComunicaciones : public QWidget
{
    Q_OBJECT
public:
    /// ficha: the record window's dataset (ZCli, ZProve, ZOtros), positioned on the record.
    explicit PaginaComunicaciones(Dataset *ficha, QWidget *parent = nullptr);

    /// Reads the record's communications again (nothing for a record not stored yet).
    void carga();
    /// A new communication: a template is chosen, merged with the record and shown in the
    /// merge window with storing forced on; the list is read again afterwards.
    void nueva();
    /// The same with a template already chosen (its ID and text).
    void combina(int plantilla, const QString &texto, const QStringList &campos);
    /// Reopens the current stored communication in the merge window to change and run it again.
    void abre();
    /// Deletes the current communication (after the usual question).
    void borra();
    /// ID of the record the page lists (0 while it is new).
    int idFicha() const;

    MetaGrid *smDBGridEnv;
    QToolButton *btNuevaCom, *btAbreCom, *btBorraCom, *btRefreshCom;

private:
    void actualiza();
    Dataset *m_ficha;
};
