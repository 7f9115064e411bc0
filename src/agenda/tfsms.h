#pragma once
// The SMS window: the day's appointments still without a reminder, sent to the gateway a row at a
// time with progress; and the reminders recorded on a day, which can be sent again.
#include <QDialog>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TFSms : public QDialog
{
    Q_OBJECT
public:
    explicit TFSms(const QDate &fecha, QWidget *parent = nullptr);

    QTabWidget *Paginas;
    QWidget *pgPendientes, *pgEnviados;
    QDateEdit *JvFecha, *JvFechaSMS;
    QPushButton *btSms, *btRSms;
    QTableWidget *listaPend, *listaEnv;
    QLabel *lbPie, *lbAvance;
    QProgressBar *barra;

    void cargaPendientes();
    void cargaEnviados();
    void btSmsClick();
    void btRSmsClick();

private:
    QVector<int> marcadas(QTableWidget *t) const;
    void activa();
    bool avance(int hechos, int total);
};
