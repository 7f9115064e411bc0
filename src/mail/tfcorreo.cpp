/*
 * The desktop-mail dialog, from a mail store to the current document's file. abreRaiz reads a
 * store's folder tree into the tree widget and a flat node list, and choosing a tree item opens
 * that node's folder into the ModeloMensajes table. Choosing a row parses the raw message into
 * body text and an attachment list. The model holds the open BuzonCorreo and a vector that maps
 * view rows to mailbox positions, so sorting only permutes that vector. The raw bytes and the
 * parsed message are what OK and the attachment menu file into the ZDoc row through ponDatosDoc,
 * or save to disk.
 */
#include "tfcorreo.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"
#include "mail/lib01_docs.h"
#include "shell/traduce.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// The messages of one folder; a row's headers are read when the row is first painted.
class ModeloMensajes : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The open mailbox. abreCarpeta replaces it by moving in a new one, and vacia resets it to an
    // empty one.
    BuzonCorreo buzon;
    // Maps view rows to mailbox indexes. For example, orden {2, 0, 1} means view row 0 shows
    // message 2.
    QVector<int> orden;
    // The last sorted column, or -1 when unsorted. Together with descendente it decides whether
    // the next click on a header reverses the order.
    int columnaOrden = -1;
    bool descendente = false;

    // Sets the identity order over buzon.cuenta() messages, so 3 messages give {0, 1, 2}, and
    // forgets the sort so the next header click sorts ascending. The reset signals also trigger
    // filaElegida in the dialog.
    void carga()
    {
        beginResetModel();
        orden.resize(buzon.cuenta());
        for (int i = 0; i < orden.size(); ++i)
            orden[i] = i;
        columnaOrden = -1;
        descendente = false;
        endResetModel();
    }
    // Drops the mailbox and all its rows. The sort column and direction are left as they are;
    // carga clears them on the next load.
    void vacia()
    {
        beginResetModel();
        buzon = BuzonCorreo();
        orden.clear();
        endResetModel();
    }
    int rowCount(const QModelIndex &p = QModelIndex()) const override
    {
        // A flat table: only the invisible root has rows.
        return p.isValid() ? 0 : orden.size();
    }
    int columnCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : 4; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // t is indexed directly by the section, which columnCount limits to 0..3.
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
        static const char *t[] = {"De", "Asunto", "Recibido", "Para"};
        return QString::fromUtf8(t[s]);
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole || !i.isValid()) return QVariant();
        // The view row goes through orden to the mailbox index. cabecera is reached through a
        // const_cast because data() is const.
        const CabeceraCorreo &c = const_cast<BuzonCorreo &>(buzon).cabecera(orden[i.row()]);
        switch (i.column()) {
        case 0:
            return c.de;
        case 1:
            return c.asunto;
        case 2:
            // Shown in local time in the user's short locale format. The sort compares the
            // QDateTime itself, not this text.
            return QLocale().toString(c.fecha.toLocalTime(), QLocale::ShortFormat);
        default:
            // Column 3 and any other column fall here.
            return c.para;
        }
    }
    // The Qt::SortOrder argument is ignored: the direction comes only from the toggle. Header
    // clicks always pass AscendingOrder.
    void sort(int col, Qt::SortOrder) override
    {
        // The same column again reverses the order; another one sorts ascending.
        descendente = col == columnaOrden ? !descendente : false;
        columnaOrden = col;
        // Every header is read before comparing, so the comparator works on the whole mailbox.
        buzon.leeTodasLasCabeceras();
        // The reset brackets the permutation because any row may move.
        beginResetModel();
        // A stable sort keeps rows with equal keys in their previous order. Sorting by subject
        // after sorting by sender therefore keeps each subject's messages ordered by sender.
        std::stable_sort(orden.begin(), orden.end(), [this, col](int a, int b) {
            const CabeceraCorreo &x = buzon.cabecera(a), &y = buzon.cabecera(b);
            int r = 0;
            if (col == 2)
                r = x.fecha < y.fecha ? -1 : y.fecha < x.fecha ? 1 : 0; // by time, not by its text
            else {
                const QString &s = col == 0 ? x.de : col == 1 ? x.asunto : x.para;
                const QString &t = col == 0 ? y.de : col == 1 ? y.asunto : y.para;
                // Case-insensitive, so "abc" and "ABC" compare equal and keep their previous
                // relative order.
                r = s.compare(t, Qt::CaseInsensitive);
            }
            // Equal keys (r == 0) return false in both directions, which keeps a strict weak
            // ordering for ascending and descending alike.
            return descendente ? r > 0 : r < 0;
        });
        endResetModel();
    }
};

namespace {
// The item data role that holds a tree node's index into m_nodos.
constexpr int kNodoRole = Qt::UserRole + 1;
}

