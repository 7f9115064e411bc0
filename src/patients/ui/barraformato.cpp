/*
 * A formatting bar for a QTextEdit, with a font list, a size box, bold, italic and underline
 * toggles, four alignment buttons and a bullets toggle. Each user action becomes a change on the
 * editor: a merged character format, a paragraph alignment or a list. The editor's cursor and
 * format signals call actualiza, which shows the format at the cursor in the controls. While it
 * does, m_actualizando stops the controls' own change signals from writing back into the text, and
 * nothing is applied while the editor is read-only.
 */
#include "barraformato.h"

#include <QButtonGroup>
#include <QFontComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {

// Pictures drawn here so the bar looks the same on every desktop theme.
QIcon iconoAlineacion(int tag)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    // Tags: 0 left, 1 right, 2 centre, 3 justify, the same order as the table in aplicaAlineacion.
    // The four strokes sit at y 3, 6, 9 and 12.
    const int largos[4] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const int y = 3 + i * 3;
        // Justify draws every stroke at full width 12. With right alignment (tag 1), the stroke of
        // width 8 starts at x 6 and ends at 14, so the right edges line up. With centre alignment
        // (tag 2), it runs from 4 to 12, around 8.
        const int w = tag == 3 ? 12 : largos[i];
        int x = 2;
        if (tag == 1) x = 14 - w;
        if (tag == 2) x = 8 - w / 2;
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pm);
}

QIcon iconoVinetas()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // Three bullets at y 3, 8 and 13, each followed by a stroke from x 7 to 14.
        const int y = 3 + i * 5;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(3, y), 1.6, 1.6);
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(7, y, 14, y);
    }
    return QIcon(pm);
}

QToolButton *boton(QWidget *parent, const char *name, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(hint));
    b->setAutoRaise(true);
    // Checkable, so toggled carries the on/off state and actualiza can show the format under the
    // cursor.
    b->setCheckable(true);
    // The editor keeps the focus and its selection while the bar is used.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

