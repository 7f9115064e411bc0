// The record rules of the data module's own datasets: identities, defaults, required data and
// protected rows of the reference and system tables. Each subsystem installs the rules of its
// records itself (instalaReglasSubsistemas in core/subsistemas.h); both live outside the windows,
// so every road that stores a row of a table gets the same behaviour.
#include "reglas.h"

#include "ajustes.h"

#include "libengine.h"
#include "mensajes.h"
#include "tdatos.h"
#include "traduccion.h"

namespace Reglas {

// Only an empty field is refused; the message joins the two translated texts, caption first.
void exige(Dataset &ds, const char *field, const char *caption, const char *suffix)
{
    if (ds.field(QString::fromLatin1(field)).isEmpty()) {
        mensaje(buscaTraduccion(QString::fromLatin1(caption)) + buscaTraduccion(QString::fromLatin1(suffix)));
        abortSilently();
    }
}

bool idVacio(Dataset &ds)
{
    return ds.field(QStringLiteral("ID")).isEmpty();
}

void ponId(Dataset &ds, const QString &contador)
{
    ds.field(QStringLiteral("ID")).setValue(Datos()->nuevoId(contador));
}

QString paisEmpresa()
{
    Dataset *e = Datos()->ZEmp;
    // Open and non-empty are checked before PAIS is read; either failing gives an empty text.
    return e->isOpen() && !e->isEmpty() ? e->field(QStringLiteral("PAIS")).asString() : QString();
}

void pais(Field &f)
{
    Dataset *ds = f.dataset();
    // Cleared before the reload, so a province of the previous country never stays paired with the
    // new one.
    ds->field(QStringLiteral("PROVINCIA")).clear();
    buscaProvincias(f.asString());
}

void recalculo(Dataset *ds, const char *field, bool soloSiCambia, void (*recalcula)())
{
    // The handler takes over storing the text: it calls setAsString itself, then recalcula, which
    // therefore sees the new value.
    ds->onSetText(QString::fromLatin1(field), [soloSiCambia, recalcula](Field &f, const QString &text) {
        // With soloSiCambia, retyping the stored text neither stores nor recalculates.
        if (soloSiCambia && text == f.asString()) return;
        f.setAsString(text);
        recalcula();
    });
}

void confirmaDato(bool plausible, const QString &pregunta)
{
    // Plausible values never ask; an implausible one asks, and a No refuses the text.
    if (!plausible && !Confirm(pregunta)) abortSilently();
}

void contacto(Dataset *ds)
{
    ds->onSetText(QStringLiteral("EMAIL"), [](Field &f, const QString &text) {
        // The question shows the trimmed text; the text is stored only when plausible or accepted.
        if (!emailPlausible(text))
            confirmaDato(false, buscaTraduccion(QStringLiteral("5641")).arg(text.trimmed()));
        f.setAsString(text);
    });
    // The three phone columns share one handler; the field's label fills the question so it names
    // the column typed into.
    for (const char *c : {"TELEFONOS", "MOVIL", "FAX"})
        ds->onSetText(QString::fromLatin1(c), [](Field &f, const QString &text) {
            if (!telefonoPlausible(text))
                confirmaDato(false, buscaTraduccion(QStringLiteral("5642")).arg(text.trimmed(), f.label()));
            f.setAsString(text);
        });
}

} // namespace Reglas

using namespace Reglas;

bool cabeEnCampo(const FieldDef &d, const QString &text)
{
    // Only sized text columns that are not blobs are checked. Example: size 5 with "ABCDEF" gives
    // the message and false, "ABCDE" fits.
    if (d.type != QMetaType::QString || d.isBlob || d.size <= 0 || text.size() <= d.size) return true;
    mensaje((d.label.isEmpty() ? d.name : d.label) + buscaTraduccion(QStringLiteral("5500")));
    return false;
}

bool cabeEnCampo(const Field &f, const QString &text)
{
    return cabeEnCampo(f.def(), text);
}

