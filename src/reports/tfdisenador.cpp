/*
 * Edits a report template visually in a dialog: bands are drawn as stacked strips on a scaled
 * canvas, fields are dragged in from a tree, objects are moved and resized with the mouse or arrow
 * keys, and a side form edits the selected band or object. Every edit builds a changed copy of the
 * template and hands it to cambia, which pushes it onto a linear undo history (m_historia,
 * m_indice) and refreshes the canvas and the form. m_guardada records the history index last
 * saved. The canvas reads the template and the selection through the designer; during a drag it
 * keeps its own pre-drag copy, shows each intermediate state through muestraTemporal, and commits
 * once on release. refrescaPropiedades fills the form under m_llenando, so the form's own change
 * signals do not write values back while it is being filled.
 */
#include "tfdisenador.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/traduccion.h"
#include "reports/informes.h"
#include "reports/tfpreview.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace informe;

namespace {
// At 3.2 px/mm an A4 page 210 mm wide is 672 pixels on the canvas.
constexpr double kEscala = 3.2; // pixels per millimetre on the canvas
// Each band is drawn as this title strip followed by its area, so band i's area starts below i
// strips, i areas and its own strip.
constexpr int kCabecera = 16;   // height of a band's title strip
// The field tree and the canvas must both use this type: the tree writes it when a drag starts and
// the canvas accepts drops only when it is present.
const char *kMime = "application/x-quelmar-campo";

/// Field tree whose items drag as "[source."FIELD"]".
class ArbolCampos : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only the first selected item counts. A top-level item (a source or the variables group,
    // which have no parent) yields MIME data with no format, so the canvas refuses it. The payload
    // is the expression stored under Qt::UserRole by llenaCampos, encoded as UTF-8.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        auto *m = new QMimeData;
        if (!items.isEmpty() && items.first()->parent())
            m->setData(QLatin1String(kMime), items.first()->data(0, Qt::UserRole).toString().toUtf8());
        return m;
    }
    QStringList mimeTypes() const override { return {QLatin1String(kMime)}; }
};
} // namespace

