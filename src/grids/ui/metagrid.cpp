/*
 * Builds the list grid from a table view and four helpers that all read one DatasetModel: a
 * delegate that tints ticked rows and draws flag ticks, a vertical header that marks the current
 * record and ticks rows, a horizontal header that carries one filter editor per field-bound
 * column, and a strip that paints each column's footer text. MetaGrid wires them together in its
 * constructor. It keeps the view's current row and the dataset's record number in step through
 * m_syncing, and keeps the header's sort arrow matching the model's sort marks through
 * m_syncingSort. Layout goes from model to screen in applyLayout and from screen to model in
 * syncLayout, which the menu commands call before they save, choose columns or export. Filter text
 * reaches the model after a short pause or on Return.
 */
#include "metagrid.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "exportxls.h"
#include "grids/libengine_grids.h"
#include "shell/validadores.h"
#include "tffields.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The background of ticked rows, used by both the cell delegate and the row header so that a
// ticked row reads as one band.
QColor tickedTint()
{
    return QColor(0xFF, 0xF1, 0xC6);
}

/// Draws a read-only tick box centred in rect.
void drawTick(QPainter *p, const QRect &rect, bool on, const QWidget *w)
{
    QStyleOptionButton o;
    // The box side is at most 14 pixels and 2 less than the rect's shorter side: a 40x20 rect
    // gives s = 14 and a 40x10 rect gives s = 8, centred on the rect's centre.
    const int s = qMin(14, qMin(rect.width(), rect.height()) - 2);
    o.rect = QRect(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    o.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    // Drawn through the widget's style, so it matches the platform's check boxes; it only paints,
    // and clicks are handled by CheckHeader.
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, p, w);
}

/// The small chevron of the filter cells that have a value list.
QIcon chevronIcon(const QColor &color)
{
    // A 16x16 transparent pixmap with a round-capped V in the given colour; FilterEdit passes the
    // palette's Dark colour.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)}));
    return QIcon(pm);
}

} // namespace

// ---------------------------------------------------------------- cells

class GridDelegate : public QStyledItemDelegate
{
public:
    // Keeps the grid only to reach its pintaCelda hook at paint time.
    GridDelegate(MetaGrid *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *opt, const QModelIndex &idx) const override
    {
        QStyledItemDelegate::initStyleOption(opt, idx);
        // Rows ticked in the model get the shared tint as their cell background. A window's own
        // painting also sees this, because paint builds its option through this method.
        if (idx.data(DatasetModel::RowSelectedRole).toBool()) opt->backgroundBrush = tickedTint();
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &idx) const override
    {
        // The hook gets the option after initStyleOption, so it has the tint and the cell's text;
        // when it returns true, both the usual drawing and the tick are skipped.
        if (m_grid->pintaCelda) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, idx);
            if (m_grid->pintaCelda(p, opt, idx)) return;
        }
        QStyledItemDelegate::paint(p, option, idx);
        // Only cells whose ColumnTypeRole is 3 get a tick over the usual painting. A null FlagRole
        // draws no box, a nonzero one draws it ticked, and zero draws it empty.
        if (idx.data(DatasetModel::ColumnTypeRole).toInt() != 3) return;
        const QVariant v = idx.data(DatasetModel::FlagRole);
        if (!v.isNull()) drawTick(p, option.rect, v.toInt() != 0, option.widget);
    }

private:
    MetaGrid *m_grid;
};

// ---------------------------------------------------------------- the table

class GridView : public QTableView
{
public:
    explicit GridView(QWidget *parent) : QTableView(parent) {}
    // Space and Enter are taken before the table handles them; without a callback set, the keys
    // keep the table's own behaviour.
    std::function<void()> onSpace;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Only a bare Space is taken; with any modifier it goes to the table.
        if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && onSpace) {
            onSpace();
            return;
        }
        // Return and Enter are taken whatever modifiers are held.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QTableView::keyPressEvent(e);
    }
};

// ---------------------------------------------------------------- row check boxes

