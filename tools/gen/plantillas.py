#!/usr/bin/env python3
"""Writes the report templates an installation ships (install/reports/*.xml).

The templates are ordinary template files; this script only keeps the shipped ones consistent
(one letterhead, one invoice layout for invoices, rectifying invoices, proformas and quotes, one
list layout). Edit here and run it again, or edit a file with the designer: both are fine, but a
run of this script overwrites the shipped files.

Usage: tools/gen/plantillas.py [OUTPUT_DIR]   (default: install/reports beside this script)
"""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

AZUL = "#1f4e79"
GRIS = "#5a6570"
CLARO = "#eef3f8"


class Banda:
    def __init__(self, tipo, alto, **attrs):
        self.tipo, self.alto, self.attrs, self.objs = tipo, alto, attrs, []

    def obj(self, el, x, y, w, h, texto="", **attrs):
        self.objs.append((el, x, y, w, h, texto, attrs))
        return self

    def t(self, x, y, w, h, texto, **a):
        return self.obj("texto", x, y, w, h, texto, **a)

    def linea(self, x, y, w, color=AZUL, borde=0.3):
        return self.obj("linea", x, y, w, 0, "", color_borde=color, borde=borde)

    def xml(self):
        at = "".join(f" {k}={quoteattr(str(v))}" for k, v in self.attrs.items())
        out = [f' <banda tipo="{self.tipo}" alto="{self.alto:g}"{at}>']
        for el, x, y, w, h, texto, a in self.objs:
            extra = "".join(f" {k}={quoteattr(str(v))}" for k, v in a.items())
            body = escape(texto)
            if body:
                out.append(f'  <{el} x="{x:g}" y="{y:g}" ancho="{w:g}" alto="{h:g}"{extra}>{body}</{el}>')
            else:
                out.append(f'  <{el} x="{x:g}" y="{y:g}" ancho="{w:g}" alto="{h:g}"{extra}/>')
        out.append(" </banda>")
        return "\n".join(out)


def plantilla(titulo, bandas, apaisado=False, tam=9, margenes="12,10,12,10"):
    ap = ' apaisado="1"' if apaisado else ""
    cab = (f'<?xml version="1.0" encoding="UTF-8"?>\n<informe version="1" titulo={quoteattr(titulo)} '
           f'papel="210x297"{ap} margenes="{margenes}" familia="DejaVu Sans" tam="{tam}">')
    return cab + "\n" + "\n".join(b.xml() for b in bandas) + "\n</informe>\n"


def membrete(ancho, titulo):
    """Letterhead: logo, company, tax id, address, contact; the document's title at the right."""
    b = Banda("cabecera_pagina", 30)
    b.obj("imagen", 0, 0, 36, 22, imagen='[frxDBEmp."LOGO"]')
    b.t(40, 0, 95, 6.5, '[frxDBEmp."NOMBRE"]', tam=13, negrita=1, color=AZUL, ajuste=0)
    b.t(40, 7, 95, 4.2, '[frxDBEmp."IDFISCAL"]: [frxDBEmp."CIF"]', tam=8.5)
    b.t(40, 11.2, 95, 4.2, '[frxDBEmp."DOMICILIO"]', tam=8.5)
    b.t(40, 15.4, 95, 4.2, '[frxDBEmp."CDPOSTAL"] [frxDBEmp."POBLACION"]', tam=8.5)
    b.t(40, 19.6, 95, 4.2, '[6007] [frxDBEmp."TELEFONO"]   [frxDBEmp."MAIL"]', tam=8.5)
    b.t(ancho - 70, 0, 70, 9, titulo, tam=17, negrita=1, color=AZUL, alinea="derecha", ajuste=0)
    b.linea(0, 26.5, ancho)
    return b


def pie_documento(ancho, paginas=True):
    b = Banda("pie_pagina", 17)
    b.linea(0, 1, ancho, color=GRIS, borde=0.2)
    b.t(0, 2, ancho - 34, 3.5, "[inscription]", tam=6.5, color=GRIS)
    b.t(0, 5.5, ancho - 34, 11, "[lopd]", tam=5.8, color=GRIS, alinea="justificado")
    if paginas:
        b.t(ancho - 32, 2, 32, 4, "[385] [Page] [6002] [Pages]", tam=8, alinea="derecha")
    return b


