#!/usr/bin/env python3
"""Writes the PDF fixtures of the PDF viewer's tests, byte by byte (no PDF library involved).

three-pages.pdf    three Letter pages of text, a nested outline (one entry through a GoTo action),
                   on page 1 a go-to link to page 3 and a URI link
no-outline.pdf     one page, no outline
locked.pdf         three-pages.pdf's content under a user password (RC4, 40 bits)
truncated.pdf      the first 120 bytes of three-pages.pdf
zero-pages.pdf     a page tree without pages
zero-size-page.pdf one page whose media box has no area

Run from this folder: python3 make_fixtures.py
"""
import hashlib
import struct

PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def write_pdf(path, objects, root=1, trailer_extra=b""):
    """objects: list of bytes, object i+1 is objects[i]."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, root, trailer_extra, xref)
    with open(path, "wb") as f:
        f.write(out)
    return bytes(out)


def stream(content):
    return b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"


def text_page(lines):
    ops = b"BT /F1 24 Tf 72 700 Td 30 TL\n"
    for line in lines:
        ops += b"(" + line + b") Tj T*\n"
    return ops + b"ET\n"


def three_pages():
    # 1 catalog, 2 pages, 3-5 pages, 6-8 contents, 9 font, 10 outline root, 11-15 outline items,
    # 16 go-to link, 17 URI link
    objs = [None] * 17
    objs[0] = b"<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /PageMode /UseOutlines >>"
    objs[1] = b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"
    res = b"/Resources << /Font << /F1 9 0 R >> >>"
    objs[2] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + res + \
        b" /Contents 6 0 R /Annots [16 0 R 17 0 R] >>"
    objs[3] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + res + b" /Contents 7 0 R >>"
    objs[4] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + res + b" /Contents 8 0 R >>"
    objs[5] = stream(text_page([b"Chapter One apple", b"Go to page three", b"Visit the web"]))
    objs[6] = stream(text_page([b"Chapter Two banana"]))
    objs[7] = stream(text_page([b"Chapter Three Apple pineapple"]))
    objs[8] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    # Outline: Part A (p1) [Section A.1 (p2), Section A.2 (p3) [Deep (p3)]], Part B (GoTo p3)
    objs[9] = b"<< /Type /Outlines /First 11 0 R /Last 15 0 R /Count 5 >>"
    objs[10] = b"<< /Title (Part A) /Parent 10 0 R /Next 15 0 R /First 12 0 R /Last 13 0 R /Count 3 " \
        b"/Dest [3 0 R /XYZ 0 792 0] >>"
    objs[11] = b"<< /Title (Section A.1) /Parent 11 0 R /Next 13 0 R /Dest [4 0 R /XYZ 0 792 0] >>"
    objs[12] = b"<< /Title (Section A.2) /Parent 11 0 R /Prev 12 0 R /First 14 0 R /Last 14 0 R /Count 1 " \
        b"/Dest [5 0 R /XYZ 0 792 0] >>"
    objs[13] = b"<< /Title (Deep) /Parent 13 0 R /Dest [5 0 R /Fit] >>"
    objs[14] = b"<< /Title (Part B) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D [5 0 R /Fit] >> >>"
    # Links over the second and third lines of page 1 (baselines 670 and 640).
    objs[15] = b"<< /Type /Annot /Subtype /Link /Rect [72 662 300 690] /Border [0 0 0] " \
        b"/Dest [5 0 R /XYZ 0 792 0] >>"
    objs[16] = b"<< /Type /Annot /Subtype /Link /Rect [72 632 300 660] /Border [0 0 0] " \
        b"/A << /S /URI /URI (http://example.com/) >> >>"
    return objs


def main():
    data = write_pdf("three-pages.pdf", three_pages())
    with open("truncated.pdf", "wb") as f:
        f.write(data[:120])

    write_pdf("no-outline.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        stream(text_page([b"No outline here"])),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])

    write_pdf("zero-pages.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [] /Count 0 >>",
    ])

    write_pdf("zero-size-page.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Contents 4 0 R >>",
        stream(b"0 0 m 10 10 l S\n"),
    ])

    # Standard security handler, revision 2: user password "secret", owner password "owner".
    file_id = hashlib.md5(b"orvanta-locked-fixture").digest()
    user = (b"secret" + PAD)[:32]
    owner = (b"owner" + PAD)[:32]
    o_value = rc4(hashlib.md5(owner).digest()[:5], user)
    perms = struct.pack("<i", -44)
    key = hashlib.md5(user + o_value + perms + file_id).digest()[:5]
    u_value = rc4(key, PAD)
    objs = three_pages()
    objs.append(b"<< /Filter /Standard /V 1 /R 2 /O <" + o_value.hex().encode() + b"> /U <" +
                u_value.hex().encode() + b"> /P -44 >>")
    write_pdf("locked.pdf", objs, trailer_extra=b"/Encrypt %d 0 R /ID [<%s> <%s>] " % (
        len(objs), file_id.hex().encode(), file_id.hex().encode()))


if __name__ == "__main__":
    main()
