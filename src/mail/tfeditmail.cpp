/*
 * A rich-text editor dialog for one text field of a Dataset row, or for a free HTML string. abre
 * binds it to a dataset field and loads the text. guarda writes the HTML back, and it starts and
 * posts the edit itself only when the row was not already editing. Closing goes through
 * puedeCerrar, which asks to save modified text. Toolbar actions apply character formats through
 * mezclaFormato, and formatoActual and actualizaEstado mirror the cursor's format, alignment and
 * list state back onto the checkable actions. abreWP reuses one kept window. abreWPModal and
 * editaTextoRico run a fresh window with exec and return its text.
 */
#include "tfeditmail.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/traduccion.h"
#include "mail/tfbsccamposcombinacion.h"
#include "shell/traduce.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one window shared by abreWP. The QPointer becomes null when the window is deleted, so the
// next call builds a new one.
QPointer<TFEditMail> &kept()
{
    static QPointer<TFEditMail> w;
    return w;
}

// Uses the theme icon when there is one, otherwise the style's standard icon.
QIcon icono(const char *tema, QStyle::StandardPixmap otro)
{
    return QIcon::fromTheme(QLatin1String(tema), QApplication::style()->standardIcon(otro));
}

// Without an icon theme a tool button shows its text: a sign that says what it does rather
// than an unrelated standard picture.
struct Signo
{
    const char *accion;
    const char *texto;
};
// Looked up by action name in the constructor's accion helper. An entry applies only when the
// theme lacks that action's icon.
const Signo kSignos[] = {{"aCortar", "\u2702"},   {"aCopiar", "\u2398"},  {"aPegar", "\u2399"},
                         {"aDeshacer", "\u21b6"}, {"aRehacer", "\u21b7"}, {"aNegrita", "B"},
                         {"aCursiva", "I"},       {"aSubrayado", "U"},    {"aIzquierda", "\u21e4"},
                         {"aCentro", "\u2194"},   {"aDerecha", "\u21e5"}, {"aJustificar", "\u2630"},
                         {"aVinetas", "\u2022"}};

} // namespace

