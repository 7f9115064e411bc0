#pragma once
// The scanning window: pages read from a SANE device on a worker thread (the window keeps
// painting and can cancel), shown as thumbnails, and saved as one PDF that becomes the file of
// the current document.
#include "mail/escaner.h"
#include "shell/tfdlg.h"

#include <QImage>
#include <QList>
#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

class TFScan : public TFDlg
{
    Q_OBJECT
public:
    /// idDoc: the stored document row the PDF is filed under.
    explicit TFScan(int idDoc, QWidget *parent = nullptr);
    ~TFScan() override;

    /// Looks for devices on the worker thread; buscado() follows.
    void buscaDispositivos();
    /// Scans the number of pages asked from the chosen device on the worker thread;
    /// escaneado() follows. Options by name for the backend (tests choose the test pattern).
    void btScanClick();
    void setOpciones(const QHash<QString, QString> &o) { m_opciones = o; }
    /// Writes the pages as one PDF into the document and opens it; true when filed.
    bool btPdfClick();
    /// Pages held in memory.
    const QList<QImage> &paginas() const { return m_paginas; }
    bool ocupado() const { return m_hilo != nullptr; }

    QComboBox *ListSources;
    QPushButton *btBuscar, *btScan, *btCancelar;
    QSpinBox *sbPaginas;
    QProgressBar *pb;
    QListWidget *lvPaginas;
    QLabel *imGrande, *lbEstado;

signals:
    void buscado();
    void escaneado();

protected:
    void done(int r) override;

private:
    void recibeDispositivos(const QList<DispositivoEscaner> &lista, const QString &error);
    void recibePaginas(const ResultadoEscaneo &r);
    void liberaHilo();
    void muestraPagina(int i);
    void actualiza();
    void termina();
    int m_idDoc;
    QList<QImage> m_paginas;
    QHash<QString, QString> m_opciones;
    QThread *m_hilo = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelar;
};
