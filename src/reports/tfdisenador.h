#pragma once
// The report designer: the template's bands as strips on a page-wide canvas, objects placed and
// resized with the mouse or the arrow keys on a snap grid, a property panel, a tree of the data
// sources' fields to drag into a band, undo and redo, a preview over the sources' sample rows,
// and an atomic save that keeps the previous file as .bak. Nothing reaches the file before
// Save.
#include "reports/plantilla.h"

#include <QColor>
#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class TInformes;
class LienzoInforme;

class TFDisenador : public QDialog
{
    Q_OBJECT
public:
    /// Opens the template file; a file that cannot be read leaves the designer empty and says why.
    TFDisenador(const QString &archivo, TInformes *informes, QWidget *parent = nullptr);
    ~TFDisenador() override;

    const informe::Plantilla &plantilla() const { return m_p; }
    bool modificada() const { return m_guardada != m_indice; }
    /// Selection: band index and object index (-1: the band itself); -1, -1 for none.
    void selecciona(int banda, int objeto);
    int bandaSeleccionada() const { return m_banda; }
    int objetoSeleccionado() const { return m_objeto; }
    /// Records the template as changed (one undo step).
    void cambia(const informe::Plantilla &p);
    /// Shows a template on the canvas without recording it (a drag in progress).
    void muestraTemporal(const informe::Plantilla &p);
    void deshaz();
    void rehaz();
    bool guarda();
    void preview();
    /// Adds an object of a kind to the selected band (or the first master band).
    void agrega(informe::TipoObjeto tipo, const QString &texto = QString(), double x = 2, double y = 1);
    void borraSeleccion();
    void nuevaBanda(informe::TipoBanda tipo);
    double rejilla() const { return m_rejilla; }
    bool ajustaRejilla() const;

    /// Close: with unsaved changes asks whether to save (Cancel keeps the designer open).
    void reject() override;

private:
    void refrescaPropiedades();
    void aplicaPropiedades();
    void llenaCampos();

    QString m_archivo;
    TInformes *m_informes;
    informe::Plantilla m_p;
    std::vector<informe::Plantilla> m_historia;
    size_t m_indice = 0, m_guardada = 0;
    int m_banda = -1, m_objeto = -1;
    double m_rejilla = 1.0;
    bool m_llenando = false;
    LienzoInforme *m_lienzo;
    QTreeWidget *m_campos;
    QFormLayout *m_form;
    QDoubleSpinBox *m_x, *m_y, *m_ancho, *m_alto, *m_tam;
    QPlainTextEdit *m_texto;
    QLineEdit *m_visible, *m_fuente, *m_condicion;
    QCheckBox *m_negrita, *m_cursiva, *m_autoAlto, *m_ajuste, *m_rejillaOn;
    QComboBox *m_alinea;
    /// Text colour, background (none: transparent) and frame colour of the selected object.
    class QToolButton *m_color, *m_fondo, *m_colorBorde;
    QDoubleSpinBox *m_borde;
    QColor m_colorSel, m_fondoSel, m_colorBordeSel;
    void pintaMuestras();
};