class CheckHeader : public QHeaderView
{
public:
    // The vertical header used as a row gutter: fixed-height sections paint the tick tint, the
    // current-record triangle and an optional tick box, and a left click ticks rows in the model
    // instead of selecting them in the view.
    explicit CheckHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }
    DatasetModel *grid = nullptr;
    bool checks = true;

    // 36 pixels wide with tick boxes, 16 without, which leaves room only for the triangle drawn 4
    // to 9 pixels in.
    QSize sizeHint() const override { return QSize(checks ? 36 : 16, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        // Nothing is painted until the model is set; the logical section index is the model row.
        if (!rect.isValid() || !grid) return;
        const bool ticked = grid->isSelected(logical);
        // The triangle follows the dataset's record number, not the view's current index; MetaGrid
        // keeps the two equal.
        const bool current = grid->dataset() && grid->dataset()->recNo() == logical;
        p->save();
        p->fillRect(rect, ticked ? tickedTint() : palette().color(QPalette::Button).lighter(104));
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (current) {
            // The current record's mark, as on every data grid.
            const int cy = rect.center().y();
            QPainterPath tri;
            tri.moveTo(rect.left() + 4, cy - 4);
            tri.lineTo(rect.left() + 9, cy);
            tri.lineTo(rect.left() + 4, cy + 4);
            tri.closeSubpath();
            p->setRenderHint(QPainter::Antialiasing);
            p->fillPath(tri, palette().color(QPalette::Highlight));
        }
        p->restore();
        // The box area starts 12 pixels in, to the right of the triangle.
        if (checks) {
            QRect box = rect;
            box.setLeft(rect.left() + 12);
            drawTick(p, box, ticked, this);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const int row = logicalIndexAt(e->pos());
        // Other buttons, clicks outside any row, and clicks before the model is set get the
        // header's default handling.
        if (!grid || row < 0 || e->button() != Qt::LeftButton) {
            QHeaderView::mousePressEvent(e);
            return;
        }
        // With tick boxes off, a left click on a row does nothing at all.
        if (!checks) return;
        // The anchor must still be inside the model, otherwise a plain toggle is done. The state
        // copied is the anchor's: with row 2 ticked as anchor, a shift-click on 5 ticks rows 2 to
        // 5, and with row 2 clear it clears them.
        if ((e->modifiers() & Qt::ShiftModifier) && m_anchor >= 0 && m_anchor < grid->rowCount()) {
            // Shift-click ticks (or clears) the whole run from the last clicked row.
            const bool on = grid->isSelected(m_anchor);
            for (int r = qMin(m_anchor, row); r <= qMax(m_anchor, row); ++r)
                grid->setSelected(r, on);
        } else {
            grid->toggleSelected(row);
        }
        // Every left click on a row, plain or shifted, becomes the next anchor.
        m_anchor = row;
    }
    // Move and release are swallowed, so the header's default drag handling never follows a press
    // this class took.
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    // Row of the last left click on a row; -1 until the first one.
    int m_anchor = -1;
};

// ---------------------------------------------------------------- titles and filter bar

/// A filter-bar cell: typed text filters as it is typed; the arrow offers the column's values.
class FilterEdit : public QLineEdit
{
public:
    // With an empty value list the cell is a plain text box, with no completer and no arrow.
    FilterEdit(QWidget *parent, const QStringList &values) : QLineEdit(parent)
    {
        setClearButtonEnabled(true);
        setStyleSheet(
            QStringLiteral("QLineEdit { border: 1px solid #c9d2dc; border-radius: 2px; background: #ffffff;"
                           " padding: 0 2px; } QLineEdit:focus { border-color: #3d8ee0; }"));
        setAttribute(Qt::WA_MacShowFocusRect, false);
        if (!values.isEmpty()) {
            // Matches anywhere in a value and ignores case: typing "ar" offers both "Arco" and
            // "Barra".
            auto *c = new QCompleter(values, this);
            c->setCaseSensitivity(Qt::CaseInsensitive);
            c->setFilterMode(Qt::MatchContains);
            c->setMaxVisibleItems(14);
            setCompleter(c);
            QAction *drop =
                addAction(chevronIcon(palette().color(QPalette::Dark)), QLineEdit::TrailingPosition);
            // The arrow empties the completion prefix, so the whole list opens instead of only the
            // values matching the typed text.
            QObject::connect(drop, &QAction::triggered, this, [this, c] {
                setFocus();
                c->setCompletionPrefix(QString());
                c->complete();
            });
        }
    }
};

// The title header with the filter bar in a bottom margin of its viewport. It owns one editor per
// model column (null for unbound ones) and places them over the sections whenever they move,
// resize or scroll. Edits are delayed by a single-shot timer and handed to onFilter as one call
// per flush, for the column held in m_pending.
class FilterHeader : public QHeaderView
{
public:
    explicit FilterHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        // Every section can be dragged except the first; syncLayout later carries a dragged order
        // into the model.
        setFirstSectionMovable(false);
        setHighlightSections(false);
        setSortIndicatorShown(true);
        setStretchLastSection(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_timer.setSingleShot(true);
        // Typed text is handed on 350 ms after the last keystroke.
        m_timer.setInterval(350);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
        // Any change in section geometry moves the editors along with it.
        QObject::connect(this, &QHeaderView::sectionResized, this, [this] { place(); });
        QObject::connect(this, &QHeaderView::sectionMoved, this, [this] { place(); });
        QObject::connect(this, &QHeaderView::geometriesChanged, this, [this] { place(); });
    }
    DatasetModel *grid = nullptr;
    std::function<void(int, const QString &)> onFilter;

    // Switching the bar changes the viewport's bottom margin through updateGeometries and the
    // header's height through sizeHint, then shows or hides the editors.
    void setFiltersVisible(bool on)
    {
        m_on = on;
        updateGeometries();
        updateGeometry();
        place();
    }
    bool filtersVisible() const { return m_on; }

    /// One editor per column bound to a field, with the column's value list.
    void rebuild()
    {
        // A pending edit is dropped before the old editors are deleted, so the timer cannot flush
        // into a deleted editor.
        m_timer.stop();
        m_pending = -1;
        qDeleteAll(m_editors);
        m_editors.clear();
        if (!grid) return;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const GridColumn &col = grid->column(c);
            // A column without a field, or whose field the model cannot resolve, keeps a null
            // slot, so m_editors stays indexed by model column.
            if (col.campo.isEmpty() || grid->fieldIndexOf(c) < 0) {
                m_editors << nullptr;
                continue;
            }
            auto *e = new FilterEdit(this, col.lista);
            // Editors start from the model's filter text, so a rebuild keeps the filters already
            // applied.
            e->setText(col.filtro);
            e->setToolTip(col.titulo);
            // Numeric columns and the tipo codes 3, 4 and 8 accept only digits, signs, separators,
            // spaces and a few symbols; codes 12 and 14 accept digits, slashes, colons and spaces.
            if (col.tipo == 3 || col.tipo == 4 || col.tipo == 8 || grid->isNumeric(c))
                e->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[-+0-9.,\\s\\x{20AC}%]*")), e));
            else if (col.tipo == 12 || col.tipo == 14)
                e->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/:\\s]*")), e));
            else
                e->setValidator(new SinControles(e)); // a paste brings no control characters in
            // textEdited fires only for typing, which waits the full 350 ms.
            QObject::connect(e, &QLineEdit::textEdited, this, [this, c] {
                m_pending = c;
                m_timer.start();
            });
            QObject::connect(e, &QLineEdit::textChanged, this, [this, e, c](const QString &t) {
                // The clear button and the value list change the text without typing.
                if (!e->isModified() || t.isEmpty()) {
                    // Clearing applies at once (0 ms), and a pick from the list applies after 50
                    // ms; typed non-empty text is left to textEdited.
                    m_pending = c;
                    m_timer.start(t.isEmpty() ? 0 : 50);
                }
            });
            // Return skips the wait; flush still does nothing when the text already equals the
            // model's filter.
            QObject::connect(e, &QLineEdit::returnPressed, this, [this, c] {
                m_pending = c;
                flush();
            });
            m_editors << e;
        }
        place();
    }
    /// The editors were made for other columns, or before the list had its fields (a list window
    /// lays out its columns before it opens its list): the filter bar would have no cells.
    bool desfasado() const
    {
        // Without a model there is nothing to compare against, so no rebuild is asked for.
        if (!grid) return false;
        if (m_editors.size() != grid->columnCount()) return true;
        for (int c = 0; c < m_editors.size(); ++c) {
            const bool ligada = !grid->column(c).campo.isEmpty() && grid->fieldIndexOf(c) >= 0;
            // A slot is stale when it holds an editor for an unbound column or none for a bound
            // one, as happens once the fields appear after the list opens.
            if (ligada != (m_editors[c] != nullptr)) return true;
        }
        return false;
    }
    /// Shows the model's filter values (after they were cleared elsewhere).
    void syncTexts()
    {
        // Walks only the columns that both the editors and the model have.
        for (int c = 0; c < m_editors.size() && grid && c < grid->columnCount(); ++c)
            if (m_editors[c] && m_editors[c]->text() != grid->column(c).filtro) {
                // Signals are blocked so the programmatic text does not start the timer and send
                // the same filter back to the model.
                const QSignalBlocker b(m_editors[c]);
                m_editors[c]->setText(grid->column(c).filtro);
            }
    }
    void place()
    {
        // Editors fill the strip of height h at the bottom of the header, inset one pixel on every
        // side; sectionViewportPosition already accounts for horizontal scroll. A section at x 120
        // and 80 wide gets an editor at x 121, 78 wide.
        const int h = editorHeight();
        const int y = height() - h;
        for (int c = 0; c < m_editors.size(); ++c) {
            QLineEdit *e = m_editors[c];
            if (!e) continue;
            // A switched-off bar, a hidden column or a column past the header's count hides its
            // editor; editors are never deleted here.
            if (!m_on || c >= count() || isSectionHidden(c)) {
                e->hide();
                continue;
            }
            e->setGeometry(sectionViewportPosition(c) + 1, y + 1, qMax(0, sectionSize(c) - 2), h - 2);
            e->show();
        }
        viewport()->update();
    }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // At least one text line plus 10 pixels for the titles, plus the editors' strip while the
        // bar is on.
        s.setHeight(qMax(s.height(), fontMetrics().height() + 10));
        if (m_on) s.rheight() += editorHeight();
        return s;
    }

