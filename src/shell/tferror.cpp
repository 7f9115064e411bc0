/*
 * Builds the error window: a critical icon beside a selectable plain-text headline, with a
 * read-only detail box below them that stays hidden until the details button unfolds it. The width
 * is fixed at 440, and the height switches between 152 folded and 300 unfolded, never below what
 * the layout needs. The details button's own caption records which way the next click toggles.
 * muestra fills both texts and runs the window modally, keeping the fold as the last user left it.
 */
#include "tferror.h"

#include "data/traduccion.h"
#include "traduce.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr int kFolded = 152;
constexpr int kUnfolded = 300;
constexpr int kWidth = 440;
} // namespace

TFError::TFError(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FError"));
    setWindowTitle(QStringLiteral("95"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Imagen = new QLabel(this);
    Imagen->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Imagen->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lbMensaje = new QLabel(this);
    lbMensaje->setObjectName(QStringLiteral("lbMensaje"));
    lbMensaje->setWordWrap(true);
    lbMensaje->setTextFormat(Qt::PlainText);
    lbMensaje->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lbMensaje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->hide();
    btOk = new QPushButton(QStringLiteral("2"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btDetalles = new QPushButton(this);
    btDetalles->setObjectName(QStringLiteral("btDetalles"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Imagen, 0, 0);
    grid->addWidget(lbMensaje, 0, 1);
    grid->addWidget(Memo, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDetalles);
    buttons->addWidget(btOk);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 3);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btDetalles, &QPushButton::clicked, this, &TFError::btDetallesClick);

    traduce(this);
    btDetalles->setText(cerrado());
    ponAltura(kFolded);
}

QString TFError::cerrado() const
{
    return buscaTraduccion(QStringLiteral("94")) + QStringLiteral(" >>");
}

bool TFError::detallesVisibles() const
{
    return !Memo->isHidden();
}

void TFError::ponAltura(int h)
{
    // Both size limits are cleared before the new fixed size is set. Its height is the larger of h
    // and the layout's minimum: with the details shown and a minimum hint of 320, the window
    // becomes 440 by 320.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(kWidth, qMax(h, minimumSizeHint().height()));
}

void TFError::btDetallesClick()
{
    // The direction comes from comparing the caption with cerrado(). Any other caption, including
    // the unfolded one, folds the details.
    if (btDetalles->text() == cerrado()) {
        Memo->show();
        ponAltura(kUnfolded);
        btDetalles->setText(QStringLiteral("<< ") + buscaTraduccion(QStringLiteral("94")));
    } else {
        Memo->hide();
        ponAltura(kFolded);
        btDetalles->setText(cerrado());
    }
}

void TFError::muestra(const QString &headline, const QString &detail)
{
    lbMensaje->setText(headline);
    Memo->setPlainText(detail);
    // Focus goes to OK before exec, so Enter closes the window.
    btOk->setFocus();
    exec();
}
