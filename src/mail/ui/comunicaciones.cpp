/*
 * Builds the communications page of a record window: a toolbar of four buttons over a read-only
 * grid bound to the shared ZEnv dataset, which lists the merged texts filed under the record's ID.
 * actualiza enables New and Refresh only for a stored record, and Open and Delete only when the
 * list also has rows. Each button action runs inside protegido and ends by reading the list again
 * or refreshing the buttons. A new merge goes through eligePlantillaMerge and then TFMerge with
 * storing forced. Reopening loads the stored communication by the grid row's ID and afterwards
 * re-reads only that row.
 */
#include "mail/ui/comunicaciones.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "mail/combinacion.h"
#include "mail/tfbscplant.h"
#include "mail/tfmerge.h"
#include "shell/cinta.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The placeholder names are read into campos before the template window opens, so a broken field
// file stops here. The template text then comes from the TEXTO field of ZPlantillas' current row
// once the window closes.
bool eligePlantillaMerge(QWidget *parent, int *plantilla, QString *texto, QStringList *campos)
{
    Q_UNUSED(parent);
    QString error;
    // The reason is shown to the user here, so callers only see false.
    if (!leeCamposXml(archivoCampos(), campos, &error)) {
        mensaje(error);
        return false;
    }
    // One shared template window, switched to choosing mode before it runs.
    TFbscPlant *p = TFbscPlant::instancia();
    p->setEligiendo(true);
    // Cancelling, or closing with no current template (ID 0), both give false and leave plantilla
    // and texto untouched.
    if (p->exec() != QDialog::Accepted || !p->plantillaActual()) return false;
    *plantilla = p->plantillaActual();
    *texto = Datos()->ZPlantillas->field(QStringLiteral("TEXTO")).asString();
    return true;
}