/// The page-wide canvas: bands as strips with their objects.
class LienzoInforme : public QWidget
{
public:
    // Strong focus lets arrow and Delete keys reach keyPressEvent after a click; mouse tracking
    // makes move events arrive even with no button down.
    explicit LienzoInforme(TFDisenador *d) : QWidget(d), m_d(d)
    {
        setObjectName(QStringLiteral("lienzo"));
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMouseTracking(true);
    }
    // Must run after any change that alters band heights or paper size. Example: bands of 10 and
    // 20 mm give 16+32+16+64 = 128 px, plus 40 spare = 168 px high.
    void actualiza()
    {
        const Plantilla &p = m_d->plantilla();
        int h = 0;
        for (const Banda &b : p.bandas)
            h += kCabecera + int(b.alto * kEscala);
        setFixedSize(int(p.pagina().width() * kEscala) + 2, h + 40);
        update();
    }
    /// Top of a band's area (below its title strip), in pixels.
    int arriba(int banda) const
    {
        int y = 0;
        const Plantilla &p = m_d->plantilla();
        for (int i = 0; i < banda && i < p.bandas.size(); ++i)
            y += kCabecera + int(p.bandas[i].alto * kEscala);
        return y + kCabecera;
    }
    // Object x values are placed from the left margin line, not from the page edge.
    int izquierda() const { return int(m_d->plantilla().margenes.left() * kEscala); }
    // Boxes are at least 3 px each way, so a line with zero height stays visible and clickable.
    // Example: x=10, y=2 in band 0 with a 12 mm margin gives left 38.4+32 = 70.4 and top 16+6.4 =
    // 22.4.
    QRectF cajaObjeto(int b, int o) const
    {
        const Objeto &ob = m_d->plantilla().bandas[b].objetos[o];
        return QRectF(izquierda() + ob.x * kEscala, arriba(b) + ob.y * kEscala,
                      std::max(3.0, ob.ancho * kEscala), std::max(3.0, ob.alto * kEscala));
    }
    /// Band under a point (title strip included); -1 below the last.
    int bandaEn(int y) const
    {
        const Plantilla &p = m_d->plantilla();
        for (int i = 0; i < p.bandas.size(); ++i)
            if (y < arriba(i) + int(p.bandas[i].alto * kEscala)) return i;
        return -1;
    }

protected:
    // Each band is painted in order: title strip, background, grid, margin lines, then its
    // objects.
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        g.fillRect(rect(), Qt::white);
        const Plantilla &p = m_d->plantilla();
        const double anchoPag = p.pagina().width() * kEscala;
        const double izq = izquierda(), der = anchoPag - p.margenes.right() * kEscala;
        for (int b = 0; b < p.bandas.size(); ++b) {
            const Banda &banda = p.bandas[b];
            const int top = arriba(b);
            const QRect tira(0, top - kCabecera, int(anchoPag), kCabecera);
            // The strip is highlighted only when the band itself is selected, not one of its
            // objects.
            const bool sel = m_d->bandaSeleccionada() == b && m_d->objetoSeleccionado() < 0;
            g.fillRect(tira, sel ? QColor("#9fc1e6") : QColor("#dfe6ee"));
            g.setPen(QColor("#34495e"));
            g.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
            QString titulo = nombreTipoBanda(banda.tipo);
            if (!banda.fuente.isEmpty()) titulo += QStringLiteral(": ") + banda.fuente;
            if (!banda.condicion.isEmpty()) titulo += QStringLiteral("  ") + banda.condicion;
            g.drawText(tira.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, titulo);
            const QRectF area(0, top, anchoPag, banda.alto * kEscala);
            if (banda.fondo.isValid()) g.fillRect(area, banda.fondo);
            // The snap grid, faintly.
            if (m_d->ajustaRejilla() && m_d->rejilla() * kEscala >= 6) {
                g.setPen(QColor("#eef1f4"));
                for (double x = izq; x < der; x += m_d->rejilla() * kEscala * 5)
                    g.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
            // Dashed verticals mark the left and right page margins inside every band.
            g.setPen(QPen(QColor("#c8d0d8"), 1, Qt::DashLine));
            g.drawLine(QPointF(izq, area.top()), QPointF(izq, area.bottom()));
            g.drawLine(QPointF(der, area.top()), QPointF(der, area.bottom()));
            g.setPen(QColor("#c8d0d8"));
            g.drawLine(area.bottomLeft(), area.bottomRight());
            for (int o = 0; o < banda.objetos.size(); ++o) {
                const Objeto &ob = banda.objetos[o];
                const QRectF c = cajaObjeto(b, o);
                if (ob.fondo.isValid()) g.fillRect(c, ob.fondo);
                g.setPen(QPen(QColor("#7f8c9a"), 1, Qt::DotLine));
                // A line object is drawn along the top edge of its box in the border colour; every
                // other object gets a dotted frame.
                if (ob.tipo == TipoObjeto::Linea) {
                    g.setPen(QPen(ob.colorBorde, 1.5));
                    g.drawLine(c.topLeft(), QPointF(c.right(), c.top()));
                } else {
                    g.drawRect(c);
                }
                QFont f(ob.familia.isEmpty() ? p.familia : ob.familia);
                // Points become millimetres (25.4/72) and then pixels. Example: 9 pt is 3.175 mm,
                // or 10.16 px, truncated to 10; the result is never below 6 px.
                f.setPixelSize(std::max(6, int((ob.tam > 0 ? ob.tam : p.tam) * 25.4 / 72.0 * kEscala)));
                f.setBold(ob.negrita);
                g.setFont(f);
                g.setPen(ob.color);
                QString t = ob.texto;
                // Images show their image expression and QR codes their data, prefixed, so the
                // canvas shows what each object prints from.
                if (ob.tipo == TipoObjeto::Imagen) t = QStringLiteral("▣ ") + ob.imagen;
                if (ob.tipo == TipoObjeto::Qr) t = QStringLiteral("QR ") + ob.texto;
                // Text is clipped to its box; save/restore drops the clip before the next object.
                g.save();
                g.setClipRect(c);
                g.drawText(c.adjusted(2, 0, -2, 0), int(ob.alinea) | (ob.ajuste ? Qt::TextWordWrap : 0), t);
                g.restore();
                // The selected object gets a blue frame and an 8 px handle square centred on its
                // bottom-right corner.
                if (m_d->bandaSeleccionada() == b && m_d->objetoSeleccionado() == o) {
                    g.setPen(QPen(QColor("#1f6fd1"), 1.5));
                    g.drawRect(c);
                    g.fillRect(QRectF(c.right() - 4, c.bottom() - 4, 8, 8), QColor("#1f6fd1"));
                }
            }
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        const Plantilla &p = m_d->plantilla();
        const QPointF pt = e->position();
        m_modo = Nada;
        // Objects first, the last drawn on top.
        for (int b = 0; b < p.bandas.size(); ++b)
            for (int o = int(p.bandas[b].objetos.size()) - 1; o >= 0; --o) {
                const QRectF c = cajaObjeto(b, o);
                const QRectF asa(c.right() - 5, c.bottom() - 5, 10, 10);
                if (asa.contains(pt) || c.contains(pt)) {
                    m_d->selecciona(b, o);
                    m_modo = asa.contains(pt) ? Redimensiona : Mueve;
                    m_inicio = pt;
                    // The whole template is kept so each move recomputes from the press state and
                    // rounding never accumulates.
                    m_original = p;
                    return;
                }
            }
        // With no object hit, the band under the point is selected; a press within 4 px of its
        // area bottom starts a height drag.
        const int b = bandaEn(int(pt.y()));
        if (b >= 0) {
            m_d->selecciona(b, -1);
            // The bottom edge of a band changes its height.
            const int fondo = arriba(b) + int(p.bandas[b].alto * kEscala);
            if (std::abs(pt.y() - fondo) <= 4) {
                m_modo = AltoBanda;
                m_inicio = pt;
                m_original = p;
            }
        } else {
            // A click below the last band clears the selection.
            m_d->selecciona(-1, -1);
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Mouse tracking delivers moves with no button down; those, and moves with no drag in
        // progress, do nothing.
        if (m_modo == Nada || !(e->buttons() & Qt::LeftButton)) return;
        // Offsets from the press point in millimetres.
        const double dx = (e->position().x() - m_inicio.x()) / kEscala;
        const double dy = (e->position().y() - m_inicio.y()) / kEscala;
        Plantilla p = m_original;
        const int b = m_d->bandaSeleccionada(), o = m_d->objetoSeleccionado();
        if (m_modo == AltoBanda) {
            // New height is the original height plus the offset, snapped, and never negative.
            p.bandas[b].alto = std::max(0.0, ajusta(m_original.bandas[b].alto + dy));
        } else {
            Objeto &ob = p.bandas[b].objetos[o];
            const Objeto &orig = m_original.bandas[b].objetos[o];
            if (m_modo == Mueve) {
                // Example with the grid off: original x 10 and dx 3.14 give 13.14, rounded to
                // 13.1.
                ob.x = std::max(0.0, ajusta(orig.x + dx));
                ob.y = std::max(0.0, ajusta(orig.y + dy));
            } else {
                // Width stays at least 1 mm; height may reach 0 for lines.
                ob.ancho = std::max(1.0, ajusta(orig.ancho + dx));
                ob.alto = std::max(0.0, ajusta(orig.alto + dy));
            }
        }
        // The drag shows as it goes and becomes one undo step on release.
        m_temporal = p;
        m_hayTemporal = true;
        // Shows the state without adding to the undo history.
        m_d->muestraTemporal(p);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // A click with no movement leaves nothing to commit.
        if (m_hayTemporal) m_d->cambia(m_temporal);
        m_hayTemporal = false;
        m_modo = Nada;
    }
    // Delete acts on a selected band or object; arrows act only on an object.
    void keyPressEvent(QKeyEvent *e) override
    {
        const int b = m_d->bandaSeleccionada(), o = m_d->objetoSeleccionado();
        if (e->key() == Qt::Key_Delete) {
            m_d->borraSeleccion();
            return;
        }
        if (b < 0 || o < 0) return QWidget::keyPressEvent(e);
        // Arrows move by one grid step, or by half a millimetre with the grid off.
        const double paso = m_d->ajustaRejilla() ? m_d->rejilla() : 0.5;
        double dx = 0, dy = 0;
        switch (e->key()) {
        case Qt::Key_Left:
            dx = -paso;
            break;
        case Qt::Key_Right:
            dx = paso;
            break;
        case Qt::Key_Up:
            dy = -paso;
            break;
        case Qt::Key_Down:
            dy = paso;
            break;
        default:
            return QWidget::keyPressEvent(e);
        }
        // Each key press is its own undo step and adds the step to the current values without
        // snapping them.
        Plantilla p = m_d->plantilla();
        Objeto &ob = p.bandas[b].objetos[o];
        // Shift resizes, plain arrows move.
        if (e->modifiers() & Qt::ShiftModifier) {
            ob.ancho = std::max(1.0, ob.ancho + dx);
            ob.alto = std::max(0.0, ob.alto + dy);
        } else {
            ob.x = std::max(0.0, ob.x + dx);
            ob.y = std::max(0.0, ob.y + dy);
        }
        m_d->cambia(p);
    }
    // Only field drags from the tree are accepted.
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasFormat(QLatin1String(kMime))) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        // The drop is allowed only where a band lies under the pointer.
        if (e->mimeData()->hasFormat(QLatin1String(kMime)) && bandaEn(int(e->position().y())) >= 0)
            e->acceptProposedAction();
    }
    // Selecting the band first makes agrega put the new text object in it. The position is taken
    // from the margin line and the band area top; y is floored at 0 before snapping.
    void dropEvent(QDropEvent *e) override
    {
        const int b = bandaEn(int(e->position().y()));
        if (b < 0) return;
        const QString campo = QString::fromUtf8(e->mimeData()->data(QLatin1String(kMime)));
        m_d->selecciona(b, -1);
        m_d->agrega(TipoObjeto::Texto, campo, ajusta((e->position().x() - izquierda()) / kEscala),
                    ajusta(std::max(0.0, (e->position().y() - arriba(b)) / kEscala)));
        e->acceptProposedAction();
    }

private:
    // Grid off rounds to 0.1 mm (12.34 gives 12.3); grid on rounds to the nearest multiple of the
    // step (with a 2.5 mm step, 6.4 gives 7.5).
    double ajusta(double v) const
    {
        if (!m_d->ajustaRejilla()) return std::round(v * 10) / 10;
        return std::round(v / m_d->rejilla()) * m_d->rejilla();
    }
    enum Modo { Nada, Mueve, Redimensiona, AltoBanda } m_modo = Nada;
    TFDisenador *m_d;
    QPointF m_inicio;
    // m_original is the state at the press; m_temporal is the last state shown during the drag.
    Plantilla m_original, m_temporal;
    bool m_hayTemporal = false;
};