def documento(nombre, src, titulo, clase):
    """Invoice, rectifying invoice, proforma or quote over a header-and-lines view."""
    W = 186
    F = lambda c, fmt="": f'[{src}."{c}"{"|" + fmt if fmt else ""}]'
    bandas = [membrete(W, titulo)]

    # Document and customer block, repeated on every page of the document; each document
    # starts a page and counts its own pages.
    g = Banda("cabecera_grupo", 45, condicion=F("ID"), salto_antes=1, repetir=1, reinicia_paginas=1,
              mantener_junto=0, encoge=1)
    etiqueta = dict(tam=8, negrita=1, color=GRIS)
    filas = [("[43]", F("NUMDOCU"), "")]
    filas.append(("[108]", F("FECHA", "dd/MM/yyyy"), ""))
    if clase != "presupuesto":
        filas.append(("[383]", F("F_VENCIMIENTO", "dd/MM/yyyy"), F("F_VENCIMIENTO")))
    filas.append(("[65]", F("FORMAPAGO"), F("FORMAPAGO")))
    if clase != "presupuesto":
        filas.append(("[6011]", F("CUENTA"), F("CUENTA")))
    filas.append(("[42]", F("NOM_PACIENTE"), F("NOM_PACIENTE") + " && " + F("PACIENTE") + " <> " + F("ORIGEN")))
    y = 2
    for et, val, vis in filas:
        extra = {"visible": vis} if vis else {}
        g.t(0, y, 32, 5, et, **etiqueta, **extra)
        g.t(32, y, 58, 5, val, negrita=1 if et == "[43]" else 0, ajuste=0, **extra)
        y += 5.2
    if clase == "rectificativa":
        g.t(0, y, 32, 5, "[283]", **etiqueta)
        g.t(32, y, 58, 5, F("FAC_ORIGEN"), negrita=1)
        y += 5.2
        g.t(0, y, 32, 5, "[6012]", **etiqueta, visible=F("MOTIVO"))
        g.t(32, y, 58, 9, F("MOTIVO"), tam=8, visible=F("MOTIVO"))
    # Customer box.
    g.obj("rectangulo", 96, 1, 90, 40, fondo=CLARO, borde=0.25, color_borde="#9fb3c8")
    g.t(99, 2.5, 84, 4, "[5116]", tam=7.5, negrita=1, color=GRIS)
    g.t(99, 7, 84, 5.5, F("NOMBREFISCAL"), tam=10.5, negrita=1, visible=F("NOMBREFISCAL"))
    g.t(99, 7, 84, 5.5, F("NOMBRE"), tam=10.5, negrita=1, visible=F("NOMBREFISCAL") + " = ''")
    g.t(99, 13, 84, 4.6, "[50]: " + F("CIF"))
    g.t(99, 17.6, 84, 4.6, F("DOMICILIO"))
    g.t(99, 22.2, 84, 4.6, F("DOMICILIO2"), visible=F("DOMICILIO2"))
    g.t(99, 26.8, 84, 4.6, F("CDPOSTAL") + " " + F("POBLACION"))
    g.t(99, 31.4, 84, 4.6, F("PROVINCIA") + "   " + F("PAIS"))
    bandas.append(g)
    # Column headings: a band of their own (same key), so rows the block above closes up do not
    # move them apart.
    g = Banda("cabecera_grupo", 8, condicion=F("ID"), repetir=1)
    cols = [(0, 17, "[108]", "izquierda"), (18, 88, "[70]", "izquierda"), (107, 14, "[6013]", "derecha"),
            (122, 20, "[375]", "derecha"), (143, 12, "[373]", "derecha"), (156, 11, "[6014]", "derecha"),
            (168, 18, "[376]", "derecha")]
    g.obj("rectangulo", 0, 0.5, W, 6.5, fondo=AZUL)
    for x, w, cap, al in cols:
        g.t(x, 1.5, w, 5, cap, tam=8, negrita=1, color="#ffffff", alinea=al, ajuste=0)
    bandas.append(g)

    m = Banda("maestro", 5.6, fuente=src, visible=F("ID_LINEA"))
    m.t(0, 0.6, 17, 4.6, F("FECHA_SERV", "~dd/MM/yyyy"), tam=8)
    # The long description when there is one, else the short one.
    m.t(18, 0.6, 88, 4.6, F("TEXTO"), autoalto=1, visible=F("TEXTO"))
    m.t(18, 0.6, 88, 4.6, F("DESCRIPCION"), autoalto=1, visible=F("TEXTO") + " = ''")
    m.t(107, 0.6, 14, 4.6, F("UNIDADES", "~,0.##"), alinea="derecha")
    m.t(122, 0.6, 20, 4.6, F("PVP", "money"), alinea="derecha")
    m.t(143, 0.6, 12, 4.6, F("DTO", "~,0.##"), alinea="derecha")
    m.t(156, 0.6, 11, 4.6, F("IVA", ",0.##"), alinea="derecha")
    m.t(168, 0.6, 18, 4.6, F("NETO", "money"), alinea="derecha")
    bandas.append(m)

    # Totals: the footer is reached, so the prepared totals answer.
    p = Banda("pie_grupo", 66, encoge=1, mantener_junto=1)
    p.linea(0, 1, W, color=AZUL, borde=0.4)
    R = 100  # right column
    p.t(R, 3, 52, 4.8, "[6015]", tam=8.5)
    p.t(R + 52, 3, 34, 4.8, F("BASE", "money"), alinea="derecha")
    p.t(R, 8, 52, 4.8, "[167] [Dto]", tam=8.5, visible="[ImpDto]")
    p.t(R + 52, 8, 34, 4.8, "-[ImpDto]", alinea="derecha", visible="[ImpDto]")
    p.t(R, 13, 52, 4.8, F("CONCEPTO1"), tam=8.5, visible=F("GASTO1") + " <> 0")
    p.t(R + 52, 13, 34, 4.8, F("GASTO1", "money"), alinea="derecha", visible=F("GASTO1") + " <> 0")
    p.t(R, 18, 52, 4.8, F("CONCEPTO2"), tam=8.5, visible=F("GASTO2") + " <> 0")
    p.t(R + 52, 18, 34, 4.8, F("GASTO2", "money"), alinea="derecha", visible=F("GASTO2") + " <> 0")
    # VAT breakdown: base, rate, amount, surcharge rate and amount per group.
    vx = [(R, 20, "[45]"), (R + 20, 12, "[6014]"), (R + 32, 20, "[378]"), (R + 52, 12, "[6016]"),
          (R + 64, 22, "[6017]")]
    p.obj("rectangulo", R, 23.5, 86, 4.6, fondo=CLARO)
    for x, w, cap in vx:
        p.t(x, 23.8, w, 4.2, cap, tam=7, negrita=1, color=GRIS, alinea="derecha", ajuste=0)
    y = 28.4
    for k in (1, 2, 3):
        vis = f"[ImpIva{k}]"
        for (x, w, _), val in zip(vx, [f"[Base{k}]", f"[Iva{k}]", f"[ImpIva{k}]", f"[Re{k}]", f"[ImpRe{k}]"]):
            p.t(x, y, w, 4.4, val, tam=8.5, alinea="derecha", visible=vis)
        y += 4.5
    p.t(R, y, 20, 4.4, "[Base4]", tam=8.5, alinea="derecha", visible="[Base4]")
    p.t(R + 20, y, 66, 4.4, "[EX] (*)", tam=8.5, alinea="derecha", visible="[Base4]")
    y += 5
    p.t(R, y, 52, 4.8, "[117] [Irpf] %", tam=8.5, visible="[ImpIrpf]")
    p.t(R + 52, y, 34, 4.8, "-[ImpIrpf]", alinea="derecha", visible="[ImpIrpf]")
    y += 5.5
    p.obj("rectangulo", R, y, 86, 8, fondo=AZUL)
    p.t(R + 2, y + 1.3, 50, 6, "[379]", tam=10.5, negrita=1, color="#ffffff", ajuste=0)
    p.t(R + 40, y + 1.1, 44, 6, "[Total] €", tam=12, negrita=1, color="#ffffff", alinea="derecha", ajuste=0)
    # Left column: payment, exemption ground, observations, verification code.
    p.t(0, 3, 94, 4.6, "[65]: [FormaPago]", tam=8.5, visible="[FormaPago]")
    if clase != "presupuesto":
        p.obj("qr", 0, 9, 22, 22,
              "[frxDBEmp.\"CIF\"]|" + F("NUMDOCU") + "|" + F("FECHA", "dd-MM-yyyy") + "|" + F("TOTAL", "0.00"))
        p.t(24, 10, 70, 12, "[6018]", tam=6.5, color=GRIS)
    izq = 33 if clase != "presupuesto" else 9
    p.t(0, izq, 94, 9, "(*) [6004]", tam=7, cursiva=1, visible="[Base4]", autoalto=1)
    if clase == "proforma":
        p.t(0, izq + 9, 94, 5, "[6010]", tam=8, negrita=1, color="#9c2f2f")
    if clase == "presupuesto":
        p.t(0, izq + 9, 94, 5, "[6019]", tam=8, cursiva=1)
    p.t(0, izq + 16, 94, 4.5, "[69]", tam=8, negrita=1, color=GRIS, visible=F("OBSERVACIONES"))
    p.t(0, izq + 20.5, 94, 5, F("OBSERVACIONES"), tam=8, autoalto=1, visible=F("OBSERVACIONES"))
    bandas.append(p)
    bandas.append(pie_documento(W))
    return plantilla(nombre, bandas)


