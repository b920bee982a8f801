#!/usr/bin/python3
"""Writes bills, statements, EOBs, remittances and receipts in many layout families, varied the way
documents from many senders vary: header wording from a table of synonyms, column order and count,
one- and two-row headings, remark columns, date formats, numbers that are no money (ZIP codes,
phone, account, claim, member and invoice numbers, times, years), fonts and sizes, and scanner
faults (blur, skew, noise, JPEG). Every name, number and address is invented.

Each page gets a truth file beside it (same name, .json) with what it prints: the kind, the date
of service, the total charges and the amount due of a bill, the total of a receipt, an EOB's claim
totals and service lines. A field the page does not print is absent.

Families are split in two: those the readers were tuned on (TUNE) and those held out (HELD_OUT), on
which the reading is reported. A family is held out whole, so no layout of it was ever looked at
while tuning.

usage: tests/tools/make_varied_documents.py OUTPUT_FOLDER [PER_FAMILY] [SEED]
The output is deterministic for a given seed.
"""

import datetime
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_real_documents import Page, money, phone_noise, rescale, skew  # noqa: E402

FACES = [("sans", "sans-bold"), ("serif", "serif-bold"), ("mono", "mono-bold"), ("cond", "cond-bold")]
FIRST = ["Avery", "Jordan", "Morgan", "Riley", "Casey", "Quinn", "Harper", "Rowan"]
LAST = ["Lindqvist", "Okafor", "Marchetti", "Delacroix", "Haverford", "Nakamura", "Prescott", "Ventura"]
TOWNS = [("Fernbrook", "OR"), ("Millbury", "WA"), ("Castleton", "ID"), ("Larkfield", "CA"), ("Brightwater", "NV")]
STREETS = ["Alder Street", "Quarry Road", "Linden Avenue", "Harbor Way", "Juniper Lane", "Mill Pond Drive"]
PROVIDERS = ["Fernbrook Family Clinic", "Northgate Medical Group", "Saint Ilse Hospital", "Harbor Light Pediatrics",
             "Meadowlark Imaging Center", "Copper Ridge Orthopedics", "Lakeshore Dental Associates",
             "Pinecrest Physical Therapy"]
PAYERS = ["Evergreen Mutual Health", "Summit Crest Insurance", "Blue Heron Health Plan", "Tidewater Benefits"]
SHOPS = ["CORNER MARKET", "GREENLEAF PHARMACY", "SUNRISE GROCER", "OAKVIEW HARDWARE", "MAPLE & CO STORE"]
SERVICES = [("99213", "Office visit, established"), ("99203", "New patient visit"), ("80053", "Metabolic panel"),
            ("85025", "Complete blood count"), ("71046", "Chest x-ray, 2 views"), ("97110", "Therapeutic exercise"),
            ("73560", "X-ray of knee"), ("36415", "Venipuncture"), ("90471", "Immunization admin"),
            ("J3301", "Triamcinolone injection"), ("D1110", "Prophylaxis, adult"), ("D0274", "Bitewings, four films")]
REV = [("0300", "Laboratory"), ("0250", "Pharmacy"), ("0120", "Room and board"), ("0450", "Emergency room"),
       ("0320", "Radiology"), ("0730", "EKG")]
GOODS = ["MILK 1L", "BREAD WHOLEMEAL", "EGGS 12PK", "APPLES 1KG", "BATTERY AA 4PK", "TAPE 24MM", "SOAP BAR",
         "BANDAGES", "IBUPROFEN 200MG", "VITAMIN C", "COFFEE 250G", "RICE 2KG"]