// If the file cannot be loaded, the dialog starts from a default empty template and shows the
// reason.
TFDisenador::TFDisenador(const QString &archivo, TInformes *informes, QWidget *parent)
    : QDialog(parent), m_archivo(archivo), m_informes(informes)
{
    setObjectName(QStringLiteral("disenador"));
    setWindowTitle(buscaTraduccion(6050) + QStringLiteral(" - ") + archivo);
    resize(1250, 850);
    ErrorPlantilla e;
    if (!cargaPlantilla(archivo, m_p, e)) {
        m_p = Plantilla{};
        mensaje(e.texto());
    }
    // The loaded template is history entry 0, which undo cannot go past.
    m_historia.push_back(m_p);

    auto *barra = new QToolBar(this);
    // Each toolbar action gets a translated label and an object name and runs the given lambda
    // when triggered.
    const auto accion = [&](const char *nombre, int texto, auto f) {
        QAction *a = barra->addAction(buscaTraduccion(texto));
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    accion("aGuardar", 6051, [this] { guarda(); })->setShortcut(QKeySequence::Save);
    accion("aDeshacer", 6052, [this] { deshaz(); })->setShortcut(QKeySequence::Undo);
    accion("aRehacer", 6053, [this] { rehaz(); })->setShortcut(QKeySequence::Redo);
    accion("aPreview", 6030, [this] { preview(); });
    barra->addSeparator();
    accion("aTexto", 6054, [this] { agrega(TipoObjeto::Texto, buscaTraduccion(6054)); });
    accion("aHtml", 6055, [this] { agrega(TipoObjeto::Html, QStringLiteral("<b>HTML</b>")); });
    accion("aLinea", 6056, [this] { agrega(TipoObjeto::Linea); });
    accion("aRect", 6057, [this] { agrega(TipoObjeto::Rectangulo); });
    accion("aImagen", 6058, [this] { agrega(TipoObjeto::Imagen); });
    accion("aQr", 6059, [this] { agrega(TipoObjeto::Qr, QStringLiteral("[Page]")); });
    accion("aBorrar", 6060, [this] { borraSeleccion(); });
    auto *btBanda = new QToolButton(barra);
    btBanda->setText(buscaTraduccion(6061));
    btBanda->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btBanda);
    // The menu offers every band type; the new band goes after the selection.
    for (TipoBanda t : {TipoBanda::Titulo, TipoBanda::CabeceraPagina, TipoBanda::CabeceraColumnas,
                        TipoBanda::CabeceraGrupo, TipoBanda::Maestro, TipoBanda::Detalle, TipoBanda::PieGrupo,
                        TipoBanda::Resumen, TipoBanda::PiePagina})
        connect(menu->addAction(nombreTipoBanda(t)), &QAction::triggered, this, [this, t] { nuevaBanda(t); });
    btBanda->setMenu(menu);
    barra->addWidget(btBanda);
    barra->addSeparator();
    m_rejillaOn = new QCheckBox(buscaTraduccion(6062), barra);
    m_rejillaOn->setChecked(true);
    barra->addWidget(m_rejillaOn);
    // Only a repaint is needed: snapping and arrow steps read the checkbox whenever they run.
    connect(m_rejillaOn, &QCheckBox::toggled, this, [this] { m_lienzo->update(); });

    m_campos = new ArbolCampos(this);
    m_campos->setObjectName(QStringLiteral("arbolCampos"));
    m_campos->setHeaderLabel(buscaTraduccion(6063));
    m_campos->setDragEnabled(true);
    m_campos->setDragDropMode(QAbstractItemView::DragOnly);
    llenaCampos();

    m_lienzo = new LienzoInforme(this);
    auto *area = new QScrollArea(this);
    area->setWidget(m_lienzo);
    area->setBackgroundRole(QPalette::Dark);

    auto *panel = new QWidget(this);
    m_form = new QFormLayout(panel);
    // Measures range 0–2000 mm in 0.5 mm steps and apply on editingFinished, not on every
    // keystroke.
    const auto medida = [this](QDoubleSpinBox *&s) {
        s = new QDoubleSpinBox(this);
        s->setRange(0, 2000);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        connect(s, &QDoubleSpinBox::editingFinished, this, [this] { aplicaPropiedades(); });
        return s;
    };
    m_form->addRow(QStringLiteral("X (mm)"), medida(m_x));
    m_form->addRow(QStringLiteral("Y (mm)"), medida(m_y));
    m_form->addRow(buscaTraduccion(6064), medida(m_ancho));
    m_form->addRow(buscaTraduccion(6065), medida(m_alto));
    m_form->addRow(buscaTraduccion(6066), medida(m_tam));
    m_texto = new QPlainTextEdit(this);
    m_texto->setObjectName(QStringLiteral("edTexto"));
    m_form->addRow(buscaTraduccion(6054), m_texto);
    auto *btAplicar = new QToolButton(this);
    btAplicar->setText(buscaTraduccion(6067));
    connect(btAplicar, &QToolButton::clicked, this, [this] { aplicaPropiedades(); });
    // The plain text editor has no editingFinished signal, so text reaches the template through
    // this button, which applies the whole form.
    m_form->addRow(QString(), btAplicar);
    const auto linea = [this](QLineEdit *&l) {
        l = new QLineEdit(this);
        connect(l, &QLineEdit::editingFinished, this, [this] { aplicaPropiedades(); });
        return l;
    };
    m_form->addRow(buscaTraduccion(6068), linea(m_visible));
    m_form->addRow(buscaTraduccion(6069), linea(m_fuente));
    m_form->addRow(buscaTraduccion(6070), linea(m_condicion));
    // toggled also fires when refrescaPropiedades sets the boxes; aplicaPropiedades ignores those
    // calls because m_llenando is set.
    const auto marca = [this](QCheckBox *&c, int texto) {
        c = new QCheckBox(buscaTraduccion(texto), this);
        connect(c, &QCheckBox::toggled, this, [this] { aplicaPropiedades(); });
        return c;
    };
    m_form->addRow(QString(), marca(m_negrita, 6071));
    m_form->addRow(QString(), marca(m_cursiva, 7200));
    m_cursiva->setObjectName(QStringLiteral("cbCursiva"));
    m_form->addRow(QString(), marca(m_autoAlto, 6072));
    m_form->addRow(QString(), marca(m_ajuste, 6073));
    m_alinea = new QComboBox(this);
    // Each entry stores horizontal alignment plus top as its data; vertical alignment is kept from
    // the object.
    m_alinea->addItem(buscaTraduccion(6074), int(Qt::AlignLeft | Qt::AlignTop));
    m_alinea->addItem(buscaTraduccion(6075), int(Qt::AlignHCenter | Qt::AlignTop));
    m_alinea->addItem(buscaTraduccion(6076), int(Qt::AlignRight | Qt::AlignTop));
    // activated fires only for user choices, not when refrescaPropiedades sets the index.
    connect(m_alinea, &QComboBox::activated, this, [this] { aplicaPropiedades(); });
    m_form->addRow(buscaTraduccion(6077), m_alinea);
    // Colours through the colour dialog; a background with no opacity is no background.
    const auto color = [this](QToolButton *&b, QColor *destino, bool admiteNinguno) {
        b = new QToolButton(this);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // As wide as the other fields, so the colour's name is never cut.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, destino, admiteNinguno] {
            QColorDialog::ColorDialogOptions op;
            if (admiteNinguno) op |= QColorDialog::ShowAlphaChannel;
            // The dialog opens on the current colour, or white when there is none.
            const QColor c = QColorDialog::getColor(destino->isValid() ? *destino : QColor(Qt::white), this,
                                                    QString(), op);
            if (!c.isValid()) return; // cancelled
            // Templates keep opaque colours only: a half-transparent pick is taken as opaque,
            // so what the designer shows is what the saved template prints.
            *destino = admiteNinguno && c.alpha() == 0 ? QColor() : QColor(c.rgb());
            pintaMuestras();
            aplicaPropiedades();
        });
        return b;
    };
    m_form->addRow(buscaTraduccion(7201), color(m_color, &m_colorSel, false));
    m_form->addRow(buscaTraduccion(7202), color(m_fondo, &m_fondoSel, true));
    m_form->addRow(buscaTraduccion(7203), medida(m_borde));
    m_fondo->setObjectName(QStringLiteral("btFondo"));
    m_borde->setObjectName(QStringLiteral("spBorde"));
    // The border width reuses the measure spinner but is limited to 0–5 mm in 0.1 mm steps.
    m_borde->setRange(0, 5);
    m_borde->setSingleStep(0.1);
    m_form->addRow(buscaTraduccion(7205), color(m_colorBorde, &m_colorBordeSel, false));

    // Field tree, canvas and properties panel side by side; only the canvas stretches.
    auto *div = new QSplitter(this);
    div->addWidget(m_campos);
    div->addWidget(area);
    div->addWidget(panel);
    div->setStretchFactor(1, 1);
    div->setSizes({220, 760, 270});
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(barra);
    lay->addWidget(div, 1);
    // The canvas is sized and the form filled only after every widget they use exists.
    m_lienzo->actualiza();
    refrescaPropiedades();
}

