#!/usr/bin/python3
"""Writes install/sql/55_grids.sql: the TABLAS, CAMPOS and GRIDS rows of every
list window, picker, reference window and record-window sub-grid.

  /usr/bin/python3 tools/gen/gen_grids.py

A grid's columns are the CAMPOS rows of its metadata table (GRIDS.IDTABLA).
Each grid below gets a metadata table of its own, with only the columns the
window offers, so the field metadata of the data module's datasets
(50_metadata.sql, every column visible) is left as it is. Two pairs of
windows share a table because they list the same rows for the same purpose
and their users reset both at once: the sales documents of a patient and of
an insurer (table 51), and the document pickers (VDOC) and product pickers
(VBUSCA_ARTICULOS).

Identifiers are fixed so that users' layout rows (USR_COLUMNS, keyed by the
CAMPOS ID) survive regeneration: the record windows reset their sub-grids by
the table numbers 64 (agenda of a patient), 51 (sales documents) and 90
(covered services); every other table is numbered from 100 like its first
grid; a CAMPOS row is 10000 + table * 100 + its place in the table. Append
new columns at the end of a table and new tables with new numbers.

Column types, and the check that every column exists, come from the database
itself: the script builds a scratch database from the table, procedure and
view scripts with isql-fb, like gen_metadata.py.

The order of the columns below is their order on screen, and painting rules
that name "the first column" rely on it. A user's first layout gives every
column position 0, so whoever reads VGRIDS must break ties by IDCAMPO: the
engine returns rows with equal sort keys in no useful order.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_metadata as gm  # noqa: E402

OUT_SQL = os.path.join(gm.SQLDIR, '55_grids.sql')

# Column flags: F offered by the filter builder, Q offered by quick search,
# H not offered by the grid (described for presentation only).
# Per-column overrides: t title, w width, m display mask, e edit mask,
# l (value-list table, column shown or None for DESCRIPCION).


def col(name, flags='', **kw):
    return dict(name=name, flags=flags, **kw)


FPAGO_L = ('FPAGO', None)
PROV_L = ('PROVINCIAS', None)
SECTOR_L = ('SECTOR', None)

# id, name, views whose columns it describes, columns in screen order.
TABLES = [
    # ---------------------------------------------------------------- lists
    (100, 'VCLIENTES', ['VCLIENTES'], [
        col('ID', 'H'),
        col('HISTORIA', 'FQ', w=80),
        col('NOMBRE', 'FQ', w=240),
        col('CIF', 'FQ', w=90),
        col('TELEFONOS', 'FQ', w=110),
        col('MOVIL', 'FQ', w=100),
        col('EMAIL', 'F', w=180),
        col('DOMICILIO', '', w=200),
        col('POBLACION', 'F', w=140),
        col('CDPOSTAL', 'F', w=70),
        col('PROVINCIA', 'F', w=120, l=PROV_L),
        col('FECHANAC', 'F'),
        col('EDAD', 'F', t='5202', w=50),
        col('NOM_SEGURO', 'FQ', w=160, l=('VSEGURO', 'NOMBRE')),
        col('NOM_SECTOR', 'F', w=140, l=SECTOR_L),
        col('NOM_ENVIADO', 'F', t='2027', w=140, l=('ENVIADO', None)),
        col('FECHAALTA', 'F'),
        col('ACTIVO', 'F'),
    ]),
    (101, 'FBscSeguro', ['VSEGURO'], [
        col('ID', 'H'),
        col('CODIGO', 'FQ', w=80),
        col('NOMBRE', 'FQ', w=240),
        col('CIF', 'FQ', w=90),
        col('CONTACTO', 'F', w=160),
        col('TELEFONOS', 'F', w=110),
        col('MOVIL', '', w=100),
        col('EMAIL', '', w=180),
        col('POBLACION', 'F', w=140),
        col('PROVINCIA', 'F', w=120, l=PROV_L),
        col('NOMBRE_FORMAPAGO', 'F', w=140, l=FPAGO_L),
        col('ACTIVO', 'F'),
    ]),
    (102, 'VPROVEEDORES', ['VPROVEEDORES'], [
        # CODIGO of this view is the supplier's ID: the key, first column.
        col('CODIGO', 'H', t='5000'),
        col('CODIGO_PROVEEDOR', 'FQ', t='101', w=80),
        col('NOMBRE', 'FQ', w=240),
        col('CIF', 'FQ', w=90),
        col('CONTACTO', 'F', w=160),
        col('TELEFONOS', 'F', w=110),
        col('MOVIL', '', w=100),
        col('EMAIL', '', w=180),
        col('POBLACION', 'F', w=140),
        col('PROVINCIA', 'F', w=120, l=PROV_L),
        col('NOM_SECTOR', 'F', t='62', w=140, l=SECTOR_L),
        col('NOM_FORMAPAGO', 'F', t='65', w=140, l=FPAGO_L),
        col('ACTIVO', 'F'),
    ]),
    (103, 'VARTICULOS', ['VARTICULOS'], [
        col('ARTICULO', 'FQ', w=90),
        col('DESCRIPCION', 'FQ', w=260),
        col('FAMILIA', 'FQ', w=140, l=('FAMILIA', None)),
        col('PVP', 'F'),
        col('IVA', ''),
        col('TOTAL', 'F'),
        col('SERVICIO', 'F'),
        col('BONO', 'F'),
        col('PROVEEDOR', 'F', w=180, l=('VBUSCA_PROVEEDORES', 'NOMBRE')),
        col('ACTIVO', 'F'),
    ]),
    (104, 'FBscOtros', ['VOTROS'], [
        col('ID', 'H'),
        col('NOMBRE', 'FQ', w=240),
        col('CONTACTO', 'FQ', w=160),
        col('CARGO', '', w=120),
        col('TELEFONOS', 'FQ', w=110),
        col('MOVIL', '', w=100),
        col('EMAIL', 'FQ', w=180),
        col('POBLACION', 'F', w=140),
        col('PROVINCIA', 'F', w=120, l=PROV_L),
        col('NOM_GRUPO', 'F', w=140, l=('GRUPO', None)),
        col('NOM_SECTOR', 'F', w=140, l=SECTOR_L),
        col('ES_OPORTUNIDAD', 'F', w=70),
        col('ES_CONTACTO', 'F', w=70),
    ]),
    (105, 'VGASTOS', ['VGASTOS'], [
        col('ID', 'H'),
        col('FECHA', 'FQ'),
        col('NUMDOCU', 'FQ', w=110),
        col('NOMBRE', 'FQ', t='297', w=220),
        col('CIF', 'FQ', w=90),
        col('TIPO_GASTO', 'F', w=140, l=('TIPO_GASTO', None)),
        col('FORMAPAGO', 'F', w=140, l=FPAGO_L),
        col('BASEDES', ''),
        col('IMPIVA', ''),
        col('IMPIRPF', ''),
        col('TOTAL', 'F'),
        col('F_VENCIMIENTO', 'F'),
        col('PAGADO', 'F'),
        col('F_PAGADO', 'F'),
    ]),
    (106, 'VPRESUPUESTOS_VENTAS', ['VPRESUPUESTOS_VENTAS'], [
        col('ID', 'H'),
        col('NUMDOCU', 'FQ', w=100),
        col('FECHA', 'FQ'),
        col('NOMBRE', 'FQ', t='5116', w=240),
        col('CIF', 'F', w=90),
        col('FORMAPAGO', 'F', w=140, l=FPAGO_L),
        col('BASEDES', ''),
        col('IMPIVA', ''),
        col('TOTAL', 'F'),
        col('FACTURADO', 'F', w=70),
        col('NUM_FACTURA', 'F', t='44', w=100),
    ]),
    (107, 'VFACTURAS_VENTAS', ['VFACTURAS_VENTAS'], [
        col('ID', 'H'),
        # The second and third columns of the list (after its leading one)
        # show the document and pending pictures.
        col('PDF', '', w=40),
        col('COBRADO', 'F', w=60),
        col('NUMDOCU', 'FQ', w=100),
        col('SERIE', 'F', w=50),
        col('FECHA', 'FQ'),
        col('NOMBRE', 'FQ', t='5116', w=240),
        col('NOM_PACIENTE', 'FQ', t='42', w=200),
        col('CIF', 'FQ', w=90),
        col('FORMAPAGO', 'F', w=140, l=FPAGO_L),
        col('BASEDES', ''),
        col('IMPIVA', ''),
        col('IMPIRPF', ''),
        col('TOTAL', 'F'),
        col('F_VENCIMIENTO', 'F'),
        col('F_COBRO', 'F'),
        col('BASE1', ''),
        col('IMPIVA1', ''),
        col('BASE2', ''),
        col('IMPIVA2', ''),
        col('BASE3', ''),
        col('IMPIVA3', ''),
    ]),
    (108, 'VSEGUIMIENTO', ['VSEGUIMIENTO'], [
        col('ID', 'H'),
        # Painted with the category's agenda colour, no text.
        col('CATEGORIA', '', t='581', w=40),
        col('F_INICIO', 'FQ'),
        col('NOMBRE', 'FQ', t='87', w=220),
        col('NOM_GRUPO_ORIGEN', 'F', w=120, l=('GRUPO_ORIGEN', 'NOMBRE')),
        col('NOM_TIPO_INCIDENCIA', 'F', w=150, l=('TIPO_INCIDENCIA', None)),
        col('DESCRIPCION', 'FQ', w=260),
        col('NOMBRE_PRODUCTO', 'F', w=180),
        col('NOM_CATEGORIA', 'F', w=120, l=('CATEGORIAS', None)),
        col('F_PREVISTA', 'F'),
        col('F_FIN', 'F'),
    ]),
    # -------------------------------------------------------------- pickers
    (110, 'FBuscarCliente', ['VCLIENTES'], [
        col('ID', 'H'),
        col('NOMBRE', '', w=240),
        col('HISTORIA', '', w=80),
        col('CIF', '', w=90),
        col('TELEFONOS', '', w=110),
        col('MOVIL', '', w=100),
        col('POBLACION', '', w=140),
        col('FECHANAC', ''),
        col('NOM_SEGURO', '', w=160, l=('VSEGURO', 'NOMBRE')),
    ]),
    (111, 'FBuscarProveedor', ['VBUSCA_PROVEEDORES'], [
        col('ID', 'H'),
        col('NOMBRE', '', w=240),
        col('CODIGO', '', w=80),
        col('CIF', '', w=90),
        col('CONTACTO', '', w=160),
        col('TELEFONOS', '', w=110),
        col('MOVIL', '', w=100),
        col('POBLACION', '', w=140),
    ]),
    (112, 'VBUSCA_ARTICULOS', ['VBUSCA_ARTICULOS'], [
        col('DESCRIPCION', '', w=260),
        col('ARTICULO', '', w=90),
        col('FAMILIA', '', w=140, l=('FAMILIA', None)),
        col('PVP', ''),
        col('IVA', ''),
        col('TOTAL', ''),
        col('SERVICIO', ''),
    ]),
    (114, 'VCLI_SEG', ['VCLI_SEG'], [
        col('ID', 'H'),
        col('NOMBRE', '', w=240),
        col('HISTORIA', '', w=80),
        col('CIF', '', w=90),
        col('TELEFONOS', '', w=110),
        col('MOVIL', '', w=100),
        col('POBLACION', '', w=140),
    ]),
    (115, 'VBUSCA_FACTURA', ['VBUSCA_FACTURA'], [
        col('ID', 'H'),
        col('NUMDOCU', '', w=100),
        col('FECHA', ''),
        col('NOMBRE', '', t='5116', w=240),
        col('CIF', '', w=90),
        col('TOTAL', ''),
        col('COBRADO', '', w=60),
    ]),
    (116, 'VDOC', ['VDOC'], [
        col('ID', 'H'),
        col('FECHA', ''),
        col('DESCRIPCION', '', w=260),
        col('NOM_FICHA', '', t='87', w=200),
        col('NOM_CARPETA', '', t='331', w=140),
        col('NOMBRE', '', t='5203', w=120),
        col('EXT', '', w=50),
    ]),
    (119, 'VFACTURAS_REMESA', ['VFACTURAS_REMESA'], [
        col('ID', 'H'),
        col('NUMDOCU', '', w=100),
        col('FECHA', ''),
        col('NOMBRE', '', t='5116', w=220),
        col('CIF', '', w=90),
        col('CUENTA', '', w=200),
        col('F_VENCIMIENTO', ''),
        col('FORMAPAGO', '', w=140, l=FPAGO_L),
        col('TOTAL', ''),
    ]),
    # ---------------------------------------------------- reference windows
    (120, 'FFamilia', ['FAMILIA'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    (121, 'FSector', ['SECTOR'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    (122, 'FFormaPago', ['FPAGO'], [
        col('ID', 'H'), col('DESCRIPCION', '', w=300), col('DIAS', '', w=60),
        col('RECIBO', '', w=70)]),
    (123, 'FProvincias', ['PROVINCIAS'], [
        col('ID', '', t='5004', w=60), col('DESCRIPCION', '', t='57', w=300),
        col('PAIS', '', w=60)]),
    (124, 'FGrupo', ['GRUPO'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    (125, 'FCuentas', ['CUENTAS'], [
        col('ID', 'H'), col('CUENTA', '', w=220), col('IBAN', '', w=260)]),
    (126, 'FTipoGasto', ['TIPO_GASTO'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    (127, 'FTipoIncidencia', ['TIPO_INCIDENCIA'], [
        col('ID', 'H'), col('DESCRIPCION', '', w=300), col('COLOR', '', w=60)]),
    (128, 'FCat', ['CATEGORIAS'], [
        col('ID', 'H'), col('DESCRIPCION', '', w=300), col('COLOR', '', w=60)]),
    (129, 'FRecursos', ['RECURSOS'], [
        col('ID', 'H'), col('DESCRIPCION', '', w=300), col('ACTIVO', '')]),
    (130, 'FAgente', ['AGENTES'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    (131, 'FEnviado', ['ENVIADO'], [col('ID', 'H'), col('DESCRIPCION', '', w=300)]),
    # --------------------------------------------- sub-grids of record windows
    (64, 'FClientes.Agenda', ['VAGENDA'], [
        col('ID', 'H'),
        # Painted with the appointment's category colour, no text.
        col('COLOR', '', w=30),
        col('FECHA', ''),
        col('INICIO', '', m='hh:nn', w=50),
        col('FIN', '', m='hh:nn', w=50),
        col('DESCRIPCION', '', w=220),
        col('RECURSO', '', w=140, l=('RECURSOS', None)),
        col('NOM_SERVICIO', '', w=180),
        col('NUM_FACTURA', '', t='44', w=100),
        col('TOTAL', ''),
    ]),
    # Shared by a patient's sales documents (VVENTAS) and an insurer's
    # invoices (VFACTURA_SEGURO): only columns both views have.
    (51, 'FClientes.Ventas', ['VVENTAS', 'VFACTURA_SEGURO'], [
        col('ID', 'H'),
        # Shows the pending picture while the document is not collected.
        col('COBRADO', '', w=60),
        col('NUMDOCU', '', w=100),
        col('FECHA', ''),
        col('FORMAPAGO', '', w=140, l=FPAGO_L),
        col('BASEDES', ''),
        col('IMPIVA', ''),
        col('IMPIRPF', ''),
        col('TOTAL', ''),
        col('F_VENCIMIENTO', ''),
        col('F_COBRO', ''),
    ]),
    (90, 'FSeguro.Servicios', ['SERV_CIA'], [
        col('ID', 'H'),
        col('ARTICULO', '', w=90),
        col('DESCRIPCION', '', w=300),
        col('TOTAL', '', t='74'),
        col('ID_FICHA', 'H'),
    ]),
]

# Grids: id, window, grid control, view listed, table, report group, key kind
# ("A" text keys, "N" numbers), window title (text id), extra leading columns.
GRIDS = [
    (100, 'FBscClientes', 'smDBGridUI', 'VCLIENTES', 100, 100, 'N', '100', 0),
    (101, 'FBscSeguro', 'smDBGridUI', 'VSEGURO', 101, 101, 'N', '2014', 0),
    (102, 'FBscProveedores', 'smDBGridUI', 'VPROVEEDORES', 102, 200, 'N', '143', 0),
    # the leading column shows the product's category colour
    (103, 'FBscProductos', 'smDBGridUI', 'VARTICULOS', 103, 400, 'A', '289', 1),
    (104, 'FBscOtros', 'smDBGridUI', 'VOTROS', 104, 300, 'N', '267', 0),
    # the leading column of expenses, quotes and invoices shows the pending picture
    (105, 'FBscGastos', 'smDBGridUI', 'VGASTOS', 105, 600, 'N', '286', 1),
    (106, 'FBscPresupuestoV', 'smDBGridUI', 'VPRESUPUESTOS_VENTAS', 106, 500, 'N', '41', 1),
    (107, 'FBscFacturasV', 'smDBGridUI', 'VFACTURAS_VENTAS', 107, 550, 'N', '40', 1),
    (108, 'FBscIncidencias', 'smDBGridUI', 'VSEGUIMIENTO', 108, 900, 'N', '350', 0),

    (110, 'FBuscarCliente', 'smDBGridUI', 'VCLIENTES', 110, 0, 'N', '100', 0),
    (111, 'FBuscarProveedor', 'smDBGridUI', 'VBUSCA_PROVEEDORES', 111, 0, 'N', '143', 0),
    (112, 'FBuscarArticulo', 'smDBGridUI', 'VBUSCA_ARTICULOS', 112, 0, 'A', '289', 0),
    (113, 'FBuscarServicio', 'smDBGridUI', 'VBUSCA_ARTICULOS', 112, 0, 'A', '656', 0),
    # the leading column marks insurers and patients
    (114, 'FBuscarClienteSeg', 'smDBGridUI', 'VCLI_SEG', 114, 0, 'N', '5200', 1),
    (115, 'FBuscarFactura', 'smDBGridUI', 'VBUSCA_FACTURA', 115, 0, 'N', '283', 0),
    # the leading column of the document pickers shows the file kind's icon
    (116, 'FBuscarDoc', 'smDBGridUI', 'VDOC', 116, 0, 'N', '544', 1),
    (117, 'FBuscarDocFic', 'smDBGridUI', 'VDOC', 116, 0, 'N', '544', 1),
    (118, 'FBuscarDocRem', 'smDBGridUI', 'VDOC', 116, 0, 'N', '544', 1),
    (119, 'FBuscarFacPend', 'smDBGridUI', 'VFACTURAS_REMESA', 119, 0, 'N', '5201', 0),

    (120, 'FFamilia', 'smDBGridUI', 'FAMILIA', 120, 0, 'N', '295', 0),
    (121, 'FSector', 'smDBGridUI', 'SECTOR', 121, 0, 'N', '62', 0),
    (122, 'FFormaPago', 'smDBGridUI', 'FPAGO', 122, 0, 'N', '65', 0),
    (123, 'FProvincias', 'smDBGridUI', 'PROVINCIAS', 123, 0, 'N', '57', 0),
    (124, 'FGrupo', 'smDBGridUI', 'GRUPO', 124, 0, 'N', '287', 0),
    (125, 'FCuentas', 'smDBGridUI', 'CUENTAS', 125, 0, 'N', '434', 0),
    (126, 'FTipoGasto', 'smDBGridUI', 'TIPO_GASTO', 126, 0, 'N', '5157', 0),
    (127, 'FTipoIncidencia', 'smDBGridUI', 'TIPO_INCIDENCIA', 127, 0, 'N', '334', 0),
    (128, 'FCat', 'smDBGridUI', 'CATEGORIAS', 128, 0, 'N', '196', 0),
    (129, 'FRecursos', 'smDBGridUI', 'RECURSOS', 129, 0, 'N', '390', 0),
    (130, 'FAgente', 'smDBGridUI', 'AGENTES', 130, 0, 'N', '5013', 0),
    (131, 'FEnviado', 'smDBGridUI', 'ENVIADO', 131, 0, 'N', '2027', 0),

    # Record windows reset these by their table numbers 64, 51 and 90.
    (64, 'FClientes', 'smDBGridAgenda', 'VAGENDA', 64, 0, 'N', '182', 0),
    (51, 'FClientes', 'smDBGridVentas', 'VVENTAS', 51, 0, 'N', '40', 0),
    (90, 'FSeguro', 'smDBGridServicios', 'SERV_CIA', 90, 0, 'N', '289', 0),
    # the insurer's invoices grid has one unbound leading column of its own
    (91, 'FSeguro', 'smDBGridVentas', 'VFACTURA_SEGURO', 51, 0, 'N', '40', 1),
]

# Captions of columns that the field metadata does not name, or names for
# another meaning.
CAPTIONS = {'NOM_PACIENTE': '42', 'NOM_FORMAPAGO': '65', 'NOM_AGENTE': '5013',
            'NOM_ENVIADO': '2027', 'NOM_CARPETA': '331', 'CODIGO_PROVEEDOR': '101',
            'EDAD': '5202', 'NUM_FACTURA': '44'}
MASK_DATE = 'dd/mm/yyyy'
MASK_STAMP = 'dd/mm/yyyy hh:nn'


def read_columns(relations):
    """{relation: [(column, firebird type, length)]} from a scratch database."""
    with tempfile.TemporaryDirectory(prefix='quelmar-grids.') as work:
        db = os.path.join(work, 'grids.fdb')
        create = os.path.join(work, 'create.sql')
        with open(create, 'w') as f:
            f.write(f"CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' "
                    "PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n")
        base = [gm.ISQL, '-q', '-b', '-m', '-user', 'SYSDBA', '-password', 'masterkey']
        subprocess.run(base + ['-i', create], check=True, capture_output=True)
        for script in gm.SCHEMA_SCRIPTS:
            r = subprocess.run(base + [db, '-i', os.path.join(gm.SQLDIR, script)],
                               capture_output=True, text=True)
            if r.returncode != 0 or 'Statement failed' in r.stdout:
                raise SystemExit(f'{script} failed:\n{r.stdout}{r.stderr}')
        names = ', '.join(gm.q(rel) for rel in sorted(relations))
        query = os.path.join(work, 'cols.sql')
        with open(query, 'w') as f:
            f.write('SET HEADING OFF;\n'
                    "SELECT TRIM(RF.RDB$RELATION_NAME) || '|' || TRIM(RF.RDB$FIELD_NAME)"
                    " || '|' || F.RDB$FIELD_TYPE || '|' || COALESCE(F.RDB$CHARACTER_LENGTH, 0)"
                    ' FROM RDB$RELATION_FIELDS RF'
                    ' JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE'
                    f' WHERE TRIM(RF.RDB$RELATION_NAME) IN ({names})'
                    ' ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION;\n')
        r = subprocess.run(base + [db, '-i', query], capture_output=True, text=True, check=True)
    columns = {}
    for line in r.stdout.splitlines():
        line = line.strip()
        if line:
            rel, name, ftype, length = line.split('|')
            columns.setdefault(rel, {})[name] = (int(ftype), int(length))
    return columns


def caption(table, name, override):
    if override:
        return override
    if name in CAPTIONS:
        return CAPTIONS[name]
    return gm.caption(table, name)


def main():
    relations = {v for _, _, views, _ in TABLES for v in views} | {g[3] for g in GRIDS}
    columns = read_columns(relations)
    for rel in relations:
        if rel not in columns:
            raise SystemExit(f'{rel}: no such table or view')
    tables = {t[0]: t for t in TABLES}
    for g in GRIDS:
        if g[4] not in tables:
            raise SystemExit(f'grid {g[0]}: no metadata table {g[4]}')
        if g[3] not in tables[g[4]][2]:
            raise SystemExit(f'grid {g[0]}: table {g[4]} does not describe {g[3]}')

    out = ['-- Grid metadata: one GRIDS row per list window, picker, reference window',
           '-- and record-window sub-grid, with the TABLAS and CAMPOS rows of its',
           '-- columns. Generated by tools/gen/gen_grids.py from the schema; do not',
           '-- edit by hand. TITULO values are text identifiers.', '']
    new_captions = set()
    for tid, tname, views, cols in TABLES:
        if len(cols) > 99:
            raise SystemExit(f'{tname}: more than 99 columns')
        view = views[0]
        out.append(f'INSERT INTO TABLAS (ID, NOMBRE, VISTA) VALUES ({tid}, {gm.q(tname)}, '
                   f'{gm.q("SELECT * FROM " + view)});')
        pos = 0
        seen = set()
        for place, c in enumerate(cols, start=1):
            name = c['name']
            if name in seen:
                raise SystemExit(f'{tname}.{name} twice')
            seen.add(name)
            types = set()
            for v in views:
                if name not in columns[v]:
                    raise SystemExit(f'{tname}: {v} has no column {name}')
                types.add(columns[v][name][0])
            if len(types) != 1:
                raise SystemExit(f'{tname}.{name}: the views disagree on its type')
            ftype = types.pop()
            if ftype not in gm.TIPO:
                raise SystemExit(f'{tname}.{name}: type {ftype} has no field type code')
            length = columns[view][name][1]
            flags = c['flags']
            visible = 0 if 'H' in flags else 1
            filt = 1 if 'F' in flags else 0
            quick = 1 if 'Q' in flags else 0
            if (filt or quick) and not visible:
                raise SystemExit(f'{tname}.{name}: only shown columns can be filtered')
            titulo = caption(tname, name, c.get('t'))
            if titulo.isdigit() and int(titulo) >= 5200:
                new_captions.add(int(titulo))
            mascara = c.get('m')
            edicion = c.get('e')
            moneda = 0
            if mascara is None:
                if ftype == gm.DATE:
                    mascara = MASK_DATE
                elif ftype == gm.TIMESTAMP:
                    mascara = MASK_STAMP
                elif ftype == gm.DOUBLE:
                    if name in gm.MONEY:
                        moneda, mascara = 1, ',0.00'
                    elif name in gm.RATES:
                        mascara, edicion = ',0.## %', '0.##'
                    else:
                        mascara = ',0.##'
            lista, orden = c.get('l', (None, None))
            if lista and ftype != gm.VARCHAR:
                raise SystemExit(f'{tname}.{name}: a value list needs a text column')
            key = 1 if name == list(columns[view])[0] else 0
            if filt:
                pos += 1
            ancho = c.get('w') or gm.width(name, ftype, length)
            cid = 10000 + tid * 100 + place
            out.append(
                'INSERT INTO CAMPOS (ID, IDTABLA, TABLA, CAMPO, TITULO, TIPO, MASCARA, '
                'MASCARA_EDICION, MONEDA, REQUERIDO, CLAVE, VISIBLE, ANCHO, LISTA, ORDEN, '
                'VISIBLE_BUSQUEDA, POS, BUSQUEDA_RAPIDA) VALUES ('
                f'{cid}, {tid}, {gm.q(tname)}, {gm.q(name)}, {gm.q(titulo)}, {gm.TIPO[ftype]}, '
                f'{gm.q(mascara)}, {gm.q(edicion)}, {moneda}, 0, {key}, {visible}, {ancho}, '
                f'{gm.q(lista)}, {gm.q(orden)}, {filt}, {pos if filt else 0}, {quick});')
        out.append('')
    for gid, form, grid, view, tid, group, kind, title, cplus in GRIDS:
        if title.isdigit() and int(title) >= 5200:
            new_captions.add(int(title))
        out.append('INSERT INTO GRIDS (ID, FORMULARIO, GRID, VISTA, GRUPO_INFORMES, TIPO_CLAVE, '
                   f'IDTABLA, TITULO, CPLUS) VALUES ({gid}, {gm.q(form)}, {gm.q(grid)}, '
                   f'{gm.q(view)}, {group}, {gm.q(kind)}, {tid}, {gm.q(title)}, {cplus});')
    out.append('')
    with open(OUT_SQL, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    print(f'{len(GRIDS)} grids, {len(TABLES)} tables, '
          f'{sum(len(t[3]) for t in TABLES)} fields; captions from 5200 used: '
          f'{sorted(new_captions)}', file=sys.stderr)


if __name__ == '__main__':
    main()
