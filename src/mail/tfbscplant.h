#pragma once
// The template window: the folder tree on the left, the templates of the chosen folder on the
// right, opened in the rich-text editor; in choosing mode it also returns the chosen template.
#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

class TFbscPlant : public QDialog
{
    Q_OBJECT
public:
    explicit TFbscPlant(QWidget *parent = nullptr);
    /// The window of the run, made on first use (choosing mode off then) and kept.
    static TFbscPlant *instancia();

    /// Choosing mode shows the select button; a caller sets it, nothing here clears it.
    void setEligiendo(bool on);
    bool eligiendo() const { return m_eligiendo; }
    /// The template current in ZPlantillas (0 when none).
    int plantillaActual() const;

    QTreeWidget *Arbol;
    QTreeWidget *Lista;
    QToolButton *btNuevaCarpeta, *btBorraCarpeta, *btAdd, *btEdit, *btDel, *btRefresh, *btDoc, *btSelect;

    void cargaArbol();
    void eligeCarpeta(int id);
    void nuevaCarpetaClick();
    void borraCarpetaClick();
    void addClick();
    void editClick();
    void delClick();
    void docClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    int carpetaActual() const;
    void cargaLista(int idActual = 0);
    void actualiza();

    bool m_eligiendo = false;
    bool m_ascendente = true;
};
