#pragma once
// The address dialog of a document header (expenses, quotes, invoices): domicile, town, postal
// code, country and province of the current record, edited apart from the header and written
// back together on OK, after which the composed address is rebuilt.
#include "shell/tfdlg.h"

#include <QVariant>

class Dataset;
class QComboBox;
class QLineEdit;

class TFDirFac : public TFDlg
{
    Q_OBJECT
public:
    explicit TFDirFac(QWidget *parent = nullptr);

    /// Fills the dialog from PAIS, DOMICILIO, POBLACION, CDPOSTAL and PROVINCIA of ds's current
    /// record; the province list is that of the record's country.
    void cargaDe(Dataset *ds);
    /// Writes the five values back into ds's current record (put into edit) and rebuilds its
    /// DIRECCION; false when the record refused the edit.
    bool escribeEn(Dataset *ds);
    /// Whether OK may be pressed (a paid or locked document is only looked at).
    void permiteAceptar(bool on);

    /// The country chosen (its PAISES id); empty when none.
    QString pais() const;
    /// The province chosen; null when none.
    QVariant provincia() const;
    /// Chooses a country and reloads its provinces (what the user's pick does).
    void ponPais(const QString &pais);
    /// Chooses a province of the list; false when the country has no such province.
    bool ponProvincia(const QVariant &id);

    /// The dialog over ds's current record, modal; on OK the values are written back. True when
    /// they were.
    static bool editaDireccion(Dataset *ds, bool permitir, QWidget *parent = nullptr);

    QLineEdit *Dir1;
    QLineEdit *Pob;
    QLineEdit *Cpostal;
    QComboBox *DBPais;
    QComboBox *DBProv;

private:
    void llenaPaises();
    void llenaProvincias();
};