TFDisenador::~TFDisenador() = default;

bool TFDisenador::ajustaRejilla() const
{
    return m_rejillaOn->isChecked();
}

// One root per open data source; closed or null sources are skipped. Roots cannot be dragged, and
// each field carries "[source."FIELD"]". With no report module, the tree stays empty and has no
// variables group either.
void TFDisenador::llenaCampos()
{
    m_campos->clear();
    if (!m_informes) return;
    auto lista = m_informes->fuentes();
    for (const auto &f : lista) {
        Dataset *ds = f.second;
        if (!ds || !ds->isOpen()) continue;
        auto *raiz = new QTreeWidgetItem(m_campos, {f.first});
        raiz->setFlags(raiz->flags() & ~Qt::ItemIsDragEnabled);
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const QString n = ds->field(i).name();
            auto *it = new QTreeWidgetItem(raiz, {n});
            it->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(f.first, n));
        }
    }
    // Variables the module answers.
    auto *vars = new QTreeWidgetItem(m_campos, {buscaTraduccion(6078)});
    for (const char *v :
         {"Page", "Pages", "date_short", "Total", "Base1", "Iva1", "ImpIva1", "FormaPago", "lopd"}) {
        auto *it = new QTreeWidgetItem(vars, {QLatin1String(v)});
        it->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QLatin1String(v)));
    }
}

