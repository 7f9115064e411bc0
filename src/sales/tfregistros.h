#pragma once
// The invoice records window: every record with its state and the agency's answer, filtered by
// state, with "send now" and the sending settings.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TFRegistros : public QDialog
{
    Q_OBJECT
public:
    explicit TFRegistros(QWidget *parent = nullptr);

    /// Reads the records again (filtered by the state chosen).
    void recarga();
    void btEnviarClick();
    void btAjustesClick();
    /// The selected rejected record corrected and queued again.
    void btCorregirClick();
    /// Shows the correction dialog and says whether it was accepted (tests fill it instead).
    std::function<bool(QDialog &)> preguntaCorreccion;

    QComboBox *cbEstado;
    QLabel *lbPendientes, *lbResultado;
    QTableWidget *tabla;
    QPushButton *btEnviar, *btCorregir, *btAjustes, *btCerrar;
};

/// The status-line text of the records waiting to be sent (empty when none or records are off).
QString textoRegistrosPendientes();

/// Starts the background sending: once a minute, when records are kept and sent, a certificate is
/// set, records wait, the agency's waiting time has passed and no store is under way, the oldest
/// waiting records are sent (the post on a worker thread). Failures stay on the records.
void iniciaEnvioAutomatico();