protected:
    void updateGeometries() override
    {
        // The bottom margin reserves the strip, so titles are drawn above the editors and not
        // under them.
        setViewportMargins(0, 0, 0, m_on ? editorHeight() : 0);
        QHeaderView::updateGeometries();
        place();
    }
    void paintEvent(QPaintEvent *e) override { QHeaderView::paintEvent(e); }
    void resizeEvent(QResizeEvent *e) override
    {
        QHeaderView::resizeEvent(e);
        place();
    }

private:
    // One text line plus 10 pixels, used for the strip, its margin and the height hint alike.
    int editorHeight() const { return fontMetrics().height() + 10; }
    void flush()
    {
        m_timer.stop();
        // The pending column is taken and reset first, so a later flush with no new edit does
        // nothing.
        const int c = m_pending;
        m_pending = -1;
        if (c < 0 || c >= m_editors.size() || !m_editors[c] || !onFilter) return;
        // No call when the model already holds this text, for example on Return after the timer
        // has already flushed it.
        if (grid && c < grid->columnCount() && grid->column(c).filtro == m_editors[c]->text()) return;
        onFilter(c, m_editors[c]->text());
    }

    QVector<QLineEdit *> m_editors;
    QTimer m_timer;
    int m_pending = -1;
    bool m_on = true;
};

