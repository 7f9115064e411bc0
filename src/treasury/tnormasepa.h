#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>

// Direct-debit order in the Spanish banks' SEPA Core flat-file layout ("19154"): fixed-width
// records of 599 characters plus CR LF, written in Windows-1252.
//
// Messages reach the user through the message interface (data/mensajes.h) as they arise: missing
// data and refused debits as a warning (Aviso), a stop as the error window (MostrarError with
// "Error en la generación del fichero" and the reason). They are also kept for the caller.

// ---------------------------------------------------------------------------------------------
// What the writer is handed

/// Presenter data of record "01"; the creditor identifier and file identification are computed.
struct SepaPresentador
{
    QString cif;     ///< tax id of the clinic (reduced with AjustaCIF when written)
    QString nombre;  ///< presenter name
    QString sufijo;  ///< creditor business code, "000" when empty
    QString pais;    ///< ISO 3166 alpha-2 code of the clinic's country
    QString entidad; ///< bank entity code: characters 5 to 8 of the creditor IBAN
    QString oficina; ///< branch code: characters 9 to 12 of the creditor IBAN
    QDate fecha;     ///< file date
    QTime hora;      ///< time in the file identification; null means the current time
};

/// Creditor data of record "02".
struct SepaAcreedor
{
    QDate fechaCobro; ///< charge date of every debit
    QString nombre;
    QString direccion1;
    QString direccion2;
    QString direccion3;
    QString pais;   ///< two letters, written as held
    QString cuenta; ///< creditor IBAN
};

/// One debit (record "03").
struct SepaAdeudo
{
    QString factura;           ///< invoice number; only names the debit in messages
    QString referencia;        ///< debit reference
    QString referenciaMandato; ///< mandate reference (EnDeCrypt of the debtor's tax id, data/libengine.h)
    double importe = 0.0;      ///< amount in euros
    QString nombre;            ///< debtor name
    QString direccion1;
    QString direccion2;
    QString direccion3;
    QString pais;     ///< two letters, written as held
    QString cuenta;   ///< debtor IBAN; its characters 5 to 8 choose the BIC
    QString concepto; ///< remittance information
};

/// Everything one file holds, in writing order.
struct SepaOrden
{
    SepaPresentador presentador;
    SepaAcreedor acreedor;
    QList<SepaAdeudo> adeudos;
};

// ---------------------------------------------------------------------------------------------
// What the remittance gathering reads from the database

/// Values of the settings record (`EMPRESA`) the file needs.
struct RemesaEmpresa
{
    QString cif;
    QString nombre;
    QString domicilio;
    QString cdPostal;
    QString poblacion;
    QString provincia; ///< name of the settings' province
    QString pais;      ///< ISO2 of the settings' country (see isoPaisRemesa)
};

/// The remittance (`REMESA`) and the IBAN of its account (`CUENTAS`).
struct RemesaCabecera
{
    QString sufijo;
    QDate fecha;
    QString iban;
};

/// One invoice of the remittance (`VFACTURAS_VENTAS`), in the order the debits are written.
struct RemesaFactura
{
    QString numDocu;
    QDate fecha;
    QString nombre;
    QString cif;
    QString cuenta; ///< the account to charge, as an IBAN
    QString pais;   ///< ISO2 of the invoice's country (see isoPaisRemesa)
    double total = 0.0;
};

struct RemesaDatos
{
    RemesaEmpresa empresa;
    RemesaCabecera remesa;
    QList<RemesaFactura> facturas;
};

/// ISO2 code for a numeric `PAISES` id as stored in the settings or an invoice. `buscaISOPais`
/// looks a valid id up (and gives "ES" when it is not found); an empty or non-numeric id gives
/// "ES" and, when `aviso` is given, a warning naming `origen` (for example "la factura A-12") in
/// it; `aviso` is cleared otherwise. The gathering shows the warnings it collected.
QString isoPaisRemesa(const QString &idPais, const std::function<QString(qint64)> &buscaISOPais,
                      const QString &origen = QString(), QString *aviso = nullptr);

/// Builds the writer's data from the gathered values: references numbered from 1 in the given
/// order with the minutes and seconds of `hora`, MD5 mandate references, remittance information
/// "<clinic> - <textoFactura> <number> : <total in `locale`'s currency format>". `textoFactura`
/// is the translated text 44. IBANs lose any spaces.
SepaOrden construyeOrdenSepa(const RemesaDatos &datos, const QString &textoFactura, const QLocale &locale,
                             const QTime &hora);

/// Outcome of writing one file.
struct SepaResultado
{
    bool ok = false;      ///< the file is complete and stands under its name
    QString idTexto;      ///< a text identifier to show instead ("439": nothing to remit)
    QString error;        ///< the stop headline when the writing stopped, else empty
    QStringList mensajes; ///< every message the writer showed, in order
    QList<int> errores;   ///< error codes raised, in order
    int numAdeudos = 0;   ///< debits written
    qint64 totalCentimos = 0;
};

/// Writes `orden` to `fichero` through TNormaSEPA. A remittance without debits writes nothing
/// and answers text "439". The file only appears under its name when complete.
SepaResultado escribeFicheroSepa(const SepaOrden &orden, const QString &fichero, bool depura = false);

// ---------------------------------------------------------------------------------------------
// Writer

