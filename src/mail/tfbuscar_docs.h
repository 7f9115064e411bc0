#pragma once
// The document lists of a record and of a source document (quote, invoice, expense,
// remittance): add, edit, delete and view its documents. Kept for the run like every picker.
#include "grids/tfbuscar.h"

class QAction;

class TFBuscarDocFic : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarDocFic(QWidget *parent = nullptr);
    static TFBuscarDocFic *instancia(QWidget *parent = nullptr);
    /// The documents of a record; new ones get the record and the given kind and source.
    /// nombre: the record's name, shown in the caption after " - ".
    void preparaFicha(int idFicha, int tipo = 0, int origen = 0, const QString &nombre = QString());
    /// Opens the current row's file with the desktop's program.
    void btVerClick();
    void FormShow() override;

    QAction *btVer;

protected:
    TFBuscarDocFic(const QString &nombre, QWidget *parent);
    QString claseFicha() const override { return QStringLiteral("TFDoc"); }
    void nuevaFicha() override;
    bool buscaFicha() override;
    Dataset *datasetFicha() const override;
    QString campoPosicion() const override { return QStringLiteral("ID"); }
    QString textoBorrar() const override { return QStringLiteral("428"); }
    void borraFicha(Dataset *ds) override;
    QString nombreMetadatos() const override { return QStringLiteral("VDOC"); }
    void actualizaVer();
    int primeraColumnaVisible() const;

    int m_idFicha = 0, m_tipo = 0, m_origen = 0;
    QString m_nombre;
};

/// The documents of a source document (kind and ID); new ones also get the source's record.
class TFBuscarDoc : public TFBuscarDocFic
{
    Q_OBJECT
public:
    explicit TFBuscarDoc(QWidget *parent = nullptr);
    static TFBuscarDoc *instancia(QWidget *parent = nullptr);
    void preparaOrigen(int tipo, int origen, int idFicha);
};

/// The documents filed against a remittance; new ones get the remittance, the given kind and
/// no record.
class TFBuscarDocRem : public TFBuscarDocFic
{
    Q_OBJECT
public:
    explicit TFBuscarDocRem(QWidget *parent = nullptr);
    static TFBuscarDocRem *instancia(QWidget *parent = nullptr);
    void preparaRemesa(int remesa, int tipo = 8);

protected:
    void nuevaFicha() override;

    int m_remesa = 0;
};

/// Opens the documents of a record (patient, insurer, supplier, other contact).
void abreDocumentosFicha(QWidget *parent, int idFicha, const QString &nombre = QString());
/// Opens the documents of a source document: kind 1 quote, 4 invoice, 5 expense, 8 remittance.
/// idDoc: a document to position on (0: none).
void abreDocumentosOrigen(QWidget *parent, int tipo, int origen, int idFicha, int idDoc = 0);
/// Opens the documents filed against a remittance (kind 8 unless told).
void abreDocumentosRemesa(QWidget *parent, int remesa, int tipo = 8);