bool buscaProvincias(const QString &pais)
{
    Dataset *z = Datos()->ZProvincia;
    // A longer id names no country: the list is left empty rather than asked for it.
    z->reopen(pais.size() > kLargoPais
                  ? QStringLiteral("SELECT * FROM PROVINCIAS WHERE 1 = 0")
                  : QStringLiteral("SELECT * FROM PROVINCIAS WHERE PAIS = ") + sqlQuote(pais));
    return !z->isEmpty();
}

QString buscaISOPais(int pais)
{
    // Country ids are kept as ISO's three-digit texts ("004", "724"); padding finds a number
    // typed without its zeros, and leaves a longer one as it is.
    const QString id = padCeros(QString::number(pais), 3);
    // Example: 724 gives "724" and 4 gives "004", both looked up; 123456 exceeds kLargoPais and
    // gets "ES" without a query.
    if (id.size() > kLargoPais) return QStringLiteral("ES");
    const QString iso =
        dbText(Datos()->db().scalar(QStringLiteral("SELECT ISO2 FROM PAISES WHERE ID = ?"), {id}));
    return iso.isEmpty() ? QStringLiteral("ES") : iso;
}

int diasFPago(int fpago)
{
    if (fpago <= 0) return 0;
    return Datos()->db().scalar(QStringLiteral("SELECT DIAS FROM FPAGO WHERE ID = ?"), {fpago}).toInt();
}

