#!/usr/bin/python3
"""Writes the document set of the reading tests: explanations of benefits in several insurers'
layouts, provider statements, a claim form and shop receipts, then copies of some of them degraded
as scanners and phones leave them. Every name, number and address is invented.

Each document gets a truth file (same name, .json) listing what the page prints: the kind, the
provider, the date of service, the amounts per service line and per claim, the amount due of a
statement, the total of a receipt. A field the page does not print is absent from the truth.

Run from anywhere:  tests/tools/make_real_documents.py [output folder]
The output is deterministic (fixed noise seeds), so the committed set can be rebuilt.
"""

import json
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "data", "real_documents")

FONTS = {
    "sans": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "sans-bold": "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "serif-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "mono": "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "mono-bold": "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "cond": "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "cond-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
}


def money(cents, dollar=False):
    text = "{:,}.{:02d}".format(abs(cents) // 100, abs(cents) % 100)
    if dollar:
        text = "$" + text
    return ("-" + text) if cents < 0 else text


class Page:
    """A page measured in inches, drawn at a given resolution."""

    def __init__(self, width=8.5, height=11.0, dpi=200, mode="L"):
        self.dpi = dpi
        self.img = Image.new(mode, (int(width * dpi), int(height * dpi)), "white")
        self.draw = ImageDraw.Draw(self.img)
        self._fonts = {}

    def font(self, face, size):
        key = (face, size)
        if key not in self._fonts:
            self._fonts[key] = ImageFont.truetype(FONTS[face], int(size * self.dpi / 72))
        return self._fonts[key]

    def text(self, x, y, s, size=10, face="sans", align="left", fill="black"):
        f = self.font(face, size)
        px, py = x * self.dpi, y * self.dpi
        if align != "left":
            w = self.draw.textlength(s, font=f)
            px -= w if align == "right" else w / 2
        self.draw.text((px, py), s, font=f, fill=fill)

    def rule(self, x0, y0, x1, y1, width=1):
        self.draw.line([(x0 * self.dpi, y0 * self.dpi), (x1 * self.dpi, y1 * self.dpi)], fill="black",
                       width=max(1, int(width * self.dpi / 200)))

    def box(self, x0, y0, x1, y1, width=1):
        self.draw.rectangle([x0 * self.dpi, y0 * self.dpi, x1 * self.dpi, y1 * self.dpi], outline="black",
                            width=max(1, int(width * self.dpi / 200)))

    def shade(self, x0, y0, x1, y1, grey=230):
        self.draw.rectangle([x0 * self.dpi, y0 * self.dpi, x1 * self.dpi, y1 * self.dpi], fill=grey)


# ---- degradations ----------------------------------------------------------------------------------

def highlight(img, dpi, x0, y0, x1, y1, colour=(255, 240, 60)):
    """A highlighter stroke: translucent ink multiplied into the paper, with soft edges."""
    img = img.convert("RGB")
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([x0 * dpi, y0 * dpi, x1 * dpi, y1 * dpi], radius=int(0.04 * dpi), fill=110)
    mask = mask.filter(ImageFilter.GaussianBlur(dpi / 60))
    ink = ImageChops.multiply(img, Image.new("RGB", img.size, colour))
    return Image.composite(ink, img, mask)


def stamp(img, dpi, x, y, lines, angle=12, colour=(200, 30, 40)):
    """A rubber stamp in red ink over whatever is below, slightly turned."""
    img = img.convert("RGB")
    size = int(0.3 * dpi)
    font = ImageFont.truetype(FONTS["sans-bold"], size)
    w = int(max(ImageDraw.Draw(img).textlength(t, font=font) for t in lines) + 0.3 * dpi)
    h = int(len(lines) * size * 1.3 + 0.25 * dpi)
    layer = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(layer)
    d.rectangle([4, 4, w - 5, h - 5], outline=95, width=max(3, dpi // 60))
    for i, t in enumerate(lines):
        d.text((0.15 * dpi, 0.12 * dpi + i * size * 1.3), t, font=font, fill=95)
    layer = layer.rotate(angle, expand=True, resample=Image.BICUBIC)
    red = Image.new("RGB", layer.size, colour)
    img.paste(red, (int(x * dpi), int(y * dpi)), layer)
    return img


def skew(img, degrees):
    return img.rotate(degrees, expand=True, fillcolor="white", resample=Image.BICUBIC)


def rescale(img, from_dpi, to_dpi):
    w, h = img.size
    return img.resize((int(w * to_dpi / from_dpi), int(h * to_dpi / from_dpi)), Image.LANCZOS)


def phone_noise(img, seed, amount=18, blur=0.6):
    """Sensor noise, uneven light and a soft focus, as a phone photo of paper gives."""
    rnd = random.Random(seed)
    mode = "RGB" if img.mode == "RGB" else "L"
    grey = img.convert(mode)
    w, h = grey.size
    # Uniform grain around mid-grey, from a seeded generator so that the set rebuilds the same.
    grain = bytes(128 - amount + b % (2 * amount + 1) for b in rnd.randbytes(w * h))
    noise = Image.frombytes("L", (w, h), grain).convert(mode)
    light = Image.linear_gradient("L").resize((w, h)).point(lambda v: 235 + v * 20 // 255).convert(mode)
    out = Image.blend(grey, noise, 0.12)
    out = Image.composite(out, light, Image.new("L", (w, h), 215 + rnd.randint(0, 20)))
    return out.filter(ImageFilter.GaussianBlur(blur))


# ---- output ----------------------------------------------------------------------------------------

written = []


def save(name, images, truth, dpi, fmt="png", quality=70):
    path = os.path.join(OUT, name + "." + ("jpg" if fmt == "jpeg" else "tif" if fmt == "tiff" else fmt))
    if fmt == "png":
        images[0].save(path, optimize=True, dpi=(dpi, dpi))
    elif fmt == "jpeg":
        images[0].convert("RGB" if images[0].mode == "RGB" else "L").save(path, quality=quality, dpi=(dpi, dpi))
    else:
        images[0].save(path, save_all=True, append_images=images[1:], compression="tiff_deflate", dpi=(dpi, dpi))
    truth = dict(truth)
    truth["file"] = os.path.basename(path)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(truth, f, indent=2)
        f.write("\n")
    written.append(path)


def eob_truth(provider, service_date, lines, claim, **extra):
    """Lines: dicts with code, date, billed, allowed, paid and the share parts. A line's patient
    share is the printed one ('owe'), or derived from its parts when the table has no such column."""
    out_lines = []
    for ln in lines:
        t = {"date": ln["date"]}
        if ln.get("code"):
            t["code"] = ln["code"]
        for key, name in (("billed", "billedCents"), ("allowed", "allowedCents"), ("paid", "planPaidCents"),
                          ("ded", "deductibleCents"), ("copay", "copayCents"), ("coins", "coinsuranceCents"),
                          ("notcov", "notCoveredCents"), ("owe", "patientShareCents")):
            if key in ln:
                t[name] = ln[key]
        if "owe" not in ln:
            t["patientShareCents"] = sum(ln.get(k, 0) for k in ("ded", "copay", "coins", "notcov"))
            t["patientShareDerived"] = True
        out_lines.append(t)
    truth = {"kind": "eob", "provider": provider, "serviceDate": service_date}
    for key, name in (("billed", "billedCents"), ("allowed", "allowedCents"), ("paid", "planPaidCents"),
                      ("owe", "patientShareCents")):
        if key in claim:
            truth[name] = claim[key]
    if claim.get("derived"):
        truth["patientShareDerived"] = True
    truth["lines"] = out_lines
    truth.update(extra)
    return truth


def check_sums(lines, claim):
    for key in ("billed", "allowed", "paid", "owe"):
        if key in claim and all(key in ln for ln in lines):
            assert sum(ln[key] for ln in lines) == claim[key], (key, claim)


# ---- explanations of benefits --------------------------------------------------------------------

def eob_summary_northwind(dpi=200):
    p = Page(dpi=dpi)
    p.text(0.7, 0.6, "Northwind Health Plan", 22, "sans-bold")
    p.text(0.7, 1.0, "PO Box 7710, Tacoma, WA 98401  |  1-800-555-0162", 9)
    p.text(7.8, 0.65, "EXPLANATION OF BENEFITS", 13, "sans-bold", "right")
    p.text(7.8, 0.95, "THIS IS NOT A BILL", 11, "sans-bold", "right")
    p.rule(0.7, 1.35, 7.8, 1.35, 2)
    rows = [("Member:", "Jordan A. Pell"), ("Member ID:", "NWH448120937"), ("Group number:", "55120")]
    for i, (a, b) in enumerate(rows):
        p.text(0.7, 1.6 + i * 0.27, a, 10, "sans-bold")
        p.text(2.0, 1.6 + i * 0.27, b, 10)
    rows = [("Statement date:", "09/14/2024"), ("Claim number:", "24-118830-02"), ("Date received:", "08/30/2024")]
    for i, (a, b) in enumerate(rows):
        p.text(4.8, 1.6 + i * 0.27, a, 10, "sans-bold")
        p.text(6.3, 1.6 + i * 0.27, b, 10)
    p.text(0.7, 2.65, "Rendering provider:", 10, "sans-bold")
    p.text(2.2, 2.65, "Riverside Family Medicine", 10)
    p.text(4.8, 2.65, "NPI 1487720395", 10)
    p.text(0.7, 2.95, "Date of service:", 10, "sans-bold")
    p.text(2.2, 2.95, "08/22/2024", 10)
    p.shade(0.7, 3.4, 7.8, 3.75)
    p.text(0.8, 3.47, "Your claim summary", 12, "sans-bold")
    rows = [("Amount billed", 31200), ("Plan discount", 9640), ("Amount allowed", 21560), ("Plan paid", 17248),
            ("Deductible", 0), ("Copay", 0), ("Coinsurance", 4312)]
    y = 3.95
    for a, c in rows:
        p.text(0.9, y, a, 11)
        p.text(7.6, y, money(c, True), 11, align="right")
        y += 0.34
    p.rule(0.7, y + 0.02, 7.8, y + 0.02)
    p.text(0.9, y + 0.15, "Total you owe", 12, "sans-bold")
    p.text(7.6, y + 0.15, money(4312, True), 12, "sans-bold", "right")
    p.text(0.7, 7.4, "Your provider may bill you for the amount you owe. Keep this notice for your records.", 9)
    p.text(0.7, 7.65, "Questions? Call Member Services at 1-800-555-0162, Monday to Friday, 8 a.m. to 6 p.m.", 9)
    truth = {"kind": "eob", "provider": "Riverside Family Medicine", "serviceDate": "2024-08-22",
             "billedCents": 31200, "allowedCents": 21560, "planPaidCents": 17248, "patientShareCents": 4312,
             "lines": []}
    return p, truth


COBALT_LINES = [
    {"date": "2024-07-15", "shown": "07/15/2024", "code": "29881", "desc": "Knee arthroscopy", "billed": 485000,
     "allowed": 291000, "paid": 202800, "ded": 50000, "copay": 0, "coins": 38200, "notcov": 0, "owe": 88200},
    {"date": "2024-07-15", "shown": "07/15/2024", "code": "01400", "desc": "Anesthesia, knee", "billed": 120000,
     "allowed": 64000, "paid": 51200, "ded": 0, "copay": 0, "coins": 12800, "notcov": 0, "owe": 12800},
    {"date": "2024-07-15", "shown": "07/15/2024", "code": "J7325", "desc": "Hyaluronan injection", "billed": 38000,
     "allowed": 0, "paid": 0, "ded": 0, "copay": 0, "coins": 0, "notcov": 38000, "owe": 38000},
]
COBALT_CLAIM = {"billed": 643000, "allowed": 355000, "paid": 254000, "owe": 139000}


def eob_lines_cobalt(dpi=300):
    check_sums(COBALT_LINES, COBALT_CLAIM)
    p = Page(dpi=dpi)
    p.text(0.5, 0.5, "COBALT MUTUAL INSURANCE", 18, "serif-bold")
    p.text(0.5, 0.85, "Explanation of Benefits", 12, "serif")
    p.text(8.0, 0.55, "Page 1 of 1", 9, align="right")
    p.text(8.0, 0.75, "Processed 08/02/2024", 9, align="right")
    p.rule(0.5, 1.2, 8.0, 1.2, 2)
    p.text(0.5, 1.4, "Patient: Casey Morrow", 10)
    p.text(0.5, 1.65, "Member ID: CMX-22817-04", 10)
    p.text(4.3, 1.4, "Claim #: CM-7781-2231", 10)
    p.text(4.3, 1.65, "Provider: Lakeview Orthopedic Associates", 10)
    cols = [(0.5, "left", ["Service", "Date"]), (1.35, "left", ["", "Code"]), (1.95, "left", ["", "Description"]),
            (4.05, "right", ["Amount", "Billed"]), (4.65, "right", ["", "Allowed"]), (5.2, "right", ["Plan", "Paid"]),
            (5.85, "right", ["", "Deductible"]), (6.3, "right", ["", "Copay"]), (6.95, "right", ["Co-", "insurance"]),
            (7.45, "right", ["Not", "Covered"]), (8.0, "right", ["You", "Owe"])]
    p.shade(0.45, 2.1, 8.05, 2.6)
    for x, al, (a, b) in cols:
        p.text(x, 2.15, a, 7.5, "sans-bold", al)
        p.text(x, 2.35, b, 7.5, "sans-bold", al)
    y = 2.8
    for ln in COBALT_LINES:
        vals = [ln["shown"], ln["code"], ln["desc"], money(ln["billed"]), money(ln["allowed"]), money(ln["paid"]),
                money(ln["ded"]), money(ln["copay"]), money(ln["coins"]), money(ln["notcov"]), money(ln["owe"])]
        for (x, al, _), v in zip(cols, vals):
            p.text(x, y, v, 7.5, "sans", al)
        y += 0.3
    p.rule(0.5, y, 8.0, y)
    tot = ["Claim totals", "", "", money(COBALT_CLAIM["billed"]), money(COBALT_CLAIM["allowed"]),
           money(COBALT_CLAIM["paid"]), money(50000), money(0), money(51000), money(38000), money(COBALT_CLAIM["owe"])]
    for (x, al, _), v in zip(cols, tot):
        if v:
            p.text(x, y + 0.1, v, 7.5, "sans-bold", al)
    p.text(0.5, y + 0.6, "Remarks: N130 - Consult plan benefit documents for restrictions on this service.", 8)
    p.text(0.5, y + 0.85, "This is not a bill. Your provider may bill you for the amount in the You Owe column.", 8)
    truth = eob_truth("Lakeview Orthopedic Associates", "2024-07-15", COBALT_LINES, COBALT_CLAIM)
    return p, truth


def eob_denial_harbor(dpi=200):
    line = {"date": "2024-06-03", "code": "11402", "billed": 64000, "allowed": 0, "paid": 0, "notcov": 64000,
            "owe": 64000}
    p = Page(dpi=dpi)
    p.text(0.7, 0.6, "Harbor Blue Cross", 20, "serif-bold")
    p.text(0.7, 0.95, "Member Claims Department, 200 Wharf Road, Portland, ME 04101", 8.5)
    p.text(7.8, 0.6, "Explanation of Benefits", 12, "sans-bold", "right")
    p.text(7.8, 0.85, "Notice date: 07/01/2024", 9, align="right")
    p.box(0.7, 1.3, 7.8, 2.4)
    p.text(0.85, 1.4, "Patient: Noor Haddad", 10)
    p.text(0.85, 1.65, "Member ID: HBC-5510-772", 10)
    p.text(0.85, 1.9, "Provider: Sunset Dermatology Group", 10)
    p.text(4.6, 1.4, "Claim number: 4410-99821", 10)
    p.text(4.6, 1.65, "Claim status: DENIED", 10, "sans-bold")
    heads = [(0.8, "left", "Date(s) of Service"), (2.15, "left", "Procedure"), (3.35, "right", "Charges"),
             (4.2, "right", "Approved"), (5.05, "right", "Payment"), (5.95, "right", "Not Covered"),
             (7.0, "right", "Patient Resp."), (7.75, "right", "Remark")]
    p.shade(0.7, 2.75, 7.8, 3.05)
    for x, al, h in heads:
        p.text(x, 2.8, h, 8, "sans-bold", al)
    vals = ["06/03/2024", "11402", money(64000), money(0), money(0), money(64000), money(64000), "CO-50"]
    for (x, al, _), v in zip(heads, vals):
        p.text(x, 3.2, v, 8.5, "sans", al)
    p.rule(0.7, 3.55, 7.8, 3.55)
    p.text(0.8, 3.7, "CO-50: These are non-covered services because this is not deemed a medical necessity", 9)
    p.text(0.8, 3.9, "by the payer.", 9)
    p.text(0.8, 4.4, "Your right to appeal", 11, "sans-bold")
    p.text(0.8, 4.7, "If you disagree with this decision, you may appeal. Your appeal must reach us by 11/30/2024.", 9)
    p.text(0.8, 4.9, "Send a letter with your claim number to the address above or call 1-888-555-0127.", 9)
    truth = eob_truth("Sunset Dermatology Group", "2024-06-03", [line],
                      {"billed": 64000, "allowed": 0, "paid": 0, "owe": 64000},
                      claimStatus="denied", remark="CO-50", appealDeadline="2024-11-30")
    return p, truth


def eob_deductible_summit(dpi=200):
    lines = [
        {"date": "2024-05-09", "code": "80053", "desc": "Comprehensive metabolic panel", "billed": 14500,
         "allowed": 3820, "paid": 0, "ded": 3820, "copay": 0, "coins": 0},
        {"date": "2024-05-09", "code": "85025", "desc": "Complete blood count", "billed": 6200, "allowed": 1410,
         "paid": 0, "ded": 1410, "copay": 0, "coins": 0},
        {"date": "2024-05-09", "code": "36415", "desc": "Venipuncture", "billed": 2500, "allowed": 300, "paid": 0,
         "ded": 300, "copay": 0, "coins": 0},
    ]
    p = Page(dpi=dpi)
    p.text(0.75, 0.6, "Summit Health Alliance", 19, "sans-bold")
    p.text(0.75, 0.95, "EXPLANATION OF BENEFITS - THIS IS NOT A BILL", 10, "sans-bold")
    p.text(0.75, 1.35, "Member: Priya Natarajan          ID: SHA 3308 1147", 10)
    p.text(0.75, 1.6, "Provider name: Quarry Lane Laboratory", 10)
    p.text(0.75, 1.85, "Claim ID: 77-210-4493          Received: 05/20/2024          Paid: 05/28/2024", 10)
    heads = [(0.8, "left", "DOS"), (1.75, "left", "Service"), (4.4, "right", "Billed"), (5.15, "right", "Allowed"),
             (5.85, "right", "Paid"), (6.75, "right", "Deductible"), (7.25, "right", "Copay"),
             (8.0, "right", "Coinsurance")]
    p.rule(0.75, 2.3, 8.0, 2.3)
    for x, al, h in heads:
        p.text(x, 2.38, h, 8.5, "sans-bold", al)
    p.rule(0.75, 2.62, 8.0, 2.62)
    y = 2.75
    for ln in lines:
        vals = ["05/09/2024", ln["code"] + " " + ln["desc"], money(ln["billed"]), money(ln["allowed"]),
                money(ln["paid"]), money(ln["ded"]), money(ln["copay"]), money(ln["coins"])]
        for (x, al, _), v in zip(heads, vals):
            p.text(x, y, v, 8.5, "sans", al)
        y += 0.3
    p.rule(0.75, y, 8.0, y)
    tot = ["Total", "", money(23200), money(5530), money(0), money(5530), money(0), money(0)]
    for (x, al, _), v in zip(heads, tot):
        if v:
            p.text(x, y + 0.1, v, 8.5, "sans-bold", al)
    p.text(0.75, y + 0.7, "The full allowed amount was applied to your deductible.", 9)
    p.text(0.75, y + 0.95, "Deductible met to date: $1,155.30 of $2,000.00", 9)
    truth = eob_truth("Quarry Lane Laboratory", "2024-05-09", lines,
                      {"billed": 23200, "allowed": 5530, "paid": 0, "owe": 5530, "derived": True})
    return p, truth


def eob_remittance_granite(dpi=200):
    lines = [
        {"date": "2024-08-14", "code": "99213", "billed": 18000, "allowed": 11200, "copay": 3000, "paid": 8200,
         "owe": 3000},
        {"date": "2024-08-14", "code": "87880", "billed": 4000, "allowed": 1650, "copay": 0, "paid": 1650, "owe": 0},
    ]
    claim = {"billed": 22000, "allowed": 12850, "paid": 9850, "owe": 3000}
    check_sums(lines, claim)
    p = Page(dpi=dpi)
    p.text(0.5, 0.5, "GRANITE STATE HEALTH", 16, "cond-bold")
    p.text(0.5, 0.8, "PROVIDER REMITTANCE ADVICE", 12, "cond-bold")
    p.text(8.0, 0.5, "EFT trace: 000837461", 9, "cond", "right")
    p.text(8.0, 0.7, "Payment date: 08/28/2024", 9, "cond", "right")
    p.text(0.5, 1.2, "Payee: Maple Street Family Clinic", 10, "cond")
    p.text(4.2, 1.2, "NPI 1093847562", 10, "cond")
    p.text(6.0, 1.2, "TIN 41-2233445", 10, "cond")
    p.text(0.5, 1.45, "118 Maple Street, Concord, NH 03301", 10, "cond")
    heads = [(0.5, "left", "Patient Name"), (1.75, "left", "Acct #"), (2.6, "left", "Svc Date"),
             (3.55, "left", "Proc"), (4.75, "right", "Billed Amt"), (5.6, "right", "Allowed Amt"),
             (6.3, "right", "Copay"), (7.15, "right", "Paid Amt"), (8.0, "right", "Pt Resp")]
    p.rule(0.5, 1.9, 8.0, 1.9)
    for x, al, h in heads:
        p.text(x, 1.97, h, 8.5, "cond-bold", al)
    p.rule(0.5, 2.22, 8.0, 2.22)
    y = 2.35
    for ln in lines:
        vals = ["Rivera, Ana", "MS-30418", "08/14/2024", ln["code"], money(ln["billed"]), money(ln["allowed"]),
                money(ln["copay"]), money(ln["paid"]), money(ln["owe"])]
        for (x, al, _), v in zip(heads, vals):
            p.text(x, y, v, 8.5, "cond", al)
        y += 0.28
    p.rule(0.5, y, 8.0, y)
    tot = ["Claim Total", "", "", "", money(claim["billed"]), money(claim["allowed"]), money(3000),
           money(claim["paid"]), money(claim["owe"])]
    for (x, al, _), v in zip(heads, tot):
        if v:
            p.text(x, y + 0.08, v, 8.5, "cond-bold", al)
    p.text(0.5, y + 0.6, "Claim no. 2024082277104   Status: PAID   Group code CO-45 applied to the difference.", 8.5,
           "cond")
    truth = eob_truth("Maple Street Family Clinic", "2024-08-14", lines, claim)
    return p, truth


def eob_multiclaim_pinecrest(dpi=200):
    claims = [
        ("PA-20240304-11", [
            {"date": "2024-03-04", "code": "99392", "desc": "Well child visit", "billed": 21000, "allowed": 16800,
             "paid": 16800, "copay": 0, "owe": 0},
            {"date": "2024-03-04", "code": "90460", "desc": "Vaccine admin", "billed": 4500, "allowed": 3000,
             "paid": 3000, "copay": 0, "owe": 0}]),
        ("PA-20240318-07", [
            {"date": "2024-03-18", "code": "99213", "desc": "Office visit", "billed": 15000, "allowed": 9600,
             "paid": 7100, "copay": 2500, "owe": 2500}]),
    ]
    p = Page(dpi=dpi)
    p.text(0.7, 0.55, "Pinecrest Assurance", 20, "serif-bold")
    p.text(7.8, 0.6, "EXPLANATION OF BENEFITS", 11, "sans-bold", "right")
    p.text(7.8, 0.85, "Statement period: 03/01/2024 - 03/31/2024", 9, align="right")
    p.text(0.7, 1.2, "Member: Theo Lindqvist (dependent)      Member ID: PNA-883-1204", 10)
    p.text(0.7, 1.45, "Provider: Cedar Ridge Pediatrics", 10)
    heads = [(0.8, "left", "Date of Service"), (2.0, "left", "Service Code"), (3.05, "left", "Description"),
             (5.0, "right", "Charges"), (5.95, "right", "Allowed Amount"), (6.65, "right", "Plan Pays"),
             (7.15, "right", "Copay"), (7.8, "right", "Amount You Pay")]
    y = 1.95
    all_lines = []
    for n, (claim_no, lines) in enumerate(claims, 1):
        p.shade(0.7, y, 7.8, y + 0.3, 215)
        p.text(0.8, y + 0.05, "Claim %d of 2     Claim number %s" % (n, claim_no), 9.5, "sans-bold")
        y += 0.45
        for x, al, h in heads:
            p.text(x, y, h, 7.5, "sans-bold", al)
        y += 0.28
        for ln in lines:
            vals = [ln["date"][5:7] + "/" + ln["date"][8:] + "/" + ln["date"][:4], ln["code"], ln["desc"],
                    money(ln["billed"]), money(ln["allowed"]), money(ln["paid"]), money(ln["copay"]), money(ln["owe"])]
            for (x, al, _), v in zip(heads, vals):
                p.text(x, y, v, 8.5, "sans", al)
            y += 0.28
        p.rule(0.8, y, 7.8, y)
        tot = ["Claim total", "", "", money(sum(l["billed"] for l in lines)), money(sum(l["allowed"] for l in lines)),
               money(sum(l["paid"] for l in lines)), money(sum(l["copay"] for l in lines)),
               money(sum(l["owe"] for l in lines))]
        for (x, al, _), v in zip(heads, tot):
            if v:
                p.text(x, y + 0.06, v, 8.5, "sans-bold", al)
        y += 0.7
        all_lines += lines
    claim = {k: sum(l[k] for l in all_lines) for k in ("billed", "allowed", "paid", "owe")}
    p.text(0.7, y + 0.1, "Keep this notice with your records. This is not a bill.", 9)
    truth = eob_truth("Cedar Ridge Pediatrics", "2024-03-04", all_lines, claim)
    return p, truth


def eob_multipage_aurora(dpi=200):
    dates = ["04/02/2024", "04/02/2024", "04/09/2024", "04/09/2024", "04/16/2024", "04/16/2024", "04/23/2024",
             "04/23/2024"]
    lines = []
    for i, d in enumerate(dates):
        if i % 2 == 0:
            lines.append({"shown": d, "code": "97110", "desc": "Therapeutic exercise", "billed": 16500,
                          "allowed": 9800, "paid": 7840, "ded": 0, "coins": 1960, "owe": 1960})
        else:
            lines.append({"shown": d, "code": "97140", "desc": "Manual therapy", "billed": 12000, "allowed": 7000,
                          "paid": 5600, "ded": 0, "coins": 1400, "owe": 1400})
        lines[-1]["date"] = d[6:] + "-" + d[:2] + "-" + d[3:5]
    claim = {k: sum(l[k] for l in lines) for k in ("billed", "allowed", "paid", "owe")}
    heads = [(0.8, "left", "Service Dates"), (2.0, "left", "Code"), (2.7, "left", "Service"),
             (4.9, "right", "Billed"), (5.65, "right", "Allowed"), (6.45, "right", "Paid by Plan"),
             (7.05, "right", "Deductible"), (7.8, "right", "Your Share")]
    pages = []
    for page_no, chunk in ((1, lines[:4]), (2, lines[4:])):
        p = Page(dpi=dpi)
        p.text(0.7, 0.55, "Aurora Benefit Services", 18, "sans-bold")
        p.text(7.8, 0.6, "Explanation of Benefits", 11, "sans-bold", "right")
        p.text(7.8, 0.85, "Page %d of 2" % page_no, 9, align="right")
        y = 1.3
        if page_no == 1:
            p.text(0.7, 1.25, "Member: Dana Okafor      Member ID: ABS-77120-3", 10)
            p.text(0.7, 1.5, "Treating provider: Harborview Physical Therapy", 10)
            p.text(0.7, 1.75, "Claim number: AB-5592013", 10)
            p.text(0.7, 2.05, "Below are the services your plan processed for this claim.", 9)
            y = 2.5
        else:
            p.text(0.7, 1.25, "Claim AB-5592013 (continued)", 10, "sans-bold")
            y = 1.7
        p.rule(0.7, y - 0.06, 7.8, y - 0.06)
        for x, al, h in heads:
            p.text(x, y, h, 8, "sans-bold", al)
        y += 0.32
        for ln in chunk:
            vals = [ln["shown"], ln["code"], ln["desc"], money(ln["billed"]), money(ln["allowed"]), money(ln["paid"]),
                    money(ln["ded"]), money(ln["owe"])]
            for (x, al, _), v in zip(heads, vals):
                p.text(x, y, v, 8.5, "sans", al)
            y += 0.3
        if page_no == 2:
            p.rule(0.7, y, 7.8, y)
            tot = ["Totals", "", "", money(claim["billed"]), money(claim["allowed"]), money(claim["paid"]), money(0),
                   money(claim["owe"])]
            for (x, al, _), v in zip(heads, tot):
                if v:
                    p.text(x, y + 0.08, v, 8.5, "sans-bold", al)
            p.text(0.7, y + 0.7, "Your share is the coinsurance of 20% of the allowed amount.", 9)
        pages.append(p.img)
    for ln in lines:
        ln.pop("coins")  # the table prints no coinsurance column
    truth = eob_truth("Harborview Physical Therapy", "2024-04-02", lines, claim)
    return pages, truth


def eob_typewriter_1988(dpi=200):
    lines = [
        {"date": "1988-12-08", "code": "71020", "billed": 8500, "allowed": 6800, "paid": 5440, "owe": 1360},
        {"date": "1988-12-08", "code": "85022", "billed": 3200, "allowed": 2400, "paid": 1920, "owe": 480},
    ]
    claim = {"billed": 11700, "allowed": 9200, "paid": 7360, "owe": 1840}
    check_sums(lines, claim)
    p = Page(dpi=dpi, mode="RGB")
    f = "mono"
    p.text(0.8, 0.7, "MIDLAND MUTUAL LIFE & HEALTH", 13, "mono-bold")
    p.text(0.8, 0.95, "GROUP CLAIMS OFFICE  - DES MOINES, IOWA", 10, f)
    p.text(0.8, 1.4, "EXPLANATION OF BENEFITS", 12, "mono-bold")
    p.text(0.8, 1.9, "EMPLOYEE: WALTER KOWALSKI        SSN: XXX-XX-4471", 10, f)
    p.text(0.8, 2.1, "PATIENT:  ROSE KOWALSKI          RELATION: SPOUSE", 10, f)
    p.text(0.8, 2.3, "PROVIDER: ST. ANSELM HOSPITAL", 10, f)
    p.text(0.8, 2.5, "CLAIM NO. 88-44120               DATE PAID 011289", 10, f)
    heads = ["DATE  ", "PROC  ", "AMOUNT BILLED", "MAX AMOUNT", "PAYMENT", "AMOUNT YOU PAY"]
    xs = [0.8, 1.65, 2.5, 3.95, 5.2, 6.3]
    for x, h in zip(xs, heads):
        p.text(x, 3.0, h, 10, f)
    p.text(0.8, 3.18, "-" * 68, 10, f)
    y = 3.4
    for ln in lines:
        vals = ["120888", ln["code"], money(ln["billed"]).rjust(10), money(ln["allowed"]).rjust(9),
                money(ln["paid"]).rjust(7), money(ln["owe"]).rjust(10)]
        for x, v in zip(xs, vals):
            p.text(x, y, v, 10, f)
        y += 0.22
    p.text(0.8, y, "-" * 68, 10, f)
    y += 0.22
    vals = ["TOTALS", "", money(claim["billed"]).rjust(10), money(claim["allowed"]).rjust(9),
            money(claim["paid"]).rjust(7), money(claim["owe"]).rjust(10)]
    for x, v in zip(xs, vals):
        if v:
            p.text(x, y, v, 10, f)
    p.text(0.8, y + 0.5, "BENEFITS PAID AT 80% OF THE MAXIMUM AMOUNT.", 10, f)
    img = highlight(p.img, dpi, 5.15, y - 0.03, 7.9, y + 0.2)
    img = highlight(img, dpi, 0.75, 2.27, 3.3, 2.47, (170, 255, 120))
    img = phone_noise(skew(img, -0.8), 88, amount=30, blur=0.7)
    truth = eob_truth("St. Anselm Hospital", "1988-12-08", lines, claim)
    return img, truth


# ---- provider statements, claim form -------------------------------------------------------------

def statement_brookside(dpi=200):
    p = Page(dpi=dpi)
    p.text(0.7, 0.55, "Brookside Pediatrics", 22, "serif-bold")
    p.text(0.7, 0.95, "4417 Alder Street", 10)
    p.text(0.7, 1.15, "Springfield, OR 97477", 10)
    p.text(0.7, 1.35, "Phone (541) 555-0143", 10)
    p.text(7.8, 0.6, "STATEMENT", 16, "sans-bold", "right")
    rows = [("Statement date", "09/02/2024"), ("Account No", "NO-55821"), ("Due date", "09/30/2024")]
    for i, (a, b) in enumerate(rows):
        p.text(5.2, 1.0 + i * 0.25, a, 10, "sans-bold")
        p.text(7.8, 1.0 + i * 0.25, b, 10, align="right")
    p.text(0.7, 2.0, "Patient: Milo Hartley", 10)
    p.text(0.7, 2.25, "Guarantor: Alana Hartley, 92 Fern Court, Springfield, OR 97478", 10)
    p.rule(0.7, 2.7, 7.8, 2.7, 2)
    p.text(0.7, 2.85, "Service date 08/05/2024", 11, "sans-bold")
    items = [("CPT 99392", "Preventive visit, age 1-4", money(21000)),
             ("CPT 73560", "X-ray of knee, 3 views", money(9600))]
    y = 3.2
    for a, b, c in items:
        p.text(0.9, y, a, 10)
        p.text(2.2, y, b, 10)
        p.text(7.6, y, c, 10, align="right")
        y += 0.28
    y += 0.1
    for a, c in (("Total charges", money(30600)), ("Insurance payment 08/28/2024 Pinecrest Assurance", money(-16800)),
                 ("Contractual adjustment", money(-4200))):
        p.text(0.9, y, a, 10)
        p.text(7.6, y, c, 10, align="right")
        y += 0.28
    y += 0.3
    buckets = [("Current", 9600), ("31-60 days", 0), ("61-90 days", 0), ("Over 90 days", 0)]
    p.box(0.7, y, 7.8, y + 0.7)
    for i, (a, c) in enumerate(buckets):
        x = 0.9 + i * 1.3
        p.text(x, y + 0.1, a, 9, "sans-bold")
        p.text(x, y + 0.38, money(c), 10)
    p.text(6.3, y + 0.1, "Amount due", 10, "sans-bold")
    p.text(7.6, y + 0.36, money(9600, True), 13, "sans-bold", "right")
    p.text(0.7, y + 1.1, "Please detach and return the lower part with your payment. Thank you!", 9)
    truth = {"kind": "bill", "provider": "Brookside Pediatrics", "serviceDate": "2024-08-05", "amountDueCents": 9600}
    return p, truth


def statement_valley_imaging(dpi=200):
    p = Page(dpi=dpi)
    p.text(0.7, 0.6, "VALLEY IMAGING CENTER", 18, "sans-bold")
    p.text(0.7, 0.95, "2290 Orchard Parkway, Suite 140  -  Fresno, CA 93720  -  (559) 555-0178", 9)
    p.text(0.7, 1.5, "Statement Date: 07/25/2024", 10)
    p.text(0.7, 1.75, "Account: VIC-0041187", 10)
    p.text(0.7, 2.0, "Patient: Rosa Delgado", 10)
    p.box(5.3, 1.4, 7.8, 2.3)
    p.text(5.45, 1.5, "Please pay this amount", 10, "sans-bold")
    p.text(7.65, 1.9, money(21240, True), 14, "sans-bold", "right")
    heads = [(0.7, "left", "Date of Service"), (1.95, "left", "Description"), (4.3, "left", "CPT"),
             (5.35, "right", "Charges"), (6.1, "right", "Ins. Paid"), (6.95, "right", "Adjustment"),
             (7.8, "right", "Balance")]
    p.shade(0.65, 2.65, 7.85, 2.95)
    for x, al, h in heads:
        p.text(x, 2.7, h, 8.5, "sans-bold", al)
    rows = [("06/18/2024", "MRI lumbar spine w/o contrast", "72148", 185000, 112430, 51330, 21240)]
    y = 3.1
    for d, desc, code, ch, ins, adj, bal in rows:
        for (x, al, _), v in zip(heads, [d, desc, code, money(ch), money(ins), money(adj), money(bal)]):
            p.text(x, y, v, 9, "sans", al)
        y += 0.3
    p.rule(0.7, y + 0.05, 7.8, y + 0.05)
    aging = [("0-30", 21240), ("31-60", 0), ("61-90", 0), ("91+", 0)]
    y += 0.3
    p.text(0.7, y, "Account aging", 9, "sans-bold")
    for i, (a, c) in enumerate(aging):
        p.text(2.0 + i * 1.3, y, a, 9)
        p.text(2.0 + i * 1.3, y + 0.22, money(c), 9)
    p.text(0.7, y + 0.8, "Questions about your bill? Call (559) 555-0178. We accept all major cards.", 9)
    truth = {"kind": "bill", "provider": "Valley Imaging Center", "serviceDate": "2024-06-18",
             "amountDueCents": 21240}
    return p, truth


def claim_form_willamette(dpi=200):
    p = Page(dpi=dpi)
    p.text(0.5, 0.45, "HEALTH INSURANCE CLAIM FORM", 14, "sans-bold")
    p.text(0.5, 0.72, "PICA", 8)
    fields = [
        (0.5, 1.0, 4.2, 1.45, "2. PATIENT'S NAME (Last Name, First Name, Middle Initial)", "HALVORSEN, INGRID M"),
        (4.2, 1.0, 8.0, 1.45, "1a. INSURED'S I.D. NUMBER", "WCP-4471902"),
        (0.5, 1.45, 4.2, 1.9, "5. PATIENT'S ADDRESS (No., Street)", "812 BIRCHWOOD LANE"),
        (4.2, 1.45, 8.0, 1.9, "3. PATIENT'S BIRTH DATE", "04 11 1979"),
        (0.5, 1.9, 4.2, 2.35, "CITY / STATE / ZIP CODE", "EUGENE OR 97401"),
        (4.2, 1.9, 8.0, 2.35, "TELEPHONE (Include Area Code)", "(541) 555-0199"),
        (0.5, 2.35, 8.0, 2.8, "21. DIAGNOSIS OR NATURE OF ILLNESS OR INJURY", "A. S83.241A"),
    ]
    for x0, y0, x1, y1, label, value in fields:
        p.box(x0, y0, x1, y1)
        p.text(x0 + 0.05, y0 + 0.03, label, 6.5)
        p.text(x0 + 0.15, y0 + 0.2, value, 10, "mono")
    p.box(0.5, 2.8, 8.0, 4.2)
    heads = [(0.55, "24. A. DATE(S) OF SERVICE"), (0.55, "From"), (1.45, "To"), (2.35, "B. POS"),
             (2.95, "D. PROCEDURES (CPT/HCPCS)"), (5.0, "E. DX PTR"), (5.8, "F. $ CHARGES"), (7.0, "G. UNITS")]
    p.text(0.55, 2.83, heads[0][1], 6.5)
    for x, h in heads[1:]:
        p.text(x, 3.0, h, 6.5)
    rows = [("08/12/24", "08/12/24", "11", "99214", "A", "185.00", "1"),
            ("08/12/24", "08/12/24", "11", "73562", "A", "142.00", "1")]
    y = 3.25
    for r in rows:
        for x, v in zip((0.6, 1.5, 2.4, 3.0, 5.1, 5.85, 7.1), r):
            p.text(x, y, v, 10, "mono")
        y += 0.35
    p.box(0.5, 4.2, 3.0, 4.65)
    p.text(0.55, 4.23, "25. FEDERAL TAX I.D. NUMBER", 6.5)
    p.text(0.65, 4.4, "93-1180442", 10, "mono")
    p.box(3.0, 4.2, 5.5, 4.65)
    p.text(3.05, 4.23, "28. TOTAL CHARGE", 6.5)
    p.text(3.15, 4.4, "$ 327.00", 10, "mono")
    p.box(5.5, 4.2, 8.0, 4.65)
    p.text(5.55, 4.23, "29. AMOUNT PAID", 6.5)
    p.text(5.65, 4.4, "$ 0.00", 10, "mono")
    p.box(0.5, 4.65, 3.6, 5.6)
    p.text(0.55, 4.68, "31. SIGNATURE OF PHYSICIAN OR SUPPLIER", 6.5)
    p.text(0.65, 5.0, "SIGNED  M OKONKWO MD", 10, "mono")
    p.text(0.65, 5.3, "DATE 08/20/24", 10, "mono")
    p.box(3.6, 4.65, 8.0, 5.6)
    p.text(3.65, 4.68, "33. BILLING PROVIDER INFO & PH #  (541) 555-0110", 6.5)
    p.text(3.75, 4.9, "WILLAMETTE SPORTS MEDICINE", 10, "mono")
    p.text(3.75, 5.1, "1550 FERRY ST", 10, "mono")
    p.text(3.75, 5.3, "EUGENE OR 97401", 10, "mono")
    truth = {"kind": "bill", "provider": "Willamette Sports Medicine", "serviceDate": "2024-08-12"}
    return p, truth


# ---- receipts --------------------------------------------------------------------------------------

def receipt_pharmacy(dpi=200):
    p = Page(width=4.2, height=6.2, dpi=dpi)
    p.text(2.1, 0.3, "GREENLEAF PHARMACY #0412", 11, "mono-bold", "center")
    p.text(2.1, 0.52, "310 Commerce Blvd, Dayton OH 45402", 8, "mono", "center")
    p.text(2.1, 0.7, "(937) 555-0131", 8, "mono", "center")
    p.text(0.25, 1.0, "09/12/2024 14:37   REG 03   TRN 5521", 8, "mono")
    items = [("RX 8830417 AMOXICILLIN 500MG", 2499), ("IBUPROFEN 200MG 100CT", 849), ("ADHESIVE BANDAGES", 425)]
    y = 1.35
    for a, c in items:
        p.text(0.25, y, a, 9, "mono")
        p.text(3.95, y, money(c), 9, "mono", "right")
        y += 0.22
    y += 0.15
    for a, c, face in (("SUBTOTAL", 3773, "mono"), ("SALES TAX 7.25%", 93, "mono"), ("TOTAL", 3866, "mono-bold"),
                       ("VISA TEND", 3866, "mono"), ("CHANGE DUE", 0, "mono")):
        p.text(0.25, y, a, 10 if face == "mono-bold" else 9, face)
        p.text(3.95, y, money(c), 10 if face == "mono-bold" else 9, face, "right")
        y += 0.25
    p.text(2.1, y + 0.3, "YOU SAVED 1.50 WITH REWARDS", 8, "mono", "center")
    p.text(2.1, y + 0.5, "THANK YOU - GET WELL SOON", 8, "mono", "center")
    return p, {"kind": "receipt", "totalCents": 3866}


def receipt_corner_market(dpi=200):
    p = Page(width=5.0, height=5.6, dpi=dpi)
    p.text(2.5, 0.3, "CORNER MARKET", 14, "sans-bold", "center")
    p.text(2.5, 0.6, "88 Linden Ave * Burlington VT 05401", 8.5, "sans", "center")
    p.text(0.3, 0.95, "Qty", 8.5, "sans-bold")
    p.text(0.8, 0.95, "Item", 8.5, "sans-bold")
    p.text(4.7, 0.95, "Amount", 8.5, "sans-bold", "right")
    items = [(2, "Oat milk 1L", 798), (1, "Sourdough loaf", 625), (3, "Apples (lb)", 897), (1, "Coffee beans 12oz", 1499),
             (1, "Cheddar block", 749), (2, "Pasta 1lb", 458), (1, "Olive oil 500ml", 1114)]
    y = 1.2
    for q, a, c in items:
        p.text(0.35, y, str(q), 9)
        p.text(0.8, y, a, 9)
        p.text(4.7, y, money(c), 9, align="right")
        y += 0.24
    total = sum(c for _, _, c in items)
    assert total == 6140
    y += 0.2
    p.text(0.3, y, "TOTAL", 12, "sans-bold")
    p.text(4.7, y, money(total, True), 12, "sans-bold", "right")
    p.text(0.3, y + 0.35, "CASH", 9)
    p.text(4.7, y + 0.35, money(7000), 9, align="right")
    p.text(0.3, y + 0.58, "CHANGE", 9)
    p.text(4.7, y + 0.58, money(7000 - total), 9, align="right")
    p.text(2.5, y + 1.0, "No tax on groceries. Thank you!", 8.5, "sans", "center")
    return p, {"kind": "receipt", "totalCents": total}


# ---- the set ---------------------------------------------------------------------------------------

def unreadable_pages(statement):
    """Two pages no reading can be trusted on: a phone photo taken in the dark with the hand
    moving, and the blank back of a sheet with the front showing through, mirrored and faint."""
    dark = rescale(statement.img, 200, 100).filter(ImageFilter.GaussianBlur(5))
    dark = dark.point(lambda v: 20 + v * 40 // 255)
    dark = phone_noise(dark, 91, amount=30, blur=1.5)
    back = statement.img.transpose(Image.FLIP_LEFT_RIGHT).point(lambda v: 238 + v * 17 // 255)
    back = phone_noise(back.filter(ImageFilter.GaussianBlur(2.5)), 92, amount=6, blur=1.0)
    truth = {"kind": "unreadable", "notRead": True}
    return [(dark, dict(truth, degraded="dark, moved phone photo")),
            (back, dict(truth, degraded="blank back of a sheet, the front showing through"))]


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.rsplit(".", 1)[-1] in ("png", "jpg", "tif", "json"):
            os.remove(os.path.join(OUT, f))

    p, t = eob_summary_northwind()
    save("eob_summary_northwind", [p.img], t, p.dpi)
    img = phone_noise(skew(p.img, 2.5), 7)
    save("eob_summary_northwind_skewed", [img], dict(t, degraded="skew 2.5 degrees, noise, JPEG"), p.dpi, "jpeg", 55)

    p, t = eob_lines_cobalt()
    save("eob_lines_cobalt", [p.img], t, p.dpi)
    save("eob_lines_cobalt_150dpi", [rescale(p.img, 300, 150)],
         dict(t, degraded="150 dpi", ocrLimits={
             "fields": ["line 3 code"],
             "why": "at 150 dpi Tesseract reads J7325 as 37325; brought to 300 dpi it reads J7325"}), 150)
    img = stamp(p.img, p.dpi, 3.6, 2.5, ["RECEIVED", "AUG 09 2024"])
    save("eob_lines_cobalt_stamped", [img], dict(t, degraded="stamp over the table, JPEG"), p.dpi, "jpeg", 60)

    p, t = eob_denial_harbor()
    save("eob_denial_harbor", [p.img], t, p.dpi)
    save("eob_denial_harbor_rotated", [p.img.rotate(90, expand=True)],
         dict(t, degraded="turned by 90 degrees", needsOrientation=True), p.dpi)

    p, t = eob_deductible_summit()
    save("eob_deductible_summit", [p.img], t, p.dpi)
    p, t = eob_remittance_granite()
    save("eob_remittance_granite", [p.img], t, p.dpi)
    p, t = eob_multiclaim_pinecrest()
    save("eob_multiclaim_pinecrest", [p.img], t, p.dpi)
    pages, t = eob_multipage_aurora()
    save("eob_multipage_aurora", pages, t, 200, "tiff")
    img, t = eob_typewriter_1988()
    save("eob_typewriter_1988", [img], dict(t, degraded="typewriter, highlighter, noise, JPEG", ocrLimits={
        "fields": ["planPaid", "line 2 planPaid"],
        "why": "Tesseract reads the payment 19.20 as 19720 and leaves out the highlighted 73.60 of the total row"}),
        200, "jpeg", 60)

    p, t = statement_brookside()
    save("statement_brookside", [p.img], t, p.dpi)
    img = phone_noise(skew(rescale(p.img, 200, 150), -3), 21, amount=25)
    save("statement_brookside_phone", [img], dict(t, degraded="150 dpi, skew 3 degrees, noise, JPEG"), 150, "jpeg", 50)
    (dark, dt), (back, bt) = unreadable_pages(p)
    save("unreadable_dark_photo", [dark], dt, 100, "jpeg", 40)
    save("unreadable_back_of_sheet", [back], bt, 200, "jpeg", 50)
    p, t = statement_valley_imaging()
    save("statement_valley_imaging", [p.img], t, p.dpi)
    p, t = claim_form_willamette()
    save("claim_form_willamette", [p.img], t, p.dpi)

    p, t = receipt_pharmacy()
    save("receipt_pharmacy", [p.img], dict(t, ocrLimits={
        "fields": ["total"],
        "why": "the first page segmentation (--psm 3) drops the amount column; a second pass (--psm 6) reads it"}),
        p.dpi)
    img = phone_noise(skew(rescale(p.img, 200, 150), 2), 33, amount=25)
    save("receipt_pharmacy_phone", [img], dict(t, degraded="150 dpi, skew 2 degrees, noise, JPEG"), 150, "jpeg", 50)
    p, t = receipt_corner_market()
    save("receipt_corner_market", [p.img], t, p.dpi)
    save("receipt_corner_market_150dpi", [rescale(p.img, 200, 150)], dict(t, degraded="150 dpi"), 150)

    total = sum(os.path.getsize(f) for f in written)
    print("%d documents, %.1f MB" % (len(written), total / 1048576))


if __name__ == "__main__":
    main()