// The model is a child of the dialog, so Qt deletes it with the dialog.
TFCorreo::TFCorreo(QWidget *parent) : QDialog(parent), m_modelo(new ModeloMensajes(this))
{
    setObjectName(QStringLiteral("FCorreo"));
    setWindowTitle(QStringLiteral("6608"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(980, 640);
    // The document ID is taken once, from the ZDoc row current when the dialog is built. It stays
    // 0 when there is no row, which keeps OK and attachment filing disabled.
    if (Datos() && Datos()->ZDoc->isOpen() && !Datos()->ZDoc->isEmpty())
        m_idDoc = Datos()->ZDoc->field(QStringLiteral("ID")).asInteger();

    edRaiz = new QLineEdit(this);
    edRaiz->setObjectName(QStringLiteral("edRaiz"));
    edRaiz->setReadOnly(true);
    btRaiz = new QToolButton(this);
    btRaiz->setObjectName(QStringLiteral("btRaiz"));
    btRaiz->setText(QStringLiteral("…"));
    btRaiz->setToolTip(QStringLiteral("6626"));
    btRaiz->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    tvFolders = new QTreeWidget(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderHidden(true);
    lvItems = new QTableView(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setModel(m_modelo);
    lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->verticalHeader()->hide();
    // Row height follows the font, with 6 pixels of padding.
    lvItems->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lvItems->horizontalHeader()->setSectionsClickable(true);
    lvItems->horizontalHeader()->setStretchLastSection(true);
    lvItems->setWordWrap(false);
    for (auto [c, w] : {std::pair{0, 160}, {1, 300}, {2, 160}, {3, 140}})
        lvItems->setColumnWidth(c, w);
    memoItem = new QPlainTextEdit(this);
    memoItem->setObjectName(QStringLiteral("memoItem"));
    memoItem->setReadOnly(true);
    lvAttachments = new QListWidget(this);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    lvAttachments->setMaximumHeight(90);
    lbEstado = new QLabel(this);
    lbEstado->setObjectName(QStringLiteral("lbEstado"));
    btOk = new QPushButton(QStringLiteral("183"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setEnabled(false);
    btOk->setAutoDefault(false);
    btFin = new QPushButton(QStringLiteral("6"), this);
    btFin->setObjectName(QStringLiteral("btFin"));
    btFin->setAutoDefault(false);

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(edRaiz, 1);
    arriba->addWidget(btRaiz);
    auto *derecha = new QSplitter(Qt::Vertical, this);
    derecha->addWidget(lvItems);
    auto *abajo = new QWidget(derecha);
    auto *va = new QVBoxLayout(abajo);
    va->setContentsMargins(0, 0, 0, 0);
    va->addWidget(memoItem, 1);
    va->addWidget(lvAttachments);
    derecha->addWidget(abajo);
    auto *centro = new QSplitter(Qt::Horizontal, this);
    centro->addWidget(tvFolders);
    centro->addWidget(derecha);
    centro->setSizes({230, 750});
    auto *botones = new QHBoxLayout;
    botones->addWidget(lbEstado, 1);
    botones->addWidget(btOk);
    botones->addWidget(btFin);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addWidget(centro, 1);
    lay->addLayout(botones);

    // The save action lives on the attachment list with a widget shortcut, so Ctrl+S works only
    // while that list has focus.
    auto *guarda = new QAction(QStringLiteral("6627"), lvAttachments);
    guarda->setObjectName(QStringLiteral("acGuardaAdjunto"));
    guarda->setShortcut(QKeySequence::Save);
    guarda->setShortcutContext(Qt::WidgetShortcut);
    lvAttachments->addAction(guarda);
    // (-1, -1) tells menuAdjuntos to save at once without showing a menu.
    connect(guarda, &QAction::triggered, this, [this] { menuAdjuntos(QPoint(-1, -1)); });
    connect(lvAttachments, &QListWidget::customContextMenuRequested, this, &TFCorreo::menuAdjuntos);
    connect(btRaiz, &QToolButton::clicked, this, [this] {
        // The current root is offered as the starting directory. Cancelling returns an empty
        // string and leaves everything as it was.
        const QString r = QFileDialog::getExistingDirectory(this, buscaTraduccion(6626), edRaiz->text());
        if (!r.isEmpty()) abreRaiz(r);
    });
    // The index stored in the item is checked against m_nodos before use. Clearing the tree can
    // emit this with a null item, which is ignored.
    connect(tvFolders, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *it) {
        if (!it) return;
        const int n = it->data(0, kNodoRole).toInt();
        if (n >= 0 && n < m_nodos.size()) abreCarpeta(m_nodos[n]);
    });
    connect(lvItems->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { m_modelo->sort(c, Qt::AscendingOrder); });
    // Both a new current row and a model reset refresh the message panes. After a reset there is
    // no current index, so the panes and OK are cleared.
    connect(lvItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFCorreo::filaElegida);
    connect(m_modelo, &QAbstractItemModel::modelReset, this, &TFCorreo::filaElegida);
    connect(btOk, &QPushButton::clicked, this, [this] {
        // The dialog is accepted only when filing succeeded. On failure the error has already been
        // shown and the dialog stays open.
        if (btOkClick()) accept();
    });
    connect(btFin, &QPushButton::clicked, this, &QDialog::reject);
    traduce(this);

    QString raiz;
    if (Datos()) {
        // The remembered root is read from the user's section named after the object, "FCorreo". A
        // database error is ignored, and the code falls back to the default place.
        try {
            raiz = Datos()->leeSeccion(objectName()).value(QStringLiteral("Raiz"));
        } catch (const DbError &) {
        }
    }
    if (raiz.isEmpty()) raiz = raizPorDefecto();
    // When no default place exists either, the tree stays empty until the user picks a root.
    if (!raiz.isEmpty()) abreRaiz(raiz);
}

TFCorreo::~TFCorreo() = default;

// Candidates are tried in order, and the first existing directory wins.
QString TFCorreo::raizPorDefecto()
{
    const QString home = QDir::homePath();
    for (const QString &r : {home + QStringLiteral("/Maildir"), home + QStringLiteral("/Mail"),
                             home + QStringLiteral("/.local/share/evolution/mail/local"),
                             home + QStringLiteral("/.local/share/local-mail")})
        if (QFileInfo(r).isDir()) return r;
    // Thunderbird's local folders in the first profile that has them.
    const QDir tb(home + QStringLiteral("/.thunderbird"));
    // Profiles are scanned in the order entryList gives, and the first one with local folders is
    // used.
    for (const QString &perfil : tb.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString r = tb.filePath(perfil + QStringLiteral("/Mail/Local Folders"));
        if (QFileInfo(r).isDir()) return r;
    }
    return QString();
}

// Everything from a previous root is cleared first, so no old node index or mailbox survives into
// the new tree.
void TFCorreo::abreRaiz(const QString &ruta)
{
    edRaiz->setText(ruta);
    tvFolders->clear();
    m_nodos.clear();
    m_modelo->vacia();
    // The tree is built depth-first from the store's root folder.
    const CarpetaCorreo arbol = leeArbolCorreo(ruta);
    // Each node keeps the index of its folder; the folders are copied flat.
    std::function<void(const CarpetaCorreo &, QTreeWidgetItem *)> pon = [&](const CarpetaCorreo &c,
                                                                            QTreeWidgetItem *padre) {
        auto *it = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(tvFolders);
        it->setText(0, c.nombre);
        // The index is taken before the append, so it equals the folder's position in m_nodos. In
        // preorder the root gets 0, its first child 1, and that child's first child 2.
        it->setData(0, kNodoRole, m_nodos.size());
        it->setIcon(0, QIcon::fromTheme(c.tipo == CarpetaCorreo::Contenedor ? QStringLiteral("folder")
                                                                            : QStringLiteral("folder-mail"),
                                        QIcon::fromTheme(QStringLiteral("folder"))));
        // The stored copy has no children. abreCarpeta needs only the node itself, and the tree
        // widget keeps the shape.
        CarpetaCorreo plano = c;
        plano.hijas.clear();
        m_nodos.append(plano);
        for (const CarpetaCorreo &h : c.hijas)
            pon(h, it);
    };
    pon(arbol, nullptr);
    tvFolders->expandAll();
    if (Datos()) {
        try {
            // The root is remembered even when its tree is empty. Database errors while saving it
            // are ignored.
            Datos()->grabaSeccion(objectName(), {{QStringLiteral("Raiz"), ruta}});
        } catch (const DbError &) {
        }
    }
}

// The message panes and OK are cleared first, whatever the outcome. A container node just empties
// the table and counts as success.
bool TFCorreo::abreCarpeta(const CarpetaCorreo &c)
{
    memoItem->clear();
    lvAttachments->clear();
    btOk->setEnabled(false);
    lbEstado->clear();
    if (c.tipo == CarpetaCorreo::Contenedor) {
        m_modelo->vacia();
        return true;
    }
    QString error;
    BuzonCorreo b;
    // On failure the error is shown twice: in the status label and in a message box. The table is
    // emptied so no rows of the previous folder remain.
    if (!b.abre(c, &error)) {
        m_modelo->vacia();
        lbEstado->setText(error);
        mensaje(error);
        return false;
    }
    // The model takes over the opened mailbox, and carga resets its order to the identity.
    m_modelo->buzon = std::move(b);
    m_modelo->carga();
    return true;
}

// Returns the mailbox index of the current view row, through orden, or -1 when no row is current.
int TFCorreo::filaActual() const
{
    const QModelIndex i = lvItems->selectionModel()->currentIndex();
    return i.isValid() && i.row() < m_modelo->orden.size() ? m_modelo->orden[i.row()] : -1;
}

// Clears the previous message first, so OK can never file a message that is no longer shown. OK
// needs both a row and a document ID.
void TFCorreo::filaElegida()
{
    memoItem->clear();
    lvAttachments->clear();
    m_bruto.clear();
    m_mensaje = MensajeCorreo();
    const int i = filaActual();
    btOk->setEnabled(i >= 0 && m_idDoc > 0);
    if (i < 0) return;
    QString error;
    // An empty result counts as failure. The reason goes to the status label, and OK stays
    // disabled.
    m_bruto = m_modelo->buzon.mensaje(i, &error);
    if (m_bruto.isEmpty()) {
        lbEstado->setText(error);
        btOk->setEnabled(false);
        return;
    }
    m_mensaje = parseaMensaje(m_bruto);
    memoItem->setPlainText(m_mensaje.cuerpo);
    for (const AdjuntoCorreo &a : m_mensaje.adjuntos)
        lvAttachments->addItem(nombreSeguroAdjunto(a.nombre));
    memoItem->moveCursor(QTextCursor::Start);
}

// Stores the raw message bytes as received, not re-encoded, under the name "mensaje.eml" for the
// document's ID.
bool TFCorreo::btOkClick()
{
    if (m_bruto.isEmpty() || m_idDoc <= 0) return false;
    QString error;
    // A message file of the desktop's mail programs: RFC 822 text, opened by any of them.
    if (!ponDatosDoc(Datos()->db(), carpetaPrograma(), m_idDoc, m_bruto, QStringLiteral("mensaje.eml"),
                     &error)) {
        // Filing errors are shown with translated title 606 and return false, which keeps the
        // dialog open.
        MostrarError(buscaTraduccion(606), error);
        return false;
    }
    return true;
}

// Same path as btOkClick, but stores attachment i's bytes under its sanitised name.
bool TFCorreo::archivaAdjunto(int i)
{
    if (i < 0 || i >= m_mensaje.adjuntos.size() || m_idDoc <= 0) return false;
    const AdjuntoCorreo &a = m_mensaje.adjuntos[i];
    QString error;
    if (!ponDatosDoc(Datos()->db(), carpetaPrograma(), m_idDoc, a.datos, nombreSeguroAdjunto(a.nombre),
                     &error)) {
        MostrarError(buscaTraduccion(606), error);
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A short write,
// where the count differs from the size, or a failed commit leaves any existing file untouched and
// reports the error.
bool TFCorreo::guardaAdjunto(int i, const QString &ruta)
{
    if (i < 0 || i >= m_mensaje.adjuntos.size() || ruta.isEmpty()) return false;
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(m_mensaje.adjuntos[i].datos) != m_mensaje.adjuntos[i].datos.size() || !f.commit()) {
        mensaje(buscaTraduccion(6622) + ruta + QStringLiteral(": ") + f.errorString());
        return false;
    }
    return true;
}

// Acts only when there is both a current attachment and a current message.
void TFCorreo::menuAdjuntos(const QPoint &p)
{
    const int i = lvAttachments->currentRow();
    if (i < 0 || filaActual() < 0) return;
    // Proposes the sanitised attachment name in the home directory. A cancelled dialog saves
    // nothing.
    const auto guardar = [this, i] {
        const QString propuesto =
            QDir::homePath() + QLatin1Char('/') + nombreSeguroAdjunto(m_mensaje.adjuntos[i].nombre);
        const QString ruta = QFileDialog::getSaveFileName(this, buscaTraduccion(6627), propuesto,
                                                          QStringLiteral("All files (*.*)"));
        if (!ruta.isEmpty()) guardaAdjunto(i, ruta);
    };
    // The keyboard shortcut's sentinel position: save directly, with no menu.
    if (p == QPoint(-1, -1)) {
        guardar();
        return;
    }
    QMenu m(this);
    m.addAction(buscaTraduccion(6627), this, guardar);
    // Filing an attachment accepts and closes the dialog when it succeeds, like OK does.
    QAction *archiva = m.addAction(buscaTraduccion(6628), this, [this, i] {
        if (archivaAdjunto(i)) accept();
    });
    // Filing needs the document ID taken in the constructor.
    archiva->setEnabled(m_idDoc > 0);
    // The request position is in viewport coordinates, so it is mapped from the viewport to global
    // coordinates.
    m.exec(lvAttachments->viewport()->mapToGlobal(p));
}