HEADINGS = {
    "date": ["Date of Service", "Service Date", "DOS", "Date", "Svc Date", "Dates of Service"],
    "desc": ["Description", "Service", "Procedure", "Service Description", "Item"],
    "code": ["CPT", "Code", "CPT/HCPCS", "Proc Code", "Procedure"],
    "charge": ["Charges", "Charge", "Amount", "Amt Billed", "Fee", "Billed"],
}
EOB_HEADINGS = {
    "billed": [["Billed"], ["Amount", "Billed"], ["Billed", "Amt"], ["Charges"], ["Provider", "Charges"]],
    "allowed": [["Allowed"], ["Allowed", "Amt"], ["Max", "Amt"], ["Approved"], ["Plan", "Allowance"]],
    "deductible": [["Deductible"], ["Deductible", "Amt"], ["Ded"], ["Applied to", "Deductible"]],
    "copay": [["Copay"], ["Co-Pay"], ["Copay", "Amt"]],
    "coins": [["Coinsurance"], ["Co-Ins", "Amt"], ["Co-Ins"], ["Coins"]],
    "paid": [["Plan Paid"], ["Paid"], ["Payment", "Amt"], ["Ins Pd"], ["We Paid"], ["Benefit", "Paid"]],
    "share": [["You Owe"], ["Patient", "Resp"], ["Pt Resp"], ["Your Share"], ["Member", "Resp"]],
}
REMARKS = ["Paid per contract; provider may not bill you for the difference.",
           "Deductible applied; see your plan summary for details.",
           "Service reduced to the allowed amount for your plan.",
           "Coinsurance applies to this service."]

TUNE = ["statement_table", "small_bill", "shop_receipt", "eob_one_row", "hospital_itemised", "lab_invoice"]
HELD_OUT = ["statement_boxed", "dental_bill", "pharmacy_receipt", "eob_two_row", "eob_remark", "remittance"]


def fmt_date(d, style):
    if style == 0:
        return d.strftime("%m/%d/%Y")
    if style == 1:
        return d.strftime("%m/%d/%y")
    if style == 2:
        return "{}/{}/{}".format(d.month, d.day, d.year)
    return d.strftime("%Y-%m-%d")


class Doc:
    """A page with a cursor and the family's randomly chosen looks."""

    def __init__(self, rng, dpi=200, width=8.5, height=11.0):
        self.rng = rng
        self.page = Page(width, height, dpi)
        self.face, self.bold = rng.choice(FACES)
        self.size = rng.choice([8.5, 9, 10, 11])
        self.date_style = rng.randrange(4)
        self.y = 0.6

    def line(self, x, s, size=None, bold=False, align="left", dy=None):
        size = size or self.size
        self.page.text(x, self.y, s, size=size, face=self.bold if bold else self.face, align=align)
        self.y += dy if dy is not None else size / 72 * 1.55

    def at(self, x, s, size=None, bold=False, align="left"):
        self.page.text(x, self.y, s, size=size or self.size, face=self.bold if bold else self.face, align=align)

    def date(self, d):
        return fmt_date(d, self.date_style)

    def letterhead(self, name):
        rng = self.rng
        town, state = rng.choice(TOWNS)
        self.line(0.7, name, size=self.size + 5, bold=True)
        self.line(0.7, "{} {}".format(rng.randint(10, 9899), rng.choice(STREETS)))
        self.line(0.7, "{}, {} {:05d}".format(town, state, rng.randint(10000, 99999)))
        self.line(0.7, "Phone ({}) {}-{:04d}".format(rng.randint(201, 989), rng.randint(200, 989), rng.randint(0, 9999)))
        self.y += 0.25

    def table(self, columns, rows, two_row=False, x0=0.7, x1=7.8):
        """Columns: (heading lines, align, width share); rows: lists of cell texts."""
        total = sum(c[2] for c in columns)
        xs, x = [], x0
        for c in columns:
            w = (x1 - x0) * c[2] / total
            xs.append((x, x + w))
            x += w
        depth = max(len(c[0]) for c in columns) if two_row else 1
        for k in range(depth):
            for (heading, align, _), (a, b) in zip(columns, xs):
                words = heading if two_row else [" ".join(heading)]
                pad = depth - len(words)
                if k >= pad:
                    self.at(b - 0.08 if align == "right" else a, words[k - pad], bold=True, align=align)
            self.y += self.size / 72 * 1.5
        self.page.rule(x0, self.y, x1, self.y)
        self.y += 0.08
        for row in rows:
            for cell, (heading, align, _), (a, b) in zip(row, columns, xs):
                if cell:
                    self.at(b - 0.08 if align == "right" else a, cell, align=align)
            self.y += self.size / 72 * 1.6
        self.page.rule(x0, self.y, x1, self.y)
        self.y += 0.12
        return xs


def services(rng, n, start, dental=False):
    pool = [s for s in SERVICES if s[0].startswith("D") == dental]
    out = []
    for _ in range(n):
        code, desc = rng.choice(pool)
        d = start + datetime.timedelta(days=rng.randint(0, 20))
        out.append({"code": code, "desc": desc, "date": d, "charge": rng.randint(25, 900) * 100 + rng.choice([0, 50, 75])})
    return out


