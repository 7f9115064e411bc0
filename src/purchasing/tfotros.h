#pragma once
// The card of an other contact (a sales opportunity or a business contact): identity, address,
// what the contact is to the clinic, notes, and the links to the patient or supplier it became.
// It edits the current row of the shared dataset ZOtros, which its opener prepares (buscaOtros
// and edit, or nuevoOtros). Turning the contact into a patient or a supplier is done by the
// conversion routines, which store the new record and the link together.
#include "shell/tmyform.h"

class DBEdit;
class DBLookupCombo;
class DBRichEdit;
class Dataset;
class QGroupBox;
class QListWidget;
class QPushButton;
class QToolButton;
class PaginaComunicaciones;

class TFOtros : public TMyForm
{
    Q_OBJECT
public:
    explicit TFOtros(QWidget *parent = nullptr);
    ~TFOtros() override;

    /// Labels, shows and enables the two link buttons from the contact's ID_CLIENTE and
    /// ID_PROVEEDOR; both are hidden while the contact is new.
    void muestraVinculos();
    /// The follow-up origin group this window announces when shown.
    int grupoOrigen() const { return m_grupoOrigen; }

    QWidget *pgGen;
    QGroupBox *gbPrincipal;
    DBEdit *DBNombre, *DBCif, *DBContacto, *DBCargo;
    DBLookupCombo *JvDBSector, *JvDBGrupo;
    QToolButton *btSector, *btFPago;
    QListWidget *Funcion;
    QGroupBox *gbDireccion;
    DBEdit *DBDomicilio, *DBPoblacion, *DBCdPostal, *DBTelefonos, *DBFax, *DBEmail, *DBMovil, *DBWeb;
    DBLookupCombo *JvDBProvincia, *JvDBPais;
    QToolButton *btProvincia, *SpeedButton1, *SpeedButton2;
    QGroupBox *gbVinculos;
    QPushButton *btCliente, *btProveedor;

    QWidget *pgNotas;
    DBRichEdit *DBObservaciones;
    QToolButton *btTexto;

    // Communications page: the merged texts stored for this contact (a stored one only).
    PaginaComunicaciones *pgEnvios;

    // Documents, a new communication and follow-up; the desktop mail client is offered already
    // and stays disabled.
    QToolButton *btDoc, *btCombinar, *btSeguimiento, *btCorreoEscritorio;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;
    bool formCloseQuery() override;

private:
    void creaGeneral();
    void creaNotas();
    void creaPie();
    void cargaFuncion();
    /// Copies the two check marks into ES_OPORTUNIDAD and ES_CONTACTO (putting the row into
    /// edit only when a value really changes); false when the row refused the edit.
    bool copiaFuncion();
    void actualizaProvincia();
    void btClienteClick();
    /// The contact's follow-up annotations in a list of their own (new, edit, delete).
    void btSeguimientoClick();
    void btProveedorClick();
    /// Opens the record linked through campo in the window of clase, or offers the conversion.
    void vinculo(const QString &campo, const QString &clase, int preguntaId, bool (*busca)(int),
                 Dataset *destino, bool (*convierte)());

    Dataset *m_otros;
    int m_grupoOrigen = 0;
    bool m_cargandoFuncion = false;
    void actualizaPaginas();
};
