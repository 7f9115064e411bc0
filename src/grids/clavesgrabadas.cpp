#include "clavesgrabadas.h"

#include "data/dataset.h"

namespace {

/// Adds a key unless it is null or already there (keys compare as the list shows them).
void anade(QVariantList &claves, const QVariant &clave)
{
    if (clave.isNull() || !clave.isValid()) return;
    const QString texto = clave.toString().trimmed();
    for (const QVariant &k : std::as_const(claves))
        if (k.toString().trimmed() == texto) return;
    claves << clave;
}

} // namespace

ClavesGrabadas::ClavesGrabadas(Dataset *cursor, const QString &campo, QObject *parent)
    : QObject(parent), m_cursor(cursor), m_campo(campo)
{
    if (!m_cursor) return;
    m_editando = m_cursor->isEditing();
    // A record is stored (or given up) when the cursor goes back to browsing: whatever it holds
    // then may differ from the list, a new record's key included, which exists only now.
    connect(m_cursor, &Dataset::stateChanged, this, &ClavesGrabadas::onEstado);
}

void ClavesGrabadas::agrega(const QVariant &clave)
{
    anade(m_claves, clave);
}

QVariant ClavesGrabadas::claveActual() const
{
    if (!m_cursor || !m_cursor->isOpen() || m_cursor->isEmpty() || !m_cursor->hasField(m_campo))
        return QVariant();
    return m_cursor->field(m_campo).value();
}

QVariantList ClavesGrabadas::claves() const
{
    QVariantList out = m_claves;
    anade(out, claveActual());
    return out;
}

void ClavesGrabadas::onEstado()
{
    const bool editando = m_cursor && m_cursor->isEditing();
    if (m_editando && !editando) agrega(claveActual());
    m_editando = editando;
}