// ---------------------------------------------------------------- footers

class FooterBar : public QWidget
{
public:
    // Paints, under each visible column, the model's footer text right-aligned. Positions come
    // from the table's horizontal header, so MetaGrid repaints this strip when sections resize,
    // move or scroll.
    FooterBar(QWidget *parent, QTableView *view) : QWidget(parent), m_view(view)
    {
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    DatasetModel *grid = nullptr;
    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button).lighter(104));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        if (!grid) return;
        QHeaderView *hh = m_view->horizontalHeader();
        // vx is how far the table's viewport starts to the right of this strip's left edge, so
        // footer cells line up with the columns; at vx 36 the Σ is centred in the first 34 pixels.
        const int vx = m_view->viewport()->mapTo(window(), QPoint()).x() - mapTo(window(), QPoint()).x();
        // The row-header corner carries the sum sign and how many rows the figures cover.
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(QRect(0, 1, vx - 2, height() - 1), Qt::AlignCenter, QStringLiteral("\u03A3"));
        // Clipping everything left of vx keeps columns scrolled out to the left from drawing over
        // the corner.
        p.setClipRect(QRect(vx, 0, width() - vx, height()));
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (hh->isSectionHidden(c)) continue;
            const QRect cell(vx + hh->sectionViewportPosition(c), 1, hh->sectionSize(c), height() - 1);
            // Cells wholly outside the strip are skipped, and partly visible ones are clipped.
            if (cell.right() < vx || cell.left() > width()) continue;
            p.setPen(pal.color(QPalette::Midlight));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString t = grid->footerText(c);
            if (t.isEmpty()) continue;
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(cell.adjusted(4, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, t);
        }
    }

private:
    QTableView *m_view;
};

// ---------------------------------------------------------------- MetaGrid

