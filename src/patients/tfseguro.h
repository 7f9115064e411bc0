#pragma once
// The insurer's card. An insurer is a CLIENTES row with SEGURO = 1, so this window edits the
// current row of the shared ZCli as the patient window does (the opener prepares it: nuevoSeg,
// or buscaCli and edit); beside the identity and payment data it keeps the services the insurer
// covers with the price it pays for each (SERV_CIA) and lists the invoices billed to it.
#include "shell/tmyform.h"

#include <QPersistentModelIndex>

class BarraFormato;
class PaginaComunicaciones;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBRichEdit;
class Dataset;
class MetaGrid;
class QComboBox;
class QModelIndex;
class QTabWidget;
class QToolButton;
class EdicionCeldas;

/// Reloads ZServ_Cia on the services covered by the insurer.
void abreServ_Cia(int id);
/// Reloads ZFactura_Seguro on the invoices billed to the insurer; true when there are any.
bool abreFacturasSeguro(int id);

class TFSeguro : public TMyForm
{
    Q_OBJECT
public:
    explicit TFSeguro(QWidget *parent = nullptr);
    ~TFSeguro() override;

    int grupoOrigen() const { return m_grupoOrigen; }

    /// The services picker offering what no insurer covers yet; every service chosen becomes a
    /// covered service at its sale price.
    void btAddSerClick();
    /// Adds covered services from rows of a services list (ARTICULO, DESCRIPCION, TOTAL); the
    /// number stored. A row refused by the rules stops the adding with its message shown.
    int anadeServicios(Dataset *servicios, const QVector<int> &filas);
    /// The current covered service into edit, with the price cell open for typing.
    void btEditSerClick();
    /// Deletes the current covered service after the question.
    void btDelSerClick();
    void btRefreshSerClick();
    void btOkLinClick();
    void btNoLinClick();
    /// Writes a typed text into a cell of the services grid (the row becomes current and goes
    /// into edit). False when the column is read-only or the text was refused (message shown).
    bool escribeCelda(int row, int column, const QString &text);
    /// Opens the invoice of the invoices page's current row.
    void btOpenVentaClick();
    void btFPagoClick();
    /// Reloads the services and the invoices pages for the insurer shown.
    void cargaServicios();
    void cargaVentas();

    DBEdit *DBNombre;
    DBEdit *DBCod;
    QPushButton *btDoc;

    QWidget *pgGen;
    DBEdit *DBDni, *DBContacto;
    DBDateEdit *dtFecAlta;
    QTabWidget *Pag2;
    QWidget *pgDomicilio;
    DBEdit *DBDomicilio, *DBPoblacion, *DBCdPostal, *DBTelefonos, *DBFax, *DBEmail, *DBMovil, *DBWeb;
    DBLookupCombo *JvDBProvincia, *JvDBPais;
    QToolButton *SpeedButton1, *SpeedButton2;
    QWidget *pgMasDatos;
    DBLookupCombo *JvDBFPago;
    QToolButton *btFPago;
    DBEdit *DBBanco, *DBDescuento, *DBIban;

    QWidget *pgDoc;
    DBRichEdit *Editor;
    BarraFormato *barraFormato;

    QWidget *pgServicios;
    MetaGrid *smDBGridServicios;
    QToolButton *btAddSer, *btEditSer, *btDelSer, *btRefreshSer, *btOkLin, *btNoLin;

    QWidget *pgVentas;
    QComboBox *cbTipo;
    MetaGrid *smDBGridVentas;
    QToolButton *btOpenVenta;
    // Communications page: the merged texts stored for this insurer.
    PaginaComunicaciones *pgEnvios;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;
    bool formCloseQuery() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class EdicionCeldas;
    void creaCabecera();
    void creaGeneral();
    void creaNotas();
    void creaServicios();
    void creaVentas();
    void actualizaEstado();
    void actualizaServicios();
    void paginaCambiada(int index);
    void editaCelda(const QModelIndex &idx);
    void cierraEditor(bool guardar = true);
    int idSeguro() const;

    Dataset *m_cli;
    Dataset *m_serv;
    EdicionCeldas *m_celdas = nullptr;
    bool m_precioRechazado = false;
    int m_grupoOrigen = 0;
};