// -1 means nothing selected; the indices are not checked here, refrescaPropiedades checks them
// before reading.
void TFDisenador::selecciona(int banda, int objeto)
{
    m_banda = banda;
    m_objeto = objeto;
    refrescaPropiedades();
    m_lienzo->update();
}

void TFDisenador::cambia(const Plantilla &p)
{
    // A state equal to the current history entry is adopted without a new step. Example: a drag
    // released where it started commits the same template and only restores m_p after
    // muestraTemporal.
    if (p == m_historia[m_indice]) {
        m_p = p;
        m_lienzo->actualiza();
        return;
    }
    // A new edit after undo drops the redo branch.
    m_historia.resize(m_indice + 1);
    // size_t(-1) matches no history index, so the template counts as changed until the next save.
    if (m_guardada > m_indice) m_guardada = size_t(-1); // the saved state is no longer reachable
    m_historia.push_back(p);
    m_indice = m_historia.size() - 1;
    m_p = p;
    // The selection is clamped so it never points past a removed band or object.
    if (m_banda >= m_p.bandas.size()) m_banda = -1;
    if (m_banda < 0 || m_objeto >= m_p.bandas[m_banda].objetos.size()) m_objeto = -1;
    m_lienzo->actualiza();
    refrescaPropiedades();
}