MetaGrid::MetaGrid(QWidget *parent) : QWidget(parent), m_model(new DatasetModel(this))
{
    // cargaColumnas passes this name to buscaGrid along with the window name, so renaming the grid
    // changes which metadata it loads.
    setObjectName(QStringLiteral("smDBGridUI"));
    m_view = new GridView(this);
    m_header = new FilterHeader(m_view);
    m_rows = new CheckHeader(m_view);
    // Both headers get the model directly, because they read rows, ticks and filters from it
    // rather than from the view.
    m_header->grid = m_model;
    m_rows->grid = m_model;
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(m_rows);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this, m_view));
    // The view selects one whole row at a time; ticked rows live in the model, apart from this
    // selection.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    // Sorting is off in the view: a title click goes to onSectionClicked, and titleClick sorts
    // through the model.
    m_view->setSortingEnabled(false);
    m_view->setCornerButtonEnabled(false);
    m_header->setSortIndicatorShown(true); // turning sorting off above hid it
    // A header starts with its indicator on the first section, and resets of the model can put
    // it back there: the marks of the model are the only truth, so any other indicator is undone.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    // An indicator change this code did not make is answered by restoring the one the model's
    // marks give; m_syncingSort keeps the answer from triggering itself.
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (!m_syncingSort) syncSortIndicator();
    });
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setFrameShape(QFrame::NoFrame);
    // Row height follows the font: one text line plus 8 pixels, and never less than a line plus 4.
    m_rows->setDefaultSectionSize(fontMetrics().height() + 8);
    m_rows->setMinimumSectionSize(fontMetrics().height() + 4);

    QPalette pal = m_view->palette();
    pal.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF6, 0xFA));
    m_view->setPalette(pal);
    m_view->setStyleSheet(QStringLiteral("QTableView { gridline-color: #dde3ea; }"));

    m_footer = new FooterBar(this, m_view);
    m_footer->grid = m_model;

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    inner->addWidget(m_view, 1);
    inner->addWidget(m_footer);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(frame);

    // Delayed filter edits from the header end in onFilterEdited.
    m_header->onFilter = [this](int c, const QString &t) { onFilterEdited(c, t); };
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_header, &QHeaderView::sectionClicked, this, &MetaGrid::onSectionClicked);
    // The footer draws from header geometry, so it repaints on resize, move and horizontal scroll.
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_header->place();
        m_footer->update();
    });
    // A right click on cells or on titles opens the same menu for the column under the pointer;
    // outside any column the index is -1, and the menu keeps its previous column.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        showMenu(m_view->viewport()->mapToGlobal(pos), m_view->columnAt(pos.x()));
    });
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        showMenu(m_header->mapToGlobal(pos), m_header->logicalIndexAt(pos));
    });
    // Double click and Enter both emit activated with the row; Space toggles the current row's
    // tick.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid()) emit activated(i.row());
    });
    m_view->onSpace = [this] {
        const QModelIndex i = m_view->currentIndex();
        if (i.isValid()) m_model->toggleSelected(i.row());
    };
    m_view->onEnter = [this] {
        const QModelIndex i = m_view->currentIndex();
        if (i.isValid()) emit activated(i.row());
    };
    // Lets eventFilter forget the right-clicked column on any other button press in the cells.
    m_view->viewport()->installEventFilter(this);

    // A new column set in the model lays the header out again.
    connect(m_model, &DatasetModel::columnsReset, this, &MetaGrid::applyLayout);
    // A title translated or changed after the layout was applied widens its column too.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int a, int b) {
        // Ignored while the header's count differs from the model's, as between a column reset and
        // applyLayout; this only ever widens a column.
        if (o != Qt::Horizontal || m_header->count() != m_model->columnCount()) return;
        for (int c = qMax(0, a); c <= b && c < m_header->count(); ++c)
            if (!m_header->isSectionHidden(c) && m_header->sectionSize(c) < anchoTitulo(c))
                m_header->resizeSection(c, anchoTitulo(c));
    });
    connect(m_model, &DatasetModel::footersChanged, m_footer, qOverload<>(&QWidget::update));
    // Filters cleared in the model are shown in the editors.
    connect(m_model, &DatasetModel::filtersChanged, this, [this] { m_header->syncTexts(); });
    connect(m_model, &DatasetModel::selectionChanged, m_rows->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &DatasetModel::currentRowChanged, this, &MetaGrid::onModelCurrentRow);
    // After a reset the filter bar is rebuilt only when its editors no longer match the bound
    // columns, so an unchanged column set keeps its editors through a reload; then the sort arrow,
    // current row and footers are read again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_header->desfasado()) m_header->rebuild();
        syncSortIndicator();
        onModelCurrentRow(dataset() ? dataset()->recNo() : -1);
        m_footer->update();
    });
    // A move of the view's current cell drives the dataset's record number.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) { onViewCurrentRow(cur); });

    buildMenu();
}