TFEditMail::TFEditMail(QWidget *parent) : QDialog(parent)
{
    // The object name is the class name from the meta-object.
    setObjectName(QLatin1String(staticMetaObject.className()));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAcceptRichText(true);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setIconSize(QSize(18, 18));
    // Creates a toolbar action with a theme or fallback icon, its object name, and the hint as its
    // tooltip.
    auto accion = [this](QToolBar *b, const char *nombre, const char *hint, const char *tema,
                         QStyle::StandardPixmap otro) {
        QAction *a = b->addAction(icono(tema, otro), QString());
        a->setObjectName(QLatin1String(nombre));
        for (const Signo &sg : kSignos)
            if (qstrcmp(sg.accion, nombre) == 0 && !QIcon::hasThemeIcon(QLatin1String(tema))) {
                a->setIcon(QIcon());
                a->setText(QString::fromUtf8(sg.texto));
            }
        a->setToolTip(QLatin1String(hint));
        return a;
    };
    aAbrir = accion(barra, "aAbrir", "173", "document-open", QStyle::SP_DialogOpenButton);
    aGuardar = accion(barra, "aGuardar", "183", "document-save", QStyle::SP_DialogSaveButton);
    aImprimir = accion(barra, "aImprimir", "109", "document-print", QStyle::SP_FileIcon);
    barra->addSeparator();
    aCortar = accion(barra, "aCortar", "575", "edit-cut", QStyle::SP_TrashIcon);
    aCopiar = accion(barra, "aCopiar", "574", "edit-copy", QStyle::SP_FileLinkIcon);
    aPegar = accion(barra, "aPegar", "576", "edit-paste", QStyle::SP_DialogApplyButton);
    aDeshacer = accion(barra, "aDeshacer", "572", "edit-undo", QStyle::SP_ArrowBack);
    aRehacer = accion(barra, "aRehacer", "573", "edit-redo", QStyle::SP_ArrowForward);
    aBuscar = accion(barra, "aBuscar", "188", "edit-find", QStyle::SP_FileDialogContentsView);
    aImagen = accion(barra, "aImagen", "577", "insert-image", QStyle::SP_DesktopIcon);

    auto *formato = new QToolBar(this);
    formato->setObjectName(QStringLiteral("ToolBar2"));
    formato->setIconSize(QSize(18, 18));
    cbFuente = new QFontComboBox(formato);
    cbFuente->setObjectName(QStringLiteral("cbFuente"));
    formato->addWidget(cbFuente);
    cbTamano = new QSpinBox(formato);
    cbTamano->setObjectName(QStringLiteral("cbTamano"));
    // Sizes from 1 to 400 points; new text starts at 10.
    cbTamano->setRange(1, 400);
    cbTamano->setValue(10);
    formato->addWidget(cbTamano);
    aNegrita = accion(formato, "aNegrita", "578", "format-text-bold", QStyle::SP_TitleBarNormalButton);
    aCursiva = accion(formato, "aCursiva", "579", "format-text-italic", QStyle::SP_TitleBarNormalButton);
    aSubrayado =
        accion(formato, "aSubrayado", "580", "format-text-underline", QStyle::SP_TitleBarNormalButton);
    // Checkable so formatoActual can show the format under the cursor.
    for (QAction *a : {aNegrita, aCursiva, aSubrayado})
        a->setCheckable(true);
    {
        // Each button's text is drawn in its own effect: bold, italic or underlined.
        QFont f = aNegrita->font();
        f.setBold(true);
        aNegrita->setFont(f);
        f = aCursiva->font();
        f.setItalic(true);
        aCursiva->setFont(f);
        f = aSubrayado->font();
        f.setUnderline(true);
        aSubrayado->setFont(f);
    }
    btColor = new QToolButton(formato);
    btColor->setObjectName(QStringLiteral("btColor"));
    btColor->setToolTip(QStringLiteral("581"));
    btColor->setIcon(icono("format-text-color", QStyle::SP_DriveDVDIcon));
    // A click opens the colour menu straight away.
    btColor->setPopupMode(QToolButton::InstantPopup);
    auto *colores = new QMenu(btColor);
    // The 16 basic colours and the automatic one: what a clinic's letters need.
    static const struct
    {
        const char *nombre;
        const char *rgb;
    } kColores[] = {
        {"Black", "#000000"},  {"Maroon", "#800000"},  {"Green", "#008000"}, {"Olive", "#808000"},
        {"Navy", "#000080"},   {"Purple", "#800080"},  {"Teal", "#008080"},  {"Gray", "#808080"},
        {"Silver", "#c0c0c0"}, {"Red", "#ff0000"},     {"Lime", "#00ff00"},  {"Yellow", "#ffff00"},
        {"Blue", "#0000ff"},   {"Fuchsia", "#ff00ff"}, {"Aqua", "#00ffff"},  {"White", "#ffffff"}};
    QAction *automatico = colores->addAction(QStringLiteral("Auto"));
    // Clears the foreground so the text falls back to the default colour. It applies to the
    // selection and to the format used for further typing.
    connect(automatico, &QAction::triggered, this, [this] {
        QTextCursor c = Editor->textCursor();
        QTextCharFormat actual = c.charFormat();
        actual.clearForeground();
        if (c.hasSelection()) c.setCharFormat(actual);
        Editor->setCurrentCharFormat(actual);
    });
    for (const auto &k : kColores) {
        QPixmap p(14, 14);
        p.fill(QColor(QLatin1String(k.rgb)));
        QAction *a = colores->addAction(QIcon(p), QLatin1String(k.nombre));
        const QColor color(QLatin1String(k.rgb));
        // The colour is captured by value for each menu item.
        connect(a, &QAction::triggered, this, [this, color] {
            QTextCharFormat f;
            f.setForeground(color);
            mezclaFormato(f);
        });
    }
    btColor->setMenu(colores);
    formato->addWidget(btColor);
    formato->addSeparator();
    aIzquierda = accion(formato, "aIzquierda", "582", "format-justify-left", QStyle::SP_ArrowLeft);
    aCentro = accion(formato, "aCentro", "583", "format-justify-center", QStyle::SP_ArrowUp);
    aDerecha = accion(formato, "aDerecha", "584", "format-justify-right", QStyle::SP_ArrowRight);
    aJustificar = accion(formato, "aJustificar", "585", "format-justify-fill", QStyle::SP_ArrowDown);
    // The group is exclusive, so only one alignment is checked at a time.
    auto *alineacion = new QActionGroup(this);
    for (QAction *a : {aIzquierda, aCentro, aDerecha, aJustificar}) {
        a->setCheckable(true);
        alineacion->addAction(a);
    }
    aVinetas = accion(formato, "aVinetas", "586", "format-list-unordered", QStyle::SP_FileDialogListView);
    aVinetas->setCheckable(true);
    formato->addSeparator();
    btFields = new QToolButton(formato);
    btFields->setObjectName(QStringLiteral("btFields"));
    btFields->setToolTip(QStringLiteral("190"));
    btFields->setText(QStringLiteral("[ ]"));
    btFields->setIcon(icono("insert-text", QStyle::SP_FileDialogDetailedView));
    btFields->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Hiding the widget alone would leave its toolbar slot. The returned action controls its
    // visibility, so it is named for abre and abreTexto to find.
    QAction *campos = formato->addWidget(btFields);
    campos->setObjectName(QStringLiteral("btFieldsAccion"));

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    v->addWidget(barra);
    v->addWidget(formato);
    v->addWidget(Editor, 1);
    v->addWidget(StatusBar1);
    resize(720, 520);

    connect(aAbrir, &QAction::triggered, this, &TFEditMail::abrirArchivo);
    // The lambda drops guarda's bool result, which triggered cannot take.
    connect(aGuardar, &QAction::triggered, this, [this] { guarda(); });
    connect(aImprimir, &QAction::triggered, this, &TFEditMail::imprimir);
    connect(aCortar, &QAction::triggered, Editor, &QTextEdit::cut);
    connect(aCopiar, &QAction::triggered, Editor, &QTextEdit::copy);
    connect(aPegar, &QAction::triggered, Editor, &QTextEdit::paste);
    connect(aDeshacer, &QAction::triggered, Editor, &QTextEdit::undo);
    connect(aRehacer, &QAction::triggered, Editor, &QTextEdit::redo);
    connect(aBuscar, &QAction::triggered, this, &TFEditMail::buscar);
    connect(aImagen, &QAction::triggered, this, &TFEditMail::insertaImagen);
    // Cut and copy follow whether there is a selection.
    connect(Editor, &QTextEdit::copyAvailable, aCortar, &QAction::setEnabled);
    connect(Editor, &QTextEdit::copyAvailable, aCopiar, &QAction::setEnabled);
    connect(Editor, &QTextEdit::undoAvailable, aDeshacer, &QAction::setEnabled);
    connect(Editor, &QTextEdit::redoAvailable, aRehacer, &QAction::setEnabled);
    // Paste follows the clipboard, since its content can change outside the editor.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { aPegar->setEnabled(Editor->canPaste()); });
    // on is the checked state after the click.
    connect(aNegrita, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mezclaFormato(f);
    });
    connect(aCursiva, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mezclaFormato(f);
    });
    connect(aSubrayado, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mezclaFormato(f);
    });
    // textActivated fires only on the user's choice. setCurrentFont in formatoActual therefore
    // does not reapply a font.
    connect(cbFuente, &QFontComboBox::textActivated, this, [this](const QString &familia) {
        QTextCharFormat f;
        f.setFontFamilies({familia});
        mezclaFormato(f);
    });
    // The size is applied when editing ends, not at each step. setValue in formatoActual does not
    // emit this signal.
    connect(cbTamano, &QSpinBox::editingFinished, this, [this] {
        QTextCharFormat f;
        f.setFontPointSize(cbTamano->value());
        mezclaFormato(f);
    });
    auto alinea = [this](QAction *a, Qt::Alignment al) {
        connect(a, &QAction::triggered, this, [this, al] { Editor->setAlignment(al); });
    };
    // AlignAbsolute makes left and right literal, whatever the layout direction.
    alinea(aIzquierda, Qt::AlignLeft | Qt::AlignAbsolute);
    alinea(aCentro, Qt::AlignHCenter);
    alinea(aDerecha, Qt::AlignRight | Qt::AlignAbsolute);
    alinea(aJustificar, Qt::AlignJustify);
    connect(aVinetas, &QAction::triggered, this, [this](bool on) {
        QTextCursor c = Editor->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList *l = c.currentList()) {
            QTextBlockFormat b = c.blockFormat();
            l->remove(c.block());
            b.setIndent(0);
            c.setBlockFormat(b);
        }
    });
    connect(btFields, &QToolButton::clicked, this, &TFEditMail::btFieldsClick);
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, &TFEditMail::formatoActual);
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TFEditMail::actualizaEstado);
    connect(Editor->document(), &QTextDocument::modificationChanged, this, &TFEditMail::actualizaEstado);

    traduce(this);
    // Signals report only changes, so the starting states are set here.
    aCortar->setEnabled(false);
    aCopiar->setEnabled(false);
    aDeshacer->setEnabled(false);
    aRehacer->setEnabled(false);
    aPegar->setEnabled(Editor->canPaste());
    actualizaEstado();
}