def listado(nombre, titulo, src, columnas, apaisado=False, grupo=None, totales=(), tam=8):
    """A list: letterhead line, title, column headings on every page, optional groups with
    counts and totals, a summary with the row count and totals.
    columnas: (caption, field, width, format, alignment)."""
    W = 273 if apaisado else 186
    F = lambda c, fmt="": f'[{src}."{c}"{"|" + fmt if fmt else ""}]'
    bandas = []
    ph = Banda("cabecera_pagina", 13)
    ph.t(0, 0, W / 2, 5.5, '[frxDBEmp."NOMBRE"]', tam=10, negrita=1, color=AZUL, ajuste=0)
    ph.t(W / 2, 0, W / 2, 5.5, titulo, tam=11, negrita=1, alinea="derecha", ajuste=0)
    ph.t(0, 5.5, W / 2, 4.5, '[frxDBEmp."IDFISCAL"]: [frxDBEmp."CIF"] · [frxDBEmp."POBLACION"]', tam=7.5,
         color=GRIS)
    ph.t(W / 2, 5.5, W / 2, 4.5, "[date_short]   [Limites]", tam=7.5, color=GRIS, alinea="derecha")
    ph.linea(0, 11, W)
    bandas.append(ph)
    ch = Banda("cabecera_columnas", 7)
    ch.obj("rectangulo", 0, 0.5, W, 6, fondo=AZUL)
    x = 0
    for cap, _, w, _, al in columnas:
        ch.t(x, 1, w, 5, cap, tam=tam, negrita=1, color="#ffffff", alinea=al, ajuste=0)
        x += w
    bandas.append(ch)
    if grupo:
        campo, cap = grupo
        g = Banda("cabecera_grupo", 7.5, condicion=F(campo), repetir=1, mantener_junto=1)
        g.t(0, 1.5, W, 5.5, cap + ": " + F(campo), tam=tam + 1, negrita=1, color=AZUL)
        g.linea(0, 7, W, color="#9fb3c8", borde=0.2)
        bandas.append(g)
    m = Banda("maestro", 4.8, fuente=src)
    x = 0
    for cap, campo, w, fmt, al in columnas:
        m.t(x, 0.3, w, 4.4, F(campo, fmt) if campo else "", tam=tam, alinea=al, autoalto=0, ajuste=0)
        x += w
    m.linea(0, 4.7, W, color="#e3e8ee", borde=0.1)
    bandas.append(m)

    def fila_totales(b, y, etiqueta):
        b.t(0, y, 80, 5, etiqueta, tam=tam, negrita=1)
        x = 0
        for cap, campo, w, fmt, al in columnas:
            if campo in totales:
                b.t(x, y, w, 5, f'[SUM({src}."{campo}")|{fmt or ",0.00"}]', tam=tam, negrita=1, alinea=al, ajuste=0)
            x += w

    if grupo:
        pg = Banda("pie_grupo", 8)
        pg.linea(0, 0.5, W, color="#9fb3c8", borde=0.2)
        fila_totales(pg, 1.5, "[6020]: [COUNT()]")
        bandas.append(pg)
    s = Banda("resumen", 10)
    s.linea(0, 1, W, color=AZUL, borde=0.4)
    fila_totales(s, 2.5, "[6021]: [COUNT()]")
    bandas.append(s)
    pf = Banda("pie_pagina", 7)
    pf.linea(0, 1, W, color=GRIS, borde=0.2)
    pf.t(0, 2, W / 2, 4, '[frxDBEmp."NOMBRE"]', tam=7, color=GRIS)
    pf.t(W / 2, 2, W / 2, 4, "[385] [Page] [6002] [Pages]", tam=7.5, alinea="derecha")
    bandas.append(pf)
    return plantilla(nombre, bandas, apaisado=apaisado)