def numbers_block(doc):
    """Identifiers that have money's or a date's neighbours but are none."""
    rng = doc.rng
    doc.line(0.7, "Account number: {}".format(rng.randint(100000, 999999)))
    doc.line(0.7, "Patient: {} {}".format(rng.choice(FIRST), rng.choice(LAST)))
    if rng.random() < 0.5:
        doc.line(0.7, "Questions? Call 1-800-{}-{:04d}".format(rng.randint(200, 989), rng.randint(0, 9999)))


def statement_table(rng):
    doc = Doc(rng)
    provider = rng.choice(PROVIDERS)
    doc.letterhead(provider)
    stmt = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.7, "STATEMENT", size=doc.size + 3, bold=True)
    doc.line(0.7, "Statement date: " + doc.date(stmt))
    numbers_block(doc)
    lines = services(rng, rng.randint(1, 4), stmt - datetime.timedelta(days=45))
    order = rng.sample(["date", "code", "desc"], 3) + ["charge"]
    width = {"date": 1.2, "code": 0.9, "desc": 2.6, "charge": 1.1}
    cols = [([rng.choice(HEADINGS[k])], "right" if k == "charge" else "left", width[k]) for k in order]
    cell = {"date": lambda s: doc.date(s["date"]), "code": lambda s: s["code"], "desc": lambda s: s["desc"],
            "charge": lambda s: money(s["charge"])}
    doc.table(cols, [[cell[k](s) for k in order] for s in lines])
    charges = sum(s["charge"] for s in lines)
    paid = rng.choice([0, charges // 2 // 100 * 100, charges * 8 // 10 // 100 * 100])
    doc.at(5.0, rng.choice(["Total charges", "Total Charges:", "Charges total"]))
    doc.line(7.7, money(charges, dollar=True), align="right")
    if paid:
        doc.at(5.0, "Insurance payments")
        doc.line(7.7, money(-paid), align="right")
    doc.at(5.0, rng.choice(["Amount due", "Balance due", "Please pay this amount", "Total due"]), bold=True)
    doc.line(7.7, money(charges - paid, dollar=True), align="right", bold=True)
    doc.line(0.7, "Please pay by " + doc.date(stmt + datetime.timedelta(days=30)))
    return doc, {"kind": "bill", "serviceDate": min(s["date"] for s in lines).isoformat(), "amountCents": charges,
                 "amountDueCents": charges - paid}


def statement_boxed(rng):
    doc = Doc(rng)
    provider = rng.choice(PROVIDERS)
    doc.letterhead(provider)
    stmt = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    lines = services(rng, rng.randint(1, 3), stmt - datetime.timedelta(days=40))
    charges = sum(s["charge"] for s in lines)
    paid = rng.choice([0, charges // 4 // 100 * 100])
    due = charges - paid
    # A row of headings over a row of values, as statement coupons print them.
    heads = [rng.choice(["Statement Date", "Stmt Date"]), "Account No.", rng.choice(["Due Date", "Pay By"]),
             rng.choice(["Amount Due", "Balance Due"])]
    vals = [doc.date(stmt), str(rng.randint(100000, 9999999)), doc.date(stmt + datetime.timedelta(days=21)),
            money(due, dollar=True)]
    xs = [0.7, 2.4, 4.1, 6.0]
    for h, x in zip(heads, xs):
        doc.at(x, h, bold=True)
    doc.y += doc.size / 72 * 1.6
    for v, x in zip(vals, xs):
        doc.at(x, v)
    doc.y += 0.4
    order = ["date", "desc", "code", "charge"] if rng.random() < 0.5 else ["date", "code", "desc", "charge"]
    width = {"date": 1.2, "code": 0.9, "desc": 2.6, "charge": 1.1}
    cols = [([rng.choice(HEADINGS[k])], "right" if k == "charge" else "left", width[k]) for k in order]
    cell = {"date": lambda s: doc.date(s["date"]), "code": lambda s: s["code"], "desc": lambda s: s["desc"],
            "charge": lambda s: money(s["charge"])}
    doc.table(cols, [[cell[k](s) for k in order] for s in lines])
    doc.at(5.0, "Total charges")
    doc.line(7.7, money(charges), align="right")
    if paid:
        doc.at(5.0, "Payments received")
        doc.line(7.7, money(-paid), align="right")
    doc.at(5.0, "Balance due", bold=True)
    doc.line(7.7, money(due), align="right", bold=True)
    return doc, {"kind": "bill", "serviceDate": min(s["date"] for s in lines).isoformat(), "amountCents": charges,
                 "amountDueCents": due}


def small_bill(rng):
    doc = Doc(rng)
    doc.letterhead(rng.choice(PROVIDERS))
    dos = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.7, "Invoice # {}".format(rng.randint(1000, 99999)))
    doc.line(0.7, rng.choice(["Date of service: ", "Service date: ", "DOS: "]) + doc.date(dos))
    code, desc = rng.choice(SERVICES[:10])
    amount = rng.randint(40, 250) * 100
    doc.line(0.7, "{} {}".format(code, desc))
    doc.y += 0.2
    doc.at(0.7, rng.choice(["Total", "Total:", "TOTAL", "Amount due"]), bold=True)
    doc.line(3.5, money(amount, dollar=True), bold=True)
    doc.line(0.7, "Thank you. Office hours 8:30 - 17:00")
    return doc, {"kind": "bill", "serviceDate": dos.isoformat(), "amountCents": amount, "amountDueCents": amount}


def dental_bill(rng):
    doc = Doc(rng)
    doc.letterhead(rng.choice(["Lakeshore Dental Associates", "Bright Smile Dental Group", "Cedar Dental Care"]))
    printed = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.7, "Printed " + doc.date(printed) + " {:02d}:{:02d}".format(rng.randint(7, 18), rng.randint(0, 59)))
    doc.line(0.7, "Patient ID {}   Guarantor {} {}".format(rng.randint(10000, 99999), rng.choice(FIRST),
                                                         rng.choice(LAST)))
    lines = services(rng, rng.randint(1, 3), printed - datetime.timedelta(days=30), dental=True)
    for s in lines:
        s["tooth"] = str(rng.randint(1, 32)) if rng.random() < 0.5 else ""
    cols = [([rng.choice(["Date", "DOS", "Service Date"])], "left", 1.2), (["Tooth"], "left", 0.6),
            ([rng.choice(["Code", "ADA Code", "Proc"])], "left", 0.8), (["Description"], "left", 2.6),
            ([rng.choice(["Fee", "Charge", "Amount"])], "right", 1.0)]
    doc.table(cols, [[doc.date(s["date"]), s["tooth"], s["code"], s["desc"], money(s["charge"])] for s in lines])
    charges = sum(s["charge"] for s in lines)
    est = charges * rng.choice([0, 5, 8]) // 10
    doc.at(4.5, "Total fees")
    doc.line(7.7, money(charges), align="right")
    doc.at(4.5, "Est. insurance portion")
    doc.line(7.7, money(est), align="right")
    doc.at(4.5, "Patient portion due", bold=True)
    doc.line(7.7, money(charges - est, dollar=True), align="right", bold=True)
    return doc, {"kind": "bill", "serviceDate": min(s["date"] for s in lines).isoformat(), "amountCents": charges,
                 "amountDueCents": charges - est}


def hospital_itemised(rng):
    doc = Doc(rng)
    doc.letterhead(rng.choice(["Saint Ilse Hospital", "Riverbend Regional Medical Center", "Mercy Vale Hospital"]))
    start = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 20))
    end = start + datetime.timedelta(days=rng.randint(1, 4))
    doc.line(0.7, "ITEMIZED STATEMENT", bold=True, size=doc.size + 2)
    doc.line(0.7, "Admission {}  MRN {}".format(rng.randint(1000000, 9999999), rng.randint(100000, 999999)))
    doc.line(0.7, "Services From {} Thru {}".format(doc.date(start), doc.date(end)))
    rows, total = [], 0
    for code, desc in rng.sample(REV, rng.randint(2, 5)):
        units = rng.randint(1, 4)
        amount = units * rng.randint(40, 1500) * 100
        total += amount
        rows.append([code, desc, str(units), money(amount)])
    cols = [(["Rev Code"], "left", 0.9), (["Description"], "left", 3.0), (["Units"], "right", 0.7),
            ([rng.choice(["Charges", "Total Charges", "Amount"])], "right", 1.3)]
    doc.table(cols, rows)
    doc.at(4.5, "TOTAL CHARGES", bold=True)
    doc.line(7.7, money(total, dollar=True), align="right", bold=True)
    return doc, {"kind": "bill", "serviceDate": start.isoformat(), "amountCents": total}


