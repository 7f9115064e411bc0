/*
 * Builds the twelve reference windows on top of TFAux. Each constructor sets its designed caption,
 * then monta gives it its window name, that caption and its data-module dataset. The
 * payment-method and category windows lay out their own columns with width percentages. The
 * category window also hides insert and delete, converts the stored colour values, and reloads the
 * categories once it has closed.
 */
#include "tfaux_ventanas.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/ui/metagrid.h"

#include <QAction>

namespace {
// A member built from its window name, design caption and data-module dataset.
void monta(TFAux *w, const char *nombre, const QString &titulo, Dataset *ds)
{
    // formShow passes this name as the window name of the grid-metadata lookup, so it must match
    // the window's GRIDS row.
    w->setObjectName(QString::fromLatin1(nombre));
    w->setWindowTitle(titulo);
    // The dataset is set last; setDataset refreshes the button states at once.
    w->setDataset(ds);
}

GridColumn columna(const QString &campo, const QString &titulo, bool visible = true)
{
    GridColumn c;
    c.campo = campo;
    c.titulo = titulo;
    c.visible = visible;
    // The ID column is always read only.
    c.soloLectura = campo == QLatin1String("ID");
    return c;
}
} // namespace

// clang-format off
TFFamilia::TFFamilia(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("295"); monta(this, "FFamilia", m_tituloDisenado, Datos()->ZFamilia); }
// m_tituloDisenado is set before monta because monta shows it as the title, and formShow falls
// back to it when the metadata gives no caption.
TFSector::TFSector(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("62"); monta(this, "FSector", m_tituloDisenado, Datos()->ZSector); }
TFProvincias::TFProvincias(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5627"); monta(this, "FProvincias", m_tituloDisenado, Datos()->ZProvincia); }
TFGrupo::TFGrupo(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5628"); monta(this, "FGrupo", m_tituloDisenado, Datos()->ZGrupo); }
TFCuentas::TFCuentas(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5629"); monta(this, "FCuentas", m_tituloDisenado, Datos()->ZCuentas); }
TFTipoGasto::TFTipoGasto(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5630"); monta(this, "FTipoGasto", m_tituloDisenado, Datos()->ZTipoGasto); }
TFTipoIncidencia::TFTipoIncidencia(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5631"); monta(this, "FTipoIncidencia", m_tituloDisenado, Datos()->ZTipoIncidencia); }
TFRecursos::TFRecursos(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5632"); monta(this, "FRecursos", m_tituloDisenado, Datos()->ZRes); }
TFAgente::TFAgente(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("5013"); monta(this, "FAgente", m_tituloDisenado, Datos()->ZAgentes); }
TFEnviado::TFEnviado(QWidget *p) : TFAux(p) { m_tituloDisenado = QStringLiteral("2027"); monta(this, "FEnviado", m_tituloDisenado, Datos()->ZEnviado); }
// clang-format on

// ---------------------------------------------------------------- payment methods

TFFormaPago::TFFormaPago(QWidget *parent) : TFAux(parent)
{
    m_tituloDisenado = QStringLiteral("65");
    monta(this, "FFormaPago", m_tituloDisenado, Datos()->ZFPago);
}

void TFFormaPago::disenaColumnas()
{
    GridColumn dias = columna(QStringLiteral("DIAS"), QStringLiteral("215"));
    dias.tipo = 4;
    GridColumn recibo = columna(QStringLiteral("RECIBO"), QStringLiteral("632"));
    recibo.tipo = 3; // a yes/no flag: drawn as a tick in the middle of the cell
    smDBGridUI->setColumns({columna(QStringLiteral("DESCRIPCION"), QStringLiteral("70")), dias, recibo});
    // With anchosColumnas, a 500-pixel grid gives these columns 320, 68 and 70 pixels.
    setPorcentajes({70, 15, 15});
}

// ---------------------------------------------------------------- categories

TFCat::TFCat(QWidget *parent) : TFAux(parent)
{
    m_tituloDisenado = QStringLiteral("196");
    monta(this, "FCat", m_tituloDisenado, Datos()->ZCat);
    // The ten categories are fixed: only their descriptions and colours change.
    nbInsert->setVisible(false);
    // Hidden rather than removed, so actualizaEstado may still enable them without their showing.
    nbDelete->setVisible(false);
}

QColor TFCat::bgrAColor(int bgr)
{
    // The low byte is red: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives (0, 0, 255).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int TFCat::colorABgr(const QColor &c)
{
    // The inverse of bgrAColor; the alpha channel is dropped.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void TFCat::disenaColumnas()
{
    smDBGridUI->setColumns({columna(QStringLiteral("ID"), QStringLiteral("ID"), false),
                            columna(QStringLiteral("DESCRIPCION"), QStringLiteral("70")),
                            columna(QStringLiteral("COLOR"), QStringLiteral("581"))});
    // The hidden ID column gets 0; formResize sizes only visible columns anyway.
    setPorcentajes({0, 85, 15});
}

void TFCat::done(int r)
{
    TFAux::done(r);
    // The agenda paints with the colours read at start; give it the ones just edited.
    if (!isVisible()) Datos()->cargaCategorias();
}