void TFDisenador::muestraTemporal(const Plantilla &p)
{
    m_p = p;
    m_lienzo->actualiza();
}

// Undo clamps the selection, since the earlier state may have fewer bands or objects.
void TFDisenador::deshaz()
{
    if (m_indice == 0) return;
    m_p = m_historia[--m_indice];
    if (m_banda >= m_p.bandas.size()) m_banda = -1;
    if (m_banda < 0 || m_objeto >= m_p.bandas[m_banda].objetos.size()) m_objeto = -1;
    m_lienzo->actualiza();
    refrescaPropiedades();
}

// The form re-checks the selection bounds in refrescaPropiedades before reading them.
void TFDisenador::rehaz()
{
    if (m_indice + 1 >= m_historia.size()) return;
    m_p = m_historia[++m_indice];
    m_lienzo->actualiza();
    refrescaPropiedades();
}

// On success, the current history index is marked as the saved one; on failure, the message is
// shown and false lets reject keep the dialog open.
bool TFDisenador::guarda()
{
    QString error;
    if (!guardaPlantilla(m_archivo, m_p, &error)) {
        mensaje(buscaTraduccion(6079).arg(error));
        return false;
    }
    m_guardada = m_indice;
    return true;
}

// The preview is built from the template in memory, so unsaved edits are included; a template that
// cannot be prepared opens no window.
void TFDisenador::preview()
{
    if (!m_informes) return;
    ErrorPlantilla e;
    auto doc = m_informes->preparaPlantilla(m_p, m_archivo, e);
    if (!doc) {
        MostrarError(buscaTraduccion(6000), e.texto());
        return;
    }
    auto *w = new TFPreview(doc, QFileInfo(m_archivo).baseName(), this);
    w->show();
}

