/*
 * Builds the about window (logo, program name, version line, maker's web link, a global-edit
 * button and OK) and fills the version line on each showing. numeroVersion pads or trims the
 * project version to four dot-separated parts. textoVersion joins text 300, that number and the
 * executable's file date. btEdicionClick looks up a registered window factory at click time, asks
 * for confirmation and then runs the created window modally.
 */
#include "tfacerca.h"

#include "cinta.h"
#include "data/mensajes.h"
#include "data/traduccion.h"
#include "tfprincipal.h"
#include "traduce.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const char *const kWebFabricante = "https://quelmar.example";

TFAcerca::TFAcerca(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAcerca"));
    setWindowTitle(QStringLiteral("14"));
    // Clears only the context-help flag and keeps the other default title-bar buttons.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 14);
    col->setSpacing(10);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The logo is requested at 80 pixels and aligned to the top, so the text column beside it can
    // grow downwards without moving it.
    Image1->setPixmap(logoQuelmar(80));
    Image1->setAlignment(Qt::AlignTop);
    fila->addWidget(Image1);
    auto *textos = new QVBoxLayout;
    auto *nombre = new QLabel(QStringLiteral("Quelmar"), this);
    nombre->setObjectName(QStringLiteral("lbNombre"));
    QFont f = nombre->font();
    // The name is drawn at 1.7 times the label's default point size, in bold.
    f.setPointSizeF(f.pointSizeF() * 1.7);
    f.setBold(true);
    nombre->setFont(f);
    nombre->setStyleSheet(QStringLiteral("color: #0d5f78;"));
    textos->addWidget(nombre);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textos->addWidget(Label1);
    lbWeb = new QLabel(this);
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    // The same address serves as link target and visible text, and setOpenExternalLinks lets a
    // click open it in the system browser.
    lbWeb->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kWebFabricante)));
    lbWeb->setOpenExternalLinks(true);
    textos->addWidget(lbWeb);
    textos->addStretch(1);
    fila->addLayout(textos, 1);
    col->addLayout(fila, 1);

    auto *botones = new QHBoxLayout;
    btEdicion = new QPushButton(QStringLiteral("312"), this);
    btEdicion->setObjectName(QStringLiteral("btEdicion"));
    // The global-edit window belongs to the grids; until it is registered the button waits.
    btEdicion->setEnabled(bool(fabricaVentana(QStringLiteral("TFEdicionGlobal"))));
    connect(btEdicion, &QPushButton::clicked, this, &TFAcerca::btEdicionClick);
    botones->addWidget(btEdicion);
    botones->addStretch(1);
    btOk = new QPushButton(QStringLiteral("2"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    botones->addWidget(btOk);
    col->addLayout(botones);
    setMinimumWidth(420);
}

QString TFAcerca::numeroVersion()
{
    QStringList partes = QStringLiteral(QUELMAR_VERSION).split(QLatin1Char('.'));
#ifdef QUELMAR_BUILD
    if (partes.size() < 4) partes << QString::number(QUELMAR_BUILD);
#endif
    while (partes.size() < 4)
        partes << QStringLiteral("0");
    return partes.mid(0, 4).join(QLatin1Char('.'));
}

QString TFAcerca::textoVersion()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // When the executable file can't be found, the date is empty and the result ends in a trailing
    // blank.
    const QString fecha =
        exe.exists() ? exe.lastModified().toString(QStringLiteral("dd/MM/yyyy")) : QString();
    return buscaTraduccion(300) + QLatin1Char(' ') + numeroVersion() + QLatin1Char(' ') + fecha;
}

void TFAcerca::showEvent(QShowEvent *e)
{
    traduce(this);
    // Rebuilt on every showing, after traduce, so the line always carries the executable's current
    // date.
    Label1->setText(textoVersion());
    QDialog::showEvent(e);
}

void TFAcerca::btEdicionClick()
{
    // The factory is looked up again at click time, because the constructor's check only set the
    // button's initial state.
    const FabricaVentana crea = fabricaVentana(QStringLiteral("TFEdicionGlobal"));
    if (!crea || !Confirm(buscaTraduccion(410))) return;
    QWidget *w = crea(this);
    // A created widget that is not a QDialog is never shown; it is deleted at once, and so is a
    // dialog once exec returns.
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    delete w;
}
