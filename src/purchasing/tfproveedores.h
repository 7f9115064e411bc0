#pragma once
// The supplier's card: identity and tax data, address and contact details, payment data,
// observations and the expense documents received from the supplier. It edits the current row
// of the shared supplier dataset ZProve, prepared by the opener (nuevoProve, or buscaProve and
// edit); identity, code and the look-ups that follow a typed value are the data module's rules.
#include "shell/tmyform.h"

class BarraFormato;
class PaginaComunicaciones;
class DBCheckBox;
class DBEdit;
class DBLookupCombo;
class DBRichEdit;
class Dataset;
class ListaSeguimiento;
class MetaGrid;
class QTabWidget;
class QToolButton;

class TFProveedores : public TMyForm
{
    Q_OBJECT
public:
    explicit TFProveedores(QWidget *parent = nullptr);
    ~TFProveedores() override;

    /// The follow-up origin group this window announces when shown.
    int grupoOrigen() const { return m_grupoOrigen; }
    /// Reloads the purchases page for the supplier shown.
    void cargaCompras();
    void btFPagoClick();
    void btSectorClick();

    DBEdit *DBNombre;
    DBEdit *DBCod;

    QWidget *pgGen;
    DBEdit *DBNombreFiscal, *DBDni, *DBContacto, *DBCargo;
    DBCheckBox *DBActivo;
    QTabWidget *Pag2;
    QWidget *pgDomicilio;
    DBEdit *DBDomicilio, *DBPoblacion, *DBCdPostal, *DBTelefonos, *DBFax, *DBEmail, *DBMovil, *DBWeb;
    DBLookupCombo *JvDBProvincia, *JvDBPais;
    QToolButton *SpeedButton1, *SpeedButton2;
    QWidget *pgMasDatos;
    DBLookupCombo *JvDBFPago, *JvDBSector;
    QToolButton *btFPago, *btSector;
    DBEdit *DBBanco, *DBIban;

    QWidget *TabSheet2;
    DBRichEdit *Editor;
    BarraFormato *barraFormato;
    QToolButton *btTexto;

    QWidget *pgCompras;
    MetaGrid *smDBGridCompras;
    PaginaComunicaciones *pgEnvios; ///< the merged texts stored for this supplier
    QWidget *pgSeguimiento;
    ListaSeguimiento *listaSeg;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;
    bool formCloseQuery() override;

private:
    void creaCabecera();
    void creaGeneral();
    void creaNotas();
    void creaCompras();
    void actualizaPaginas();
    void paginaCambiada(int index);
    int idProveedor() const;

    Dataset *m_prove;
    int m_grupoOrigen = 0;
};
