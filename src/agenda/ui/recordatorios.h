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
    /// Reads the due reminders; shows the window when there are some, hides it otherwise.
    void comprueba();

    QListWidget *lista;
    QSpinBox *minutos;
    QPushButton *btPosponer, *btDescartar;

private:
    void actua(bool descartar);
};