def etiquetas(nombre, src, lineas):
    """Address labels, one per row, three across is left to a later version: one column."""
    b = [Banda("maestro", 36, fuente=src, mantener_junto=1)]
    b[0].obj("rectangulo", 0, 1, 90, 33, borde=0.2, color_borde="#c0c8d0")
    y = 4
    for i, l in enumerate(lineas):
        b[0].t(4, y, 82, 5.5, l, tam=10 if i == 0 else 9, negrita=1 if i == 0 else 0, ajuste=0)
        y += 5.8
    return plantilla(nombre, b)


def carta(nombre):
    """Mail-merge letter: one page per merge row, the merged rich text as the body."""
    W = 186
    m = Banda("maestro", 120, fuente="frxDBMerge", salto_antes=1)
    m.t(100, 4, 86, 5.5, '[frxDBMerge."NOMBREFISCAL"]', tam=10, negrita=1, visible='[frxDBMerge."NOMBREFISCAL"]')
    m.t(100, 4, 86, 5.5, '[frxDBMerge."NOMBRE"]', tam=10, negrita=1, visible='[frxDBMerge."NOMBREFISCAL"] = \'\'')
    m.t(100, 10, 86, 5, '[frxDBMerge."DOMICILIO"]')
    m.t(100, 15, 86, 5, '[frxDBMerge."CDPOSTAL"] [frxDBMerge."POBLACION"]')
    m.t(100, 20, 86, 5, '[frxDBMerge."PROVINCIA"]')
    m.t(100, 32, 86, 5, '[frxDBEmp."POBLACION"], [date_short]', alinea="derecha")
    m.obj("html", 0, 45, W, 70, '[frxDBMerge."TEXTO"|html]', autoalto=1)
    return plantilla(nombre, [membrete(W, ""), m, pie_documento(W, paginas=False)], tam=10)