// The object goes into the selected band, else the first master band, else band 0; an empty
// template first gets one default band. The band grows to hold the object: y 8 with height 5 in a
// 10 mm band makes it 13 mm.
void TFDisenador::agrega(TipoObjeto tipo, const QString &texto, double x, double y)
{
    Plantilla p = m_p;
    int b = m_banda;
    if (b < 0)
        for (int i = 0; i < p.bandas.size() && b < 0; ++i)
            if (p.bandas[i].tipo == TipoBanda::Maestro) b = i;
    if (b < 0) {
        if (p.bandas.isEmpty()) p.bandas.append(Banda{});
        b = 0;
    }
    Objeto o;
    o.tipo = tipo;
    o.x = x;
    o.y = y;
    o.texto = texto;
    o.ancho = tipo == TipoObjeto::Linea ? 50 : tipo == TipoObjeto::Qr ? 20 : 40;
    o.alto = tipo == TipoObjeto::Linea ? 0 : tipo == TipoObjeto::Qr ? 20 : 5;
    if (tipo == TipoObjeto::Imagen) o.imagen = QStringLiteral("[frxDBEmp.\"LOGO\"]");
    if (tipo == TipoObjeto::Rectangulo) o.borde = 0.3;
    p.bandas[b].objetos.append(o);
    p.bandas[b].alto = std::max(p.bandas[b].alto, o.y + o.alto);
    m_banda = b;
    m_objeto = int(p.bandas[b].objetos.size()) - 1;
    cambia(p);
}

// With an object selected only it is removed and its band stays selected; otherwise the whole band
// goes, objects and all.
void TFDisenador::borraSeleccion()
{
    if (m_banda < 0) return;
    Plantilla p = m_p;
    if (m_objeto >= 0)
        p.bandas[m_banda].objetos.removeAt(m_objeto);
    else
        p.bandas.removeAt(m_banda);
    m_objeto = -1;
    // Removing the last band leaves its index out of range, so the selection is cleared.
    if (m_banda >= p.bandas.size()) m_banda = -1;
    cambia(p);
}

// A master or detail band takes the first open source other than frxDBEmp; other band types get no
// source.
void TFDisenador::nuevaBanda(TipoBanda tipo)
{
    Plantilla p = m_p;
    Banda b;
    b.tipo = tipo;
    b.alto = 10;
    if (tipo == TipoBanda::Maestro || tipo == TipoBanda::Detalle)
        for (const auto &f : m_informes ? m_informes->fuentes() : QList<QPair<QString, Dataset *>>{})
            if (f.second && f.second->isOpen() && f.first != QLatin1String("frxDBEmp")) {
                b.fuente = f.first;
                break;
            }
    // A band goes after the selected one, else at the end.
    const int pos = m_banda >= 0 ? m_banda + 1 : int(p.bandas.size());
    p.bandas.insert(pos, b);
    m_banda = pos;
    m_objeto = -1;
    cambia(p);
}

