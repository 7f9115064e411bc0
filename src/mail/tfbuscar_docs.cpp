/*
 * Adapts the TFBuscar picker to filed documents in three variants, which differ in the SQL
 * condition they set and the values a new document gets: by record (ID_FICHA), by source (ORIGEN
 * and TIPO) and by remittance (REMESA). A prepara call stores the context in m_idFicha, m_tipo and
 * m_origen and sets the condition. It has to come before exec so that the list and nuevaFicha use
 * that context. Each variant keeps one window in a static QPointer handed to instanciaDe, and the
 * abreDocumentos functions prepare that window and run it modally.
 */
#include "tfbuscar_docs.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "mail/lib01_docs.h"
#include "shell/tfprincipal.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

TFBuscarDocFic::TFBuscarDocFic(QWidget *parent) : TFBuscarDocFic(QStringLiteral("FBuscarDocFic"), parent) {}

TFBuscarDocFic::TFBuscarDocFic(const QString &nombre, QWidget *parent) : TFBuscar(nombre, parent)
{
    setWindowTitle(QStringLiteral("544"));
    btVer = ToolBar->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("333"));
    btVer->setObjectName(QStringLiteral("btVer"));
    btVer->setToolTip(QStringLiteral("333"));
    connect(btVer, &QAction::triggered, this, &TFBuscarDocFic::btVerClick);
    // The view button follows the rows however the list changes (reload, one row re-read).
    QAbstractItemModel *m = smDBGridUI->model();
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m, senal, this, &TFBuscarDocFic::actualizaVer);
    connect(m, &QAbstractItemModel::modelReset, this, &TFBuscarDocFic::actualizaVer);
    connect(m, &QAbstractItemModel::layoutChanged, this, &TFBuscarDocFic::actualizaVer);
    // The first column carries the picture of the file's kind beside its text.
    smDBGridUI->pintaCelda = [this](QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) {
        // Returning false leaves the cell to default painting: when there is no list, the list is
        // closed, the cell is in another column, there is no EXT field, or the extension has no
        // icon.
        if (!lista() || !lista()->isOpen() || idx.column() != primeraColumnaVisible()) return false;
        const int ext = lista()->fieldIndex(QStringLiteral("EXT"));
        if (ext < 0) return false;
        const QString icono = iconoExtensionDoc(lista()->valueAt(idx.row(), ext).toString());
        if (icono.isEmpty()) return false;
        return pintaConIcono(p, opt, TFPrincipal::imagen(icono));
    };
}

// Walks the header in visual order and returns the logical index of the first section that is not
// hidden, so the icon follows the leftmost column on screen. If logical column 3 is dragged to the
// front, the result is 3. The result is -1 when every column is hidden, and no cell matches that.
int TFBuscarDocFic::primeraColumnaVisible() const
{
    const QHeaderView *h = smDBGridUI->view()->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c)) return c;
    }
    return -1;
}

TFBuscarDocFic *TFBuscarDocFic::instancia(QWidget *parent)
{
    static QPointer<TFBuscarDocFic> p;
    return instanciaDe(p, parent);
}

void TFBuscarDocFic::preparaFicha(int idFicha, int tipo, int origen, const QString &nombre)
{
    m_nombre = nombre;
    m_idFicha = idFicha;
    m_tipo = tipo;
    m_origen = origen;
    // For example, record 42 gives the condition " ID_FICHA = 42".
    setCondicion(QStringLiteral(" ID_FICHA = ") + QString::number(idFicha));
}

void TFBuscarDocFic::FormShow()
{
    TFBuscar::FormShow();
    // The record's name is appended only when preparaFicha was given one.
    if (!m_nombre.isEmpty()) setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_nombre);
    actualizaVer();
}

void TFBuscarDocFic::actualizaVer()
{
    btVer->setEnabled(lista() && lista()->isOpen() && !lista()->isEmpty());
}

void TFBuscarDocFic::nuevaFicha()
{
    // The context fields are written to ZDoc, the dataset datasetFicha returns, after nuevoDoc has
    // run.
    nuevoDoc();
    Dataset *z = Datos()->ZDoc;
    z->field(QStringLiteral("ID_FICHA")).setValue(m_idFicha);
    z->field(QStringLiteral("TIPO")).setValue(m_tipo);
    z->field(QStringLiteral("ORIGEN")).setValue(m_origen);
}

