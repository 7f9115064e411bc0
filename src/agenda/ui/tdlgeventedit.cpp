/*
 * Edits one appointment held in a TVpZeosDataStore, in place. The constructor builds the form and
 * fills it from the store's Cita. Times are picked from quarter-hour lists made by horas and
 * turned back into date-times by momento, while compruebaHora keeps the start before the end as
 * either is edited. accept checks a copy, writes it into the store and saves it with grabaCitas,
 * then either stays or closes depending on what that call left in the store. Execute wraps the
 * dialog and undoes the change to the store on cancel.
 */
#include "agenda/ui/tdlgeventedit.h"

#include "agenda/lib01_agenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "agenda/ui/vistasagenda.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfbuscar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {
// Short form for a translated text by id.
QString t(int id)
{
    return buscaTraduccion(id);
}

// A 16 by 12 icon holding an outlined box in the given colour, for the category list.
QIcon muestraColor(const QColor &c)
{
    QPixmap px(16, 12);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.fillRect(QRect(3, 2, 10, 8), c); // inset like the list's colour boxes
    p.setPen(c.darker(130));
    // The outline rectangle is one pixel smaller than the fill, because a one-pixel pen on
    // drawRect reaches one pixel past the width and height.
    p.drawRect(QRect(3, 2, 9, 7));
    return QIcon(px);
}
} // namespace

// Quarter hours from 00:00 to 24:00 inclusive: 97 entries. The last one, "24:00", is what the end
// list's final index stands for.
QStringList TDlgEventEdit::horas()
{
    QStringList l;
    for (int m = 0; m <= 24 * 60; m += 15)
        l << QStringLiteral("%1:%2")
                 .arg(m / 60, 2, 10, QLatin1Char('0'))
                 .arg(m % 60, 2, 10, QLatin1Char('0'));
    return l;
}