def lab_invoice(rng):
    doc = Doc(rng)
    doc.letterhead(rng.choice(["Quantix Reference Laboratory", "Clearwater Lab Services", "Meridian Pathology"]))
    dos = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    inv = dos + datetime.timedelta(days=rng.randint(5, 30))
    doc.line(0.7, "Invoice No. {}-{}".format(rng.randint(10, 99), rng.randint(100000, 999999)))
    doc.line(0.7, "Invoice date " + doc.date(inv))
    doc.line(0.7, "Requisition {}   Collected {}".format(rng.randint(1000000, 9999999), doc.date(dos)))
    tests = services(rng, rng.randint(1, 3), dos)
    for t in tests:
        t["date"] = dos
    cols = [([rng.choice(["Test Code", "CPT"])], "left", 1.0), (["Test"], "left", 3.0),
            ([rng.choice(["Price", "Charge", "Amount"])], "right", 1.2)]
    doc.table(cols, [[t["code"], t["desc"], money(t["charge"])] for t in tests])
    total = sum(t["charge"] for t in tests)
    doc.at(4.5, rng.choice(["Invoice total", "Total", "Total amount"]), bold=True)
    doc.line(7.7, money(total, dollar=True), align="right", bold=True)
    return doc, {"kind": "bill", "serviceDate": dos.isoformat(), "amountCents": total, "amountDueCents": total}


