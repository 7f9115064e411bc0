#!/usr/bin/python3
"""Writes install/sql/50_metadata.sql (TABLAS and CAMPOS rows) and
install/sql/README-titles.tsv (the captions this file introduces).

  /usr/bin/python3 tools/gen/gen_metadata.py

The columns come from the database itself: the generator builds a scratch
database from the table, procedure and view scripts with isql-fb and reads
the column list of every metadata name below, in column order. So CAMPOS
always describes exactly the columns that exist.

TABLAS rows are numbered from 1 in the order of METADATA, CAMPOS rows from 1
in the same walk; add new metadata names at the end of METADATA so the
identifiers of existing rows never change.

Captions (TITULO) are text identifiers: the numbers the program already uses
for a caption where there is one, otherwise identifiers from 5000 upwards,
listed with their Spanish and English caption in README-titles.tsv.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SQLDIR = os.path.normpath(os.path.join(HERE, '..', '..', 'install', 'sql'))
OUT_SQL = os.path.join(SQLDIR, '50_metadata.sql')
OUT_TSV = os.path.join(SQLDIR, 'README-titles.tsv')
SCHEMA_SCRIPTS = ['10_tables.sql', '20_procedures.sql', '30_views.sql']
ISQL = os.environ.get('ISQL', 'isql-fb')

# metadata name -> table or view that has its columns
METADATA = [
    ('EMPRESA', 'EMPRESA'), ('FPAGO', 'FPAGO'), ('PAIS', 'PAISES'),
    ('SECTOR', 'SECTOR'), ('GRUPO', 'GRUPO'), ('FAMILIA', 'FAMILIA'),
    ('TIPO_GASTO', 'TIPO_GASTO'), ('FILTRO', 'FILTRO'),
    ('USUARIOS', 'USUARIOS'), ('AGENTES', 'AGENTES'), ('CUENTAS', 'CUENTAS'),
    ('RECURSOS', 'RECURSOS'), ('ENVIADO', 'ENVIADO'), ('TABLAS', 'TABLAS'),
    ('CAMPOS', 'CAMPOS'), ('PLANTILLA', 'PLANTILLA'), ('CLIENTES', 'CLIENTES'),
    ('ARTICULOS', 'ARTICULOS'), ('ENVIOS_DETALLE', 'ENVIOS_DETALLE'),
    ('VSEGUIMIENTO_CLIENTE', 'VSEGUIMIENTO_CLIENTE'),
    ('SEGUIMIENTO', 'SEGUIMIENTO'), ('VENTAS', 'VENTAS'),
    ('VBUSCA_CLIENTES', 'VBUSCA_CLIENTES'), ('LIN_VEN', 'LIN_VEN'),
    ('VBUSCA_PROVEEDORES', 'VBUSCA_PROVEEDORES'),
    ('PROVEEDORES', 'PROVEEDORES'), ('OTROS', 'OTROS'), ('GASTOS', 'GASTOS'),
    ('PROVINCIAS', 'PROVINCIAS'), ('VOTROS', 'VOTROS'),
    ('DOCUMENTOS', 'DOCUMENTOS'), ('CARPETAS', 'CARPETAS'),
    ('REMESA', 'REMESA'), ('VSEGURO', 'VSEGURO'), ('VAGENDA', 'VAGENDA'),
    ('VVENTAS', 'VVENTAS'), ('VCOMPRAS', 'VCOMPRAS'),
    ('SERV_CIA', 'SERV_CIA'), ('SMS', 'SMS'),
]

# Text identifiers the program already ties to a caption.
KNOWN = {
    'ACTIVO': '2003', 'APE': '255', 'ARTICULO': '101', 'ARTICULOS': '289',
    'BANCO': '63', 'BASE': '45', 'CARGO': '55', 'CATEGORIA': '196',
    'CDPOSTAL': '56', 'CIASEG': '2002', 'CIF': '50', 'CLIENTES': '100',
    'COLOR': '581', 'CONFIGURACION': '136', 'CONTACTO': '54',
    'CONTACTOS': '54', 'CUENTA': '64', 'DESCRIPCION': '70',
    'DESCUENTO': '167', 'DIAS': '215', 'DIAS_DEF': '2017', 'DOMICILIO': '52',
    'DTO': '373', 'EMAIL': '61', 'ENVIADO_POR': '2027', 'ES_CONTACTO': '248',
    'ES_OPORTUNIDAD': '267', 'FAC_VENTAS': '40', 'FAMILIA': '295', 'FAX': '59',
    'FECHA': '108', 'FECHAALTA': '68', 'FICHA': '42', 'FIN': '6',
    'FORMAPAGO': '65', 'F_AGENDA': '342', 'F_FIN': '338', 'F_INICIO': '270',
    'GRANULARITY': '2018', 'GRUPO': '287', 'HISTORIA': '2000', 'IBAN': '610',
    'ID_CLIENTE': '42', 'ID_FACTURA': '44', 'ID_FORMAPAGO': '65',
    'ID_PAIS': '253', 'ID_PROVEEDOR': '297', 'ID_PROVINCIA': '57',
    'ID_SEGURO': '2002', 'ID_SERVICIO': '101', 'INICIO': '241',
    'INSCRITO': '305', 'IRPF': '117', 'IVA': '116', 'LOGO': '156', 'MAIL': '61',
    'MOVIL': '60', 'NOM': '51', 'NOMBRE': '51', 'NOMBREFISCAL': '103',
    'NOMBRE_FORMAPAGO': '65', 'NOMBRE_PRODUCTO': '288', 'NOM_CATEGORIA': '196',
    'NOM_FICHA': '42', 'NOM_GRUPO': '287', 'NOM_SECTOR': '62',
    'NOM_SEGURO': '2002', 'NOM_SERVICIO': '288', 'NOM_TIPO_INCIDENCIA': '334',
    'NUMDOCU': '43', 'NUM_FACTURA': '43', 'OBSERVACIONES': '69', 'OTROS': '267',
    'OUTLOOK': '292', 'PACIENTE': '42', 'PAIS': '253', 'PASAR_AGENDA': '274',
    'PASS': '8', 'PASS_SMS': '8', 'PLANTILLA': '24', 'POBLACION': '53',
    'PRE_VENTAS': '41', 'PRODUCTO': '288', 'PROFORMA': '279',
    'PROVEEDOR': '297', 'PROVINCIA': '57', 'PVP': '375', 'RECARGO': '122',
    'RECIBO': '632', 'RECTIFICATIVA': '276', 'REFERENCIA': '43',
    'REMESA': '436', 'RESOLUCION': '204', 'SECTOR': '62', 'SEGUIMIENTO': '268',
    'SEGURO': '2002', 'SMTP_PASS': '8', 'TELEFONO': '58', 'TELEFONOS': '58',
    'TEXTO_SMS': '2020', 'TIPO_INCIDENCIA': '334', 'TIPO_INCIDENIA': '334',
    'TOTAL': '298', 'TOTAL_CIA': '74', 'TXT_LOPD': '134', 'UNIDADES': '374',
    'USR_SMS': '140', 'WEB': '166', 'AGENDA': '182',
}

# New text identifiers: id -> (Spanish, English). One per caption meaning.
NEW = {
    5000: ('Identificador', 'Identifier'),
    5001: ('Código', 'Code'),
    5002: ('Tipo', 'Type'),
    5003: ('Serie', 'Series'),
    5004: ('Número', 'Number'),
    5005: ('Vencimiento', 'Due date'),
    5006: ('Cobrado', 'Collected'),
    5007: ('Fecha de cobro', 'Collection date'),
    5008: ('Pagado', 'Paid'),
    5009: ('Fecha de pago', 'Payment date'),
    5010: ('Cita', 'Appointment'),
    5011: ('Abrir la agenda al iniciar', 'Open the agenda at start'),
    5012: ('Agenda por usuario', 'Agenda per user'),
    5013: ('Agente', 'Agent'),
    5014: ('Albaranes de compra', 'Purchase delivery notes'),
    5015: ('Albaranes de venta', 'Sales delivery notes'),
    5016: ('Ancho', 'Width'),
    5017: ('Antecedentes', 'Medical history'),
    5018: ('Producto del bono', 'Voucher product'),
    5019: ('Bancos', 'Banks'),
    5020: ('Base 1', 'Base 1'),
    5021: ('Base 2', 'Base 2'),
    5022: ('Base 3', 'Base 3'),
    5023: ('Base exenta', 'Exempt base'),
    5024: ('Base 1 con descuento', 'Base 1 after discount'),
    5025: ('Base 2 con descuento', 'Base 2 after discount'),
    5026: ('Base 3 con descuento', 'Base 3 after discount'),
    5027: ('Base exenta con descuento', 'Exempt base after discount'),
    5028: ('Base imponible', 'Taxable base'),
    5029: ('Base de productos', 'Products base'),
    5030: ('Base de servicios', 'Services base'),
    5031: ('Bono', 'Voucher'),
    5032: ('Búsqueda rápida', 'Quick search'),
    5033: ('Campo', 'Field'),
    5034: ('Carpeta', 'Folder'),
    5035: ('Ceros', 'Zeros'),
    5036: ('Clave', 'Key'),
    5037: ('Comercial', 'Sales representative'),
    5038: ('Comunicaciones', 'Communications'),
    5039: ('Concepto', 'Concept'),
    5040: ('Concepto del gasto 1', 'Extra charge 1 text'),
    5041: ('Concepto del gasto 2', 'Extra charge 2 text'),
    5042: ('Condición', 'Condition'),
    5043: ('Contador', 'Counter'),
    5044: ('Decimales de precio', 'Price decimals'),
    5045: ('Decimales de unidades', 'Unit decimals'),
    5046: ('Destino', 'Delivery'),
    5047: ('Dígitos del código', 'Code digits'),
    5048: ('Dirección', 'Address'),
    5049: ('Documentos', 'Documents'),
    5050: ('Domicilio (2)', 'Address line 2'),
    5051: ('Correo del remitente', 'Sender address'),
    5052: ('SMS activados', 'SMS enabled'),
    5053: ('Enfermedades actuales', 'Current illnesses'),
    5054: ('Enviados', 'Sent'),
    5055: ('Envío', 'Mailing'),
    5056: ('Erróneos', 'Failed'),
    5057: ('Evolución', 'Evolution'),
    5058: ('Exploración', 'Examination'),
    5059: ('Extensión', 'Extension'),
    5060: ('Facturado', 'Invoiced'),
    5061: ('Última factura serie A', 'Last invoice, series A'),
    5062: ('Última factura serie B', 'Last invoice, series B'),
    5063: ('Última factura rectificativa', 'Last rectifying invoice'),
    5064: ('Facturación periódica', 'Periodic invoicing'),
    5065: ('Facturas de compra', 'Purchase invoices'),
    5066: ('Fecha de nacimiento', 'Date of birth'),
    5067: ('Fecha del servicio', 'Service date'),
    5068: ('Fecha de la versión', 'Version date'),
    5069: ('Fecha de creación', 'Created'),
    5070: ('Fecha prevista', 'Planned date'),
    5071: ('Gasto 1', 'Extra charge 1'),
    5072: ('Gasto 2', 'Extra charge 2'),
    5073: ('Rejilla', 'Grid'),
    5074: ('Tipo de ficha', 'Record kind'),
    5075: ('Factura rectificada', 'Corrected invoice'),
    5076: ('Nombre del identificador fiscal', 'Tax id name'),
    5077: ('Tabla', 'Table'),
    5078: ('Ficha', 'Record'),
    5079: ('Identificador en el correo', 'Mail client id'),
    5080: ('Recurso', 'Resource'),
    5081: ('Importe del descuento', 'Discount amount'),
    5082: ('Importe de la retención', 'Withholding amount'),
    5083: ('Importe del IVA', 'VAT amount'),
    5084: ('Cuota de IVA 1', 'VAT 1 amount'),
    5085: ('Cuota de IVA 2', 'VAT 2 amount'),
    5086: ('Cuota de IVA 3', 'VAT 3 amount'),
    5087: ('Cuota de IVA exento', 'Exempt VAT amount'),
    5088: ('Importe del recargo', 'Surcharge amount'),
    5089: ('Cuota de recargo 1', 'Surcharge 1 amount'),
    5090: ('Cuota de recargo 2', 'Surcharge 2 amount'),
    5091: ('Cuota de recargo 3', 'Surcharge 3 amount'),
    5092: ('Cuota de recargo exento', 'Exempt surcharge amount'),
    5093: ('Nombre del impuesto', 'Tax name'),
    5094: ('Código ISO de 2 letras', 'ISO two-letter code'),
    5095: ('Código ISO de 3 letras', 'ISO three-letter code'),
    5096: ('IVA 1', 'VAT 1'),
    5097: ('IVA 2', 'VAT 2'),
    5098: ('IVA 3', 'VAT 3'),
    5099: ('IVA exento', 'Exempt VAT'),
    5100: ('IVA general', 'Standard VAT'),
    5101: ('IVA reducido', 'Reduced VAT'),
    5102: ('IVA superreducido', 'Super-reduced VAT'),
    5103: ('Juicio diagnóstico', 'Diagnosis'),
    5104: ('Lista', 'Value list'),
    5105: ('Imagen 2', 'Picture 2'),
    5106: ('Marca', 'Brand'),
    5107: ('Máscara', 'Display format'),
    5108: ('Máscara de edición', 'Edit format'),
    5109: ('Moneda', 'Currency'),
    5110: ('Motivo', 'Reason'),
    5111: ('Nombre original', 'Original name'),
    5112: ('Notas', 'Notes'),
    5113: ('Numeración automática', 'Automatic numbering'),
    5114: ('Orden', 'Order'),
    5115: ('Origen', 'Source'),
    5116: ('Cliente', 'Customer'),
    5117: ('Documento', 'Document'),
    5118: ('Destinatario', 'Recipient'),
    5119: ('Carpeta superior', 'Parent folder'),
    5120: ('Factura generada', 'Resulting invoice'),
    5121: ('PDF', 'PDF'),
    5122: ('Por defecto', 'Default'),
    5123: ('Posición en el filtro', 'Filter position'),
    5124: ('Último presupuesto', 'Last quote'),
    5125: ('Última proforma', 'Last proforma'),
    5126: ('Pruebas complementarias', 'Complementary tests'),
    5127: ('Plantilla de factura serie A', 'Invoice template, series A'),
    5128: ('Plantilla de factura serie B', 'Invoice template, series B'),
    5129: ('Plantilla de factura rectificativa', 'Rectifying invoice template'),
    5130: ('Plantilla de presupuesto', 'Quote template'),
    5131: ('Plantilla de proforma', 'Proforma template'),
    5132: ('Recargo 1', 'Surcharge 1'),
    5133: ('Recargo 2', 'Surcharge 2'),
    5134: ('Recargo 3', 'Surcharge 3'),
    5135: ('Recargo exento', 'Exempt surcharge'),
    5136: ('Fichero de textos', 'Text table file'),
    5137: ('Relativo a', 'Related to'),
    5138: ('Requerido', 'Required'),
    5139: ('Respuesta', 'Answer'),
    5140: ('Nombre de la retención', 'Withholding name'),
    5141: ('Recargo general', 'Standard surcharge'),
    5142: ('Recargo reducido', 'Reduced surcharge'),
    5143: ('Recargo superreducido', 'Super-reduced surcharge'),
    5144: ('Servicio', 'Service'),
    5145: ('Sexo', 'Sex'),
    5146: ('Servidor SMTP', 'SMTP server'),
    5147: ('Identificación SMTP', 'SMTP identification'),
    5148: ('Puerto SMTP', 'SMTP port'),
    5149: ('SMTP SPA', 'SMTP SPA'),
    5150: ('Usuario SMTP', 'SMTP user'),
    5151: ('Sufijo', 'Suffix'),
    5152: ('Supervisor', 'Supervisor'),
    5153: ('Condiciones', 'Conditions'),
    5154: ('Teléfono del comercial', 'Representative telephone'),
    5155: ('Texto', 'Text'),
    5156: ('Tipo de correo', 'Mail type'),
    5157: ('Tipo de gasto', 'Expense type'),
    5158: ('Título', 'Title'),
    5159: ('Tratamiento', 'Treatment'),
    5160: ('Última actualización', 'Last update'),
    5161: ('Sesiones del bono', 'Voucher sessions'),
    5162: ('Campo libre 0', 'Free field 0'),
    5163: ('Campo libre 1', 'Free field 1'),
    5164: ('Campo libre 2', 'Free field 2'),
    5165: ('Campo libre 3', 'Free field 3'),
    5166: ('Campo libre 4', 'Free field 4'),
    5167: ('Campo libre 5', 'Free field 5'),
    5168: ('Campo libre 6', 'Free field 6'),
    5169: ('Campo libre 7', 'Free field 7'),
    5170: ('Campo libre 8', 'Free field 8'),
    5171: ('Campo libre 9', 'Free field 9'),
    5172: ('Vencimientos de compras', 'Purchase due dates'),
    5173: ('Vencimientos de ventas', 'Sales due dates'),
    5174: ('Visible', 'Visible'),
    5175: ('Visible en el filtro', 'Offered by the filter'),
    5176: ('Vista', 'View'),
    5177: ('Fichero XML', 'XML file'),
    5178: ('Precio con IVA', 'Price with VAT'),
    5179: ('Días laborables', 'Working days'),
    5180: ('Aplica IVA', 'VAT applies'),
    5181: ('Descuento del documento', 'Document discount'),
}

# column name -> new identifier
BY_NAME = {
    'ID': 5000, 'CODIGO': 5001, 'TIPO': 5002, 'SERIE': 5003, 'NUMERO': 5004,
    'F_VENCIMIENTO': 5005, 'COBRADO': 5006, 'F_COBRO': 5007, 'PAGADO': 5008,
    'F_PAGADO': 5009, 'ANOTACION': 5010, 'IDAGENDA': 5010,
    'AGENDA_INICIO': 5011, 'AGENDA_POR_USUARIO': 5012, 'AGENTE': 5013,
    'ALB_COMPRAS': 5014, 'ALB_VENTAS': 5015, 'ANCHO': 5016,
    'ANTECEDENTES': 5017, 'ART_BONO': 5018, 'BANCOS': 5019, 'BASE1': 5020,
    'BASE2': 5021, 'BASE3': 5022, 'BASE4': 5023, 'BASED1': 5024,
    'BASED2': 5025, 'BASED3': 5026, 'BASED4': 5027, 'BASEDES': 5028,
    'BASE_PRODUCTOS': 5029, 'BASE_SERVICIOS': 5030, 'BONO': 5031,
    'BUSQUEDA_RAPIDA': 5032, 'CAMPO': 5033, 'CARPETA': 5034, 'CEROS': 5035,
    'CLAVE': 5036, 'COMERCIAL': 5037, 'COMUNICACIONES': 5038,
    'CONCEPTO': 5039, 'CONCEPTO1': 5040, 'CONCEPTO2': 5041,
    'CONDICION': 5042, 'CONTADOR': 5043, 'DECIMALES_B': 5044,
    'DECIMALES_U': 5045, 'DESTINO': 5046, 'DIGITOS': 5047,
    'DIRECCION': 5048, 'DOCUMENTOS': 5049, 'DOMICILIO2': 5050,
    'EMAIL_ENVIO': 5051, 'ENABLE_SMS': 5052, 'ENF_ACTUALES': 5053,
    'ENVIADO': 5054, 'ENVIO': 5055, 'ERRONEO': 5056, 'EVOLUCION': 5057,
    'EXPLORACION': 5058, 'EXT': 5059, 'FACTURADO': 5060, 'FACTURA_A': 5061,
    'FACTURA_B': 5062, 'FACTURA_R': 5063, 'FACT_PERIODICA': 5064,
    'FAC_COMPRAS': 5065, 'FECHANAC': 5066, 'FECHA_SERV': 5067,
    'FECHA_VERSION': 5068, 'F_CREACION': 5069, 'F_PREVISTA': 5070,
    'GASTO1': 5071, 'GASTO2': 5072, 'GRID': 5073, 'GRUPO_ORIGEN': 5074,
    'NOM_GRUPO_ORIGEN': 5074, 'IDFAC_ORIGEN': 5075, 'NUMDOCU_ORIGEN': 5075,
    'IDFISCAL': 5076, 'IDTABLA': 5077, 'ID_FICHA': 5078, 'ID_ORG': 5079,
    'ID_RECURSO': 5080, 'IMPDTO': 5081, 'IMPIRPF': 5082, 'IMPIVA': 5083,
    'IMPIVA1': 5084, 'IMPIVA2': 5085, 'IMPIVA3': 5086, 'IMPIVA4': 5087,
    'IMPRE': 5088, 'IMPRE1': 5089, 'IMPRE2': 5090, 'IMPRE3': 5091,
    'IMPRE4': 5092, 'IMPUESTO': 5093, 'ISO2': 5094, 'ISO3': 5095,
    'IVA1': 5096, 'IVA2': 5097, 'IVA3': 5098, 'IVA4': 5099,
    'IVA_GENERAL': 5100, 'IVA_REDUCIDO': 5101, 'IVA_SUPERREDUCIDO': 5102,
    'JUICIO': 5103, 'LISTA': 5104, 'LOGO2': 5105, 'MARCA': 5106,
    'MASCARA': 5107, 'MASCARA_EDICION': 5108, 'MONEDA': 5109,
    'MOTIVO': 5110, 'NOMBRE_ORIGINAL': 5111, 'NOTAS': 5112,
    'NUM_AUTO': 5113, 'ORDEN': 5114, 'ORIGEN': 5115, 'PADRE': 5119,
    'PASA_A': 5120, 'PDF': 5121, 'POR_DEFECTO': 5122, 'POS': 5123,
    'PRESUPUESTO': 5124, 'PRU_COMP': 5126, 'P_FACTURA_A': 5127,
    'P_FACTURA_B': 5128, 'P_FACTURA_R': 5129, 'P_PRESUPUESTO': 5130,
    'P_PROFORMA': 5131, 'RE1': 5132, 'RE2': 5133, 'RE3': 5134, 'RE4': 5135,
    'RELATIVO_A': 5137, 'REQUERIDO': 5138, 'RESPUESTA': 5139,
    'RE_GENERAL': 5141, 'RE_REDUCIDO': 5142, 'RE_SUPERREDUCIDO': 5143,
    'SERVICIO': 5144, 'SEXO': 5145, 'SMTP': 5146,
    'SMTP_IDENTIFICACION': 5147, 'SMTP_PUERTO': 5148, 'SMTP_SPA': 5149,
    'SMTP_USER': 5150, 'SUFIJO': 5151, 'SUPERVISOR': 5152,
    'TELCOM': 5154, 'TEXTO': 5155, 'TIPO_CORREO': 5156, 'TIPO_GASTO': 5157,
    'TITULO': 5158, 'TRATAMIENTO': 5159, 'ULT_ACT': 5160, 'UNI_BONO': 5161,
    'USERFIELD0': 5162, 'USERFIELD1': 5163, 'USERFIELD2': 5164,
    'USERFIELD3': 5165, 'USERFIELD4': 5166, 'USERFIELD5': 5167,
    'USERFIELD6': 5168, 'USERFIELD7': 5169, 'USERFIELD8': 5170,
    'USERFIELD9': 5171, 'VEN_COMPRAS': 5172, 'VEN_VENTAS': 5173,
    'VISIBLE': 5174, 'VISIBLE_BUSQUEDA': 5175, 'VISTA': 5176, 'XML': 5177,
    'TABLA': 5077, 'RECURSO': 5080, 'RETENCION': '117',
}

# (metadata name, column) -> caption, where a column means something else
# in that table
OVERRIDES = {
    ('EMPRESA', 'DIAS'): 5179, ('EMPRESA', 'PROFORMA'): 5125,
    ('EMPRESA', 'RECURSO'): 5136, ('EMPRESA', 'RETENCION'): 5140,
    ('EMPRESA', 'CUENTA'): '64',
    ('FILTRO', 'TABLA'): 5153,
    ('ARTICULOS', 'TOTAL'): 5178,
    ('CLIENTES', 'IVA'): 5180, ('VENTAS', 'IVA'): 5180,
    ('VBUSCA_CLIENTES', 'IVA'): 5180,
    ('VENTAS', 'DTO'): 5181, ('GASTOS', 'DTO'): 5181,
    ('VENTAS', 'ORIGEN'): 5116, ('VVENTAS', 'ORIGEN'): 5116,
    ('GASTOS', 'ORIGEN'): '297', ('VCOMPRAS', 'ORIGEN'): '297',
    ('SEGUIMIENTO', 'ORIGEN'): 5078, ('VSEGUIMIENTO_CLIENTE', 'ORIGEN'): 5078,
    ('LIN_VEN', 'ORIGEN'): 5117, ('ENVIOS_DETALLE', 'ORIGEN'): 5118,
    ('LIN_VEN', 'AGENDA'): 5010, ('LIN_VEN', 'DESCRIPCION'): '288',
    ('SEGUIMIENTO', 'DESCRIPCION'): '113',
    ('VSEGUIMIENTO_CLIENTE', 'DESCRIPCION'): '113',
    ('ENVIOS_DETALLE', 'DESCRIPCION'): '113',
    ('SERV_CIA', 'ID_FICHA'): '2002', ('SERV_CIA', 'TOTAL'): '74',
    ('VAGENDA', 'TOTAL'): '74',
    ('PROVEEDORES', 'RETENCION'): '117',
    ('VBUSCA_PROVEEDORES', 'RETENCION'): '117',
    ('DOCUMENTOS', 'ORIGEN'): 5115,
}

MONEY = {'BASE', 'BASEDES', 'BASE1', 'BASE2', 'BASE3', 'BASE4', 'BASED1',
         'BASED2', 'BASED3', 'BASED4', 'IMPIVA', 'IMPIVA1', 'IMPIVA2',
         'IMPIVA3', 'IMPIVA4', 'IMPRE', 'IMPRE1', 'IMPRE2', 'IMPRE3',
         'IMPRE4', 'IMPDTO', 'IMPIRPF', 'TOTAL', 'GASTO1', 'GASTO2',
         'BASE_PRODUCTOS', 'BASE_SERVICIOS', 'PVP', 'TOTAL_CIA', 'IMPORTE',
         'DEBE', 'HABER'}
RATES = {'IVA', 'IVA1', 'IVA2', 'IVA3', 'IVA4', 'RE1', 'RE2', 'RE3', 'RE4',
         'DTO', 'IRPF', 'DESCUENTO', 'IVA_GENERAL', 'IVA_REDUCIDO',
         'IVA_SUPERREDUCIDO', 'RE_GENERAL', 'RE_REDUCIDO',
         'RE_SUPERREDUCIDO'}

# Required where no record rule gives its own message first and an empty
# value can only be a mistake; columns the rules check stay 0 so the rule's
# message is the one the user sees.
REQUIRED = {('EMPRESA', 'NOMBRE'), ('PAIS', 'ID'), ('TABLAS', 'NOMBRE'),
            ('CAMPOS', 'TABLA'), ('CAMPOS', 'CAMPO'), ('CAMPOS', 'IDTABLA'),
            ('SERV_CIA', 'ARTICULO')}

QUICK = {'NOMBRE', 'APE', 'CODIGO', 'HISTORIA', 'CIF', 'NUMDOCU', 'ARTICULO',
         'DESCRIPCION', 'REFERENCIA', 'MOVIL', 'TELEFONOS', 'EMAIL', 'FECHA'}

# Text columns of views that hold a name from a look-up table: their filter
# lists offer that table's names. (LISTA, ORDEN)
LOOKUPS = {
    'FORMAPAGO': ('FPAGO', None), 'NOM_FORMAPAGO': ('FPAGO', None),
    'NOMBRE_FORMAPAGO': ('FPAGO', None), 'NOM_SECTOR': ('SECTOR', None),
    'NOMBRE_SECTOR': ('SECTOR', None), 'PROVINCIA': ('PROVINCIAS', None),
    'NOM_PROVINCIA': ('PROVINCIAS', None), 'PAIS': ('PAISES', None),
    'NOM_PAIS': ('PAISES', None), 'TIPO_GASTO': ('TIPO_GASTO', None),
    'NOM_GRUPO': ('GRUPO', None), 'RECURSO': ('RECURSOS', None),
    'CATEGORIA': ('CATEGORIAS', None), 'NOM_CATEGORIA': ('CATEGORIAS', None),
    'NOM_TIPO_INCIDENCIA': ('TIPO_INCIDENCIA', None),
    'NOM_GRUPO_ORIGEN': ('GRUPO_ORIGEN', 'NOMBRE'),
    'FAMILIA': ('FAMILIA', None), 'NOM_SEGURO': ('VSEGURO', 'NOMBRE'),
    'NOM_AGENTE': ('AGENTES', None), 'NOM_ENVIADO': ('ENVIADO', None),
}

# Firebird type codes -> field type codes of CAMPOS
SMALLINT, INTEGER, DOUBLE, VARCHAR, DATE, TIMESTAMP, BLOB = 7, 8, 27, 37, 12, 35, 261
TIPO = {SMALLINT: 3, INTEGER: 4, DOUBLE: 8, VARCHAR: 9, DATE: 12,
        TIMESTAMP: 14, BLOB: 15}


def caption(meta, column):
    key = OVERRIDES.get((meta, column))
    if key is None:
        key = KNOWN.get(column)
    if key is None:
        key = BY_NAME.get(column)
    if key is None:
        raise SystemExit(f'no caption for {meta}.{column}: add it to the tables')
    if isinstance(key, int) and key not in NEW:
        raise SystemExit(f'caption {key} of {meta}.{column} is not in NEW')
    return str(key)


def width(column, ftype, length):
    if column == 'ID':
        return 60
    if ftype == SMALLINT:
        return 50
    if ftype == INTEGER:
        return 70
    if ftype == DOUBLE:
        return 90
    if ftype == DATE:
        return 85
    if ftype == TIMESTAMP:
        return 120
    if ftype == BLOB:
        return 200
    if length <= 5:
        return 50
    if length <= 15:
        return 90
    if length <= 25:
        return 120
    if length <= 50:
        return 160
    if length <= 100:
        return 220
    return 260


def q(value):
    if value is None:
        return 'NULL'
    if isinstance(value, int):
        return str(value)
    return "'" + value.replace("'", "''") + "'"


def read_columns():
    with tempfile.TemporaryDirectory(prefix='quelmar-meta.') as work:
        db = os.path.join(work, 'meta.fdb')
        create = os.path.join(work, 'create.sql')
        with open(create, 'w') as f:
            f.write(f"CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' "
                    "PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n")
        base = [ISQL, '-q', '-b', '-m', '-user', 'SYSDBA', '-password', 'masterkey']
        subprocess.run(base + ['-i', create], check=True, capture_output=True)
        for script in SCHEMA_SCRIPTS:
            r = subprocess.run(base + [db, '-i', os.path.join(SQLDIR, script)],
                               capture_output=True, text=True)
            if r.returncode != 0 or 'Statement failed' in r.stdout:
                raise SystemExit(f'{script} failed:\n{r.stdout}{r.stderr}')
        names = ', '.join(q(rel) for _, rel in METADATA)
        query = os.path.join(work, 'cols.sql')
        with open(query, 'w') as f:
            f.write('SET HEADING OFF;\n'
                    "SELECT TRIM(RF.RDB$RELATION_NAME) || '|' || TRIM(RF.RDB$FIELD_NAME)"
                    " || '|' || F.RDB$FIELD_TYPE || '|' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0)"
                    " || '|' || COALESCE(F.RDB$CHARACTER_LENGTH, 0)"
                    ' FROM RDB$RELATION_FIELDS RF'
                    ' JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE'
                    f' WHERE TRIM(RF.RDB$RELATION_NAME) IN ({names})'
                    ' ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION;\n')
        r = subprocess.run(base + [db, '-i', query], capture_output=True,
                           text=True, check=True)
    columns = {}
    for line in r.stdout.splitlines():
        line = line.strip()
        if not line:
            continue
        rel, col, ftype, sub, length = line.split('|')
        columns.setdefault(rel, []).append((col, int(ftype), int(sub), int(length)))
    return columns


def main():
    columns = read_columns()
    out = ['-- Field metadata (TABLAS and CAMPOS) of every metadata name the data',
           '-- module uses. Generated by tools/gen/gen_metadata.py from the schema;',
           '-- do not edit by hand. TITULO values are text identifiers.', '']
    used_new = set()
    campo_id = 0
    for tabla_id, (meta, rel) in enumerate(METADATA, start=1):
        if rel not in columns:
            raise SystemExit(f'{rel} (metadata name {meta}) has no columns')
        is_view = rel.startswith('V') or meta != rel
        vista = f'SELECT * FROM {rel}' if is_view else None
        out.append(f'INSERT INTO TABLAS (ID, NOMBRE, VISTA) VALUES ({tabla_id}, {q(meta)}, {q(vista)});')
        key = 'ARTICULO' if rel in ('ARTICULOS', 'VBUSCA_ARTICULOS') else 'ID'
        for pos, (col, ftype, sub, length) in enumerate(columns[rel], start=1):
            campo_id += 1
            if ftype not in TIPO:
                raise SystemExit(f'{rel}.{col}: type {ftype} has no field type code')
            titulo = caption(meta, col)
            if int(titulo) >= 5000:
                used_new.add(int(titulo))
            blob = ftype == BLOB
            mascara = edicion = None
            moneda = 0
            if ftype == DATE:
                mascara = 'dd/mm/yyyy'
            elif ftype == DOUBLE:
                if col in MONEY:
                    moneda, mascara = 1, ',0.00'
                elif col in RATES:
                    mascara, edicion = ',0.## %', '0.##'
                else:
                    mascara = ',0.##'
            lista = orden = None
            if ftype == VARCHAR and is_view and col in LOOKUPS:
                lista, orden = LOOKUPS[col]
            out.append(
                'INSERT INTO CAMPOS (ID, IDTABLA, TABLA, CAMPO, TITULO, TIPO, MASCARA, '
                'MASCARA_EDICION, MONEDA, REQUERIDO, CLAVE, VISIBLE, ANCHO, LISTA, ORDEN, '
                'VISIBLE_BUSQUEDA, POS, BUSQUEDA_RAPIDA) VALUES ('
                f'{campo_id}, {tabla_id}, {q(meta)}, {q(col)}, {q(titulo)}, {TIPO[ftype]}, '
                f'{q(mascara)}, {q(edicion)}, {moneda}, '
                f'{1 if (meta, col) in REQUIRED else 0}, {1 if col == key else 0}, '
                f'{0 if blob else 1}, {width(col, ftype, length)}, {q(lista)}, {q(orden)}, '
                f'{0 if blob else 1}, {pos}, {1 if col in QUICK and not blob else 0});')
        out.append('')
    with open(OUT_SQL, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    with open(OUT_TSV, 'w', encoding='utf-8') as f:
        f.write('# Captions introduced by the field metadata: id, Spanish, English.\n')
        for ident in sorted(used_new):
            es, en = NEW[ident]
            f.write(f'{ident}\t{es}\t{en}\n')
    print(f'{len(METADATA)} tables, {campo_id} fields, {len(used_new)} new captions',
          file=sys.stderr)


if __name__ == '__main__':
    main()
