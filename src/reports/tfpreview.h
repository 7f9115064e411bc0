#pragma once
// The report preview: one page at a time with a page navigator, zoom, find text, print with
// Qt's print dialog (page setup kept for the window's life) and PDF export.
#include "reports/motor.h"

#include <QPrinter>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;

class TFPreview : public QWidget
{
    Q_OBJECT
public:
    TFPreview(std::shared_ptr<informe::Documento> doc, const QString &titulo, QWidget *parent = nullptr);
    ~TFPreview() override;

    int pagina() const { return m_pagina; }
    void irAPagina(int i);
    /// Zoom factor (1 = actual size); 0 fits the width, -1 the whole page.
    void ponZoom(double z);
    /// Finds text from the page after the current one, wrapping; true when a page holds it.
    bool busca(const QString &texto);
    /// Print dialog, then the printer; false when cancelled.
    bool imprime();
    /// Writes the report to a PDF file; false with a message when it cannot.
    bool exportaPdf(const QString &archivo);
    /// Print without the dialog on a printer set up by the caller (tests, quick print).
    void imprimeEn(QPrinter &printer);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void pinta();
    std::shared_ptr<informe::Documento> m_doc;
    QPrinter m_printer;
    int m_pagina = 0;
    double m_zoom = 0;
    QToolBar *m_barra;
    QSpinBox *m_spin;
    QLabel *m_de, *m_imagen;
    QComboBox *m_cbZoom;
    QLineEdit *m_buscar;
    QScrollArea *m_area;
};
