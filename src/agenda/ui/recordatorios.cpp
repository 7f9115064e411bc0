/*
 * Keeps one non-modal reminder window for the program and fills it from recordatoriosPendientes.
 * vigilaRecordatorios starts a timer that reaches the window through delPrograma and calls
 * comprueba. comprueba rebuilds the list and shows or hides the window. The postpone and dismiss
 * buttons act on the selected rows, then call comprueba again so the list shows what is still due.
 */
#include "agenda/ui/recordatorios.h"

#include "agenda/lib01_agenda.h"
#include "data/database.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "shell/tfprincipal.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFRecordatorios::TFRecordatorios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRecordatorios"));
    setWindowTitle(buscaTraduccion(6360));
    setModal(false);
    resize(460, 260);
    lista = new QListWidget;
    lista->setObjectName(QStringLiteral("lista"));
    lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    minutos = new QSpinBox;
    // A reminder can be put off by 1 minute up to one full day.
    minutos->setRange(1, 24 * 60);
    minutos->setValue(5);
    minutos->setSuffix(QStringLiteral(" min."));
    btPosponer = new QPushButton(buscaTraduccion(6358));
    btPosponer->setObjectName(QStringLiteral("btPosponer"));
    btDescartar = new QPushButton(buscaTraduccion(6359));
    btDescartar->setObjectName(QStringLiteral("btDescartar"));
    auto *b = new QHBoxLayout;
    b->addWidget(btPosponer);
    b->addWidget(minutos);
    b->addStretch();
    b->addWidget(btDescartar);
    auto *v = new QVBoxLayout(this);
    v->addWidget(lista, 1);
    v->addLayout(b);
    connect(btPosponer, &QPushButton::clicked, this, [this] { actua(false); });
    connect(btDescartar, &QPushButton::clicked, this, [this] { actua(true); });
}

void TFRecordatorios::comprueba()
{
    QVector<Recordatorio> r;
    try {
        // On a read error the current list and the window's visibility are left as they are.
        r = recordatoriosPendientes(QDateTime::currentDateTime());
    } catch (const DbError &) {
        return; // the next check tries again
    }
    lista->clear();
    for (const Recordatorio &x : r) {
        QString texto = x.inicio.toString(QStringLiteral("dd/MM HH:mm  ")) + x.descripcion;
        if (!x.nomFicha.isEmpty()) texto += QStringLiteral(" · ") + x.nomFicha;
        auto *it = new QListWidgetItem(texto, lista);
        // Each row keeps its reminder id for actua to read back.
        it->setData(Qt::UserRole, x.id);
    }
    if (r.isEmpty()) {
        hide();
        return;
    }
    // Every row starts selected, so a single click postpones or dismisses all due reminders.
    lista->selectAll();
    if (!isVisible()) show();
}

void TFRecordatorios::actua(bool descartar)
{
    // The new time is counted from now, not from the appointment; it is unused when dismissing.
    const QDateTime hasta = QDateTime::currentDateTime().addSecs(minutos->value() * 60);
    try {
        // A database error ends the loop at the failing reminder; the re-read below then lists
        // whatever is still due.
        for (QListWidgetItem *it : lista->selectedItems()) {
            const int id = it->data(Qt::UserRole).toInt();
            descartar ? descartaRecordatorio(id) : posponeRecordatorio(id, hasta);
        }
    } catch (const DbError &) {
    }
    comprueba();
}

TFRecordatorios *TFRecordatorios::delPrograma(QWidget *padre)
{
    // QPointer turns null when the window is destroyed, for example along with its parent, so the
    // next call creates a new one.
    static QPointer<TFRecordatorios> ventana;
    if (!ventana) {
        // The cast gives both branches of the conditional the same type.
        QWidget *p = TFPrincipal::instance() ? static_cast<QWidget *>(TFPrincipal::instance()) : padre;
        ventana = new TFRecordatorios(p);
    }
    return ventana;
}

void vigilaRecordatorios()
{
    static bool vigilando = false;
    // Without a QApplication the flag stays unset, so a later call can still start the timer.
    if (vigilando || !qApp) return;
    vigilando = true;
    const auto mira = [] {
        TFPrincipal *p = TFPrincipal::instance();
        if (!p || !Datos() || !Datos()->db().isOpen()) return;
        TFRecordatorios::delPrograma(p)->comprueba();
    };
    // Parented to qApp, the timer lasts until the application ends.
    auto *reloj = new QTimer(qApp);
    QObject::connect(reloj, &QTimer::timeout, qApp, mira);
    reloj->start(30 * 1000);
    // A first check two seconds in, rather than waiting for the first half-minute tick.
    QTimer::singleShot(2000, qApp, mira);
}