def receipt(rng, pharmacy):
    doc = Doc(rng, width=3.4, height=7.5)
    doc.face, doc.bold = rng.choice([("mono", "mono-bold"), ("cond", "cond-bold"), ("sans", "sans-bold")])
    doc.size = rng.choice([8, 9, 10])
    doc.y = 0.3
    doc.line(0.2, rng.choice(SHOPS) if not pharmacy else rng.choice(["GREENLEAF PHARMACY", "WELLSPRING DRUG"]),
             bold=True, size=doc.size + 2)
    town, state = rng.choice(TOWNS)
    doc.line(0.2, "{} {}".format(rng.randint(10, 9999), rng.choice(STREETS)))
    doc.line(0.2, "{}, {} {:05d}".format(town, state, rng.randint(10000, 99999)))
    day = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.2, "{}  {:02d}:{:02d}  REG {}".format(doc.date(day), rng.randint(7, 21), rng.randint(0, 59),
                                                      rng.randint(1, 9)))
    if pharmacy:
        doc.line(0.2, "RX# {}  REFILL {}".format(rng.randint(1000000, 9999999), rng.randint(0, 5)))
    items = []
    for g in rng.sample(GOODS, rng.randint(2, 6)):
        price = rng.randint(99, 2999)
        items.append(price)
        doc.at(0.2, g)
        doc.line(3.2, money(price), align="right")
    sub = sum(items)
    tax = sub * rng.choice([0, 6, 8]) // 100
    total = sub + tax
    if tax:
        doc.at(0.2, rng.choice(["SUBTOTAL", "Sub Total", "Total excl. tax"]))
        doc.line(3.2, money(sub), align="right")
        doc.at(0.2, rng.choice(["TAX", "Sales Tax 8%", "GST"]))
        doc.line(3.2, money(tax), align="right")
    doc.at(0.2, rng.choice(["TOTAL", "Total", "GRAND TOTAL", "Nett Total", "Total Due", "Amount Due"]), bold=True)
    doc.line(3.2, money(total), align="right", bold=True)
    paid = (total // 500 + 1) * 500
    doc.at(0.2, rng.choice(["CASH", "Cash Tendered", "TENDERED"]))
    doc.line(3.2, money(paid), align="right")
    doc.at(0.2, rng.choice(["CHANGE", "Change Due", "Change"]))
    doc.line(3.2, money(paid - total), align="right")
    doc.line(0.2, "Tel {}-{}-{:04d}".format(rng.randint(201, 989), rng.randint(200, 989), rng.randint(0, 9999)))
    return doc, {"kind": "receipt", "serviceDate": day.isoformat(), "amountDueCents": total}


def shop_receipt(rng):
    return receipt(rng, False)


def pharmacy_receipt(rng):
    return receipt(rng, True)


def eob_lines(rng, n, start):
    out = []
    for s in services(rng, n, start):
        billed = s["charge"]
        allowed = billed * rng.randint(45, 90) // 100
        ded = rng.choice([0, 0, min(allowed, rng.randint(20, 150) * 100)])
        copay = rng.choice([0, 0, 2000, 3500]) if ded < allowed else 0
        copay = min(copay, allowed - ded)
        rest = allowed - ded - copay
        coins = rest * rng.choice([0, 10, 20]) // 100
        paid = rest - coins
        out.append(dict(s, billed=billed, allowed=allowed, ded=ded, copay=copay, coins=coins, paid=paid,
                        share=ded + copay + coins))
    return out


def eob(rng, style):
    doc = Doc(rng, dpi=200, width=11.0 if style == "two_row" else 8.5, height=8.5 if style == "two_row" else 11.0)
    payer = rng.choice(PAYERS)
    doc.line(0.7, payer, size=doc.size + 5, bold=True)
    doc.line(0.7, "EXPLANATION OF BENEFITS", bold=True)
    doc.line(0.7, "THIS IS NOT A BILL")
    processed = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.7, "Member: {} {}   Member ID: {}{}".format(rng.choice(FIRST), rng.choice(LAST), rng.choice("XWZ"),
                                                         rng.randint(10000000, 99999999)))
    doc.line(0.7, "Claim number: {}".format(rng.randint(10 ** 9, 10 ** 10 - 1)))
    doc.line(0.7, "Provider: " + rng.choice(PROVIDERS))
    doc.line(0.7, "Processed " + doc.date(processed))
    doc.y += 0.15
    lines = eob_lines(rng, rng.randint(1, 3), processed - datetime.timedelta(days=40))
    two = style == "two_row"
    kinds = ["billed", "allowed", "deductible", "copay", "coins", "paid", "share"] if two or style == "remark" \
        else ["billed", "allowed", "paid", "share"]
    if style == "one_row" and rng.random() < 0.5:
        kinds = ["billed", "allowed", "deductible", "coins", "paid", "share"]
    heads = {k: rng.choice([h for h in EOB_HEADINGS[k] if two or len(h) <= 2]) for k in kinds}
    if not two:
        heads = {k: h if len(h) == 1 else [" ".join(h)] for k, h in heads.items()}
    value = {"billed": "billed", "allowed": "allowed", "deductible": "ded", "copay": "copay", "coins": "coins",
             "paid": "paid", "share": "share"}
    cols = [([rng.choice(["Service Date", "Date(s) of Service", "DOS"])] if not two else ["Service", "Date"], "left",
             1.1), (["Code"] if not two else ["Proc", "Code"], "left", 0.7)]
    cols += [(heads[k], "right", 0.9) for k in kinds]
    if style == "remark":
        cols.append((["Remark"], "left", 2.6))
    rows = []
    for ln in lines:
        row = [doc.date(ln["date"]), ln["code"]] + [money(ln[value[k]]) for k in kinds]
        if style == "remark":
            row.append(rng.choice(REMARKS)[:40])
        rows.append(row)
    x1 = 10.3 if two else 7.8
    doc.table(cols, rows, two_row=two, x1=x1)
    tot = {k: sum(ln[value[k]] for ln in lines) for k in kinds}
    for k, label in [("billed", "Total billed"), ("allowed", "Total allowed"), ("paid", "Plan paid"),
                     ("share", "Your total responsibility")]:
        doc.at(0.7, label)
        doc.line(4.0, money(tot[k], dollar=True), align="right")
    truth = {"kind": "eob", "serviceDate": min(ln["date"] for ln in lines).isoformat(), "billedCents": tot["billed"],
             "allowedCents": tot["allowed"], "planPaidCents": tot["paid"], "patientShareCents": tot["share"],
             "lines": [{"date": ln["date"].isoformat(), "code": ln["code"], "billedCents": ln["billed"],
                        "allowedCents": ln["allowed"], "planPaidCents": ln["paid"], "patientShareCents": ln["share"]}
                       for ln in lines]}
    return doc, truth


