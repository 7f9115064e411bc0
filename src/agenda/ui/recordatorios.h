#pragma once
// The reminder window: appointments whose reminder is due, each dismissed or put off a while.
// It does not block the agenda; it comes up again when another reminder falls due.
#include <QDialog>

class QListWidget;
class QPushButton;
class QSpinBox;

class TFRecordatorios : public QDialog
{
    Q_OBJECT
public:
    explicit TFRecordatorios(QWidget *parent = nullptr);
    /// The program's one reminder window: over the main window when there is one, else over
    /// padre (created on the first call).
    static TFRecordatorios *delPrograma(QWidget *padre);
    /// Reads the due reminders; shows the window when there are some, hides it otherwise.
    void comprueba();

    QListWidget *lista;
    QSpinBox *minutos;
    QPushButton *btPosponer, *btDescartar;

private:
    void actua(bool descartar);
};

/// Reminders fall due while the program runs, whether the agenda is open or not: from the first
/// call on, the due reminders are read every half minute while the main window exists and the
/// database is connected. Further calls do nothing.
void vigilaRecordatorios();
