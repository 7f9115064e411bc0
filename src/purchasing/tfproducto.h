#pragma once
// The card of one product or service: code, description, the price the patient pays (VAT
// included), family, agenda colour and the voucher definition. It edits the current row of the
// shared dataset ZArt, which its opener prepares (buscaProducto and edit, or nuevoProducto). The
// price arithmetic and the defaults of a new product are the data module's rules.
#include "shell/dbcombobox.h"
#include "shell/tmyform.h"

class DBCheckBox;
class DBEdit;
class DBLookupCombo;
class DBRichEdit;
class Dataset;
class QGroupBox;
class QLabel;
class QPainter;
class QToolButton;

/// The agenda colour of a product: ten entries, each a box of its category's colour, storing
/// the category's number.
class ComboColor : public DBComboBox
{
    Q_OBJECT
public:
    ComboColor(Dataset *ds, const QString &field, QWidget *parent = nullptr);
    /// The colour of entry i (the agenda category of that number).
    static QColor colorCategoria(int i);
    /// Paints entry i as the list draws it: a box 3 pixels inside horizontally and 2 vertically,
    /// filled with the category's colour and outlined in black.
    static void pintaEntrada(QPainter *p, const QRect &r, int i);
    /// The category currently shown; -1 when the stored value is none of the ten.
    int categoria() const { return currentIndex(); }

protected:
    void paintEvent(QPaintEvent *e) override;
};

class TFProducto : public TMyForm
{
    Q_OBJECT
public:
    explicit TFProducto(QWidget *parent = nullptr);
    ~TFProducto() override;

    QWidget *pgGen;
    QGroupBox *gbPrincipal;
    DBEdit *DBCod;
    DBEdit *DBNombre;
    DBCheckBox *DBCheckBox1;
    DBEdit *DBEdit2; ///< TOTAL, the price with VAT
    DBEdit *DBPvp;   ///< PVP, shown only
    DBEdit *DBIva;   ///< IVA, shown only
    DBLookupCombo *JvDBLookupCombo1;
    QToolButton *btSector;
    ComboColor *JvDBColor;
    DBCheckBox *DBBono;
    QWidget *pBono;
    DBEdit *DBUniBono;
    DBLookupCombo *JvDBArtBono;
    QGroupBox *gbNotas;
    DBRichEdit *DBObservaciones;
    QToolButton *ToolButton1;
    QWidget *pgTexto;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void actualizaEstado();
    void actualizaBono();
    /// Leaving the code while inserting: a code another product has is refused here, before the
    /// database's key refuses it on store. False when it was refused.
    bool compruebaCodigo();
    void btSectorClick();

    Dataset *m_art;
    QString m_codigoRechazado; ///< the code the last check refused
};