void TFEditMail::carga(const QString &texto)
{
    // Texts that look like HTML load as rich text; anything else loads as plain text.
    if (Qt::mightBeRichText(texto))
        Editor->setHtml(texto);
    else
        Editor->setPlainText(texto);
    // The load cannot be undone, and it does not count as a modification, so closing right after
    // asks nothing.
    Editor->document()->clearUndoRedoStacks();
    Editor->document()->setModified(false);
    m_guardado = false;
    Editor->moveCursor(QTextCursor::Start);
    actualizaEstado();
}

void TFEditMail::abre(Dataset *ds, const QString &campo, const QString &titulo, int modoCampos)
{
    // Detached first: nothing of the previous binding may reach the new one.
    m_ds = nullptr;
    m_campo = campo;
    m_titulo = titulo;
    // A null, closed or empty dataset loads an empty text.
    carga(ds && ds->isOpen() && !ds->isEmpty() ? ds->field(campo).asString() : QString());
    // The dataset is bound only after the load, so loading cannot write to it.
    m_ds = ds;
    setWindowTitle(campo + QStringLiteral(" - ") + titulo);
    // The fields button shows only when modoCampos is 1. Both the widget and its toolbar action
    // follow that setting.
    btFields->setVisible(modoCampos == 1);
    for (QAction *a : btFields->parentWidget()->actions())
        if (a->objectName() == QLatin1String("btFieldsAccion")) a->setVisible(modoCampos == 1);
    Editor->setReadOnly(false);
}