MetaGrid::~MetaGrid() = default;

QTableView *MetaGrid::view() const
{
    return m_view;
}

void MetaGrid::setDataset(Dataset *ds)
{
    // The layout is applied after the model takes the dataset, so sections and editors match the
    // new fields.
    m_model->setDataset(ds);
    applyLayout();
}

Dataset *MetaGrid::dataset() const
{
    return m_model->dataset();
}

bool MetaGrid::cargaColumnas(const QString &formulario, bool ventanaLista)
{
    // Without metadata nothing changes, not even the remembered window name or table id.
    if (!buscaGrid(formulario, objectName())) return false;
    // Read at the record buscaGrid left ZGrid on, for the table id and key kind.
    Dataset *g = Datos()->ZGrid;
    m_formulario = formulario;
    m_ventanaLista = ventanaLista;
    m_idTabla = g->field(QStringLiteral("IDTABLA")).asInteger();
    m_tipoClave = g->field(QStringLiteral("TIPO_CLAVE")).asString().trimmed();
    // Only a sort the user set carries a mark; the order a dataset is designed with does not.
    bool marcada = false;
    for (const GridColumn &col : m_model->columns())
        marcada = marcada || col.marca != SortMark::None;
    // The new column set starts with no filters.
    m_model->clearFilters();
    m_model->setColumns(ventanaLista ? columnasLista() : columnasPlanas());
    // A kept sort field shows its mark on the column that now holds it.
    const int c = columnaDeCampo(*m_model, m_model->sortField());
    if (marcada && c >= 0 && !m_model->sortField().isEmpty())
        m_model->setSortMark(c, m_model->sortAscending() ? SortMark::Ascending : SortMark::Descending);
    syncSortIndicator();
    return true;
}

void MetaGrid::setColumns(const QVector<GridColumn> &cols)
{
    m_model->setColumns(cols);
}

void MetaGrid::applyLayout()
{
    // The model's order is the order on screen: a header that kept moved sections through a
    // reset is put straight.
    for (int v = 0; v < m_header->count(); ++v)
        if (m_header->logicalIndex(v) != v) m_header->moveSection(m_header->visualIndex(v), v);
    const auto &cols = m_model->columns();
    // Each column takes its stored width or its title's width, whichever is larger; a fixed column
    // also gets a Fixed resize mode.
    for (int c = 0; c < cols.size() && c < m_header->count(); ++c) {
        m_header->setSectionHidden(c, !cols[c].visible);
        m_header->resizeSection(c, qMax(cols[c].ancho, anchoTitulo(c)));
        if (cols[c].fija) m_header->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    // Editors are rebuilt after the sections have their widths and visibility, so they are placed
    // over the final layout.
    m_header->rebuild();
    syncSortIndicator();
    m_footer->update();
}

int MetaGrid::anchoTitulo(int c) const
{
    // A column is never narrower than its title: stored widths were measured for another font
    // or for a shorter title ("Código postal" in 70 pixels reads "Código p...").
    if (c < 0 || c >= m_model->columnCount()) return 0;
    const GridColumn &col = m_model->column(c);
    const QString titulo = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Fixed columns and columns with empty titles ask for nothing, so their stored width stands.
    if (col.fija || titulo.isEmpty()) return 0;
    const QStyle *st = m_header->style();
    // Both header margins, room for the sort arrow and 8 spare pixels: a 90-pixel title with
    // 4-pixel margins and a 10-pixel mark needs 90 + 8 + 10 + 8 = 116.
    const int margen = 2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header) +
                       st->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, m_header) + 8;
    return QFontMetrics(m_header->font()).horizontalAdvance(titulo) + margen;
}

// Works in two passes: first visibility and width for each logical column, then, if any section
// was dragged, the new order with widths listed in visual order. Hidden columns keep the width the
// model had. Nothing is done while the header and model disagree on the column count.
void MetaGrid::syncLayout()
{
    const int n = m_model->columnCount();
    if (m_header->count() != n) return;
    QVector<int> order(n), widths(n);
    bool moved = false;
    for (int v = 0; v < n; ++v) {
        const int logical = m_header->logicalIndex(v);
        order[v] = logical;
        // Sections dragged to show logical columns 0, 2, 1 give order {0, 2, 1}, widths in that
        // visual order, and moved true.
        moved = moved || logical != v;
        widths[v] = m_header->isSectionHidden(logical) ? m_model->column(logical).ancho
                                                       : m_header->sectionSize(logical);
    }
    for (int c = 0; c < n; ++c)
        m_model->setColumnLayout(c, !m_header->isSectionHidden(c),
                                 m_header->isSectionHidden(c) ? m_model->column(c).ancho
                                                              : m_header->sectionSize(c));
    if (moved) m_model->reorderColumns(order, widths);
}

