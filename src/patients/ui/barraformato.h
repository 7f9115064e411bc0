#pragma once
// The formatting bar above a rich-text note: font, size, bold, italic, underline, the four
// alignments and bullets. It follows the editor's selection and acts on it only when the user
// presses something, never while it is being set from the selection.
#include <QWidget>
#include <functional>

class QFontComboBox;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

class BarraFormato : public QWidget
{
    Q_OBJECT
public:
    BarraFormato(QTextEdit *editor, QWidget *parent = nullptr);

    QFontComboBox *cbFuente;
    QSpinBox *spTamano;
    QToolButton *btNegrita, *btCursiva, *btSubrayado;
    QToolButton *btIzquierda, *btDerecha, *btCentro, *btJustificar;
    QToolButton *btVinetas;

    /// Sets the buttons from the character and block format at the caret.
    void actualiza();

private:
    void aplicaFormato(const std::function<void(QTextCharFormat &)> &f);
    void aplicaAlineacion(int tag);
    void aplicaVinetas(bool on);

    QTextEdit *m_editor;
    bool m_actualizando = false;
};