void TFEditMail::abreTexto(const QString &html, const QString &titulo)
{
    // Unbound: guarda only marks the text as saved, and the caller reads html().
    m_ds = nullptr;
    m_campo.clear();
    m_titulo = titulo;
    carga(html);
    setWindowTitle(titulo);
    for (QAction *a : btFields->parentWidget()->actions())
        if (a->objectName() == QLatin1String("btFieldsAccion")) a->setVisible(false);
    Editor->setReadOnly(false);
}

QString TFEditMail::html() const
{
    // An empty document gives an empty string instead of Qt's HTML skeleton.
    return Editor->document()->isEmpty() ? QString() : Editor->toHtml();
}

QString TFEditMail::textoPlano() const
{
    return Editor->toPlainText();
}

bool TFEditMail::modificado() const
{
    return Editor->document()->isModified();
}

bool TFEditMail::guarda()
{
    if (m_ds) {
        Dataset *ds = m_ds;
        // Fails when the dataset is closed, or empty with no pending edit or insert.
        if (!ds->isOpen() || (ds->isEmpty() && !ds->isEditing())) return false;
        // propio means the editor started the edit. Only then does it post, and on failure cancel.
        // When the caller is already editing, the value is set and left for the caller to post.
        const bool propio = !ds->isEditing();
        if (propio && !ds->edit()) return false;
        ds->field(m_campo).setValue(html());
        if (propio && !ds->post()) {
            if (ds->isEditing()) ds->cancel();
            return false;
        }
    }
    Editor->document()->setModified(false);
    m_guardado = true;
    return true;
}