void MetaGrid::setFilterBarVisible(bool on)
{
    m_header->setFiltersVisible(on);
}
bool MetaGrid::filterBarVisible() const
{
    return m_header->filtersVisible();
}
void MetaGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}
bool MetaGrid::footerVisible() const
{
    // Uses isHidden rather than isVisible, so the answer holds even while the grid itself is not
    // shown.
    return !m_footer->isHidden();
}

// The row header's width hint depends on checks, so both geometries are invalidated and the rows
// repainted.
void MetaGrid::setCheckBoxes(bool on)
{
    m_rows->checks = on;
    m_rows->updateGeometry();
    m_view->updateGeometry();
    m_rows->viewport()->update();
}

// A left click on a title forgets the right-clicked column; titleClick then sets the model's sort
// and marks, and the arrow is read back from them.
void MetaGrid::onSectionClicked(int logical)
{
    m_rightColumn = -1;
    titleClick(*m_model, logical);
    syncSortIndicator();
    emit titleClicked(logical);
}

// Shows the arrow on the first column that carries a mark, or none. setSortIndicator emits
// sortIndicatorChanged, whose handler would call this again, so the flag breaks the loop and the
// guard clears it on both return paths.
void MetaGrid::syncSortIndicator()
{
    if (m_syncingSort) return;
    m_syncingSort = true;
    const auto guard = qScopeGuard([this] { m_syncingSort = false; });
    const auto &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        if (cols[c].marca != SortMark::None) {
            m_header->setSortIndicator(c, cols[c].marca == SortMark::Ascending ? Qt::AscendingOrder
                                                                               : Qt::DescendingOrder);
            return;
        }
    }
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
}

// Puts the view's current cell on the dataset's record, keeping the column the user was on or else
// the first visible one. m_syncing stops the resulting currentChanged from writing the row back; a
// row outside the model clears the view's selection.
void MetaGrid::onModelCurrentRow(int row)
{
    if (m_syncing) return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column()
                                                   : primeraColumnaVisible(*m_model);
        if (col < 0) col = 0;
        const QModelIndex idx = m_model->index(row, col);
        m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    } else {
        m_view->selectionModel()->clear();
    }
    m_rows->viewport()->update();
    m_syncing = false;
}

void MetaGrid::onViewCurrentRow(const QModelIndex &cur)
{
    if (m_syncing || !cur.isValid() || !dataset()) return;
    // No move when the dataset is already on that row, so clicking another column of the current
    // row does nothing to the dataset.
    if (cur.row() == dataset()->recNo()) return;
    m_syncing = true;
    // If the dataset refuses the move, the view is put back on the dataset's record.
    const bool moved = dataset()->setRecNo(cur.row());
    m_syncing = false;
    if (!moved) onModelCurrentRow(dataset()->recNo());
    m_rows->viewport()->update();
}

void MetaGrid::setCurrentCell(int row, int column)
{
    // The dataset moves first; the column is clamped, so -1 becomes 0 and 99 on a 5-column model
    // becomes 4.
    if (!dataset() || row < 0 || row >= m_model->rowCount()) return;
    dataset()->setRecNo(row);
    const QModelIndex idx = m_model->index(row, qBound(0, column, m_model->columnCount() - 1));
    // The view's move is made with m_syncing set, so onViewCurrentRow does not push it into the
    // dataset again.
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    m_view->scrollTo(idx);
    m_syncing = false;
}

void MetaGrid::primerRegistro()
{
    Dataset *ds = dataset();
    // Does nothing on a missing, closed or empty dataset; with no current index the column is -1
    // and is clamped to 0.
    if (!ds || !ds->isOpen() || ds->isEmpty()) return;
    setCurrentCell(0, m_view->currentIndex().column());
}

void MetaGrid::registroAnterior()
{
    Dataset *ds = dataset();
    // At the first record, or with no record at all (recNo under 0), nothing moves.
    if (!ds || !ds->isOpen() || ds->recNo() <= 0) return;
    setCurrentCell(ds->recNo() - 1, m_view->currentIndex().column());
}

