#include "tmyform.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "dblink.h"
#include "formplacement.h"
#include "frontera.h"
#include "teclado.h"
#include "traduce.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

TMyForm::TMyForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    auto mk = [this](const char *name, const char *key) {
        auto *b = new QPushButton(QLatin1String(key), Panel1);
        b->setObjectName(QLatin1String(name));
        // Enter stores a field's text, never presses a button of the bar.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    btNuevo = mk("btNuevo", "10");
    btOk = mk("btOk", "2");
    btNo = mk("btNo", "4");
    btFin = mk("btFin", "6");
    // Cancel must work even while a control holds a text it cannot store: taking the focus would
    // first try to store that text and keep the focus there.
    btNo->setFocusPolicy(Qt::NoFocus);

    lbEstado = new QLabel(Panel1);
    lbEstado->setObjectName(QStringLiteral("lbEstado"));
    lbEstado->setStyleSheet(QStringLiteral("QLabel { color: #2e6b30; }"));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(lbEstado);
    bar->addStretch();
    bar->addWidget(btNuevo);
    bar->addWidget(btOk);
    bar->addWidget(btNo);
    bar->addWidget(btFin);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl1, 1);
    lay->addWidget(Panel1);

    FormStorage = new FormPlacement(this);

    // A failure inside a button is shown and the window stays as it was, with what was typed.
    connect(btOk, &QPushButton::clicked, this, [this] {
        const bool editando = m_source && m_source->isEditing();
        protegido([this] { btOkClick(); });
        // Said in the window itself: the buttons changing is easy to miss.
        if (editando && m_source && !m_source->isEditing())
            lbEstado->setText(
                buscaTraduccion(5636).arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
    });
    connect(btNo, &QPushButton::clicked, this, [this] { protegido([this] { pulsaNo(); }); });
    connect(btNuevo, &QPushButton::clicked, this, [this] { protegido([this] { btNuevoClick(); }); });
    connect(btFin, &QPushButton::clicked, this, [this] { protegido([this] { btFinClick(); }); });
    instalaTecladoFicha(this);
}

TMyForm::~TMyForm() = default;

void TMyForm::setActiveSource(Dataset *ds)
{
    disconnect(m_stateConn);
    m_source = ds;
    if (ds) {
        m_stateConn = connect(ds, &Dataset::stateChanged, this, &TMyForm::actualizaBotones);
        actualizaBotones();
    }
}

void TMyForm::setMostrarFin(bool on)
{
    m_mostrarFin = on;
    actualizaBotones();
}

void TMyForm::setMostrarNuevo(bool on)
{
    m_mostrarNuevo = on;
    actualizaBotones();
}

void TMyForm::actualizaBotones()
{
    if (!m_source) return;
    const bool browsing = !m_source->isEditing();
    if (!browsing) lbEstado->clear();
    const bool fin = browsing && m_mostrarFin;
    btFin->setVisible(fin);
    btNuevo->setVisible(browsing && m_mostrarNuevo);
    btOk->setVisible(!fin);
    btNo->setVisible(!fin);
}

QString TMyForm::esObligatorio(Dataset *ds, const QString &campo)
{
    if (!ds || campo.isEmpty()) return QString();
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const FieldDef &d = ds->fieldDef(i);
        if (d.name.compare(campo, Qt::CaseInsensitive) == 0)
            return d.required ? QStringLiteral("*") : QString();
    }
    return QString();
}

void TMyForm::ponMarcasObligatorias()
{
    const auto labels = findChildren<QLabel *>();
    for (QLabel *l : labels) {
        if (l->property("tag").toInt() > 0) l->setText(esObligatorio(m_source, l->objectName()));
    }
}

void TMyForm::traduceVentana()
{
    if (m_traducido) return;
    m_traducido = true;
    traduce(this);
}

void TMyForm::formShow()
{
    traduceVentana();
    ponMarcasObligatorias();
    if (!m_colocado) {
        m_colocado = true;
        if (!FormStorage->restaura()) centraEnPantalla(this);
    }
    actualizaBotones();
}

void TMyForm::setVisible(bool visible)
{
    if (visible && !isVisible()) formShow();
    QDialog::setVisible(visible);
    if (visible) ordenaTabulacionAlMostrar(this);
}

bool TMyForm::actualizaRegistro()
{
    return !m_source || DBLink::updateRecord(m_source);
}

void TMyForm::btOkClick()
{
    if (!m_source || !m_source->isEditing()) return;
    if (actualizaRegistro()) m_source->post();
}

void TMyForm::btNoClick()
{
    if (m_source && m_source->state() == DsState::Insert) m_cierre = QDialog::Rejected;
}

void TMyForm::pulsaNo()
{
    // The close with the refuse result waits until the descendant's part of cancel has run, as
    // a modal result does: the close question then sees the row as the cancel left it.
    m_cierre = -1;
    btNoClick();
    // Whatever else a window's cancel does, the edited row goes back to what it was.
    if (m_source && m_source->isEditing()) m_source->cancel();
    const int r = m_cierre;
    m_cierre = -1;
    if (r >= 0) done(r);
}

void TMyForm::btNuevoClick() {}

void TMyForm::btFinClick()
{
    close();
}

bool TMyForm::formCloseQuery()
{
    if (!m_source) return true;
    if (!actualizaRegistro()) return false;
    bool ok = false;
    protegido([&] { ok = grabaDatos(*m_source); });
    return ok;
}

void TMyForm::done(int r)
{
    if (m_cerrando) return;
    m_cerrando = true;
    // A close question that fails keeps the window open; it must not leave it unable to close.
    bool ok = !isVisible();
    if (!ok) protegido([&] { ok = formCloseQuery(); });
    if (ok && isVisible()) FormStorage->guarda();
    m_cerrando = false;
    if (ok) QDialog::done(r);
}

void TMyForm::formDeactivate() {}

void TMyForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) formDeactivate();
}
