/*
 * Builds the controls and whole pages that the record windows share, all bound to one record
 * dataset. campo and lista make bound controls. paginaDomicilio and paginaPago lay out a page and
 * write each control they make back through the pointer slots the window passes in.
 * cabeceraNombreCodigo puts a header frame on top of the window's vertical layout. eligeReferencia
 * copies an ID chosen in a modal reference window into a field of the record. nuevoRegistro,
 * provinciasDelPais and eligeReferencia report the errors they catch themselves instead of passing
 * them to the caller.
 */
#include "controlesficha.h"

#include "mail/lib01_mail.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/tfaux.h"
#include "grids/ui/metagrid.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/libengine_ui.h"
#include "shell/tfprincipal.h"
#include "shell/validadores.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace Ficha {

DBEdit *campo(Dataset *registro, QWidget *parent, const char *name, const char *columna)
{
    auto *e = new DBEdit(registro, QLatin1String(columna), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

DBLookupCombo *lista(Dataset *registro, QWidget *parent, const char *name, const char *columna,
                     Dataset *tabla, int ancho)
{
    auto *c = new DBLookupCombo(parent);
    c->setObjectName(QLatin1String(name));
    c->setDataSource(registro, QLatin1String(columna));
    c->setListSource(tabla, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    c->setEmptyText(QStringLiteral("76"));
    c->setMinimumWidth(ancho);
    return c;
}

bool nuevoRegistro(QTabWidget *paginas, QWidget *general, const std::function<void()> &nuevo, QWidget *foco)
{
    // The general page comes to the front before nuevo runs, so it stays in front even when nuevo
    // throws; false then tells the caller that no record was prepared.
    paginas->setCurrentWidget(general);
    try {
        nuevo();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return false;
    }
    foco->setFocus(Qt::OtherFocusReason);
    return true;
}

void provinciasDelPais(Dataset *registro)
{
    if (!registro->isOpen() || registro->recNo() < 0) return;
    try {
        // The country is passed as text; a DbError is shown with MostrarError and goes no further.
        buscaProvincias(registro->field(QStringLiteral("PAIS")).asString());
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
}

void anchoTitulos(MetaGrid *g)
{
    QHeaderView *h = g->view()->horizontalHeader();
    // Hidden sections are skipped so they stay hidden. qMax only ever widens a column: a section
    // 60 wide with a hint of 85 becomes 85, while one 120 wide stays 120.
    for (int i = 0; i < g->model()->columnCount(); ++i)
        if (!h->isSectionHidden(i)) h->resizeSection(i, qMax(h->sectionSize(i), h->sectionSizeHint(i)));
}

void paginaDomicilio(Dataset *registro, QWidget *pagina, const ControlesDomicilio &c)
{
    // d supplies the province and country tables that the two look-up combos list.
    TDatos *d = Datos();
    *c.domicilio = campo(registro, pagina, "DBDomicilio", "DOMICILIO");
    *c.poblacion = campo(registro, pagina, "DBPoblacion", "POBLACION");
    *c.cdPostal = campo(registro, pagina, "DBCdPostal", "CDPOSTAL");
    (*c.cdPostal)->setMaximumWidth(90);
    *c.telefonos = campo(registro, pagina, "DBTelefonos", "TELEFONOS");
    *c.fax = campo(registro, pagina, "DBFax", "FAX");
    *c.email = campo(registro, pagina, "DBEmail", "EMAIL");
    *c.movil = campo(registro, pagina, "DBMovil", "MOVIL");
    *c.provincia = lista(registro, pagina, "JvDBProvincia", "PROVINCIA", d->ZProvincia);
    *c.pais = lista(registro, pagina, "JvDBPais", "PAIS", d->ZPais);
    *c.botonEmail =
        boton(pagina, "SpeedButton1", QStringLiteral("61"), TFPrincipal::imagen(QStringLiteral("imgMail")));
    {
        // The lambda captures the created widgets by value, because c and the slots it points to
        // are only borrowed for this call.
        QToolButton *b = *c.botonEmail;
        QLineEdit *email = *c.email;
        QObject::connect(b, &QToolButton::clicked, b, [registro, email] {
            // It uses the address as currently typed in the edit, which may not be stored yet, and
            // the NOMBRE of the current row.
            enviaMail(email->text(), registro->field(QStringLiteral("NOMBRE")).asString(), QString());
        });
    }

    auto *ga = new QGridLayout(pagina);
    ga->setHorizontalSpacing(8);
    ga->addWidget(etiqueta(QStringLiteral("52"), pagina), 0, 0);
    ga->addWidget(*c.domicilio, 0, 1, 1, 3);
    ga->addWidget(etiqueta(QStringLiteral("56"), pagina), 1, 0);
    ga->addWidget(*c.cdPostal, 1, 1, Qt::AlignLeft);
    ga->addWidget(etiqueta(QStringLiteral("53"), pagina), 1, 2);
    ga->addWidget(*c.poblacion, 1, 3);
    ga->addWidget(etiqueta(QStringLiteral("57"), pagina), 2, 0);
    ga->addWidget(*c.provincia, 2, 1);
    ga->addWidget(etiqueta(QStringLiteral("253"), pagina), 2, 2);
    // The country combo shares its cell with the required-field mark named PAIS.
    ga->addWidget(fila(pagina, {*c.pais, marca(QStringLiteral("PAIS"), pagina)}), 2, 3);
    ga->addWidget(etiqueta(QStringLiteral("58"), pagina), 3, 0);
    ga->addWidget(*c.telefonos, 3, 1);
    ga->addWidget(etiqueta(QStringLiteral("60"), pagina), 3, 2);
    ga->addWidget(*c.movil, 3, 3);
    ga->addWidget(etiqueta(QStringLiteral("59"), pagina), 4, 0);
    ga->addWidget(*c.fax, 4, 1);
    ga->addWidget(etiqueta(QStringLiteral("61"), pagina), 4, 2);
    ga->addWidget(fila(pagina, {*c.email, *c.botonEmail}), 4, 3);
    // filas ends as the first free row, and the stretch is put there so that the rows stay at the
    // top. Without web, rows 0 to 4 are used and row 5 stretches; with web, row 6 stretches.
    int filas = 5;
    // When web is given, botonWeb must be given too, because it is written through without a
    // check.
    if (c.web) {
        *c.web = campo(registro, pagina, "DBWeb", "WEB");
        *c.botonWeb = boton(pagina, "SpeedButton2", QStringLiteral("166"),
                            QIcon::fromTheme(QStringLiteral("web-browser")), QStringLiteral("…"));
        QObject::connect(*c.botonWeb, &QToolButton::clicked, *c.botonWeb, [registro] {
            // The stored WEB value is opened only when a current row exists; an empty or closed
            // dataset does nothing.
            if (registro->isOpen() && registro->recNo() >= 0)
                abrepagina(registro->field(QStringLiteral("WEB")).asString());
        });
        ga->addWidget(etiqueta(QStringLiteral("166"), pagina), 5, 2);
        ga->addWidget(fila(pagina, {*c.web, *c.botonWeb}), 5, 3);
        ++filas;
    }
    // The field columns share the spare width 1:2, so the right-hand fields grow twice as fast.
    ga->setColumnStretch(1, 1);
    ga->setColumnStretch(3, 2);
    ga->setRowStretch(filas, 1);
}

QGridLayout *paginaPago(Dataset *registro, QWidget *pagina, const ControlesPago &c)
{
    *c.formaPago = lista(registro, pagina, "JvDBFPago", "FORMAPAGO", Datos()->ZFPago);
    *c.botonFormaPago = boton(pagina, "btFPago", QStringLiteral("65"),
                              QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("…"));
    *c.banco = campo(registro, pagina, "DBBanco", "BANCO");
    *c.descuento = campo(registro, pagina, "DBDescuento", "DESCUENTO");
    (*c.descuento)->setValidator(new Longitud(6, *c.descuento));
    (*c.descuento)->setMaximumWidth(90);
    (*c.descuento)->setAlignment(Qt::AlignRight);
    *c.iban = campo(registro, pagina, "DBIban", "IBAN");
    (*c.iban)->setValidator(new Mayusculas(*c.iban));

    auto *gm = new QGridLayout(pagina);
    gm->setHorizontalSpacing(8);
    gm->addWidget(etiqueta(QStringLiteral("65"), pagina), 0, 0);
    gm->addWidget(fila(pagina, {*c.formaPago, *c.botonFormaPago}), 0, 1);
    gm->addWidget(etiqueta(QStringLiteral("167"), pagina), 0, 2);
    gm->addWidget(*c.descuento, 0, 3, Qt::AlignLeft);
    gm->addWidget(etiqueta(QStringLiteral("63"), pagina), 1, 0);
    gm->addWidget(*c.banco, 1, 1);
    gm->addWidget(etiqueta(QStringLiteral("610"), pagina), 1, 2);
    gm->addWidget(*c.iban, 1, 3);
    gm->setColumnStretch(1, 1);
    gm->setColumnStretch(3, 1);
    // Row 3 takes the spare height, so row 2 stays empty and compact for the window to fill
    // through the returned grid.
    gm->setRowStretch(3, 1);
    return gm;
}

QFrame *cabeceraNombreCodigo(Dataset *registro, QWidget *ventana, DBEdit *&nombre, DBEdit *&codigo)
{
    auto *cab = new QFrame(ventana);
    cab->setObjectName(QStringLiteral("pnCabecera"));
    cab->setFrameShape(QFrame::StyledPanel);
    nombre = campo(registro, cab, "DBNombre", "NOMBRE");
    nombre->setValidator(new Mayusculas(nombre));
    codigo = campo(registro, cab, "DBCod", "CODIGO");
    // The code is shown but can be neither edited nor focused, and its grey background marks it as
    // read-only.
    codigo->setReadOnly(true);
    codigo->setFocusPolicy(Qt::NoFocus);
    codigo->setMaximumWidth(110);
    codigo->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    for (DBEdit *e : {nombre, codigo}) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    auto *g = new QGridLayout(cab);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    // Row 0 holds the captions with the name's required mark; row 1 holds the name, spanning
    // columns 0 and 1, and the code in column 2.
    g->addWidget(new QLabel(QStringLiteral("51"), cab), 0, 0);
    g->addWidget(marca(QStringLiteral("NOMBRE"), cab), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("101"), cab), 0, 2);
    g->addWidget(nombre, 1, 0, 1, 2);
    g->addWidget(codigo, 1, 2);
    g->setColumnStretch(0, 1);
    // The frame goes to the top only when the window's layout is a QVBoxLayout; otherwise it is
    // only parented and the caller has to place it.
    if (auto *lay = qobject_cast<QVBoxLayout *>(ventana->layout())) lay->insertWidget(0, cab);
    return cab;
}

bool eligeReferencia(const QString &clase, Dataset *registro, const QString &campo, QWidget *parent)
{
    // The unique_ptr deletes the window on every return path; a null window from creaVentanaAux
    // counts as a cancel.
    std::unique_ptr<TFAux> w(creaVentanaAux(clase, parent));
    if (!w || w->exec() != QDialog::Accepted) return false;
    Dataset *ref = w->dataset();
    // The chosen dataset must be open and positioned on a row, or there is no ID to take.
    if (!ref || !ref->isOpen() || ref->recNo() < 0) return false;
    // edit() on an empty dataset would append a row nobody asked for.
    if (!registro->isOpen() || registro->recNo() < 0) return false;
    // The ID is read before registro goes into edit, so only the chosen row's value is used.
    const QVariant id = ref->field(QStringLiteral("ID")).value();
    try {
        // A refused edit returns false without a message.
        if (!registro->isEditing() && !registro->edit()) return false;
        registro->field(campo).setValue(id);
        return true;
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        // Any other failure is shown through its what() text; an Abort is swallowed silently, and
        // both fall through to false.
        mensaje(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace Ficha
