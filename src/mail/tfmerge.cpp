/*
 * Shows the caller's merge table sorted by name, one grid row per entry with name and address, and
 * previews the current entry's merged HTML. The vector is edited in place: the constructor sorts
 * it, and the edit button replaces one entry's text when the rich-text editor is accepted. Grid
 * row i is vector index i, because cargaGrid fills the grid from the vector after sorting;
 * filaActual turns anything out of range into -1. The run button gathers the options into
 * OpcionesMerge and passes them with all rows to ejecutaMerge, leaving the window open.
 */
#include "tfmerge.h"

#include "data/libengine.h"
#include "data/traduccion.h"
#include "mail/tfeditmail.h"
#include "reports/informes.h"
#include "shell/traduce.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

TFMerge::TFMerge(QVector<FilaMerge> *filas, int plantilla, QWidget *parent)
    : QDialog(parent), m_filas(filas), m_plantilla(plantilla)
{
    setObjectName(QLatin1String(staticMetaObject.className()));
    setWindowTitle(QStringLiteral("111"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *izq = new QWidget(this);
    Grid = new QTableWidget(izq);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(2);
    Grid->setHorizontalHeaderLabels({QStringLiteral("51"), QStringLiteral("61")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only; the texts change only through the edit button.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    auto *opciones = new QGroupBox(QStringLiteral("114"), izq);
    cbGuardar = new QCheckBox(QStringLiteral("107"), opciones);
    cbGuardar->setObjectName(QStringLiteral("cbGuardar"));
    cbDestino = new QComboBox(opciones);
    cbDestino->setObjectName(QStringLiteral("cbDestino"));
    cbDestino->addItems({QStringLiteral("109"), QStringLiteral("110")});
    Asunto = new QLineEdit(opciones);
    Asunto->setObjectName(QStringLiteral("Asunto"));
    Fecha = new QDateTimeEdit(opciones);
    Fecha->setObjectName(QStringLiteral("Fecha"));
    Fecha->setCalendarPopup(true);
    // Starts disabled; the toggled connection below enables it only while storing is checked.
    Fecha->setEnabled(false);
    auto *fo = new QFormLayout(opciones);
    fo->addRow(cbGuardar);
    fo->addRow(cbDestino);
    fo->addRow(QStringLiteral("113"), Asunto);
    fo->addRow(QStringLiteral("108"), Fecha);
    auto *vi = new QVBoxLayout(izq);
    vi->setContentsMargins(0, 0, 0, 0);
    vi->addWidget(Grid, 1);
    vi->addWidget(opciones);

    auto *der = new QWidget(this);
    Texto = new QTextBrowser(der);
    Texto->setObjectName(QStringLiteral("Texto"));
    btPreview = new QPushButton(QStringLiteral("109"), der);
    btPreview->setObjectName(QStringLiteral("btPreview"));
    btEdit = new QPushButton(QStringLiteral("171"), der);
    btEdit->setObjectName(QStringLiteral("btEdit"));
    auto *bd = new QHBoxLayout;
    bd->addWidget(btPreview);
    bd->addWidget(btEdit);
    bd->addStretch();
    auto *vd = new QVBoxLayout(der);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->addLayout(bd);
    vd->addWidget(Texto, 1);

    auto *split = new QSplitter(this);
    split->addWidget(izq);
    split->addWidget(der);
    split->setStretchFactor(1, 1);
    btEjecutar = new QPushButton(QStringLiteral("181"), this);
    btEjecutar->setObjectName(QStringLiteral("btEjecutar"));
    btCerrar = new QPushButton(QStringLiteral("6"), this);
    btCerrar->setObjectName(QStringLiteral("btCerrar"));
    auto *bb = new QHBoxLayout;
    bb->addStretch();
    bb->addWidget(btEjecutar);
    bb->addWidget(btCerrar);
    auto *v = new QVBoxLayout(this);
    v->addWidget(split, 1);
    v->addLayout(bb);
    resize(860, 560);

    connect(cbGuardar, &QCheckBox::toggled, Fecha, &QWidget::setEnabled);
    // Also fires when cargaGrid sets the first cell, so the preview follows the selection.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { muestraTexto(); });
    connect(btEdit, &QPushButton::clicked, this, &TFMerge::btEditClick);
    connect(btPreview, &QPushButton::clicked, this, [this] {
        if (TInformes *inf = TInformes::instance()) {
            // The source wraps the caller's vector and lives only in this lambda, so it is handed
            // to the report engine for this one print and cleared right after, leaving no pointer
            // to it behind; without an engine instance nothing happens.
            FuenteMerge fuente(m_filas);
            inf->ponMerge(&fuente);
            inf->imprimeFichero(QStringLiteral("pt1"), false);
            inf->ponMerge(nullptr);
        }
    });
    connect(btEjecutar, &QPushButton::clicked, this, &TFMerge::btEjecutarClick);
    // Closing rejects; running the merge does not close the window.
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
    traduce(this);

    // Sorted by name, the first row current, the date now.
    std::stable_sort(m_filas->begin(), m_filas->end(), [](const FilaMerge &a, const FilaMerge &b) {
        // Accents and case do not move a name (Ángel next to Andrés).
        return pliegaTexto(a.nombre) < pliegaTexto(b.nombre);
    });
    // Runs after the sort, and cargaGrid must too, so grid rows line up with vector indices.
    Fecha->setDateTime(QDateTime::currentDateTime());
    cargaGrid();
}

void TFMerge::fijaGuardar()
{
    // Forced on and locked; the toggled signal also enables the date field.
    cbGuardar->setChecked(true);
    cbGuardar->setEnabled(false);
}

void TFMerge::cargaGrid()
{
    // setRowCount trims or grows the grid to the vector's size before each row's items are
    // replaced.
    Grid->setRowCount(m_filas->size());
    for (int i = 0; i < m_filas->size(); ++i) {
        Grid->setItem(i, 0, new QTableWidgetItem(m_filas->at(i).nombre));
        Grid->setItem(i, 1, new QTableWidgetItem(m_filas->at(i).email));
    }
    // With no rows there is no current cell; calling muestraTexto directly still clears the
    // preview and disables editing.
    if (!m_filas->isEmpty()) Grid->setCurrentCell(0, 0);
    muestraTexto();
}

int TFMerge::filaActual() const
{
    const int r = Grid->currentRow();
    // currentRow is -1 with nothing selected; a row past the vector's end also gives -1.
    return r >= 0 && r < m_filas->size() ? r : -1;
}

void TFMerge::muestraTexto()
{
    const int r = filaActual();
    // The stored text is HTML, shown as rich text; with no row the preview is emptied.
    Texto->setHtml(r >= 0 ? m_filas->at(r).texto : QString());
    btEdit->setEnabled(r >= 0);
}

void TFMerge::btEditClick()
{
    const int r = filaActual();
    if (r < 0) return;
    bool ok = false;
    // The editor opens modally on a copy, titled with the entry's name; ok tells whether the user
    // kept the changes.
    const QString html = editaTextoRico((*m_filas)[r].texto, (*m_filas)[r].nombre, &ok);
    // Closing the editor without keeping changes leaves the entry untouched.
    if (!ok) return;
    (*m_filas)[r].texto = html;
    muestraTexto();
}

void TFMerge::btEjecutarClick()
{
    // The options are read at the moment of the click, so each run uses the fields as they stand
    // then.
    OpcionesMerge op;
    op.guardar = cbGuardar->isChecked();
    op.destino = cbDestino->currentIndex();
    op.asunto = Asunto->text();
    op.fecha = Fecha->dateTime();
    op.plantilla = m_plantilla;
    ejecutaMerge(*m_filas, op);
}