bool TFEditMail::puedeCerrar()
{
    // Returns true (may close) when there are no unsaved changes.
    if (!modificado()) return true;
    // Yes closes only if saving works. No discards by clearing the modified flag. Cancel keeps the
    // window open and returns focus to the text.
    switch (Question(buscaTraduccion(183) + QLatin1Char(' ') + m_titulo + QLatin1Char('?'))) {
    case Answer::Yes:
        return guarda();
    case Answer::No:
        Editor->document()->setModified(false);
        return true;
    case Answer::Cancel:
        break;
    }
    Editor->setFocus();
    return false;
}

void TFEditMail::done(int r)
{
    // m_cerrando is set while closeEvent runs. QDialog::closeEvent ends in done through reject, so
    // the question already answered there is not asked again.
    if (!m_cerrando && !puedeCerrar()) return;
    QDialog::done(r);
}

void TFEditMail::closeEvent(QCloseEvent *e)
{
    if (!puedeCerrar()) {
        e->ignore();
        return;
    }
    m_cerrando = true;
    QDialog::closeEvent(e);
    m_cerrando = false;
}

void TFEditMail::insertaMarcador(const QString &etiqueta)
{
    // Inserts the field tag in square brackets at the cursor, replacing any selection.
    Editor->textCursor().insertText(QLatin1Char('[') + etiqueta + QLatin1Char(']'));
    Editor->setFocus();
}

void TFEditMail::btFieldsClick()
{
    TFBscCamposCombinacion picker(this);
    if (picker.exec() != QDialog::Accepted) return;
    // The row is put in edit when the text is saved, as for any other change.
    insertaMarcador(picker.etiqueta());
}

void TFEditMail::mezclaFormato(const QTextCharFormat &f)
{
    QTextCursor c = Editor->textCursor();
    // With no selection the format goes to the whole word under the cursor. Bold with the cursor
    // inside "hola" makes all of "hola" bold.
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    // Merged into the current format too, so text typed next carries it.
    Editor->mergeCurrentCharFormat(f);
    Editor->setFocus();
}

void TFEditMail::formatoActual(const QTextCharFormat &f)
{
    // Counts as bold for any weight of Bold or heavier.
    aNegrita->setChecked(f.fontWeight() >= QFont::Bold);
    aCursiva->setChecked(f.fontItalic());
    aSubrayado->setChecked(f.fontUnderline());
    // The size and the font family are updated only when the format sets them.
    if (f.fontPointSize() > 0) cbTamano->setValue(qRound(f.fontPointSize()));
    if (!f.fontFamilies().toStringList().isEmpty())
        cbFuente->setCurrentFont(QFont(f.fontFamilies().toStringList().first()));
}

void TFEditMail::actualizaEstado()
{
    const QTextCursor c = Editor->textCursor();
    // Line and column are 1-based. The start of the third line reads "Line:   3  Col:   1".
    QString s = QString::asprintf("Line: %3d  Col: %3d", c.blockNumber() + 1, c.positionInBlock() + 1);
    if (modificado()) s += QStringLiteral("    Modified");
    StatusBar1->setText(s);
    const Qt::Alignment al = Editor->alignment();
    // Centre is tested first, then right, then justify. Anything else, including plain left,
    // checks the left action.
    if (al & Qt::AlignHCenter)
        aCentro->setChecked(true);
    else if (al & Qt::AlignRight)
        aDerecha->setChecked(true);
    else if (al & Qt::AlignJustify)
        aJustificar->setChecked(true);
    else
        aIzquierda->setChecked(true);
    aVinetas->setChecked(c.currentList() != nullptr);
}

