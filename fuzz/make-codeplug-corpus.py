#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_codeplug_file: valid codeplug files and one of each kind of
damage the file tests use. Usage: make-codeplug-corpus.py VALID.dat EDITED.dat OUT_DIR
(VALID from `tarnholm-cli new`, EDITED any other accepted file)."""
import os
import sys

BAND, STAMP, DATA_HEADER, FAT_ENTRY, FAT_CHECK, PAGER_ID = 492, 503, 512, 517, 523, 524


def image_of(text):
    image = bytearray(2048)
    for line in text.splitlines():
        if line.startswith("S1"):
            address = int(line[4:8], 16)
            data = bytes.fromhex(line[8:40])
            image[address:address + 16] = data
    return image


def text_of(image, head, tail):
    lines = [head]
    for address in range(0, 2048, 16):
        body = bytes([0x13, address >> 8, address & 0xFF]) + bytes(image[address:address + 16])
        lines.append("S1" + body.hex().upper() + "%02X" % (0xFF - sum(body) % 256))
    lines.append(tail)
    return "\r\n".join(lines) + "\r\n"


def main():
    valid_path, edited_path, out = sys.argv[1:4]
    valid = open(valid_path, newline="").read()
    edited = open(edited_path, newline="").read()
    lines = valid.split("\r\n")
    head, tail = lines[0], [l for l in lines if l.startswith("S9")][0]
    records = [l for l in lines if l.startswith("S1")]
    image = image_of(valid)

    def edited_image(**changes):
        copy = bytearray(image)
        for offset, value in changes.items():
            at = int(offset[1:])
            copy[at:at + len(value)] = value
        return text_of(copy, head, tail)

    def joined(recs):
        return "\r\n".join([head] + recs + [tail]) + "\r\n"

    changed = list(records)
    r = changed[40]
    changed[40] = r[:20] + ("1" if r[20] == "0" else "0") + r[21:]
    swapped = list(records)
    swapped[5], swapped[9] = swapped[9], swapped[5]
    lower = list(records)
    lower[0] = lower[0][:8] + lower[0][8:12].lower() + lower[0][12:]
    garbage = list(records)
    garbage.insert(3, "garbage line\r\n")
    s1_in_garbage = list(records)
    s1_in_garbage.insert(3, "xxS1")

    cases = {
        "valid.dat": valid,
        "edited.dat": edited,
        "lf-line-ends.dat": valid.replace("\r\n", "\n"),
        "comments-between-records.dat": "; a comment\r\n" + joined(garbage) + "trailing text S0 S9\r\n",
        "empty.dat": "",
        "changed-digit.dat": joined(changed),
        "too-few-records.dat": joined(records[:100]),
        "cut-inside-last-record.dat": joined(records)[: valid.index(records[127]) + 41],
        "swapped-records.dat": joined(swapped),
        "lower-case-digits.dat": joined(lower),
        "s1-between-records.dat": joined(s1_in_garbage),
        "stamp-later.dat": edited_image(o503=b"010210"),
        "stamp-not-digits.dat": edited_image(o503=b"0102A9"),
        "pager-id-flex.dat": edited_image(o524=bytes([0xF0, 0x0F])),
        "pager-id-bad.dat": edited_image(o524=bytes([0x0F, 0x0F])),
        "band-eeprom.dat": edited_image(o492=bytes([0x08])),
        "band-file-error.dat": edited_image(o492=bytes([0x06])),
        "band-group-1.dat": edited_image(o492=bytes([0x22])),
        "no-patch-signature.dat": edited_image(o516=b"X"),
        "bad-fat-check.dat": edited_image(o523=bytes([0x00])),
        "bad-data-checksum.dat": edited_image(o1537=bytes([0x03])),
        "data-area-beyond-image.dat": edited_image(o517=bytes([0xF8, 0x07, 0x10, 0x00])),
    }
    os.makedirs(out, exist_ok=True)
    for name, text in cases.items():
        with open(os.path.join(out, name), "w", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
