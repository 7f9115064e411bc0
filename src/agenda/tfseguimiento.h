#pragma once
// The follow-up annotation window: subject, the record it belongs to, start, category, incident
// type, product, the agenda mirror, notes and, once closed, its resolution. It edits the current
// row of the shared dataset ZSeg, which its opener prepares (nuevoSeg, or buscaSeg and edit);
// storing writes the annotation and its agenda appointment together (grabaSeguimiento).
#include "shell/tmyform.h"

class DBCheckBox;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBMemo;
class Dataset;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QToolButton;

class TFSeguimiento : public TMyForm
{
    Q_OBJECT
public:
    explicit TFSeguimiento(QWidget *parent = nullptr);
    ~TFSeguimiento() override;

    /// Lets the user choose the record the annotation belongs to (kind, record and picker): the
    /// incidents list offers it; a record window's own annotations keep their record.
    void setEligeOrigen(bool on);
    bool eligeOrigen() const { return m_eligeOrigen; }

    /// The date the start date control shows (null when empty).
    QDate fechaInicio() const;
    void setFechaInicio(const QDate &d);

    QWidget *pgSeg;
    QGroupBox *gbAnotacion, *gbCierre;
    DBEdit *DBDescripcion;
    DBComboBox *JvDBOrigen;
    DBLookupCombo *DBCliente;
    QToolButton *btCliente;
    QDateEdit *ToDate;
    QComboBox *ToTime;
    QComboBox *Category;
    QToolButton *btCat;
    DBLookupCombo *JvDBTipo_Inc;
    QToolButton *btTipo;
    DBLookupCombo *PRODUCTO;
    QToolButton *btProd;
    DBCheckBox *DBPasar;
    DBDateEdit *JvDBFechaAgenda;
    DBMemo *DBNotas;
    DBEdit *DBResolucion;
    DBDateEdit *DBFechaFin;

protected:
    void btOkClick() override;
    void btNoClick() override;
    void formShow() override;

private:
    void creaControles();
    /// Loads date, time, category and the origin list from the row.
    void cargaDesdeRegistro();
    void cargaCategorias();
    /// The origin list of the current kind, reopened or refreshed.
    void listaOrigen();
    void pasarCambiado();
    void eligeProducto();
    void eligeOrigenPicker();
    int grupo() const;

    Dataset *m_seg;
    bool m_eligeOrigen = false;
    bool m_cargando = false;
};