BarraFormato::BarraFormato(QTextEdit *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    cbFuente = new QFontComboBox(this);
    cbFuente->setObjectName(QStringLiteral("cbFuente"));
    cbFuente->setFocusPolicy(Qt::ClickFocus);
    cbFuente->setMaximumWidth(220);
    spTamano = new QSpinBox(this);
    spTamano->setObjectName(QStringLiteral("spTamano"));
    // The range starts at 0 so actualiza can show 0 when the font has no point size (it was sized
    // in pixels). A 0 applies nothing.
    spTamano->setRange(0, 96);
    spTamano->setFocusPolicy(Qt::ClickFocus);

    // prop 1 is bold, 2 italic and 4 underline. The button's letter is drawn in that style.
    auto estilo = [this](const char *name, const char *hint, const QString &letra, int prop) {
        auto *b = boton(this, name, hint);
        b->setText(letra);
        QFont f = b->font();
        f.setBold(prop == 1);
        f.setItalic(prop == 2);
        f.setUnderline(prop == 4);
        b->setFont(f);
        b->setFixedWidth(26);
        return b;
    };
    btNegrita = estilo("btNegrita", "578", QStringLiteral("5633"), 1);
    btCursiva = estilo("btCursiva", "579", QStringLiteral("5634"), 2);
    btSubrayado = estilo("btSubrayado", "580", QStringLiteral("5635"), 4);
    auto alinea = [this](const char *name, const char *hint, int tag) {
        auto *b = boton(this, name, hint);
        b->setIcon(iconoAlineacion(tag));
        // The tag is kept so that the group below uses it as the button id. idClicked passes that
        // id to aplicaAlineacion.
        b->setProperty("tag", tag);
        return b;
    };
    btIzquierda = alinea("btIzquierda", "582", 0);
    btDerecha = alinea("btDerecha", "584", 1);
    btCentro = alinea("btCentro", "583", 2);
    btJustificar = alinea("btJustificar", "585", 3);
    // A QButtonGroup is exclusive by default, so checking one button in actualiza unchecks the
    // other three.
    auto *grAlinea = new QButtonGroup(this);
    for (QToolButton *b : {btIzquierda, btDerecha, btCentro, btJustificar})
        grAlinea->addButton(b, b->property("tag").toInt());
    btVinetas = boton(this, "btVinetas", "586");
    btVinetas->setIcon(iconoVinetas());

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(cbFuente);
    h->addWidget(spTamano);
    h->addSpacing(8);
    for (QToolButton *b : {btNegrita, btCursiva, btSubrayado})
        h->addWidget(b);
    h->addSpacing(8);
    // The display order (left, centre, right, justify) differs from the ids 0, 2, 1, 3.
    for (QToolButton *b : {btIzquierda, btCentro, btDerecha, btJustificar})
        h->addWidget(b);
    h->addSpacing(8);
    h->addWidget(btVinetas);
    h->addStretch();

    // Only a font the user picks is applied: the list also changes its current font by itself
    // (when the window is translated, when it follows the cursor).
    connect(cbFuente, qOverload<int>(&QComboBox::activated), this, [this] {
        const QString familia = cbFuente->currentFont().family();
        aplicaFormato([&familia](QTextCharFormat &c) { c.setFontFamilies({familia}); });
    });
    // This also fires when actualiza sets the value. aplicaFormato drops those calls through
    // m_actualizando.
    connect(spTamano, qOverload<int>(&QSpinBox::valueChanged), this, [this](int n) {
        if (n > 0) aplicaFormato([n](QTextCharFormat &c) { c.setFontPointSize(n); });
    });
    connect(btNegrita, &QToolButton::toggled, this, [this](bool on) {
        aplicaFormato([on](QTextCharFormat &c) { c.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(btCursiva, &QToolButton::toggled, this,
            [this](bool on) { aplicaFormato([on](QTextCharFormat &c) { c.setFontItalic(on); }); });
    connect(btSubrayado, &QToolButton::toggled, this,
            [this](bool on) { aplicaFormato([on](QTextCharFormat &c) { c.setFontUnderline(on); }); });
    connect(grAlinea, &QButtonGroup::idClicked, this, &BarraFormato::aplicaAlineacion);
    connect(btVinetas, &QToolButton::toggled, this, &BarraFormato::aplicaVinetas);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &BarraFormato::actualiza);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &BarraFormato::actualiza);
    actualiza();
}

void BarraFormato::aplicaFormato(const std::function<void(QTextCharFormat &)> &f)
{
    // The format carries only the one property the lambda sets, so the merge changes just that
    // property and keeps the rest. The focus goes back to the editor so typing goes on.
    if (m_actualizando || m_editor->isReadOnly()) return;
    QTextCharFormat c;
    f(c);
    m_editor->mergeCurrentCharFormat(c);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void BarraFormato::aplicaAlineacion(int tag)
{
    static const Qt::Alignment por[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    if (m_actualizando || m_editor->isReadOnly() || tag < 0 || tag > 3) return;
    // AlignAbsolute keeps left and right as the physical sides, even in right-to-left text.
    m_editor->setAlignment(por[tag] | Qt::AlignAbsolute);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void BarraFormato::aplicaVinetas(bool on)
{
    if (m_actualizando || m_editor->isReadOnly()) return;
    QTextCursor cur = m_editor->textCursor();
    // The edit block makes the list change a single undo step.
    cur.beginEditBlock();
    if (on) {
        cur.createList(QTextListFormat::ListDisc);
    } else if (QTextList *l = cur.currentList()) {
        QTextBlockFormat bf = cur.blockFormat();
        l->remove(cur.block());
        bf.setIndent(0);
        bf.setObjectIndex(-1);
        cur.setBlockFormat(bf);
    }
    cur.endEditBlock();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void BarraFormato::actualiza()
{
    // Every setter below emits its own change signal. The flag makes the apply methods ignore
    // those signals.
    m_actualizando = true;
    const QFont f = m_editor->currentCharFormat().font();
    // The family the text is really drawn with: a generic name ("Sans Serif") is not in the
    // font list, which would then show, and later apply, the first font it has.
    cbFuente->setCurrentFont(QFont(QFontInfo(f).family()));
    spTamano->setValue(f.pointSize() > 0 ? f.pointSize() : 0);
    btNegrita->setChecked(f.bold());
    btCursiva->setChecked(f.italic());
    btSubrayado->setChecked(f.underline());
    const Qt::Alignment a = m_editor->alignment();
    // Left is the default, so an alignment with none of the tested bits shows as left.
    QToolButton *al = btIzquierda;
    if (a & Qt::AlignRight)
        al = btDerecha;
    else if (a & Qt::AlignHCenter)
        al = btCentro;
    else if (a & Qt::AlignJustify)
        al = btJustificar;
    al->setChecked(true);
    // Checked for a paragraph in any list, not only a disc list.
    btVinetas->setChecked(m_editor->textCursor().currentList() != nullptr);
    m_actualizando = false;
}
