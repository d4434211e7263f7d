#!/usr/bin/env python3
"""Writes the hostile cabinets of this folder (run it here to regenerate them).

Each is one uncompressed folder; layout, all integers little-endian: CFHEADER (36 bytes),
one CFFOLDER (8 bytes), the CFFILEs (size, offset in folder, folder 0, DOS date, DOS time,
attributes, name bytes, NUL), the CFDATA blocks (checksum 0 = unchecked, sizes, bytes).
"""
import struct

DATE, TIME = 0x2E85, 0x30E4  # 2003-04-05 06:07:08


def cabinet(entries, file_count=None):
    """entries: (name bytes, data bytes, attributes)."""
    folder = b"".join(d for _, d, _ in entries)
    blocks = [folder[i:i + 32768] for i in range(0, len(folder), 32768)]
    files, offset = b"", 0
    for name, data, attrs in entries:
        files += struct.pack("<IIHHHH", len(data), offset, 0, DATE, TIME, attrs) + name + b"\0"
        offset += len(data)
    files_at = 36 + 8
    data_at = files_at + len(files)
    count = len(entries) if file_count is None else file_count
    body = struct.pack("<IHH", data_at, len(blocks), 0) + files
    for b in blocks:
        body += struct.pack("<IHH", 0, len(b), len(b)) + b
    size = 36 + len(body)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, size, 0, files_at, 0, 3, 1, 1, count, 0, 0x4B52, 0)
    return header + body


def entry(name, data=b"evil\n", attrs=0x20):
    return (name, data, attrs)


GOOD = entry(b"good.txt", b"good\n")

# A second CFFILE hidden after a NUL inside the first entry's name: a reader that stops at
# the NUL finds "..\smuggled.txt" as the next entry.
hidden = struct.pack("<IIHHHH", 5, 5, 0, DATE, TIME, 0x20) + b"..\\smuggled.txt"

CASES = {
    "dotdot.cab": [entry(b"..\\evil.txt"), entry(b"..\\..\\evil2.txt"),
                   entry(b"a\\..\\..\\evil3.txt"), entry(b"sub/../../evil4.txt"), GOOD],
    "leading-backslash.cab": [entry(b"\\evil.txt"), entry(b"\\tmp\\korrix-cab-evil.txt"),
                              entry(b"\\\\server\\share\\evil.txt"), GOOD],
    "drive-letter.cab": [entry(b"C:\\evil.txt"), entry(b"c:evil.txt"), entry(b"Z:..\\evil.txt"), GOOD],
    "absolute-slash.cab": [entry(b"/tmp/korrix-cab-evil.txt"), entry(b"/korrix-cab-evil.txt"), GOOD],
    "control-bytes.cab": [entry(b"bell\x07.txt"), entry(b"new\nline.txt"),
                          entry(b"\x1b[31mred.txt"), entry(b"sub\\\x01\\x.txt"), GOOD],
    "nul-in-name.cab": [entry(b"good.txt\0" + hidden, b"good\nevil\n"), ],
    "utf8-dotdot.cab": [entry("..\\é.txt".encode(), attrs=0xA0), entry("sub\\..\\..\\ü.txt".encode(), attrs=0xA0), GOOD],
    "long-name.cab": [entry(b"\xe9" * 200), GOOD],
    # Planted by the test inside the target: "link" -> a folder outside, "victim.txt" -> a
    # file outside. Neither is followed.
    "symlink-escape.cab": [entry(b"link\\evil.txt"), entry(b"LINK\\evil2.txt"),
                           entry(b"victim.txt", b"replaced\n"), GOOD],
}

for name, entries in CASES.items():
    count = 2 if name == "nul-in-name.cab" else None
    with open(name, "wb") as f:
        f.write(cabinet(entries, count))
