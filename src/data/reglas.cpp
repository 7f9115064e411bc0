// The record rules of the shared datasets: identities, defaults, required data, derived columns
// and protected rows. They live here, not in the windows, so every road that stores a row of a
// table gets the same behaviour.
#include "reglas.h"

#include "libengine.h"
#include "mensajes.h"
#include "tdatos.h"
#include "traduccion.h"
#include "patients/lib01_clientes.h"
#include "purchasing/lib01_compras.h"
#include "sales/lib01_ventas.h"
#include "treasury/bancos.h"

namespace {

QString requerido(const char *caption, const char *suffix = "273")
{
    return buscaTraduccion(QString::fromLatin1(caption)) + buscaTraduccion(QString::fromLatin1(suffix));
}

void exige(Dataset &ds, const char *field, const char *caption, const char *suffix = "273")
{
    if (ds.field(QString::fromLatin1(field)).isEmpty()) {
        mensaje(requerido(caption, suffix));
        abortSilently();
    }
}

bool idVacio(Dataset &ds) { return ds.field(QStringLiteral("ID")).isEmpty(); }

void ponId(Dataset &ds, const QString &contador) { ds.field(QStringLiteral("ID")).setValue(Datos()->nuevoId(contador)); }

QString paisEmpresa()
{
    Dataset *e = Datos()->ZEmp;
    return e->isOpen() && !e->isEmpty() ? e->field(QStringLiteral("PAIS")).asString() : QString();
}

// Account typed: keep it and derive the IBAN with the ISO code of the given country.
void reglaCuenta(Field &f, const QString &text, const std::function<QString()> &pais)
{
    // The masked edit gives its bare hyphens for an account left blank: no account.
    bool vacia = true;
    for (const QChar c : text)
        if (c.isLetterOrNumber()) vacia = false;
    if (vacia && !text.isEmpty()) {
        f.setAsString(QString());
        return;
    }
    f.setAsString(text);
    if (text == QLatin1String(kCuentaVacia))
        return;
    bool ok = false;
    const int p = pais().trimmed().toInt(&ok);
    const QString iso = ok ? buscaISOPais(p) : QStringLiteral("ES");
    f.dataset()->field(QStringLiteral("IBAN")).setValue(Generar_IBAN(iso, text));
}

// A value that does not look right is said at the field and the user decides: ids of other
// countries and unusual numbers exist. No refuses the text silently: the control keeps it.
void confirmaDato(bool plausible, const QString &pregunta)
{
    if (!plausible && !Confirm(pregunta)) abortSilently();
}

void reglaIdFiscal(Field &f, const QString &text)
{
    const ComprobacionIdFiscal c = compruebaIdFiscal(text);
    confirmaDato(c.valido, buscaTraduccion(QStringLiteral("5640")).arg(text.trimmed(), c.esperado));
    f.setAsString(text);
}

void reglaEmail(Field &f, const QString &text)
{
    confirmaDato(emailPlausible(text), buscaTraduccion(QStringLiteral("5641")).arg(text.trimmed()));
    f.setAsString(text);
}

void reglaTelefono(Field &f, const QString &text)
{
    confirmaDato(telefonoPlausible(text), buscaTraduccion(QStringLiteral("5642")).arg(text.trimmed(), f.label()));
    f.setAsString(text);
}

/// The checks of typed contact data every record of a person or firm gets.
void reglasContacto(Dataset *ds, bool conIdFiscal)
{
    if (conIdFiscal) ds->onSetText(QStringLiteral("CIF"), reglaIdFiscal);
    ds->onSetText(QStringLiteral("EMAIL"), reglaEmail);
    for (const char *c : {"TELEFONOS", "MOVIL", "FAX"})
        ds->onSetText(QString::fromLatin1(c), reglaTelefono);
}

void reglaPais(Field &f)
{
    Dataset *ds = f.dataset();
    ds->field(QStringLiteral("PROVINCIA")).clear();
    buscaProvincias(f.asString());
}

// A text typed into a document amount recalculates; for invoices only when it really changed.
void reglaRecalculo(Dataset *ds, const char *field, bool soloSiCambia, void (*recalcula)())
{
    ds->onSetText(QString::fromLatin1(field), [soloSiCambia, recalcula](Field &f, const QString &text) {
        if (soloSiCambia && text == f.asString())
            return;
        f.setAsString(text);
        recalcula();
    });
}

void reglaDiasFPago(Dataset *ds)
{
    ds->onChange(QStringLiteral("FORMAPAGO"), [](Field &f) {
        Dataset *d = f.dataset();
        const int dias = diasFPago(f.isNull() ? 0 : f.asInteger());
        Field venc = d->field(QStringLiteral("F_VENCIMIENTO"));
        if (dias <= 0)
            venc.clear();
        else
            venc.setValue(d->field(QStringLiteral("FECHA")).asDate().addDays(dias));
    });
}

} // namespace