void MetaGrid::onFilterEdited(int column, const QString &text)
{
    // A wait cursor covers the model's refiltering.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->setColumnFilter(column, text);
    QApplication::restoreOverrideCursor();
}

bool MetaGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_view->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Only presses in the cells are watched, and the event always goes on to the view.
        if (static_cast<QMouseEvent *>(e)->button() != Qt::RightButton) m_rightColumn = -1;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- the grid menu

void MetaGrid::buildMenu()
{
    m_menu = new QMenu(this);
    // The numbers passed to buscaTraduccion choose each entry's text.
    m_aChoose = m_menu->addAction(buscaTraduccion(5612), this, &MetaGrid::chooseColumns);
    m_aSave = m_menu->addAction(buscaTraduccion(169), this, &MetaGrid::saveLayout);
    m_aReset = m_menu->addAction(buscaTraduccion(154), this, &MetaGrid::resetLayout);
    m_menu->addSeparator();
    m_ops = m_menu->addMenu(buscaTraduccion(5614));
    const struct
    {
        int text;
        FooterKind kind;
    } ops[] = {{159, FooterKind::Count},
               {158, FooterKind::Sum},
               {160, FooterKind::Average},
               {161, FooterKind::Maximum},
               {162, FooterKind::Minimum}};
    // Each footer kind becomes a checkable entry carrying its kind in its data, so updateMenuFor
    // can enable and check it; a click toggles that footer on the right-clicked column.
    for (const auto &op : ops) {
        QAction *a = m_ops->addAction(buscaTraduccion(op.text));
        a->setCheckable(true);
        a->setData(int(op.kind));
        const FooterKind kind = op.kind;
        connect(a, &QAction::triggered, this, [this, kind] { toggleFooter(m_rightColumn, kind); });
        m_footerActions << a;
    }
    m_menu->addSeparator();
    m_aExport = m_menu->addAction(buscaTraduccion(542), this, [this] { exportar(); });
}

void MetaGrid::updateMenuFor(int column)
{
    // A column bound to no field leaves the entries as they were.
    if (column >= 0 && column < m_model->columnCount() && m_model->fieldIndexOf(column) >= 0)
        m_rightColumn = column;
    // Count is offered on any bound column and the other footers only on decimal ones; the entry
    // matching the column's current footer is checked. Save and reset need a table id from
    // metadata, and export needs an open dataset.
    const bool bound = m_rightColumn >= 0 && m_rightColumn < m_model->columnCount();
    const bool decimal = bound && m_model->isDecimal(m_rightColumn);
    for (QAction *a : qAsConst(m_footerActions)) {
        const auto kind = FooterKind(a->data().toInt());
        a->setEnabled(bound && (kind == FooterKind::Count || decimal));
        a->setChecked(bound && m_model->column(m_rightColumn).pie == kind);
    }
    m_aReset->setEnabled(m_idTabla > 0);
    m_aSave->setEnabled(m_idTabla > 0);
    m_aExport->setEnabled(dataset() && dataset()->isOpen());
}

void MetaGrid::showMenu(const QPoint &globalPos, int column)
{
    updateMenuFor(column);
    m_menu->popup(globalPos);
}

void MetaGrid::toggleFooter(int column, FooterKind kind)
{
    alternaPie(*m_model, column, kind);
    // alternaPie decides in the model whether the footer turns on or off; the strip is then
    // repainted.
    m_footer->update();
}

void MetaGrid::chooseColumns()
{
    // The screen layout goes into the model first, so the dialog starts from what is shown; the
    // dialog's result goes to aplica, and the layout is applied again after it.
    syncLayout();
    TFFields dlg(this);
    dlg.cargaDe(*m_model);
    dlg.aplica(*m_model, dlg.exec());
    applyLayout();
}

void MetaGrid::saveLayout()
{
    syncLayout();
    // grabaGrid stores the model's layout, so syncLayout runs first or dragged widths and order
    // would not be saved.
    grabaGrid(*m_model);
}

void MetaGrid::resetLayout()
{
    // Recreates the user's columns for the table id, then reloads from metadata with the same
    // window name and list flag.
    if (m_idTabla <= 0) return;
    creaColumnasUSR(m_idTabla, Datos()->usuarioActual());
    cargaColumnas(m_formulario, m_ventanaLista);
}

QString MetaGrid::exportar()
{
    // syncLayout runs first, so the model holds the on-screen widths and order when exportarXLS
    // gets the grid.
    syncLayout();
    return exportarXLS(this);
}