def eob_one_row(rng):
    return eob(rng, "one_row")


def eob_two_row(rng):
    return eob(rng, "two_row")


def eob_remark(rng):
    return eob(rng, "remark")


def remittance(rng):
    doc = Doc(rng)
    payer = rng.choice(PAYERS)
    doc.line(0.7, payer + " - Provider Remittance", size=doc.size + 3, bold=True)
    paid_on = datetime.date(rng.randint(2019, 2025), rng.randint(1, 12), rng.randint(1, 28))
    doc.line(0.7, "Check/EFT # {}   Payment date {}".format(rng.randint(10 ** 7, 10 ** 8), doc.date(paid_on)))
    doc.line(0.7, "Payee: " + rng.choice(PROVIDERS) + "   NPI {}".format(rng.randint(10 ** 9, 10 ** 10 - 1)))
    doc.line(0.7, "Patient {} {}   Claim {}-{}".format(rng.choice(FIRST), rng.choice(LAST), rng.randint(100, 999),
                                                      rng.randint(100000, 999999)))
    lines = eob_lines(rng, rng.randint(1, 3), paid_on - datetime.timedelta(days=30))
    cols = [(["DOS"], "left", 1.1), (["CPT"], "left", 0.8), (["Billed"], "right", 1.0), (["Allowed"], "right", 1.0),
            (["Paid"], "right", 1.0), (["Pt Resp"], "right", 1.0), (["Adj Code"], "left", 1.0)]
    doc.table(cols, [[doc.date(ln["date"]), ln["code"], money(ln["billed"]), money(ln["allowed"]), money(ln["paid"]),
                      money(ln["share"]), rng.choice(["CO-45", "PR-1", "PR-2", "CO-45 PR-3"])] for ln in lines])
    tot = {k: sum(ln[k] for ln in lines) for k in ["billed", "allowed", "paid", "share"]}
    doc.at(0.7, "Claim totals")
    doc.line(2.4, "{}   {}   {}   {}".format(*(money(tot[k]) for k in ["billed", "allowed", "paid", "share"])))
    truth = {"kind": "eob", "serviceDate": min(ln["date"] for ln in lines).isoformat(), "billedCents": tot["billed"],
             "allowedCents": tot["allowed"], "planPaidCents": tot["paid"], "patientShareCents": tot["share"],
             "lines": [{"date": ln["date"].isoformat(), "code": ln["code"], "billedCents": ln["billed"],
                        "allowedCents": ln["allowed"], "planPaidCents": ln["paid"], "patientShareCents": ln["share"]}
                       for ln in lines]}
    return doc, truth