bool buscaProvincias(const QString &pais)
{
    Dataset *z = Datos()->ZProvincia;
    z->reopen(QStringLiteral("SELECT * FROM PROVINCIAS WHERE PAIS = ") + sqlQuote(pais));
    return !z->isEmpty();
}

QString buscaISOPais(int pais)
{
    // Country ids are kept as ISO's three-digit texts ("004", "724"); padding finds a number
    // typed without its zeros, and leaves a longer one as it is.
    const QString iso = dbText(Datos()->db().scalar(QStringLiteral("SELECT ISO2 FROM PAISES WHERE ID = ?"),
                                                    {padCeros(QString::number(pais), 3)}));
    return iso.isEmpty() ? QStringLiteral("ES") : iso;
}

int diasFPago(int fpago)
{
    if (fpago <= 0)
        return 0;
    return Datos()->db().scalar(QStringLiteral("SELECT DIAS FROM FPAGO WHERE ID = ?"), {fpago}).toInt();
}

void TDatos::instalaReglas()
{
    auto confirmaBorrado = [this](Dataset &ds) { beforeDelete(ds); };
    for (Dataset *ds : {ZFPago, ZSector, ZEnv, ZLin, ZLinPres, ZFamilia, ZTipoGasto, ZPlantillas, ZTipoIncidencia,
                        ZAgentes, ZDoc, ZCuentas, ZRemesa, ZEnviado})
        ds->beforeDelete = confirmaBorrado;

    // Identity taken before the first store.
    struct Ident
    {
        Dataset *ds;
        const char *counter;
        enum { Inserting, IdEmpty, IdZeroOrEmpty } when;
    };
    const Ident idents[] = {
        {ZTablas, "TABLAS", Ident::IdEmpty},       {ZCampos, "CAMPOS", Ident::IdEmpty},
        {ZSeg, "SEGUIMIENTO", Ident::IdEmpty},     {ZRes, "RECURSOS", Ident::IdEmpty},
        {ZFolders, "CARPETAS", Ident::IdZeroOrEmpty}, {ZCarpetas, "PLANTILLA", Ident::IdZeroOrEmpty},
        {ZProvincia, "PROVINCIAS", Ident::Inserting}, {ZCuentas, "CUENTAS", Ident::Inserting},
        {ZRemesa, "REMESA", Ident::Inserting},     {ZDoc, "DOCUMENTOS", Ident::Inserting},
        {ZEnviado, "ENVIADO", Ident::Inserting},   {ZEnvios, "ENVIOS", Ident::Inserting},
        {ZEnv, "ENVIOS_DETALLE", Ident::Inserting}, {ZInsCom, "ENVIOS_DETALLE", Ident::Inserting},
        {ZSms, "SMS", Ident::Inserting},           {ZTipoIncidencia, "TIPO_INCIDENCIA", Ident::Inserting},
        {ZFamilia, "FAMILIA", Ident::Inserting},
    };
    for (const Ident &i : idents) {
        const QString counter = QString::fromLatin1(i.counter);
        const auto when = i.when;
        i.ds->beforePost = [counter, when](Dataset &ds) {
            bool take = false;
            if (when == Ident::Inserting)
                take = ds.state() == DsState::Insert;
            else if (when == Ident::IdEmpty)
                take = idVacio(ds);
            else
                take = idVacio(ds) || ds.field(QStringLiteral("ID")).asInteger() == 0;
            if (take)
                ponId(ds, counter);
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
    const RefRule refs[] = {{ZFPago, "FPAGO", "51", true},         {ZSector, "SECTOR", "51", true},
                            {ZGrupo, "GRUPO", "51", true},         {ZTipoGasto, "TIPO_GASTO", "51", false},
                            {ZAgentes, "AGENTES", "70", false},    {ZServ_Cia, "SERV_CIA", "51", true}};
    for (const RefRule &r : refs) {
        const QString counter = QString::fromLatin1(r.counter);
        const char *caption = r.caption;
        const bool onInsert = r.onInsert;
        r.ds->beforePost = [counter, caption, onInsert](Dataset &ds) {
            exige(ds, "DESCRIPCION", caption);
            if (onInsert ? ds.state() == DsState::Insert : idVacio(ds))
                ponId(ds, counter);
        };
    }
    // Resources: required description, identity when empty.
    ZRes->beforePost = [](Dataset &ds) {
        exige(ds, "DESCRIPCION", "51");
        if (idVacio(ds))
            ponId(ds, QStringLiteral("RECURSOS"));
    };
    ZFPago->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("DIAS")).setValue(0);
        ds.field(QStringLiteral("RECIBO")).setValue(0);
    };

    // Groups 1-5 are fixed.
    ZGrupo->beforeEdit = [](Dataset &ds) {
        if (ds.field(QStringLiteral("ID")).asInteger() <= 5 && !ds.field(QStringLiteral("ID")).isNull())
            abortSilently();
    };
    ZGrupo->beforeDelete = [this](Dataset &ds) {
        if (ds.field(QStringLiteral("ID")).asInteger() < 6)
            abortSilently();
        beforeDelete(ds);
    };
    ZRes->beforeDelete = [this](Dataset &ds) {
        if (ds.field(QStringLiteral("ID")).asInteger() > 1)
            beforeDelete(ds);
    };

    // Window settings belong to the current user.
    ZDBStorage->beforeOpen = [this](Dataset &ds) { ds.setParam(QStringLiteral("USUARIO"), m_usuario); };
    ZDBStorage->beforePost = [this](Dataset &ds) {
        ds.field(QStringLiteral("USUARIO")).setValue(m_usuario);
        if (ds.state() == DsState::Insert)
            ponId(ds, QStringLiteral("FORMS"));
    };

    // Provinces: a new one belongs to the country current in the countries list.
    ZProvincia->onNewRecord = [this](Dataset &ds) {
        if (ZPais->isOpen() && !ZPais->isEmpty())
            ds.field(QStringLiteral("PAIS")).setValue(ZPais->field(QStringLiteral("ID")).value());
    };

    // Templates hang from the current folder.
    ZPlantillas->onNewRecord = [this](Dataset &ds) {
        if (ZCarpetas->isOpen() && !ZCarpetas->isEmpty())
            ds.field(QStringLiteral("PADRE")).setValue(ZCarpetas->field(QStringLiteral("ID")).value());
        ds.field(QStringLiteral("TIPO")).setValue(3);
    };
    ZPlantillas->beforePost = [](Dataset &ds) {
        if (idVacio(ds) || ds.field(QStringLiteral("ID")).asInteger() == 0)
            ponId(ds, QStringLiteral("PLANTILLA"));
    };

    // ---- patients and insurers
    ZCli->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        ds.field(QStringLiteral("IVA")).setValue(1);
        ds.field(QStringLiteral("RECARGO")).setValue(0);
        ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa());
    };
    ZCli->beforePost = [this](Dataset &ds) {
        const bool seguro = ds.field(QStringLiteral("SEGURO")).asInteger() == 1;
        if (seguro)
            exige(ds, "NOMBRE", "51");
        else
            exige(ds, "APE", "255");
        exige(ds, "PAIS", "253");
        if (!seguro) {
            const QString ape = ds.field(QStringLiteral("APE")).asString();
            const QString nom = ds.field(QStringLiteral("NOM")).asString();
            ds.field(QStringLiteral("NOMBRE")).setValue(nom.isEmpty() ? ape : ape + QStringLiteral(", ") + nom);
        }
        if (ds.state() != DsState::Insert)
            return;
        ponId(ds, QStringLiteral("CONTADOR"));
        ds.field(QStringLiteral("CODIGO")).setValue(padCeros(QString::number(nextHist()), m_digitos));
        Field hist = ds.field(QStringLiteral("HISTORIA"));
        if (!hist.isEmpty()) {
            const QString h = padCeros(hist.asString(), 7);
            hist.setValue(h);
            if (buscaHistoria(h)) {
                mensaje(buscaTraduccion(QStringLiteral("2000")) + buscaTraduccion(QStringLiteral("296")));
                abortSilently();
            }
        } else {
            hist.setValue(padCeros(QString::number(nextHist()), 7));
        }
    };
    ZCli->onSetText(QStringLiteral("HISTORIA"), [](Field &f, const QString &text) {
        f.setAsString(text);
        if (text.isEmpty() || text.size() >= 7)
            return;
        const QString h = padCeros(text, 7);
        f.setAsString(h);
        if (buscaHistoria(h))
            mensaje(buscaTraduccion(QStringLiteral("2000")) + buscaTraduccion(QStringLiteral("296")));
    });
    ZCli->onSetText(QStringLiteral("CDPOSTAL"), [](Field &f, const QString &text) {
        f.setAsString(text);
        Dataset *ds = f.dataset();
        ds->field(QStringLiteral("POBLACION")).setValue(buscaCdPostal(text));
        // A code that does not start with two digits names no province: leave it empty rather
        // than fail half-way through the typing.
        const QString pre = text.left(2);
        bool ok = pre.size() == 2 && pre.at(0).isDigit() && pre.at(1).isDigit();
        const int prov = ok ? pre.toInt(&ok) : 0;
        if (ok)
            ds->field(QStringLiteral("PROVINCIA")).setValue(prov);
        else
            ds->field(QStringLiteral("PROVINCIA")).clear();
    });
    // A bare DNI number gets its letter; then the whole id is checked.
    reglasContacto(ZCli, false);
    ZCli->onSetText(QStringLiteral("CIF"), [](Field &f, const QString &text) { reglaIdFiscal(f, text + calcNif(text)); });
    ZCli->defineField(QStringLiteral("CUENTA")).editFormat = QLatin1String(kMascaraCuenta);
    ZCuentas->defineField(QStringLiteral("CUENTA")).editFormat = QLatin1String(kMascaraCuenta);
    ZCli->onSetText(QStringLiteral("CUENTA"), [](Field &f, const QString &text) {
        Dataset *ds = f.dataset();
        reglaCuenta(f, text, [ds] { return ds->field(QStringLiteral("PAIS")).asString(); });
    });
    ZCli->onChange(QStringLiteral("PAIS"), reglaPais);

    // ---- suppliers and other contacts
    ZProve->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa());
    };
    ZProve->beforePost = [this](Dataset &ds) {
        exige(ds, "NOMBRE", "51");
        exige(ds, "PAIS", "253");
        if (ds.state() != DsState::Insert)
            return;
        ponId(ds, QStringLiteral("CONTADOR"));
        ds.field(QStringLiteral("CODIGO"))
            .setValue(padCeros(QString::number(nuevoId(QStringLiteral("PROVEEDORES"))), m_digitos));
    };
    ZProve->onSetText(QStringLiteral("CUENTA"), [](Field &f, const QString &text) {
        Dataset *ds = f.dataset();
        reglaCuenta(f, text, [ds] { return ds->field(QStringLiteral("PAIS")).asString(); });
    });
    ZProve->onChange(QStringLiteral("PAIS"), reglaPais);
    reglasContacto(ZProve, true);

    ZOtros->onNewRecord = [](Dataset &ds) { ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa()); };
    ZOtros->beforePost = [](Dataset &ds) {
        exige(ds, "NOMBRE", "51");
        if (ds.state() == DsState::Insert)
            ponId(ds, QStringLiteral("CONTADOR"));
    };
    ZOtros->onChange(QStringLiteral("PAIS"), reglaPais);
    reglasContacto(ZOtros, true);

    ZEmp->onChange(QStringLiteral("PAIS"), reglaPais);
    reglasContacto(ZEmp, true);
    ZCuentas->onSetText(QStringLiteral("CUENTA"),
                        [](Field &f, const QString &text) { reglaCuenta(f, text, paisEmpresa); });

    // ---- products
    ZArt->onNewRecord = [](Dataset &ds) {
        for (const char *c : {"SERVICIO", "COLOR", "BONO", "UNI_BONO"})
            ds.field(QString::fromLatin1(c)).setValue(0);
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        Dataset *e = Datos()->ZEmp;
        if (e->isOpen() && !e->isEmpty() && !e->field(QStringLiteral("IVA_GENERAL")).isEmpty())
            ds.field(QStringLiteral("IVA")).setValue(e->field(QStringLiteral("IVA_GENERAL")).asFloat());
    };
    auto totalDesdePvp = [](Field &f, const QString &text) {
        f.setAsString(text);
        Dataset *ds = f.dataset();
        const double pvp = ds->field(QStringLiteral("PVP")).asFloat();
        const double iva = ds->field(QStringLiteral("IVA")).asFloat();
        ds->field(QStringLiteral("TOTAL")).setValue(redondea(pvp * (1 + iva / 100), 100));
    };
    ZArt->onSetText(QStringLiteral("PVP"), totalDesdePvp);
    ZArt->onSetText(QStringLiteral("IVA"), totalDesdePvp);
    ZArt->onSetText(QStringLiteral("TOTAL"), [this](Field &f, const QString &text) {
        f.setAsString(text);
        Dataset *ds = f.dataset();
        const double total = ds->field(QStringLiteral("TOTAL")).asFloat();
        const double iva = ds->field(QStringLiteral("IVA")).asFloat();
        ds->field(QStringLiteral("PVP")).setValue(redondea(total / (1 + iva / 100), m_factor));
    });
    ZArt->beforePost = [](Dataset &ds) {
        exige(ds, "ARTICULO", "101");
        exige(ds, "DESCRIPCION", "70");
    };

    // ---- sales documents
    ZCab->onNewRecord = [this](Dataset &ds) { ponId(ds, QStringLiteral("VENTAS")); };
    ZPres->onNewRecord = ZCab->onNewRecord;
    auto numera = [](Dataset &ds) {
        Field numero = ds.field(QStringLiteral("NUMERO"));
        if (numero.isEmpty())
            numero.setValue(nextCab(ds.field(QStringLiteral("TIPO")).asString(), ds.field(QStringLiteral("SERIE")).asString()));
        ds.field(QStringLiteral("NUMDOCU"))
            .setValue(formaNumDocu(ds.field(QStringLiteral("SERIE")).asString(), numero.asLongLong()));
    };
    ZCab->beforePost = [numera](Dataset &ds) {
        const QString serie = ds.field(QStringLiteral("SERIE")).asString();
        if (serie == QLatin1String("R"))
            ds.field(QStringLiteral("RECTIFICATIVA")).setValue(1);
        if (serie == QLatin1String("P"))
            ds.field(QStringLiteral("PROFORMA")).setValue(1);
        if (ds.field(QStringLiteral("F_VENCIMIENTO")).isEmpty())
            ds.field(QStringLiteral("F_VENCIMIENTO")).setValue(ds.field(QStringLiteral("FECHA")).value());
        numera(ds);
    };
    ZPres->beforePost = numera;
    reglaDiasFPago(ZCab);
    reglaDiasFPago(ZPres);
    ZCab->onChange(QStringLiteral("SERIE"), [](Field &f) {
        f.dataset()->field(QStringLiteral("NUMDOCU_ORIGEN")).clear();
        f.dataset()->field(QStringLiteral("IDFAC_ORIGEN")).clear();
    });
    reglaRecalculo(ZCab, "DTO", true, calculo);
    reglaRecalculo(ZCab, "IRPF", true, calculo);
    reglaRecalculo(ZPres, "DTO", false, calculoPresupuestos);
    reglaRecalculo(ZPres, "IRPF", false, calculoPresupuestos);

    auto nuevaLinea = [this](Dataset &ds, Dataset *cab) {
        ponId(ds, QStringLiteral("LIN_VEN"));
        if (cab->isOpen() && !cab->isEmpty())
            ds.field(QStringLiteral("ORIGEN")).setValue(cab->field(QStringLiteral("ID")).value());
        ds.field(QStringLiteral("UNIDADES")).setValue(1.0);
    };
    ZLin->onNewRecord = [this, nuevaLinea](Dataset &ds) { nuevaLinea(ds, ZCab); };
    ZLinPres->onNewRecord = [this, nuevaLinea](Dataset &ds) { nuevaLinea(ds, ZPres); };
    ZLin->onChange(QStringLiteral("ARTICULO"), [](Field &f) { setArticulo(f.asString()); });
    ZLinPres->onChange(QStringLiteral("ARTICULO"), [](Field &f) { setArticuloPres(f.asString()); });
    for (const char *c : {"DESCRIPCION", "UNIDADES", "PVP", "DTO", "IVA"})
        reglaRecalculo(ZLin, c, true, calculo);
    for (const char *c : {"UNIDADES", "PVP", "DTO", "IVA"})
        reglaRecalculo(ZLinPres, c, false, calculoPresupuestos);
    ZLin->beforePost = [](Dataset &ds) {
        if (ds.field(QStringLiteral("TEXTO")).isEmpty())
            ds.field(QStringLiteral("TEXTO")).setValue(ds.field(QStringLiteral("DESCRIPCION")).value());
    };

    // ---- expenses
    for (const char *c : {"BASE1", "BASE2", "BASE3", "BASE4", "IVA1", "IVA2", "IVA3", "IRPF"})
        reglaRecalculo(ZGasto, c, false, calculoGastos);
    ZGasto->beforePost = [this](Dataset &ds) {
        exige(ds, "REFERENCIA", "43", "272");
        if (ds.field(QStringLiteral("F_VENCIMIENTO")).isEmpty())
            ds.field(QStringLiteral("F_VENCIMIENTO")).setValue(ds.field(QStringLiteral("FECHA")).value());
        if (ds.state() == DsState::Insert)
            ponId(ds, QStringLiteral("VVEN_GAS"));
    };
}
