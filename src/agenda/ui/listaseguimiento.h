#pragma once
// The follow-up annotations of one record (a supplier, another contact) as a small list with
// new, edit and delete, for the record windows that show them. It lists through the shared
// dataset ZSeguimiento and edits in the annotation window; after a store or a delete only the
// rows concerned are read again.
#include <QWidget>

class MetaGrid;
class QToolButton;

class ListaSeguimiento : public QWidget
{
    Q_OBJECT
public:
    explicit ListaSeguimiento(QWidget *parent = nullptr);

    /// The record whose annotations are listed and its follow-up origin group; reloads the list
    /// (an id of 0 or less lists nothing).
    void setOrigen(int origen, int grupo);
    int origen() const { return m_origen; }

    void nuevo();
    void edita();
    /// Asks text 30 + 349; deletes the annotation with its agenda appointment in one
    /// transaction, or nothing and text 32.
    void borra();

    MetaGrid *smDBGridSeg;
    QToolButton *btNuevoSeg, *btEditSeg, *btBorraSeg;

private:
    void habilita();
    int idActual() const;
    int m_origen = 0;
    int m_grupo = 0;
};