// The height and condition fields serve both cases: an object's height and visibility when an
// object is selected, the band's otherwise. Source and group key are editable only for a band.
void TFDisenador::refrescaPropiedades()
{
    m_llenando = true;
    const bool hayBanda = m_banda >= 0 && m_banda < m_p.bandas.size();
    const bool hayObjeto = hayBanda && m_objeto >= 0 && m_objeto < m_p.bandas[m_banda].objetos.size();
    for (QWidget *w :
         {static_cast<QWidget *>(m_x), static_cast<QWidget *>(m_y), static_cast<QWidget *>(m_ancho),
          static_cast<QWidget *>(m_tam), static_cast<QWidget *>(m_texto), static_cast<QWidget *>(m_negrita),
          static_cast<QWidget *>(m_autoAlto), static_cast<QWidget *>(m_ajuste),
          static_cast<QWidget *>(m_alinea), static_cast<QWidget *>(m_cursiva),
          static_cast<QWidget *>(m_color), static_cast<QWidget *>(m_fondo), static_cast<QWidget *>(m_borde),
          static_cast<QWidget *>(m_colorBorde)})
        w->setEnabled(hayObjeto);
    m_alto->setEnabled(hayBanda);
    m_visible->setEnabled(hayBanda);
    m_fuente->setEnabled(hayBanda && !hayObjeto);
    m_condicion->setEnabled(hayBanda && !hayObjeto);
    if (hayObjeto) {
        const Objeto &o = m_p.bandas[m_banda].objetos[m_objeto];
        m_x->setValue(o.x);
        m_y->setValue(o.y);
        m_ancho->setValue(o.ancho);
        m_alto->setValue(o.alto);
        m_tam->setValue(o.tam);
        m_texto->setPlainText(o.tipo == TipoObjeto::Imagen ? o.imagen : o.texto);
        m_visible->setText(o.visible);
        m_negrita->setChecked(o.negrita);
        m_cursiva->setChecked(o.cursiva);
        m_colorSel = o.color;
        m_fondoSel = o.fondo;
        m_colorBordeSel = o.colorBorde;
        m_borde->setValue(o.borde);
        m_autoAlto->setChecked(o.autoAlto);
        m_ajuste->setChecked(o.ajuste);
        // Vertical bits are replaced by top before lookup; an alignment not in the list shows as
        // the first entry.
        const int i = m_alinea->findData(int(o.alinea & Qt::AlignHorizontal_Mask) | int(Qt::AlignTop));
        m_alinea->setCurrentIndex(std::max(0, i));
    } else if (hayBanda) {
        const Banda &b = m_p.bandas[m_banda];
        m_alto->setValue(b.alto);
        m_visible->setText(b.visible);
        m_fuente->setText(b.fuente);
        m_condicion->setText(b.condicion);
    }
    pintaMuestras();
    m_llenando = false;
}

// Each swatch is a 28×14 pixmap with a grey frame; no colour is drawn transparent with a diagonal,
// and the button text is the colour's hex name or, for the background, the translated word for
// none.
void TFDisenador::pintaMuestras()
{
    const auto muestra = [](QToolButton *b, const QColor &c, const QString &ninguno) {
        QPixmap px(28, 14);
        px.fill(c.isValid() ? c : QColor(Qt::transparent));
        QPainter p(&px);
        p.setPen(Qt::gray);
        p.drawRect(px.rect().adjusted(0, 0, -1, -1));
        if (!c.isValid()) p.drawLine(px.rect().bottomLeft(), px.rect().topRight());
        b->setIcon(QIcon(px));
        b->setText(c.isValid() ? c.name() : ninguno);
    };
    muestra(m_color, m_colorSel, QString());
    muestra(m_fondo, m_fondoSel, buscaTraduccion(7204));
    muestra(m_colorBorde, m_colorBordeSel, QString());
}

// The whole selected object, or band, is rebuilt from the form, so every field must hold current
// values; calls made while the form is being filled are ignored.
void TFDisenador::aplicaPropiedades()
{
    if (m_llenando || m_banda < 0 || m_banda >= m_p.bandas.size()) return;
    Plantilla p = m_p;
    Banda &b = p.bandas[m_banda];
    if (m_objeto >= 0 && m_objeto < b.objetos.size()) {
        Objeto &o = b.objetos[m_objeto];
        o.x = m_x->value();
        o.y = m_y->value();
        o.ancho = m_ancho->value();
        o.alto = m_alto->value();
        o.tam = m_tam->value();
        (o.tipo == TipoObjeto::Imagen ? o.imagen : o.texto) = m_texto->toPlainText();
        o.visible = m_visible->text();
        o.negrita = m_negrita->isChecked();
        o.cursiva = m_cursiva->isChecked();
        // An invalid pending text or border colour leaves the object's colour as it was; an
        // invalid background is stored as transparent.
        if (m_colorSel.isValid()) o.color = m_colorSel;
        o.fondo = m_fondoSel;
        if (m_colorBordeSel.isValid()) o.colorBorde = m_colorBordeSel;
        o.borde = m_borde->value();
        o.autoAlto = m_autoAlto->isChecked();
        o.ajuste = m_ajuste->isChecked();
        // Horizontal alignment comes from the list, and the object's own vertical bits are kept.
        o.alinea = Qt::Alignment(m_alinea->currentData().toInt()) | (o.alinea & Qt::AlignVertical_Mask);
    } else {
        b.alto = m_alto->value();
        b.visible = m_visible->text();
        b.fuente = m_fuente->text();
        b.condicion = m_condicion->text();
    }
    // editingFinished also fires on focus loss with nothing changed; comparing first keeps such
    // calls out of the undo history.
    if (!(p == m_p)) cambia(p);
}

// Closing with unsaved changes asks first: Yes closes only if the save works, No discards the
// changes, and any other answer keeps the dialog open.
void TFDisenador::reject()
{
    if (modificada()) {
        switch (Question(buscaTraduccion(6080))) {
        case Answer::Yes:
            if (!guarda()) return;
            break;
        case Answer::No:
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}