class TNormaSEPA
{
public:
    /// Error codes handed to EnCasoError.
    enum CodigoError {
        ErrorFichero = 0,             ///< the file cannot be created or completed
        ErrorLongitudPresentador = 6, ///< record "01" of the wrong length
        ErrorLongitudAcreedor = 18,   ///< record "02" of the wrong length
        ErrorImporteCero = 27,        ///< a debit of amount 0
        ErrorImporteNoValido = 28,    ///< a negative or oversized amount: the debit is refused
        ErrorLongitud = 200           ///< records "03", "04", "05" or "99" of the wrong length
    };
    using TEventoError = std::function<void(TNormaSEPA &, int)>;

    static constexpr int LongitudRegistro = 599;

    TNormaSEPA();
    ~TNormaSEPA();
    TNormaSEPA(const TNormaSEPA &) = delete;
    TNormaSEPA &operator=(const TNormaSEPA &) = delete;

    QString NomFichero() const { return m_nomFichero; }
    void setNomFichero(const QString &fichero) { m_nomFichero = fichero; }
    /// On errors, go on instead of stopping.
    bool Depura() const { return m_depura; }
    void setDepura(bool depura) { m_depura = depura; }
    /// Called with the writer and the error code; when set, the writer carries on after errors.
    TEventoError EnCasoError() const { return m_enCasoError; }
    void setEnCasoError(const TEventoError &evento) { m_enCasoError = evento; }

    QString terminador() const { return m_terminador; }
    void setTerminador(const QString &terminador) { m_terminador = terminador; }

    /// Creates the file (a temporary beside NomFichero until the file totals complete it) and
    /// clears the running state. False when the writing stopped.
    bool abrir();
    /// Record "01".
    bool cabeceraPresentador(const SepaPresentador &presentador);
    /// Record "02".
    bool cabeceraAcreedor(const SepaAcreedor &acreedor);
    /// One record "03"; a refused debit is neither written nor counted.
    bool adeudo(const SepaAdeudo &adeudo);
    /// Records "04" and "05".
    bool totalesAcreedor();
    /// Record "99"; then the file takes its name.
    bool totalesFichero();

    QString identificadorAcreedor() const { return m_idAcreedor; }
    QString identificacionFichero() const { return m_idFichero; }
    int numAdeudos() const { return m_numAdeudos; }
    qint64 sumaCentimos() const { return m_sumaCentimos; }
    /// An error was raised (even when the writer carried on).
    bool fallido() const { return m_fallido; }
    /// The writing stopped: nothing stands under NomFichero.
    bool detenido() const { return m_detenido; }
    /// The file was completed and stands under NomFichero.
    bool guardado() const { return m_guardado; }
    /// "Error en la generación del fichero" once stopped.
    QString textoError() const { return m_textoError; }
    QStringList mensajes() const { return m_mensajes; }
    QList<int> errores() const { return m_errores; }

private:
    bool error(int codigo, const QString &detalle);
    void avisar(const QString &texto);
    void faltaDato(QString &valor, bool &falta) const;
    QString textoFaltan() const;
    bool escribe(const QString &registro, const QString &tipo, int codigoError,
                 const QString *pais = nullptr);
    static QString fecha(const QDate &d);
    static QString centimos(qint64 c);

    QString m_nomFichero;
    bool m_depura = false;
    TEventoError m_enCasoError;

    QString m_terminador;
    QString m_version = QStringLiteral("19154");

    // Presenter and creditor
    QString m_cif, m_idAcreedor, m_nomPresentador, m_idFichero, m_entidad, m_oficina, m_sufijo, m_pais;
    QString m_nomAcreedor, m_direccion1, m_direccion2, m_direccion3, m_cuentaAcreedor, m_paisAcreedor;
    QDate m_fechaFichero, m_fechaCobro;

    // Current debit; cleared after each record "03"
    SepaAdeudo m_adeudo;

    int m_numAdeudos = 0;
    qint64 m_sumaCentimos = 0;

    std::unique_ptr<QSaveFile> m_fichero;
    bool m_fallido = false;
    bool m_detenido = false;
    bool m_guardado = false;
    QString m_textoError;
    QStringList m_mensajes;
    QList<int> m_errores;
};

// ---------------------------------------------------------------------------------------------
// Field helpers

/// Trims `valor`, pads it with `relleno` up to `ancho` — on the left when `lado` is "I"
/// (either case), on the right otherwise — and cuts it to `ancho` keeping the first characters.
QString Ajusta(const QString &valor, QChar lado, int ancho, QChar relleno);

/// Upper case with only "0"–"9" and "A"–"Z" kept; an empty text becomes "0".
QString AjustaCIF(const QString &texto);

/// `caracter` repeated `veces` times; empty for 0 or less.
QString Replicate(QChar caracter, int veces);

/// EPC creditor identifier: country, MOD 97-10 check digits over tax id + country + "00",
/// business code ("000" when empty) and the tax id reduced with AjustaCIF.
QString DC_MOD_97_10(const QString &cif, const QString &pais, const QString &sufijo);

/// BIC of a 4-digit Spanish bank code, or empty text when the code is unknown.
QString GetBic(const QString &entidad);

/// The text with every character turned into one Windows-1252 can hold: composed form first;
/// control characters become spaces; a character outside the code page becomes its compatibility
/// decomposition without accents when that fits, else "?".
QString textoCp1252(const QString &texto);

/// Windows-1252 bytes of a text; characters outside the code page become "?".
QByteArray aCp1252(const QString &texto);