QString TDlgEventEdit::RoundQtrHour(const QTime &t)
{
    // Rounds the minutes to the nearest quarter. For 10:07, 7/15 = 0.47 rounds to 0, giving
    // "10:00"; for 10:08, 0.53 rounds to 1, giving "10:15". The hour is never carried.
    const int m = qRound(t.minute() / 15.0) * 15;
    if (m >= 60) return QString(); // no entry matches: the list shows no selection
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

TDlgEventEdit::TDlgEventEdit(TVpZeosDataStore &store, int id, QWidget *parent)
    : QDialog(parent), m_store(store), m_id(id)
{
    setObjectName(QStringLiteral("DlgEventEdit"));
    resize(705, 451);
    // c may be null; then every field keeps its default, and accept later closes the dialog as
    // rejected.
    const Cita *c = m_store.cita(id);
    setWindowTitle(t(193) +
                   (c && !c->descripcion.isEmpty() ? QStringLiteral(" ") + c->descripcion : QString()));

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // The client field is read-only; it changes only through the picker or btQuitarCli.
    DBCliente = new QLineEdit;
    DBCliente->setObjectName(QStringLiteral("DBCliente"));
    DBCliente->setReadOnly(true);
    DBCliente->setPlaceholderText(t(6346));
    btCliente = new QToolButton;
    btCliente->setObjectName(QStringLiteral("btCliente"));
    btCliente->setText(QStringLiteral("…"));
    btCliente->setToolTip(t(173));
    btQuitarCli = new QToolButton;
    btQuitarCli->setObjectName(QStringLiteral("btQuitarCli"));
    btQuitarCli->setText(QStringLiteral("✕"));
    btQuitarCli->setToolTip(t(6338));
    auto *filaCli = new QHBoxLayout;
    filaCli->addWidget(DBCliente, 1);
    filaCli->addWidget(btCliente);
    filaCli->addWidget(btQuitarCli);
    form->addRow(t(42), filaCli);

    Servicio = new QLineEdit;
    Servicio->setObjectName(QStringLiteral("Servicio"));
    Servicio->setReadOnly(true);
    btServicio = new QToolButton;
    btServicio->setObjectName(QStringLiteral("btServicio"));
    btServicio->setText(QStringLiteral("…"));
    btServicio->setToolTip(t(656));
    auto *filaServ = new QHBoxLayout;
    filaServ->addWidget(Servicio, 1);
    filaServ->addWidget(btServicio);
    form->addRow(t(6313), filaServ);

    DescriptionEdit = new QLineEdit;
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    DescriptionEdit->setMaxLength(255);
    form->addRow(t(70), DescriptionEdit);

    StartDate = new QDateEdit;
    StartDate->setObjectName(QStringLiteral("StartDate"));
    StartDate->setCalendarPopup(true);
    StartDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    StartTime = new QComboBox;
    StartTime->setObjectName(QStringLiteral("StartTime"));
    EndTime = new QComboBox;
    EndTime->setObjectName(QStringLiteral("EndTime"));
    // Both lists are editable, so a time off the quarter-hour grid can be typed; momento reads the
    // text, not the index.
    for (QComboBox *cb : {StartTime, EndTime}) {
        cb->setEditable(true);
        cb->addItems(horas());
        cb->setMaxVisibleItems(16);
    }
    TodoElDia = new QCheckBox(t(6320));
    TodoElDia->setObjectName(QStringLiteral("TodoElDia"));
    auto *filaHoras = new QHBoxLayout;
    filaHoras->addWidget(StartDate);
    filaHoras->addSpacing(12);
    filaHoras->addWidget(StartTime);
    filaHoras->addWidget(new QLabel(QStringLiteral("–")));
    filaHoras->addWidget(EndTime);
    filaHoras->addSpacing(12);
    filaHoras->addWidget(TodoElDia);
    filaHoras->addStretch();
    form->addRow(t(6336), filaHoras);

    Category = new QComboBox;
    Category->setObjectName(QStringLiteral("Category"));
    // Ten categories, each with index, data and colour i; a missing or empty name shows the number
    // instead.
    for (int i = 0; i < 10; ++i) {
        const QString nombre = Datos() ? Datos()->categoriaNombre[size_t(i)] : QString::number(i);
        Category->addItem(muestraColor(colorCategoria(i)), nombre.isEmpty() ? QString::number(i) : nombre, i);
    }
    VpResourceCombo1 = new QComboBox;
    VpResourceCombo1->setObjectName(QStringLiteral("VpResourceCombo1"));
    cargaRecursos();
    auto *filaCat = new QHBoxLayout;
    filaCat->addWidget(Category, 1);
    filaCat->addSpacing(12);
    filaCat->addWidget(new QLabel(t(6335)));
    filaCat->addWidget(VpResourceCombo1, 1);
    form->addRow(t(6334), filaCat);

    Aviso = new QCheckBox(t(6321));
    Aviso->setObjectName(QStringLiteral("Aviso"));
    AvisarCon = new QSpinBox;
    AvisarCon->setObjectName(QStringLiteral("AvisarCon"));
    // Up to one week, counted in minutes.
    AvisarCon->setRange(0, 7 * 24 * 60);
    AvisarCon->setSuffix(QLatin1Char(' ') + t(6322));
    auto *filaAviso = new QHBoxLayout;
    filaAviso->addWidget(Aviso);
    filaAviso->addWidget(AvisarCon);
    filaAviso->addStretch();
    form->addRow(QString(), filaAviso);

    Repetir = new QComboBox;
    Repetir->setObjectName(QStringLiteral("Repetir"));
    // Listed in the order people think of them; the data holds the stored kind.
    for (const auto &k :
         {std::pair{6326, 0}, {6327, 1}, {6328, 2}, {6330, 4}, {6329, 3}, {6332, 6}, {6331, 5}, {6333, 7}})
        Repetir->addItem(t(k.first), k.second);
    RepetirFin = new QDateEdit;
    RepetirFin->setObjectName(QStringLiteral("RepetirFin"));
    RepetirFin->setCalendarPopup(true);
    RepetirFin->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Intervalo = new QSpinBox;
    Intervalo->setObjectName(QStringLiteral("Intervalo"));
    Intervalo->setRange(1, 365);
    Intervalo->setPrefix(t(6325) + QLatin1Char(' '));
    auto *filaRep = new QHBoxLayout;
    filaRep->addWidget(Repetir, 1);
    filaRep->addWidget(Intervalo);
    filaRep->addWidget(new QLabel(t(6324)));
    filaRep->addWidget(RepetirFin);
    form->addRow(t(6323), filaRep);

    NotesMemo = new QPlainTextEdit;
    NotesMemo->setObjectName(QStringLiteral("NotesMemo"));
    form->addRow(t(6337), NotesMemo);

    lbError = new QLabel;
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setStyleSheet(QStringLiteral("color: #b91c1c"));
    lbError->setWordWrap(true);
    lbError->hide();

    auto *botones = new QDialogButtonBox;
    QPushButton *ok = botones->addButton(t(2), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    botones->addButton(t(4), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btNo"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->addLayout(form, 1);
    v->addWidget(lbError);
    v->addWidget(botones);

    // Values of the appointment.
    if (c) {
        // The client is kept in m_ficha and m_nomFicha, apart from the read-only field, for accept
        // to copy.
        m_ficha = c->ficha;
        m_nomFicha = c->nomFicha;
        DBCliente->setText(c->nomFicha);
        Servicio->setText(c->servicio);
        DescriptionEdit->setText(c->descripcion);
        StartDate->setDate(c->inicio.date());
        // A start such as 10:53 rounds to 60, matches nothing and leaves index -1.
        StartTime->setCurrentIndex(StartTime->findText(RoundQtrHour(c->inicio.time())));
        // An end at midnight of a later day becomes the final 24:00 entry. As 00:00, momento would
        // read it as the first minute of the start date.
        if (c->fin.isValid() && c->fin.date() > c->inicio.date() && c->fin.time() == QTime(0, 0))
            EndTime->setCurrentIndex(EndTime->count() - 1); // 24:00
        else
            EndTime->setCurrentIndex(EndTime->findText(RoundQtrHour(c->fin.time())));
        // An unmatched time leaves the field blank, which momento reads as invalid, so accept asks
        // for a time instead of keeping stale text.
        for (QComboBox *cb : {StartTime, EndTime})
            if (cb->currentIndex() < 0) cb->setEditText(QString());
        // A category outside 0 to 9 falls to the nearest end.
        Category->setCurrentIndex(std::clamp(c->categoria, 0, 9));
        // An unknown resource id selects the first resource.
        VpResourceCombo1->setCurrentIndex(std::max(0, VpResourceCombo1->findData(c->recursoId)));
        TodoElDia->setChecked(c->todoElDia);
        Aviso->setChecked(c->aviso);
        // Without a reminder, 15 minutes is offered as the lead time.
        AvisarCon->setValue(c->aviso ? c->avisarCon : 15);
        Repetir->setCurrentIndex(std::max(0, Repetir->findData(c->repetir)));
        // When the repetition has no end, three months after the start is proposed.
        RepetirFin->setDate(c->repetirFin.isValid() ? c->repetirFin.date() : c->inicio.date().addMonths(3));
        Intervalo->setValue(std::max(1, c->intervalo));
        NotesMemo->setPlainText(c->notas);
    }
    // Called once here, and the enabled states are set after the connections below, because the
    // signals fire only on later changes.
    ponRepeticion();
    btQuitarCli->setVisible(m_ficha > 0);

    connect(Repetir, &QComboBox::currentIndexChanged, this, &TDlgEventEdit::ponRepeticion);
    connect(TodoElDia, &QCheckBox::toggled, this, [this](bool on) {
        StartTime->setEnabled(!on);
        EndTime->setEnabled(!on);
    });
    StartTime->setEnabled(!TodoElDia->isChecked());
    EndTime->setEnabled(!TodoElDia->isChecked());
    connect(Aviso, &QCheckBox::toggled, AvisarCon, &QWidget::setEnabled);
    AvisarCon->setEnabled(Aviso->isChecked());
    // A typed time is checked when editing ends, and a listed one when it is picked.
    connect(StartTime->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { compruebaHora(StartTime, true); });
    connect(EndTime->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { compruebaHora(EndTime, false); });
    connect(StartTime, &QComboBox::activated, this, [this] { compruebaHora(StartTime, true); });
    connect(EndTime, &QComboBox::activated, this, [this] { compruebaHora(EndTime, false); });
    connect(btQuitarCli, &QToolButton::clicked, this, [this] {
        m_ficha = 0;
        m_nomFicha.clear();
        DBCliente->clear();
        btQuitarCli->hide();
    });
    connect(btCliente, &QToolButton::clicked, this, [this] {
        TFBuscar *p = picker(QStringLiteral("TFBuscarCliente"), this);
        if (!p) return;
        // The picker opens on the current client and offers only rows with ACTIVO = 1.
        p->setClaveInicial(m_ficha);
        p->setCondicion(QStringLiteral("ACTIVO = 1"));
        // A cancelled picker, or one without a dataset, leaves the client unchanged.
        if (p->exec() != QDialog::Accepted || !p->lista()) return;
        m_ficha = p->lista()->field(QStringLiteral("ID")).asInteger();
        m_nomFicha = p->lista()->field(QStringLiteral("NOMBRE")).asString();
        DBCliente->setText(m_nomFicha);
        btQuitarCli->setVisible(m_ficha > 0);
    });
    connect(btServicio, &QToolButton::clicked, this, [this] {
        TFBuscar *p = picker(QStringLiteral("TFBuscarServicio"), this);
        if (!p) return;
        p->setArticuloInicial(Servicio->text());
        if (p->exec() != QDialog::Accepted || !p->lista()) return;
        // Choosing a service also replaces the description and, when the service has a COLOR from
        // 0 to 9, the category.
        Dataset *l = p->lista();
        Servicio->setText(l->field(QStringLiteral("ARTICULO")).asString());
        DescriptionEdit->setText(l->field(QStringLiteral("DESCRIPCION")).asString());
        if (l->hasField(QStringLiteral("COLOR")) && !l->field(QStringLiteral("COLOR")).isNull()) {
            const int col = l->field(QStringLiteral("COLOR")).asInteger();
            if (col >= 0 && col <= 9) Category->setCurrentIndex(col);
        }
    });
    DescriptionEdit->setFocus();
}

void TDlgEventEdit::cargaRecursos()
{
    for (const Recurso &r : recursosAgenda())
        VpResourceCombo1->addItem(r.nombre, r.id);
}

void TDlgEventEdit::ponRepeticion()
{
    // Kind 0, the first entry, disables the repetition end; only kind 7 shows the interval.
    const int k = Repetir->currentData().toInt();
    RepetirFin->setEnabled(k != 0);
    Intervalo->setVisible(k == 7);
}

QDateTime TDlgEventEdit::momento(QComboBox *cb) const
{
    // "24:00" is handled apart because QTime cannot hold it, and becomes midnight of the next day.
    // Any other text must read as H:mm, such as "9:30" or "09:30", or the result is invalid. Both
    // ends are placed on StartDate.
    const QString s = cb->currentText().trimmed();
    if (s == QLatin1String("24:00")) return QDateTime(StartDate->date().addDays(1), QTime(0, 0));
    const QTime h = QTime::fromString(s, QStringLiteral("H:mm"));
    return h.isValid() ? QDateTime(StartDate->date(), h) : QDateTime();
}

bool TDlgEventEdit::compruebaHora(QComboBox *cb, bool esInicio)
{
    // An invalid time is painted red, given a tooltip and handed the focus; only then is false
    // returned.
    const QDateTime m = momento(cb);
    cb->setStyleSheet(m.isValid() ? QString() : QStringLiteral("QComboBox { background: #fecaca; }"));
    cb->setToolTip(m.isValid() ? QString() : t(6345));
    if (!m.isValid()) {
        cb->setFocus();
        return false;
    }
    QComboBox *otra = esInicio ? EndTime : StartTime;
    const QDateTime o = momento(otra);
    // Nothing is adjusted while the other end is itself invalid.
    if (!o.isValid()) return true;
    // The other end follows, half an hour away, when the interval turned negative.
    if (esInicio && o < m) otra->setEditText(m.addSecs(30 * 60).toString(QStringLiteral("HH:mm")));
    // When the end is moved before the start, the start moves to half an hour before it. For
    // example, start 11:00 and end set to 10:30 gives start 10:00.
    if (!esInicio && o > m) otra->setEditText(m.addSecs(-30 * 60).toString(QStringLiteral("HH:mm")));
    // From 23:30 on, start plus half an hour wraps to 00:00 or later, which momento would read as
    // early on the start date, so 24:00 is used. For example, start 23:45 with end 23:00: the line
    // above writes 00:15, and this line replaces it with 24:00.
    if (esInicio && o < m && m.time() >= QTime(23, 30)) otra->setEditText(QStringLiteral("24:00"));
    return true;
}

void TDlgEventEdit::accept()
{
    // The appointment is looked up again; if it is gone, the dialog closes as cancelled.
    Cita *c = m_store.cita(m_id);
    if (!c) {
        QDialog::reject();
        return;
    }
    QDateTime ini = momento(StartTime), fin = momento(EndTime);
    // All day spans the start date from midnight to the next midnight, ignoring both time lists.
    if (TodoElDia->isChecked()) {
        ini = QDateTime(StartDate->date(), QTime(0, 0));
        fin = QDateTime(StartDate->date().addDays(1), QTime(0, 0));
    } else if (!ini.isValid() || !fin.isValid()) {
        // Marks the end that failed, or the start when both did, and keeps the dialog open.
        compruebaHora(ini.isValid() ? EndTime : StartTime, !ini.isValid());
        lbError->setText(t(6345));
        lbError->show();
        return;
    }
    // Every field is set on a copy, so the store changes only after validaCita passes.
    Cita nueva = *c;
    nueva.inicio = ini;
    nueva.fin = fin;
    nueva.descripcion = DescriptionEdit->text().trimmed();
    nueva.notas = NotesMemo->toPlainText();
    nueva.categoria = Category->currentIndex();
    nueva.recursoId =
        VpResourceCombo1->currentData().isValid() ? VpResourceCombo1->currentData().toInt() : c->recursoId;
    nueva.todoElDia = TodoElDia->isChecked();
    nueva.aviso = Aviso->isChecked();
    nueva.avisarCon = AvisarCon->value();
    nueva.repetir = Repetir->currentData().toInt();
    // The repetition end is kept only for repeating kinds, and the interval only for kind 7;
    // otherwise they are cleared.
    nueva.repetirFin = nueva.repetir ? QDateTime(RepetirFin->date(), QTime(0, 0)) : QDateTime();
    nueva.intervalo = nueva.repetir == 7 ? Intervalo->value() : 0;
    nueva.servicio = Servicio->text();
    nueva.ficha = m_ficha;
    nueva.nomFicha = m_nomFicha;
    // cambiada marks the entry for grabaCitas to store.
    nueva.cambiada = true;
    // Checked here first so the dialog stays open with everything typed.
    const QString invalida = validaCita(nueva);
    if (!invalida.isEmpty()) {
        lbError->setText(invalida);
        lbError->show();
        return;
    }
    // antes keeps the entry as it was, to put back if saving is refused.
    const Cita antes = *c;
    *c = nueva;
    // grabaCitas returns an empty string on success; otherwise it returns the message to show.
    const QString m = grabaCitas(m_store);
    if (m.isEmpty()) {
        QDialog::accept();
        return;
    }
    // Looked up again instead of reusing c, because a failed save may have reloaded the store's
    // list. An entry still marked changed with the old revision was not reloaded.
    if (Cita *x = m_store.cita(m_id)) {
        if (x->cambiada && x->revision == antes.revision) {
            // Refused without reloading (a patient deleted meanwhile): stay, with what was typed.
            *x = antes;
            lbError->setText(m);
            lbError->show();
            return;
        }
    }
    // Reloaded after a conflict: say so and close, the views show the database's state.
    mensaje(m);
    QDialog::reject();
}

bool TDlgEventEdit::Execute(TVpZeosDataStore &store, int id, QWidget *parent)
{
    Cita *c = store.cita(id);
    if (!c) return false;
    // The entry as it was before the dialog, used to undo a cancel.
    const Cita copia = *c;
    TDlgEventEdit dlg(store, id, parent);
    // Accepted only when grabaCitas stored the appointment.
    if (dlg.exec() == QDialog::Accepted) return true;
    // Cancelled: a new appointment goes, a loaded one gets back what it held.
    auto &citas = store.citas();
    for (int i = 0; i < citas.size(); ++i)
        if (citas[i].id == id) {
            // enBase false means the appointment was never stored, so cancelling removes it from
            // the store.
            if (!copia.enBase)
                citas.removeAt(i);
            else
                citas[i] = copia;
            break;
        }
    return false;
}
