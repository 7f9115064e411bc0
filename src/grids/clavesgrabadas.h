#pragma once
// What a list needs to hear from a record window to show its work: the keys of the records the
// window's cursor stored (or had in hand) while the window was open, so the list re-reads those
// rows and not the whole view.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class Dataset;

class ClavesGrabadas : public QObject
{
    Q_OBJECT
public:
    /// Starts listening to the cursor; keys are read from its column campo.
    ClavesGrabadas(Dataset *cursor, const QString &campo, QObject *parent = nullptr);

    /// Adds a key known beforehand (the row a record was loaded from: when the window changes
    /// the key itself, the old key's row must go).
    void agrega(const QVariant &clave);
    /// The keys met, each once, in the order met, with the cursor's current record at the time
    /// of asking last (null keys left out).
    QVariantList claves() const;
    /// The cursor's current record's key now; null when it holds none.
    QVariant claveActual() const;

private:
    void onEstado();

    QPointer<Dataset> m_cursor;
    QString m_campo;
    QVariantList m_claves;
    bool m_editando = false;
};