FAMILIES = {f.__name__: f for f in [statement_table, small_bill, shop_receipt, eob_one_row, hospital_itemised,
                                     lab_invoice, statement_boxed, dental_bill, pharmacy_receipt, eob_two_row,
                                     eob_remark, remittance]}


def fault(img, dpi, rng):
    """None, or one of the scanner's and phone's faults."""
    kind = rng.choice(["clean", "clean", "skew", "noise", "coarse", "jpeg"])
    if kind == "skew":
        img = skew(img, rng.uniform(-2.0, 2.0))
    elif kind == "noise":
        img = phone_noise(img, rng.randint(0, 10 ** 6), amount=14, blur=0.5)
    elif kind == "coarse":
        img = rescale(img, dpi, 150)
    return img, kind


def main():
    out = sys.argv[1]
    per_family = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 37
    os.makedirs(out, exist_ok=True)
    for family, make in FAMILIES.items():
        for i in range(per_family):
            rng = random.Random("{}-{}-{}".format(seed, family, i))
            doc, truth = make(rng)
            img, kind = fault(doc.page.img, doc.page.dpi, rng)
            name = "{}_{}".format(family, i + 1)
            truth["family"] = family
            truth["heldOut"] = family in HELD_OUT
            truth["fault"] = kind
            path = os.path.join(out, name + (".jpg" if kind == "jpeg" else ".png"))
            if kind == "jpeg":
                img.convert("L").save(path, quality=rng.randint(35, 60))
            else:
                img.save(path)
            truth["file"] = os.path.basename(path)
            with open(os.path.join(out, name + ".json"), "w") as f:
                json.dump(truth, f, indent=2)
                f.write("\n")


if __name__ == "__main__":
    main()
