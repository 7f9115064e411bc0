#pragma once
// The merge window: the recipients of a run with each one's merged text, the run's options
// (store as communications, print or e-mail, subject, date) and the run button.
#include "mail/combinacion.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;

class TFMerge : public QDialog
{
    Q_OBJECT
public:
    /// filas: the merge table the caller filled (kept by the caller, edited here).
    TFMerge(QVector<FilaMerge> *filas, int plantilla, QWidget *parent = nullptr);
    /// For a single record's communication: storing is forced on.
    void fijaGuardar();

    QTableWidget *Grid;
    QCheckBox *cbGuardar;
    QComboBox *cbDestino;
    QLineEdit *Asunto;
    QDateTimeEdit *Fecha;
    QTextBrowser *Texto;
    QPushButton *btPreview, *btEdit, *btEjecutar, *btCerrar;

    void btEjecutarClick();
    void btEditClick();
    int filaActual() const;

private:
    void cargaGrid();
    void muestraTexto();

    QVector<FilaMerge> *m_filas;
    int m_plantilla;
};
