#pragma once
// Small building blocks the record windows share so they look alike: flat tool buttons beside
// fields, right-aligned captions, the red mark of a required field and a row of controls.
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <initializer_list>

class Dataset;
class DBEdit;
class DBLookupCombo;
class MetaGrid;
class QFrame;
class QGridLayout;
class QTabWidget;

namespace Ficha {

/// An edit bound to a column of the record, named for the window's code and tests.
DBEdit *campo(Dataset *registro, QWidget *parent, const char *name, const char *columna);

/// A look-up combo on a column of the record listing a reference table by DESCRIPCION, with
/// the "none" text when empty.
DBLookupCombo *lista(Dataset *registro, QWidget *parent, const char *name, const char *columna,
                     Dataset *tabla, int ancho = 160);

/// The new button of a record window: the general page comes to the front, nuevo prepares the
/// record, the focus goes to foco. A database failure is shown and the focus stays where it was.
bool nuevoRegistro(QTabWidget *paginas, QWidget *general, const std::function<void()> &nuevo, QWidget *foco);

/// Loads the provinces of the record's country into the province list (buscaProvincias); an
/// empty record leaves the list as it is.
void provinciasDelPais(Dataset *registro);

/// Widens every visible column of a record window's grid to at least its title, so every
/// heading can be read (the stored widths were measured for another font).
void anchoTitulos(MetaGrid *g);

/// Where the address page puts the controls it makes: the window's own members.
struct ControlesDomicilio
{
    DBEdit **domicilio, **cdPostal, **poblacion;
    DBLookupCombo **provincia, **pais;
    DBEdit **telefonos, **movil, **fax, **email;
    QToolButton **botonEmail;
    DBEdit **web = nullptr; ///< with its open button, a row of its own when given
    QToolButton **botonWeb = nullptr;
};

/// Builds the address page the patient, insurer and supplier windows share over registro's
/// columns, every window with the same controls in the same places. Mail is a later part of
/// the program, so its button stays disabled; the web button opens the stored address.
void paginaDomicilio(Dataset *registro, QWidget *pagina, const ControlesDomicilio &c);

/// Where the payment page puts the controls it makes: the window's own members.
struct ControlesPago
{
    DBLookupCombo **formaPago;
    QToolButton **botonFormaPago; ///< the window connects it to its payment-method handler
    DBEdit **banco, **descuento, **iban;
};

/// Builds the payment page the patient and insurer windows share: payment method with its
/// button, discount (at most 6 characters), bank and IBAN. Returns the page's grid, whose row 2
/// is free for what a window adds.
QGridLayout *paginaPago(Dataset *registro, QWidget *pagina, const ControlesPago &c);

/// The header of a window whose record has a name and a code given by the program: the name
/// in bold upper case with its required mark, the code read-only beside it. Placed above the
/// pages of ventana.
QFrame *cabeceraNombreCodigo(Dataset *registro, QWidget *ventana, DBEdit *&nombre, DBEdit *&codigo);

/// A reference window (creaVentanaAux class name) shown modally over parent; on OK the record
/// goes into edit when it is not, and campo takes the ID of the row chosen there. True when the
/// field took it; a rule's refusal has shown its own message, anything else is said here.
bool eligeReferencia(const QString &clase, Dataset *registro, const QString &campo, QWidget *parent);

inline QToolButton *boton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon = QIcon(),
                          const QString &text = QString())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    if (!icon.isNull()) b->setIcon(icon);
    if (!text.isEmpty()) b->setText(text);
    b->setAutoRaise(true);
    return b;
}

inline QLabel *etiqueta(const QString &key, QWidget *parent)
{
    auto *l = new QLabel(key, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

/// The "*" beside a field the metadata marks as required (filled in by the base window).
inline QLabel *marca(const QString &campo, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(campo);
    l->setProperty("tag", 1);
    l->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    l->setFixedWidth(8);
    return l;
}

/// The controls side by side; the one at index estira takes the spare width (with a negative
/// index they keep their own widths and the spare width stays on the right).
inline QWidget *fila(QWidget *parent, std::initializer_list<QWidget *> ws, int estira = 0)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    int i = 0;
    for (QWidget *x : ws) {
        x->setParent(w);
        h->addWidget(x, i == estira ? 1 : 0);
        ++i;
    }
    if (estira < 0) h->addStretch();
    return w;
}

/// At most n typed characters (the column itself may be wider, or a number).
class Longitud : public QValidator
{
public:
    Longitud(int n, QObject *parent) : QValidator(parent), m_n(n) {}
    State validate(QString &s, int &) const override { return s.size() <= m_n ? Acceptable : Invalid; }

private:
    int m_n;
};

} // namespace Ficha
