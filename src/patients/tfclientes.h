#pragma once
// The patient's file card: personal and address data, the eight clinical notes, and the
// patient's appointments and sales documents. It edits the current row of the shared patient
// dataset ZCli; the opener prepares that row first (nuevoCli for a new patient, buscaCli and
// edit for an existing one). Codes, history numbers, the display name and the look-ups that
// follow a typed value are the data module's rules, so this window never repeats them.
#include "grids/ui/metagrid.h"
#include "shell/tmyform.h"

#include <QHash>
#include <QStringList>
#include <functional>

class BarraFormato;
class PaginaComunicaciones;
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBRichEdit;
class Dataset;
class QButtonGroup;
class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

/// Reloads ZAgenCli on the appointments of a patient (or an insurer's patients' appointments
/// by FICHA); true when there are any.
bool abreAgenda(int id);
/// Reloads ZVentas on the invoices (or, with presupuestos, the quotes) of a patient.
bool abreVentas(int id, bool presupuestos);

class TFClientes : public TMyForm
{
    Q_OBJECT
public:
    explicit TFClientes(QWidget *parent = nullptr);
    ~TFClientes() override;

    /// The eight note columns in the order of their buttons.
    static const QStringList &columnasNotas();
    /// The note the editor shows now.
    QString notaActual() const { return m_nota; }
    /// Moves the editor to another note after the pending-change question; false when the
    /// editor stays on the current one (the store failed).
    bool cambiaNota(const QString &columna);
    /// The follow-up origin group this window announces when shown.
    int grupoOrigen() const { return m_grupoOrigen; }
    /// Blank for an empty birth date, otherwise the age and the word for years.
    void refrescaEdad();

    // Header panel.
    QWidget *pnCabecera;
    DBEdit *DBNombre;
    DBEdit *DBApellidos;
    DBEdit *DBCod;
    QToolButton *btCfg;
    // Bottom panel.
    QPushButton *btDoc;

    // General page.
    QWidget *pgGen;
    DBCheckBox *DBCheckBox1;
    DBEdit *DBDni;
    DBLookupCombo *JvDBProfesion;
    QToolButton *btSector;
    DBLookupCombo *JvDBLookupCombo4;
    DBDateEdit *dtFecNac;
    QLabel *LEdad;
    DBDateEdit *dtFecAlta;
    DBLookupCombo *JvDBEnviado;
    QToolButton *btEnviado;
    QTabWidget *Pag2;
    QWidget *pgDomicilio;
    DBEdit *DBDomicilio, *DBPoblacion, *DBCdPostal, *DBTelefonos, *DBFax, *DBEmail, *DBMovil;
    DBLookupCombo *JvDBProvincia;
    DBLookupCombo *JvDBPais;
    QToolButton *SpeedButton1;
    QWidget *pgMasDatos;
    DBLookupCombo *JvDBFPago;
    QToolButton *btFPago;
    DBEdit *DBBanco, *DBDescuento, *DBIban;
    DBLookupCombo *JvDBAgente;
    QToolButton *btAgente;

    // Clinical notes page.
    QWidget *pgDoc;
    DBRichEdit *Editor;
    QButtonGroup *grNotas;
    QToolButton *btObs, *btAnte, *btEnf, *btExp, *btPru, *btJuicio, *btTrat, *btEvo;
    BarraFormato *barraFormato;

    // Appointments page.
    QWidget *pgAgenda;
    MetaGrid *smDBGridAgenda;
    QToolButton *btAddAgen, *btEditAgen, *btDelAgen, *btRefreshAgen;

    // Sales page.
    QWidget *pgVentas;
    QComboBox *cbTipo;
    MetaGrid *smDBGridVentas;
    QToolButton *btOpenVenta;

    // Communications page: the merged texts stored for this patient.
    PaginaComunicaciones *pgEnvios;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;
    bool formCloseQuery() override;

private:
    void creaCabecera();
    void creaGeneral();
    void creaNotas();
    void creaAgenda();
    void creaVentas();
    void actualizaEstado();
    void actualizaPaginas();
    void paginaCambiada(int index);
    void btCfgClick();
    bool grabaDatosMemo();
    /// For a new patient who may already be on file (same tax id, or same name and birth
    /// date): asks whether to store it anyway naming the other record. True to go on.
    bool confirmaDuplicado();
    void cargaAgenda();
    void cargaVentas();
    /// Opens the quote or invoice of the sales page's current row in its window.
    void btOpenVentaClick();
    int idPaciente() const;

    Dataset *m_cli;
    QHash<QString, QString> m_mascarasAgenda, m_mascarasVentas;
    QString m_nota;
    int m_grupoOrigen = 0;
};
