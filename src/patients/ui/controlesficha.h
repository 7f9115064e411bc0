#pragma once
// Small building blocks the record windows share so they look alike: flat tool buttons beside
// fields, right-aligned captions, the red mark of a required field and a row of controls.
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QValidator>
#include <QWidget>
#include <initializer_list>

namespace Ficha {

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

/// The controls side by side; the one at index estira takes the spare width.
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
