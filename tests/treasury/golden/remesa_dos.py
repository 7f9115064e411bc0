#!/usr/bin/env python3
"""Builds remesa_dos.txt, the expected direct-debit file of tst_sepa's two-debit remittance.

Written field by field from the record layout, independently of the C++ writer, so the test
compares the writer against the layout and not against itself. Every field's first position
(1-based) is asserted as the record is assembled.
"""
import hashlib
import os


def mod97(s):
    digits = "".join(str(ord(c) - 55) if c.isalpha() else c for c in s.upper())
    return int(digits) % 97


def iban_es(account):
    bban = account.replace("-", "")
    return "ES%02d%s" % (98 - mod97(bban + "ES00"), bban)


class Record:
    def __init__(self):
        self.text = ""

    def put(self, pos, value, width, align="left", pad=" "):
        assert len(self.text) + 1 == pos, (pos, len(self.text) + 1)
        value = value.strip()
        value = value.ljust(width, pad) if align == "left" else value.rjust(width, pad)
        self.text += value[:width]

    def done(self):
        assert len(self.text) == 599, len(self.text)
        return self.text.encode("cp1252") + b"\r\n"


creditor_id = "ES97000B12345678"  # check digits worked out by hand in the test's comments
assert mod97("B12345678ES97") == 1
file_id = "PRE" + "20140303" + "102547123" + "00" + "B12345678"
charge = "20140303"
clinic = "CLINICA QUELMAR SL"

debits = [
    dict(ref="20140228" + "2547" + "000001", cif="12345678Z", cents=1000, bic="BBVAESMMXXX",
         name="José Ñúñez Peña", iban=iban_es("0182-1234-56-1234567890"),
         info=clinic + " - Factura A-2014/0001 : 10,00\u00a0€"),
    dict(ref="20140301" + "2547" + "000002", cif="X1234567L", cents=2055, bic="",
         name="MARIA LOPEZ GARCIA", iban=iban_es("0239-0001-11-0000000001"),
         info=clinic + " - Factura A-2014/0002 : 20,55\u00a0€"),
]

out = b""
r = Record()
r.put(1, "01", 2); r.put(3, "19154", 5); r.put(8, "001", 3)
r.put(11, creditor_id, 35); r.put(46, clinic, 70); r.put(116, "20140303", 8, "right")
r.put(124, file_id, 35); r.put(159, "2100", 4, "right", "0"); r.put(163, "0418", 4, "right", "0")
r.put(167, "", 433)
out += r.done()

r = Record()
r.put(1, "02", 2); r.put(3, "19154", 5); r.put(8, "002", 3)
r.put(11, creditor_id, 35); r.put(46, charge, 8, "right", "0"); r.put(54, clinic, 70)
r.put(124, "Calle Mayor, 1", 50); r.put(174, "28013 - Madrid", 50); r.put(224, "Madrid", 40)
r.put(264, "ES", 2); r.put(266, "ES9121000418450200051332", 34); r.put(300, "", 300)
out += r.done()

for d in debits:
    r = Record()
    r.put(1, "03", 2); r.put(3, "19154", 5); r.put(8, "003", 3)
    r.put(11, d["ref"], 35)
    r.put(46, hashlib.md5(d["cif"].encode("cp1252")).hexdigest().upper(), 35)
    r.put(81, "OOFF", 4); r.put(85, "SUPP", 4)
    r.put(89, str(d["cents"]), 11, "right", "0"); r.put(100, charge, 8, "right", "0")
    r.put(108, d["bic"], 11); r.put(119, d["name"], 70)
    r.put(189, ".", 50); r.put(239, ".", 50); r.put(289, ".", 40)
    r.put(329, "ES", 2); r.put(331, "", 1); r.put(332, "", 71); r.put(403, "A", 1)
    r.put(404, d["iban"], 34); r.put(438, "", 4); r.put(442, d["info"], 144); r.put(586, "", 14)
    out += r.done()

total, count = sum(d["cents"] for d in debits), len(debits)
r = Record()
r.put(1, "04", 2); r.put(3, creditor_id, 35); r.put(38, charge, 8, "right", "0")
r.put(46, str(total), 17, "right", "0"); r.put(63, str(count), 8, "right", "0")
r.put(71, str(count + 2), 10, "right", "0"); r.put(81, "", 519)
out += r.done()

r = Record()
r.put(1, "05", 2); r.put(3, creditor_id, 35); r.put(38, str(total), 17, "right", "0")
r.put(55, str(count), 8, "right", "0"); r.put(63, str(count + 3), 10, "right", "0"); r.put(73, "", 527)
out += r.done()

r = Record()
r.put(1, "99", 2); r.put(3, str(total), 17, "right", "0"); r.put(20, str(count), 8, "right", "0")
r.put(28, str(count + 5), 10, "right", "0"); r.put(38, "", 562)
out += r.done()

assert len(out) == 7 * 601
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "remesa_dos.txt"), "wb") as f:
    f.write(out)
print("\n".join(d["iban"] for d in debits))