namespace {

// Read-only grid column whose title comes from a translation key.
GridColumn columna(const char *campo, const char *titulo, int tipo, int ancho)
{
    return GridColumn::soloLecturaDe(QLatin1String(campo), buscaTraduccion(QLatin1String(titulo)), tipo,
                                     ancho);
}

// Flat toolbar button with a theme icon, and the same text as both label and tooltip.
QToolButton *boton(QWidget *parent, const char *nombre, const char *texto, const char *icono)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QLatin1String(texto));
    b->setToolTip(QLatin1String(texto));
    b->setIcon(QIcon::fromTheme(QLatin1String(icono)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

PaginaComunicaciones::PaginaComunicaciones(Dataset *ficha, QWidget *parent) : QWidget(parent), m_ficha(ficha)
{
    setObjectName(QStringLiteral("pgEnvios"));
    preparaTemaIconos();
    btNuevaCom = boton(this, "btNuevaCom", "111", "mail-message-new");
    btAbreCom = boton(this, "btAbreCom", "333", "document-open");
    btBorraCom = boton(this, "btBorraCom", "172", "edit-delete");
    btRefreshCom = boton(this, "btRefreshCom", "433", "view-refresh");

    smDBGridEnv = new MetaGrid(this);
    smDBGridEnv->setObjectName(QStringLiteral("smDBGridEnv"));
    smDBGridEnv->setFilterBarVisible(false);
    smDBGridEnv->setCheckBoxes(false);
    smDBGridEnv->setFooterVisible(false);
    // The grid shows the shared ZEnv dataset, so whatever carga opens there is what the page
    // lists.
    smDBGridEnv->setDataset(Datos()->ZEnv);
    smDBGridEnv->setColumns({columna("DESTINO", "5046", 4, 70), columna("FECHA", "108", 12, 90),
                             columna("DESCRIPCION", "113", 9, 360)});
    smDBGridEnv->applyLayout();
    // Printed or mailed: a printer or an envelope in place of the number.
    smDBGridEnv->pintaCelda = [this](QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) {
        const GridColumn &c = smDBGridEnv->model()->column(idx.column());
        if (c.campo != QLatin1String("DESTINO")) return false;
        const QVariant v = smDBGridEnv->model()->cellValue(idx.row(), idx.column());
        QStyleOptionViewItem o = opt;
        // The number is cleared so only the icon is painted.
        o.text.clear();
        // A value of 1 gets the mail image; any other value gets the printer icon.
        return pintaConIcono(p, o,
                             v.toInt() == 1 ? TFPrincipal::imagen(QStringLiteral("imgMail"))
                                            : QIcon::fromTheme(QStringLiteral("document-print")));
    };

    connect(btNuevaCom, &QToolButton::clicked, this, [this] { protegido([this] { nueva(); }); });
    connect(btAbreCom, &QToolButton::clicked, this, [this] { protegido([this] { abre(); }); });
    // Activating a grid row opens it, just as the Open button does.
    connect(smDBGridEnv, &MetaGrid::activated, this, [this](int) { protegido([this] { abre(); }); });
    connect(btBorraCom, &QToolButton::clicked, this, [this] { protegido([this] { borra(); }); });
    connect(btRefreshCom, &QToolButton::clicked, this, [this] { protegido([this] { carga(); }); });
    // Whenever ZEnv signals layoutChanged, the button states are worked out again.
    connect(Datos()->ZEnv, &Dataset::layoutChanged, this, &PaginaComunicaciones::actualiza);

    auto *barra = new QHBoxLayout;
    barra->addWidget(btNuevaCom);
    barra->addWidget(btAbreCom);
    barra->addWidget(btBorraCom);
    barra->addStretch();
    barra->addWidget(btRefreshCom);
    auto *v = new QVBoxLayout(this);
    v->addLayout(barra);
    v->addWidget(smDBGridEnv, 1);
    // Only the buttons are set here; the list stays unread until the owner calls carga.
    actualiza();
}

int PaginaComunicaciones::idFicha() const
{
    // Gives 0 with no dataset, a closed or empty one, a record still being inserted, or a null ID.
    // That keeps unsaved records from listing or creating communications.
    if (!m_ficha || !m_ficha->isOpen() || m_ficha->isEmpty() || m_ficha->state() == DsState::Insert) return 0;
    const Field f = m_ficha->field(QStringLiteral("ID"));
    return f.isNull() ? 0 : f.asInteger();
}

void PaginaComunicaciones::actualiza()
{
    // Example: a stored record with no communications enables New and Refresh, and disables Open
    // and Delete.
    Dataset *z = Datos()->ZEnv;
    const bool ficha = idFicha() > 0;
    const bool filas = ficha && z->isOpen() && !z->isEmpty();
    btNuevaCom->setEnabled(ficha);
    btAbreCom->setEnabled(filas);
    btBorraCom->setEnabled(filas);
    btRefreshCom->setEnabled(ficha);
}

void PaginaComunicaciones::carga()
{
    const int id = idFicha();
    try {
        if (id > 0) {
            // Opens ZEnv filtered by this record's ID.
            abreComunicaciones(id);
            // The newest first.
            DatasetModel *m = smDBGridEnv->model();
            // The sort marks are reset so the FECHA header shows the descending order that sortBy
            // applies next.
            m->clearSortMarks();
            const int c = columnaDeCampo(*m, QStringLiteral("FECHA"));
            // A grid without a FECHA column gets no mark, but the rows are sorted anyway.
            if (c >= 0) m->setSortMark(c, SortMark::Descending);
            m->sortBy(QStringLiteral("FECHA"), false);
        } else
            Datos()->ZEnv->close();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // Runs even after an error, so the buttons match whatever state ZEnv is left in.
    actualiza();
}

void PaginaComunicaciones::nueva()
{
    if (idFicha() <= 0) return;
    int plantilla = 0;
    QString texto;
    QStringList campos;
    if (!eligePlantillaMerge(this, &plantilla, &texto, &campos)) return;
    combina(plantilla, texto, campos);
}

void PaginaComunicaciones::combina(int plantilla, const QString &texto, const QStringList &campos)
{
    if (idFicha() <= 0) return;
    // One merge row built from the record; TFMerge holds a pointer to this vector, so it has to
    // outlive the window.
    QVector<FilaMerge> merge{filaFicha(m_ficha, texto, campos)};
    {
        // The inner block destroys the window before the list is read again.
        TFMerge w(&merge, plantilla, this);
        w.fijaGuardar();
        w.exec();
    }
    carga();
}

void PaginaComunicaciones::abre()
{
    Dataset *z = Datos()->ZEnv;
    if (idFicha() <= 0 || !z->isOpen() || z->isEmpty()) return;
    // The communication to open is the one under ZEnv's current row.
    const int id = z->field(QStringLiteral("ID")).asInteger();
    Comunicacion c;
    try {
        // False means the stored communication could not be read; the list is reloaded so the row
        // disappears from view.
        if (!leeComunicacion(id, &c)) {
            carga();
            return;
        }
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return;
    }
    QVector<FilaMerge> merge{filaComunicacion(m_ficha, c)};
    {
        TFMerge w(&merge, c.plantilla, this);
        w.Asunto->setText(c.asunto);
        // An invalid date leaves the window's own default; a valid one is set at midnight.
        if (c.fecha.isValid()) w.Fecha->setDateTime(QDateTime(c.fecha, QTime(0, 0)));
        w.cbDestino->setCurrentIndex(c.destino);
        w.fijaGuardar();
        w.exec();
    }
    try {
        // Only the row with this ID is read again. On any std::exception the whole list is
        // reloaded instead.
        Datos()->ZEnv->refreshRows(QStringLiteral("ID"), {id}, id);
    } catch (const std::exception &) {
        carga();
    }
    actualiza();
}

void PaginaComunicaciones::borra()
{
    Dataset *z = Datos()->ZEnv;
    if (idFicha() <= 0 || !z->isOpen() || z->isEmpty()) return;
    // The data module asks first; a refusal keeps the row.
    z->remove();
    // Removing the last row leaves the list empty, so the buttons are refreshed.
    actualiza();
}