def escaner(nombre):
    """Scanned pages: one page image a page, as large as the page allows, centred."""
    m = Banda("maestro", 296, fuente="frxDBPaginas")
    m.obj("imagen", 0, 0, 210, 296, imagen='[frxDBPaginas."IMAGEN"]', alinea="centro medio")
    return plantilla(nombre, [m], margenes="0,0,0,0")


def catalogo():
    d = {}
    d["fv1"] = documento("fv1", "frxDBFac", "[44]", "factura")
    d["fr1"] = documento("fr1", "frxDBFac", "[6009]", "rectificativa")
    d["fp1"] = documento("fp1", "frxDBFac", "[6008]", "proforma")
    d["pv1"] = documento("pv1", "frxDBPres", "[78]", "presupuesto")
    D, R, C = "izquierda", "derecha", "centro"
    d["lc1"] = listado("lc1", "[324]", "frxDBCli", [
        ("[101]", "CODIGO", 16, "", D), ("[51]", "NOMBRE", 62, "", D), ("[50]", "CIF", 22, "", D),
        ("[52]", "DOMICILIO", 55, "", D), ("[53]", "POBLACION", 35, "", D), ("[58]", "TELEFONOS", 26, "", D),
        ("[60]", "MOVIL", 22, "", D), ("[61]", "EMAIL", 35, "", D)], apaisado=True)
    d["lfv1"] = listado("lfv1", "[371]", "frxDBLisFac", [
        ("[43]", "NUMDOCU", 24, "", D), ("[108]", "FECHA", 20, "dd/MM/yyyy", D), ("[51]", "NOMBRE", 68, "", D),
        ("[50]", "CIF", 24, "", D), ("[65]", "FORMAPAGO", 34, "", D), ("[45]", "BASEDES", 26, "money", R),
        ("[116]", "IMPIVA", 24, "money", R), ("[6027]", "IMPIRPF", 24, "money", R),
        ("[298]", "TOTAL", 26, "money", R)], apaisado=True, totales=("BASEDES", "IMPIVA", "IMPIRPF", "TOTAL"))
    d["lpv1"] = listado("lpv1", "[382]", "frxDBLisPres", [
        ("[43]", "NUMDOCU", 24, "", D), ("[108]", "FECHA", 20, "dd/MM/yyyy", D), ("[51]", "NOMBRE", 100, "", D),
        ("[50]", "CIF", 26, "", D), ("[45]", "BASEDES", 32, "money", R), ("[116]", "IMPIVA", 32, "money", R),
        ("[298]", "TOTAL", 36, "money", R)], totales=("BASEDES", "IMPIVA", "TOTAL"), apaisado=True)
    d["lp1"] = listado("lp1", "[326]", "frxDBProv", [
        ("[101]", "CODIGO", 16, "", D), ("[51]", "NOMBRE", 62, "", D), ("[50]", "CIF", 22, "", D),
        ("[249]", "CONTACTO", 40, "", D), ("[53]", "POBLACION", 40, "", D), ("[58]", "TELEFONOS", 28, "", D),
        ("[61]", "EMAIL", 65, "", D)], apaisado=True)
    d["lo1"] = listado("lo1", "[327]", "frxDBOtros", [
        ("[51]", "NOMBRE", 70, "", D), ("[6022]", "NOM_GRUPO", 30, "", D), ("[50]", "CIF", 22, "", D),
        ("[53]", "POBLACION", 40, "", D), ("[58]", "TELEFONOS", 28, "", D), ("[60]", "MOVIL", 24, "", D),
        ("[61]", "EMAIL", 59, "", D)], apaisado=True)
    art = [("[288]", "ARTICULO", 22, "", D), ("[70]", "DESCRIPCION", 68, "", D), ("[116]", "IVA", 12, ",0.##", R),
           ("[375]", "PVP", 20, "money", R), ("[298]", "TOTAL", 20, "money", R), ("", "", 4, "", D)]
    d["la1"] = listado("la1", "[365]", "frxDBArt", art + [("[295]", "FAMILIA", 40, "", D)])
    d["la2"] = listado("la2", "[366]", "frxDBArt", art + [("[295]", "FAMILIA", 40, "", D)],
                       grupo=("PROVEEDOR", "[297]"))
    d["la3"] = listado("la3", "[367]", "frxDBArt", art + [("[297]", "PROVEEDOR", 40, "", D)],
                       grupo=("FAMILIA", "[295]"))
    d["lg1"] = listado("lg1", "[386]", "frxDBGastos", [
        ("[43]", "NUMDOCU", 26, "", D), ("[108]", "FECHA", 20, "dd/MM/yyyy", D), ("[297]", "NOMBRE", 62, "", D),
        ("[50]", "CIF", 24, "", D), ("[6022]", "TIPO_GASTO", 35, "", D), ("[45]", "BASEDES", 26, "money", R),
        ("[116]", "IMPIVA", 24, "money", R), ("[6027]", "IMPIRPF", 24, "money", R),
        ("[298]", "TOTAL", 24, "money", R)], apaisado=True, totales=("BASEDES", "IMPIVA", "IMPIRPF", "TOTAL"))
    d["ag1"] = listado("ag1", "[388]", "frxDBAgenda", [
        ("[108]", "INICIO", 30, "dd/MM/yyyy hh:mm", D), ("[391]", "FIN", 14, "hh:mm", D),
        ("[390]", "RECURSO", 36, "", D), ("[42]", "NOM_FICHA", 62, "", D), ("[60]", "MOVIL", 24, "", D),
        ("[6023]", "NOM_SERVICIO", 50, "", D), ("[70]", "DESCRIPCION", 57, "", D)], apaisado=True)
    d["tr1"] = listado("tr1", "[389]", "frxDBTareas", [
        ("[392]", "VENCIMIENTO", 22, "dd/MM/yyyy", D), ("[390]", "RECURSO", 34, "", D),
        ("[70]", "DESCRIPCION", 100, "", D), ("[393]", "COMPLETADA", 30, "", C)])
    d["ls1"] = listado("ls1", "[396]", "frxDBSeg", [
        ("[108]", "F_INICIO", 22, "dd/MM/yyyy", D), ("[51]", "NOMBRE", 55, "", D),
        ("[70]", "DESCRIPCION", 80, "", D), ("[6022]", "NOM_TIPO_INCIDENCIA", 40, "", D),
        ("[6024]", "F_PREVISTA", 22, "dd/MM/yyyy", D), ("[196]", "NOM_CATEGORIA", 54, "", D)], apaisado=True)
    d["fct1"] = listado("fct1", "[394]", "frxDBContactos", [
        ("[51]", "NOMBRE", 40, "", D), ("[6025]", "APELLIDOS", 50, "", D), ("[395]", "EMPRESA", 45, "", D),
        ("[58]", "TELEFONO1", 28, "", D), ("[61]", "EMAIL", 60, "", D), ("[53]", "POBLACION", 50, "", D)],
        apaisado=True)
    d["ec1"] = etiquetas("ec1", "frxDBCli", ['[frxDBCli."NOMBRE"]', '[frxDBCli."DOMICILIO"]',
                                             '[frxDBCli."CDPOSTAL"] [frxDBCli."POBLACION"]',
                                             '[frxDBCli."PROVINCIA"]'])
    d["ep1"] = etiquetas("ep1", "frxDBProv", ['[frxDBProv."NOMBRE"]', '[frxDBProv."DOMICILIO"]',
                                              '[frxDBProv."CDPOSTAL"] [frxDBProv."POBLACION"]',
                                              '[frxDBProv."PROVINCIA"]'])
    d["eo1"] = etiquetas("eo1", "frxDBOtros", ['[frxDBOtros."NOMBRE"]', '[frxDBOtros."DOMICILIO"]',
                                               '[frxDBOtros."CDPOSTAL"] [frxDBOtros."POBLACION"]',
                                               '[frxDBOtros."PROVINCIA"]'])
    d["lIG1"] = listado("lIG1", "[TITULO]", "frxDBDiario", [
        ("[108]", "FECHA", 22, "dd/MM/yyyy", D), ("[43]", "NUMDOCU", 28, "", D), ("[51]", "NOMBRE", 80, "", D),
        ("[556]", "DEBE", 28, "money", R), ("[557]", "HABER", 28, "money", R)], totales=("DEBE", "HABER"))
    d["l347"] = listado("l347", "[TIPO_347]", "frxDB347", [
        ("[50]", "CIF", 24, "", D), ("[51]", "NOMBRE", 70, "", D), ("[562]", "T1", 22, "money", R),
        ("[563]", "T2", 22, "money", R), ("[564]", "T3", 22, "money", R), ("[565]", "T4", 22, "money", R),
        ("[298]", "IMPORTE", 26, "money", R)], apaisado=True, grupo=("TIPO", "[6022]"),
        totales=("T1", "T2", "T3", "T4", "IMPORTE"))
    d["limp1"] = listado("limp1", "[6026]", "frxDBIvaIrpf", [
        ("[108]", "FECHA", 20, "dd/MM/yyyy", D), ("[43]", "NUMDOCU", 26, "", D), ("[51]", "NOMBRE", 62, "", D),
        ("[641]", "BASE_H", 24, "money", R), ("[638]", "IVA_R", 22, "money", R), ("[642]", "BASE_D", 24, "money", R),
        ("[637]", "IVA_S", 22, "money", R), ("[639]", "IRPF_R", 22, "money", R), ("[640]", "IRPF_S", 22, "money", R)],
        apaisado=True, totales=("BASE_H", "IVA_R", "BASE_D", "IVA_S", "IRPF_R", "IRPF_S"))
    d["pt1"] = carta("pt1")
    d["scanner"] = escaner("scanner")
    return d


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "install",
                                                              "reports")
    os.makedirs(out, exist_ok=True)
    for nombre, texto in catalogo().items():
        with open(os.path.join(out, nombre + ".xml"), "w", encoding="utf-8") as f:
            f.write(texto)


if __name__ == "__main__":
    main()
