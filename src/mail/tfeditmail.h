#pragma once
// The rich-text editor window: edits one rich-text column of the current row of any dataset
// (templates, notes, observations, merged texts), stored as Qt HTML, and inserts merge
// placeholders in fields mode.
#include <QDialog>
#include <QPointer>

class Dataset;
class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

class TFEditMail : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditMail(QWidget *parent = nullptr);

    /// Binds the editor to a column of the dataset's current row (the previous binding is
    /// dropped first) and loads its text. fields mode 1 shows the placeholder button.
    void abre(Dataset *ds, const QString &campo, const QString &titulo, int modoCampos);
    /// Edits a text that belongs to no dataset; guarda() then only clears the modified mark.
    void abreTexto(const QString &html, const QString &titulo);
    /// Writes the text into the bound column. When the row was only being browsed the editor
    /// puts it in edit and stores it; a row its own window is editing gets the text and is
    /// stored by that window. False when the store was refused (the editor keeps its text).
    bool guarda();
    /// The text as Qt HTML; empty for an empty document.
    QString html() const;
    QString textoPlano() const;
    bool modificado() const;
    /// The text was saved since it was loaded.
    bool guardado() const { return m_guardado; }
    /// Inserts a placeholder at the caret (what the placeholder button does after its picker).
    void insertaMarcador(const QString &etiqueta);

    QTextEdit *Editor;
    QToolButton *btFields;
    QLabel *StatusBar1;
    QAction *aAbrir, *aGuardar, *aImprimir, *aCortar, *aCopiar, *aPegar, *aDeshacer, *aRehacer, *aBuscar,
        *aImagen, *aNegrita, *aCursiva, *aSubrayado, *aIzquierda, *aCentro, *aDerecha, *aJustificar,
        *aVinetas;
    QFontComboBox *cbFuente;
    QSpinBox *cbTamano;
    QToolButton *btColor;

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent *e) override;

private:
    /// The closing question: true when the window may close.
    bool puedeCerrar();
    void carga(const QString &texto);
    void formatoActual(const QTextCharFormat &f);
    void mezclaFormato(const QTextCharFormat &f);
    void actualizaEstado();
    void btFieldsClick();
    void abrirArchivo();
    void insertaImagen();
    void buscar();
    void imprimir();

    QPointer<Dataset> m_ds;
    QString m_campo;
    QString m_titulo;
    bool m_cerrando = false;
    bool m_guardado = false;
};

/// The editor on a column of the dataset's current row, shown without waiting (one window,
/// made on first use and kept, rebound at every opening). Fields mode 1 shows the placeholder
/// button. It is modal to the rest of the program while open, since its callers are.
TFEditMail *abreWP(Dataset *ds, const QString &campo, const QString &titulo, int modoCampos);
/// The same binding in fields mode 0, shown modally; the editor's plain text as it was when the
/// window closed.
QString abreWPModal(Dataset *ds, const QString &campo, const QString &titulo);
/// The editor on a loose text, modally: the edited HTML, and *aceptado false when the user
/// closed without keeping the changes.
QString editaTextoRico(const QString &html, const QString &titulo, bool *aceptado);
