#pragma once
// The document window: description, date and folder of the current ZDoc row, and the ways it
// gets its file (a file of the disk, a scan, a message of the local mail store). A new document
// is stored first; the file buttons appear once it has its ID.
#include "data/dataset.h"
#include "shell/tmyform.h"

class DBDateEdit;
class DBEdit;
class Dataset;
class QLineEdit;
class QToolButton;

class TFDoc : public TMyForm
{
    Q_OBJECT
public:
    explicit TFDoc(QWidget *parent = nullptr);

    /// Attaches a file of the disk to the stored row (what btFile does after its dialog).
    bool adjuntaArchivo(const QString &ruta);
    /// Opens the folder window and puts the chosen folder into the row.
    void btCarpetaClick();
    /// Shows the path of the row's folder.
    void muestraCarpeta();

    DBEdit *DBDescripcion;
    DBDateEdit *DBFecha;
    QLineEdit *edCarpeta;
    QToolButton *btCarpeta;
    QWidget *pnArchivo;
    QToolButton *btFile, *SpeedButton2, *btOutlook, *btVer;

protected:
    void formShow() override;

private:
    void actualizaArchivo();
    void btFileClick();
    void btVerClick();
    void btScanClick();
    void btOutlookClick();
    /// Stores pending edits of the row; false when it could not be stored.
    bool grabaAntes();
    Dataset *m_doc;
};
