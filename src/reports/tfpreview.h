#pragma once
// The report preview: one page at a time with a page navigator, zoom, find text, print with
// Qt's print dialog (page setup kept for the window's life) and PDF export.
#include "reports/motor.h"

#include <QPrinter>
#include <QWidget>
#include <functional>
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
    /// The window shows a partial document: once it has painted, completa() gives the whole one
    /// (null: it failed and said why; the first pages stay). Printing and exporting wait for it.
    void completaCon(std::function<std::shared_ptr<informe::Documento>()> completa);
    /// Replaces the document, keeping the page shown where it still exists.
    void ponDocumento(std::shared_ptr<informe::Documento> doc);
    /// True while the whole document is still to come.
    bool esperando() const { return bool(m_completa); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void pinta();
    void completa();
    void actualizaPaginas();
    std::function<std::shared_ptr<informe::Documento>()> m_completa;
    QList<QAction *> m_salidas; ///< print, PDF, page setup: not on a partial document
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
