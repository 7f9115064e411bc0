#pragma once
// Check box bound to a flag column: checked stores the checked value ("1" unless told), cleared
// stores the unchecked value ("0"); any other stored value shows cleared.
#include "dblink.h"

#include <QCheckBox>

class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    DBCheckBox(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }
    void setValueChecked(const QString &v);
    void setValueUnchecked(const QString &v);
    QString valueChecked() const { return m_checked; }
    QString valueUnchecked() const { return m_unchecked; }

private:
    void refresh();

    DBLink *m_link;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};
