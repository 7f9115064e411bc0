#pragma once
// The filter builder of the list windows, without its widgets: the fields a grid offers for
// filtering, what the user chose for each (operator and values), the SQL condition and readable
// lines made from those choices, and the grid's stored default filter. Conditions are joined
// with AND only; each field has at most one.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Dataset;

/// Field type codes of CAMPOS that the builder has operators for.
enum TipoCampoFiltro {
    kFiltroSiNo = 3,
    kFiltroEntero = 4,
    kFiltroDecimal = 8,
    kFiltroTexto = 9,
    kFiltroFecha = 12,
    kFiltroFechaHora = 14,
    kFiltroMemo = 15
};

inline bool esTipoNumero(int tipo)
{
    return tipo == kFiltroEntero || tipo == kFiltroDecimal;
}
inline bool esTipoTexto(int tipo)
{
    return tipo == kFiltroTexto || tipo == kFiltroMemo;
}
inline bool esTipoFecha(int tipo)
{
    return tipo == kFiltroFecha || tipo == kFiltroFechaHora;
}

/// Longest text value a condition takes: far more than any text column holds, far less than
/// the engine's limit on the length of a statement.
inline constexpr int kLargoFiltro = 1000;

/// Date-range operators: 1..5 are relative to today, 6 is two chosen dates.
inline constexpr int kRangoEntre = 6;
/// Text operators whose value is taken literally inside a LIKE pattern.
enum { kTextoEmpieza = 1, kTextoContiene = 2, kTextoTermina = 3, kTextoIgual = 4, kTextoDistinto = 5 };

class TFiltroDinamico
{
public:
    /// One row of the field list (a VGRIDS row offered to the builder).
    struct Campo
    {
        int idCampo = 0;
        QString campo;
        QString titulo; ///< text identifier
        QString lista;  ///< look-up table of the field's values; empty: none
        int tipo = 0;
        int pos = 0;
    };
    /// One row of the condition table: what is stored.
    struct Fila
    {
        QString campo;
        int item = 0;
        QString valor1;
        QString valor2;
        bool operator==(const Fila &o) const
        {
            return campo == o.campo && item == o.item && valor1 == o.valor1 && valor2 == o.valor2;
        }
    };
    /// What a field's row of controls holds.
    struct Estado
    {
        int item = 0;  ///< operator index; 0 none, -1 a stored index the field has no operator for
        QString texto; ///< number as typed, or text value
        QDate desde;
        QDate hasta;
    };
    /// One readable line of the summary and the condition it stands for.
    struct Linea
    {
        QString texto;
        QString condicion;
        bool marcada = true;
    };

    TFiltroDinamico();

    /// Today, for relative ranges; tests replace it.
    void setReloj(std::function<QDate()> hoy) { m_hoy = std::move(hoy); }
    QDate hoy() const { return m_hoy(); }

    // --- field list ---
    void limpiaCampos();
    void agregaCampo(const Campo &c);
    /// Fills the field list from the layout rows in a dataset shaped like VGRIDS (rows with
    /// VISIBLE_BUSQUEDA = 1), in POS order.
    void cargaCampos(Dataset &colGrid);
    const QVector<Campo> &campos() const { return m_campos; }
    int indiceCampo(int idCampo) const;
    int indiceCampo(const QString &campo) const;

    /// Caption text identifiers of a type's operators; index 0 is the blank entry (empty text).
    static QStringList operadores(int tipo);

    // --- condition table and controls ---
    const QVector<Fila> &tabla() const { return m_tabla; }
    void setTabla(const QVector<Fila> &t) { m_tabla = t; }
    /// Sets every field's controls from the condition table; relative ranges are recomputed
    /// from today, so a stored "this month" means the month the list is opened in.
    void creaControles();
    Estado &estado(int i) { return m_estado[i]; }
    const Estado &estado(int i) const { return m_estado[i]; }
    /// The user picked operator k for field i: numbers go to 0 and texts empty on the blank
    /// entry; relative ranges set the dates.
    void cambiaOperador(int i, int k);
    /// Whether the value edit of field i is enabled, and whether its value list shows.
    bool valorEditable(int i) const;
    bool listaVisible(int i) const;

    /// Reads the controls, rewrites the condition table and the lines; returns the checked
    /// lines' condition. A number that is not a number drops its row (and says so in the log).
    QString generaCondicion();
    /// The conditions of the checked lines joined with " AND ".
    QString condicionMarcada() const;
    /// The same in words: the checked lines' texts, one a line, joined with "and".
    QString textoMarcado() const;
    const QVector<Linea> &lineas() const { return m_lineas; }
    void marcaLinea(int i, bool marcada);
    /// Removes a line and its condition; the field keeps its operator, so the next
    /// generaCondicion brings it back.
    void borraLinea(int i);
    /// Quick search: sets one field's operator and value(s) and regenerates. Numbers take
    /// "equal", texts "equal", dates "between"; a yes/no field only regenerates.
    QString fijaCondicion(int idCampo, const QString &valor1, const QString &valor2 = QString());
    /// Every field back to no condition (dates kept), then an empty condition.
    QString limpiaCondiciones();

    // --- stored default filter ---
    /// The condition table as stored in FILTRO.TABLA.
    static QByteArray serializa(const QVector<Fila> &t);
    /// Reads what serializa wrote; false (and an explanation) for anything else.
    static bool deserializa(const QByteArray &bytes, QVector<Fila> *t, QString *error);
    /// Reads a condition table from an XML data packet (<ROW CAMPO= ITEM= VALOR1= VALOR2=/>).
    static bool leeXml(const QString &file, QVector<Fila> *t, QString *error);

    /// Opens the grid's stored filters in ZFiltro (highest POR_DEFECTO first), loads the first
    /// into the condition table (from TABLA, or once from the XML file it names in xmlFolder,
    /// which is then copied into TABLA), sets the controls and returns the condition. A stored
    /// filter that cannot be read or names a field the field list lacks is ignored with a line
    /// in the log, and the list opens unfiltered.
    QString abreFiltro(int grid, const QString &xmlFolder);
    /// Stores the condition table as the grid's default filter, creating the grid's row when
    /// it has none. False when the store failed (the data module has reported it).
    bool grabaFiltro(int grid);

    /// Refusal of a quick search, in the dialog's order: from after to (500), empty value-list
    /// choice (501), empty text (502), a text longer than kLargoFiltro (5501); 0 when it may go
    /// ahead. Control characters do not count: conditions are made without them.
    static int rechazoBusquedaRapida(const Campo &c, const QString &valor, const QDate &desde,
                                     const QDate &hasta);

    /// The condition text of one field's state (empty when it makes none), and its line.
    bool condicionCampo(int i, QString *condicion, QString *linea, Fila *fila) const;

private:
    void ponRango(int i, int k);

    QVector<Campo> m_campos;
    QVector<Estado> m_estado;
    QVector<Fila> m_tabla;
    QVector<Linea> m_lineas;
    std::function<QDate()> m_hoy;
};

/// A typed value as a LIKE pattern piece: the escape character, '%' and '_' escaped with '\'.
/// *escapado tells whether the pattern needs the ESCAPE clause.
QString escapaLike(const QString &valor, bool *escapado);
/// A number written in SQL in its shortest form with '.'; false when text is no number.
bool numeroSql(const QString &text, int tipo, QString *sql, double *valor);
