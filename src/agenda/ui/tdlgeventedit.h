#pragma once
// The appointment dialog: patient, service, description, date and times, category, resource,
// all-day, reminder, repetition and notes of one appointment of the agenda's data store. OK
// stores through the store's routines; a refused appointment keeps the dialog open with what
// the user typed.
#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class TVpZeosDataStore;
struct Cita;

class TDlgEventEdit : public QDialog
{
    Q_OBJECT
public:
    TDlgEventEdit(TVpZeosDataStore &store, int id, QWidget *parent = nullptr);

    /// Opens the dialog on an appointment of the store; true when it was stored. On cancel a
    /// new appointment leaves the schedule and a loaded one gets back what it held.
    static bool Execute(TVpZeosDataStore &store, int id, QWidget *parent = nullptr);

    /// The 97 entries 00:00 to 24:00 of the time lists.
    static QStringList horas();
    /// The entry of a time rounded to the nearest quarter; empty when the minutes reach 60.
    static QString RoundQtrHour(const QTime &t);

    QLineEdit *Servicio, *DBCliente, *DescriptionEdit;
    QToolButton *btServicio, *btCliente, *btQuitarCli;
    QDateEdit *StartDate, *RepetirFin;
    QComboBox *StartTime, *EndTime, *Category, *VpResourceCombo1, *Repetir;
    QCheckBox *TodoElDia, *Aviso;
    QSpinBox *AvisarCon, *Intervalo;
    QPlainTextEdit *NotesMemo;
    QLabel *lbError;

    void accept() override;

private:
    /// Leaving a time list: a text that is not a time turns it red; otherwise the other end
    /// follows when the interval became negative.
    bool compruebaHora(QComboBox *cb, bool esInicio);
    QDateTime momento(QComboBox *cb) const;
    void ponRepeticion();
    void cargaRecursos();
    TVpZeosDataStore &m_store;
    int m_id;
    int m_ficha = 0;
    QString m_nomFicha;
};
