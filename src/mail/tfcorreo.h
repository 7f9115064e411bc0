#pragma once
// The desktop-mail window: the local mail store's folders, a folder's messages, a message's
// text and attachments; the chosen message, or one of its attachments, becomes the file of the
// current document (ZDoc). Attachments can also be saved to disk.
#include "mail/buzon.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class ModeloMensajes;

class TFCorreo : public QDialog
{
    Q_OBJECT
public:
    explicit TFCorreo(QWidget *parent = nullptr);
    ~TFCorreo() override;

    /// Shows the folder tree of a store (a folder, or an mbox file) and remembers it for the user.
    void abreRaiz(const QString &ruta);
    /// Opens the folder of a tree node; false (with the reason shown) when it cannot be read.
    bool abreCarpeta(const CarpetaCorreo &c);
    /// Files the selected message as the document's file ("<ID>.eml"); closes with OK when done.
    bool btOkClick();
    /// Files attachment i of the selected message as the document's file.
    bool archivaAdjunto(int i);
    /// Writes attachment i of the selected message to a file.
    bool guardaAdjunto(int i, const QString &ruta);
    /// The store's default place: the first of the usual local mail folders that exists.
    static QString raizPorDefecto();

    QLineEdit *edRaiz;
    QToolButton *btRaiz;
    QTreeWidget *tvFolders;
    QTableView *lvItems;
    QPlainTextEdit *memoItem;
    QListWidget *lvAttachments;
    QLabel *lbEstado;
    QPushButton *btOk, *btFin;
    ModeloMensajes *modelo() const { return m_modelo; }

private:
    void filaElegida();
    int filaActual() const;
    void menuAdjuntos(const QPoint &p);
    int m_idDoc = 0;
    ModeloMensajes *m_modelo;
    QList<CarpetaCorreo> m_nodos;
    MensajeCorreo m_mensaje;
    QByteArray m_bruto;
};
