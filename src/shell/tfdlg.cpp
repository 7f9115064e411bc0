/*
 * Provides a modal dialog base with a sunken content panel (JvPanel1) and OK and cancel buttons.
 * It translates its captions once and, on first showing, restores its saved placement or centres
 * itself. On closing it stores its placement again. Both buttons run accept and reject through
 * protegido, so a failure is shown instead of escaping the click.
 */
#include "tfdlg.h"

#include "formplacement.h"
#include "frontera.h"
#include "teclado.h"
#include "traduce.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFDlg::TFDlg(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setWindowTitle(QStringLiteral("9"));

    JvPanel1 = new QFrame(this);
    JvPanel1->setObjectName(QStringLiteral("JvPanel1"));
    JvPanel1->setFrameShape(QFrame::StyledPanel);
    JvPanel1->setFrameShadow(QFrame::Sunken);

    btOk = new QPushButton(QStringLiteral("2"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btNo = new QPushButton(QStringLiteral("4"), this);
    btNo->setObjectName(QStringLiteral("btNo"));
    // Without auto-default the cancel button never takes over Enter from btOk, which is the
    // default.
    btNo->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btNo);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(JvPanel1, 1);
    lay->addLayout(buttons);

    FormStorage = new FormPlacement(this);

    // A failure while accepting (a store the descendant makes) is shown and the dialog stays.
    connect(btOk, &QPushButton::clicked, this, [this] { protegido([this] { accept(); }); });
    connect(btNo, &QPushButton::clicked, this, [this] { protegido([this] { reject(); }); });
}

void TFDlg::traduceVentana()
{
    // The m_traducido flag means traduce runs at most once per window, whether the call comes from
    // setVisible or from a descendant.
    if (m_traducido) return;
    m_traducido = true;
    traduce(this);
}

void TFDlg::setVisible(bool visible)
{
    // This only acts when a hidden dialog is being shown, not when show is called again on a
    // visible one.
    if (visible && !isVisible()) {
        traduceVentana();
        if (!m_colocado) {
            m_colocado = true;
            // Placement is decided only on the first showing. If nothing was restored the dialog
            // is centred; later showings keep wherever it was left.
            if (!FormStorage->restaura()) centraEnPantalla(this);
        }
    }
    QDialog::setVisible(visible);
    // The buttons are made before the content: Tab would reach them first otherwise.
    if (visible) ordenaTabulacionAlMostrar(this);
}

void TFDlg::done(int r)
{
    // The placement is saved only while the dialog is still visible, before the base class hides
    // it.
    if (isVisible()) FormStorage->guarda();
    QDialog::done(r);
}