bool TFBuscarDocFic::buscaFicha()
{
    // Reads the ID from the current list row and returns buscaDoc's result.
    return buscaDoc(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarDocFic::datasetFicha() const
{
    return Datos()->ZDoc;
}

void TFBuscarDocFic::borraFicha(Dataset *)
{
    // The picker has asked already; the data module does not ask again.
    borraDocConfirmado();
}

void TFBuscarDocFic::btVerClick()
{
    Dataset *l = lista();
    if (!l || !l->isOpen() || l->isEmpty()) return;
    const QDate fecha = l->field(QStringLiteral("FECHA")).asDate();
    // The file is looked up by its NOMBRE under the year of its FECHA; when FECHA is not a valid
    // date, the current year is used.
    abreDoc(QString::number(fecha.isValid() ? fecha.year() : QDate::currentDate().year()),
            l->field(QStringLiteral("NOMBRE")).asString());
}

TFBuscarDoc::TFBuscarDoc(QWidget *parent) : TFBuscarDocFic(QStringLiteral("FBuscarDoc"), parent) {}

TFBuscarDoc *TFBuscarDoc::instancia(QWidget *parent)
{
    static QPointer<TFBuscarDoc> p;
    return instanciaDe(p, parent);
}

void TFBuscarDoc::preparaOrigen(int tipo, int origen, int idFicha)
{
    // Clearing the name keeps FormShow from adding one to the caption. The condition below reads "
    // ORIGEN = 120 AND TIPO = 4" for kind 4 and source 120.
    m_nombre.clear();
    m_idFicha = idFicha;
    m_tipo = tipo;
    m_origen = origen;
    // Quotes, invoices, expenses and remittances draw their IDs from different counters: the
    // kind tells whose documents these are.
    setCondicion(QStringLiteral(" ORIGEN = ") + QString::number(origen) + QStringLiteral(" AND TIPO = ") +
                 QString::number(tipo));
}

TFBuscarDocRem::TFBuscarDocRem(QWidget *parent) : TFBuscarDocFic(QStringLiteral("FBuscarDocRem"), parent) {}

TFBuscarDocRem *TFBuscarDocRem::instancia(QWidget *parent)
{
    static QPointer<TFBuscarDocRem> p;
    return instanciaDe(p, parent);
}

void TFBuscarDocRem::preparaRemesa(int remesa, int tipo)
{
    m_nombre.clear();
    m_remesa = remesa;
    // A remittance's documents have no record, and ORIGEN takes the remittance number.
    m_idFicha = 0;
    m_tipo = tipo;
    m_origen = remesa;
    setCondicion(QStringLiteral(" REMESA = ") + QString::number(remesa));
}

void TFBuscarDocRem::nuevaFicha()
{
    // The base sets ID_FICHA 0, TIPO, and ORIGEN equal to the remittance number first; REMESA is
    // added afterwards.
    TFBuscarDocFic::nuevaFicha();
    // Kept in REMESA, which this list reads, and in ORIGEN as every filed document of a kind.
    Datos()->ZDoc->field(QStringLiteral("REMESA")).setValue(m_remesa);
}

void abreDocumentosFicha(QWidget *parent, int idFicha, const QString &nombre)
{
    // An id of zero or below opens nothing; the same holds for origen and remesa below.
    if (idFicha <= 0) return;
    TFBuscarDocFic *p = TFBuscarDocFic::instancia(parent);
    p->preparaFicha(idFicha, 0, 0, nombre);
    p->exec();
}

void abreDocumentosOrigen(QWidget *parent, int tipo, int origen, int idFicha, int idDoc)
{
    if (origen <= 0) return;
    TFBuscarDoc *p = TFBuscarDoc::instancia(parent);
    p->preparaOrigen(tipo, origen, idFicha);
    // The list is positioned on idDoc only when one is given.
    if (idDoc > 0) p->setClaveInicial(idDoc);
    p->exec();
}

void abreDocumentosRemesa(QWidget *parent, int remesa, int tipo)
{
    if (remesa <= 0) return;
    TFBuscarDocRem *p = TFBuscarDocRem::instancia(parent);
    p->preparaRemesa(remesa, tipo);
    p->exec();
}