void TDatos::instalaReglas()
{
    // One shared lambda sends deletes of all these datasets through TDatos::beforeDelete; ZGrupo
    // and ZRes get their own handlers below.
    auto confirmaBorrado = [this](Dataset &ds) { beforeDelete(ds); };
    for (Dataset *ds : {ZFPago, ZSector, ZEnv, ZLin, ZLinPres, ZFamilia, ZTipoGasto, ZPlantillas,
                        ZTipoIncidencia, ZAgentes, ZDoc, ZCuentas, ZRemesa, ZEnviado})
        ds->beforeDelete = confirmaBorrado;

    // Identity taken before the first store.
    struct Ident
    {
        Dataset *ds;
        const char *counter;
        // Inserting takes an ID only for new rows; IdEmpty for any store with an empty ID, edits
        // included; IdZeroOrEmpty also treats 0 as missing.
        enum { Inserting, IdEmpty, IdZeroOrEmpty } when;
    };
    const Ident idents[] = {
        {ZTablas, "TABLAS", Ident::IdEmpty},
        {ZCampos, "CAMPOS", Ident::IdEmpty},
        {ZSeg, "SEGUIMIENTO", Ident::IdEmpty},
        {ZRes, "RECURSOS", Ident::IdEmpty},
        {ZFolders, "CARPETAS", Ident::IdZeroOrEmpty},
        {ZCarpetas, "PLANTILLA", Ident::IdZeroOrEmpty},
        {ZProvincia, "PROVINCIAS", Ident::Inserting},
        {ZCuentas, "CUENTAS", Ident::Inserting},
        {ZRemesa, "REMESA", Ident::Inserting},
        {ZDoc, "DOCUMENTOS", Ident::Inserting},
        {ZEnviado, "ENVIADO", Ident::Inserting},
        {ZEnvios, "ENVIOS", Ident::Inserting},
        {ZEnv, "ENVIOS_DETALLE", Ident::Inserting},
        {ZInsCom, "ENVIOS_DETALLE", Ident::Inserting},
        {ZSms, "SMS", Ident::Inserting},
        {ZTipoIncidencia, "TIPO_INCIDENCIA", Ident::Inserting},
        {ZFamilia, "FAMILIA", Ident::Inserting},
    };
    for (const Ident &i : idents) {
        const QString counter = QString::fromLatin1(i.counter);
        const auto when = i.when;
        // counter and when are copied into the closure, since idents ends with this function.
        i.ds->beforePost = [counter, when](Dataset &ds) {
            bool take = false;
            if (when == Ident::Inserting)
                take = ds.state() == DsState::Insert;
            else if (when == Ident::IdEmpty)
                take = idVacio(ds);
            else
                take = idVacio(ds) || ds.field(QStringLiteral("ID")).asInteger() == 0;
            if (take) ponId(ds, counter);
        };
    }

    // Reference tables with a required description, then identity.
    struct RefRule
    {
        Dataset *ds;
        const char *counter;
        const char *caption;
        bool onInsert;
    };
    const RefRule refs[] = {{ZFPago, "FPAGO", "51", true},      {ZSector, "SECTOR", "51", true},
                            {ZGrupo, "GRUPO", "51", true},      {ZTipoGasto, "TIPO_GASTO", "51", false},
                            {ZAgentes, "AGENTES", "70", false}, {ZServ_Cia, "SERV_CIA", "51", true}};
    for (const RefRule &r : refs) {
        const QString counter = QString::fromLatin1(r.counter);
        const char *caption = r.caption;
        const bool onInsert = r.onInsert;
        // caption points to a string literal, so the pointer kept in the closure stays valid.
        r.ds->beforePost = [counter, caption, onInsert](Dataset &ds) {
            exige(ds, "DESCRIPCION", caption);
            // With onInsert every inserted row gets a new ID, even a typed one; without it only an
            // empty ID is filled.
            if (onInsert ? ds.state() == DsState::Insert : idVacio(ds)) ponId(ds, counter);
        };
    }
    // Resources: required description, identity when empty.
    ZRes->beforePost = [](Dataset &ds) {
        exige(ds, "DESCRIPCION", "51");
        if (idVacio(ds)) ponId(ds, QStringLiteral("RECURSOS"));
    };
    ZFPago->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("DIAS")).setValue(0);
        ds.field(QStringLiteral("RECIBO")).setValue(0);
    };

    // Groups 1-5 are fixed.
    ZGrupo->beforeEdit = [](Dataset &ds) {
        // Example: ID 3 cannot be edited, ID 6 can; the null test lets a row with no ID yet
        // through.
        if (ds.field(QStringLiteral("ID")).asInteger() <= 5 && !ds.field(QStringLiteral("ID")).isNull())
            abortSilently();
    };
    ZGrupo->beforeDelete = [this](Dataset &ds) {
        // IDs below 6 abort before the shared delete confirmation is reached.
        if (ds.field(QStringLiteral("ID")).asInteger() < 6) abortSilently();
        beforeDelete(ds);
    };
    ZRes->beforeDelete = [this](Dataset &ds) {
        // Rows with ID 1 or lower skip the shared confirmation.
        if (ds.field(QStringLiteral("ID")).asInteger() > 1) beforeDelete(ds);
    };

    // Window settings belong to the current user.
    ZDBStorage->beforeOpen = [this](Dataset &ds) { ds.setParam(QStringLiteral("USUARIO"), m_usuario); };
    ZDBStorage->beforePost = [this](Dataset &ds) {
        // Stamped on every store, so a saved row carries the user who saved it.
        ds.field(QStringLiteral("USUARIO")).setValue(m_usuario);
        if (ds.state() == DsState::Insert) ponId(ds, QStringLiteral("FORMS"));
    };

    // Provinces: a new one belongs to the country current in the countries list.
    ZProvincia->onNewRecord = [this](Dataset &ds) {
        // Left empty when the countries list is closed or has no rows.
        if (ZPais->isOpen() && !ZPais->isEmpty())
            ds.field(QStringLiteral("PAIS")).setValue(ZPais->field(QStringLiteral("ID")).value());
    };

    // Templates hang from the current folder.
    ZPlantillas->onNewRecord = [this](Dataset &ds) {
        if (ZCarpetas->isOpen() && !ZCarpetas->isEmpty())
            ds.field(QStringLiteral("PADRE")).setValue(ZCarpetas->field(QStringLiteral("ID")).value());
        // TIPO is set to 3 for every new template, even with no current folder.
        ds.field(QStringLiteral("TIPO")).setValue(3);
    };
    ZPlantillas->beforePost = [](Dataset &ds) {
        // Same rule as the IdZeroOrEmpty identities: an empty or zero ID gets a new one.
        if (idVacio(ds) || ds.field(QStringLiteral("ID")).asInteger() == 0)
            ponId(ds, QStringLiteral("PLANTILLA"));
    };

    // Changing the company's country clears and reloads its provinces; its contact fields get the
    // typed-data checks.
    ZEmp->onChange(QStringLiteral("PAIS"), Reglas::pais);
    contacto(ZEmp);
    instalaReglasAjustes(*this);
}
