#include "edicionceldas.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "grids/datasetmodel.h"

#include <QLineEdit>
#include <QTableView>

EdicionCeldas::EdicionCeldas(QTableView *vista, Ganchos ganchos, QObject *parent)
    : QStyledItemDelegate(parent), m_vista(vista), m_g(std::move(ganchos))
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor, EndEditHint) {
        // The view has already offered the text (every way out but Escape, which drops it);
        // offering it again would repeat a refusal's message. An editor a refresh already took
        // away can still lose the focus later: only the open one closes the editing.
        if (m_editando.isValid() && m_vista->indexWidget(m_editando) == editor) cierra(false);
    });
}

bool EdicionCeldas::edita(const QModelIndex &idx)
{
    if (!idx.isValid()) return false;
    cierra();
    Dataset *ds = m_g.dataset ? m_g.dataset() : nullptr;
    if (!ds || !ds->isOpen()) return false;
    // A row the rules will not let into edit opens no editor.
    if (idx.row() != ds->recNo() && !ds->setRecNo(idx.row())) return false;
    if (!ds->isEditing() && !ds->edit()) return false;
    m_editando = idx;
    m_vista->setCurrentIndex(idx);
    m_vista->openPersistentEditor(idx);
    if (QWidget *e = m_vista->indexWidget(idx)) e->setFocus();
    return true;
}

void EdicionCeldas::cierra(bool guardar)
{
    if (!m_editando.isValid()) return;
    const QModelIndex idx = m_editando;
    QWidget *e = m_vista->indexWidget(idx);
    if (e && guardar) setModelData(e, m_vista->model(), idx);
    // From here on the editor writes nothing: closing it takes the focus away, and the view
    // would otherwise commit what Escape meant to drop.
    m_editando = QPersistentModelIndex();
    if (e) {
        m_vista->closePersistentEditor(idx);
        m_vista->setFocus();
    }
}

EdicionCeldas::Escritura EdicionCeldas::escribeEnDataset(Dataset *ds, const DatasetModel &m, int fila,
                                                         int columna, const QString &texto)
{
    if (!ds || !ds->isOpen()) return Escritura::Imposible;
    const int fi = m.fieldIndexOf(columna);
    if (fi < 0 || m.column(columna).soloLectura) return Escritura::Imposible;
    if (fila != ds->recNo() && !ds->setRecNo(fila)) return Escritura::Imposible;
    if (!ds->isEditing() && !ds->edit()) return Escritura::Imposible;
    try {
        ds->field(fi).setText(texto);
    } catch (const ConversionError &e) {
        Aviso(QString::fromUtf8(e.what()));
        return Escritura::Rechazada;
    } catch (const Abort &) {
        return Escritura::Rechazada;
    }
    return Escritura::Hecha;
}

QWidget *EdicionCeldas::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &idx) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    if (m_g.prepara) m_g.prepara(e, idx);
    return e;
}

void EdicionCeldas::setEditorData(QWidget *editor, const QModelIndex &idx) const
{
    auto *e = qobject_cast<QLineEdit *>(editor);
    if (!e) return;
    QString t;
    if (m_g.texto) {
        t = m_g.texto(idx);
    } else {
        Dataset *ds = m_g.dataset ? m_g.dataset() : nullptr;
        const auto *m = qobject_cast<const DatasetModel *>(idx.model());
        const int fi = m ? m->fieldIndexOf(idx.column()) : -1;
        if (ds && fi >= 0 && idx.row() < ds->recordCount()) {
            const QVariant v = ds->valueAt(idx.row(), fi);
            t = v.isNull() ? QString() : v.toString();
        }
    }
    e->setText(t);
    e->setModified(false);
    e->selectAll();
}

void EdicionCeldas::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &idx) const
{
    auto *e = qobject_cast<QLineEdit *>(editor);
    if (e && e->isModified() && m_editando == idx && m_g.escribe &&
        m_g.escribe(idx.row(), idx.column(), e->text()))
        e->setModified(false);
}

void EdicionCeldas::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &opt,
                                         const QModelIndex &) const
{
    editor->setGeometry(opt.rect);
}

void EdicionCeldas::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const
{
    QStyledItemDelegate::paint(p, opt, idx);
    if (m_g.pintaEncima) m_g.pintaEncima(p, opt.rect, idx);
}