void TFEditMail::abrirArchivo()
{
    const QString f =
        QFileDialog::getOpenFileName(this, QString(), QCoreApplication::applicationDirPath(),
                                     QStringLiteral("HTML (*.html *.htm);;Text (*.txt);;* (*)"));
    if (f.isEmpty()) return;
    QFile file(f);
    if (!file.open(QIODevice::ReadOnly)) {
        mensaje(buscaTraduccion(6503).arg(f) + QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
        return;
    }
    // Read as UTF-8. A ".txt" file loads as plain text; any other file loads as HTML.
    const QString texto = QString::fromUtf8(file.readAll());
    if (f.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        Editor->setPlainText(texto);
    else
        Editor->setHtml(texto);
    // Marked modified so closing asks to save the loaded text.
    Editor->document()->setModified(true);
}

void TFEditMail::insertaImagen()
{
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (f.isEmpty()) return;
    QImageReader r(f);
    QImage img = r.read();
    if (img.isNull()) {
        mensaje(buscaTraduccion(6503).arg(f) + QStringLiteral(" (") + r.errorString() + QLatin1Char(')'));
        return;
    }
    // The picture travels inside the text (stored in the database, mailed as HTML), so it is
    // embedded rather than linked to a file of this workstation.
    if (img.width() > 1600) img = img.scaledToWidth(1600, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // The PNG data URL is also the resource name. The document shows the picture without reading a
    // file, and toHtml writes the data URL as its source.
    const QString url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    Editor->document()->addResource(QTextDocument::ImageResource, QUrl(url), img);
    QTextImageFormat fmt;
    fmt.setName(url);
    fmt.setWidth(img.width());
    fmt.setHeight(img.height());
    Editor->textCursor().insertImage(fmt);
}

void TFEditMail::buscar()
{
    bool ok = false;
    const QString t = QInputDialog::getText(this, buscaTraduccion(188), buscaTraduccion(188),
                                            QLineEdit::Normal, Editor->textCursor().selectedText(), &ok);
    // A cancelled dialog or an empty search text does nothing.
    if (!ok || t.isEmpty()) return;
    // Searches forward from the cursor, starting with the preset selected text.
    if (!Editor->find(t)) {
        // From the top once more before giving up.
        Editor->moveCursor(QTextCursor::Start);
        Editor->find(t);
    }
}

void TFEditMail::imprimir()
{
    QPrinter printer;
    QPrintDialog d(&printer, this);
    if (d.exec() == QDialog::Accepted) Editor->print(&printer);
}

// ------------------------------------------------------------------ openers

TFEditMail *abreWP(Dataset *ds, const QString &campo, const QString &titulo, int modoCampos)
{
    TFEditMail *w = kept();
    if (!w) {
        w = new TFEditMail;
        // The window is not deleted when closed, so the kept pointer survives and later calls
        // rebind it with abre.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        kept() = w;
    }
    w->abre(ds, campo, titulo, modoCampos);
    // Its callers are modal windows: the editor stays reachable over them.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

QString abreWPModal(Dataset *ds, const QString &campo, const QString &titulo)
{
    TFEditMail w(QApplication::activeWindow());
    // Runs without the fields button (modoCampos 0) and returns the editor's plain text after
    // exec.
    w.abre(ds, campo, titulo, 0);
    w.exec();
    return w.textoPlano();
}

QString editaTextoRico(const QString &html, const QString &titulo, bool *aceptado)
{
    TFEditMail w(QApplication::activeWindow());
    w.abreTexto(html, titulo);
    // Kept: saved with the save button or "yes" to the closing question.
    w.exec();
    const bool ok = w.guardado();
    // aceptado is optional. Without a save the caller gets its own html back unchanged.
    if (aceptado) *aceptado = ok;
    return ok ? w.html() : html;
}
