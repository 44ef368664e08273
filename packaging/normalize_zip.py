#!/usr/bin/env python3
"""Rewrites a .zip in place so that it holds nothing of whoever made it, and no time but one.

CPack's .zip stores each entry with its maker's user and group ids (an Info-ZIP Unix extra
field), a time stamp in a second extra field, and a DOS time in the maker's time zone. Rewritten,
every entry keeps its name and its compressed bytes as they were, and carries no extra field, the
given time in UTC, and the mode 0755 (folders and programs) or 0644 (any other file), whatever
the maker's umask. The archive is not compressed again, so the result does not depend on the
Python or zlib this runs with.

Usage: normalize_zip.py <file.zip> <seconds since 1970>
"""
import struct
import sys
import time

LOCAL_HEADER = struct.Struct("<4sHHHHHIIIHH")
CENTRAL_HEADER = struct.Struct("<4sHHHHHHIIIHHHHHII")
END_RECORD = struct.Struct("<4sHHHHIIH")
# Bit 3 of the flags: the sizes and checksum follow the data instead of being in the header.
SIZES_AFTER_DATA = 0x0008
UNIX_VERSION_20 = (3 << 8) | 20
MS_DOS_DIRECTORY = 0x10


def dos_time(seconds):
    """The DOS time and date of a moment, in UTC."""
    t = time.gmtime(seconds)
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def mode_of(name, external):
    """The entry's mode: 0755 for a folder or a program, 0644 otherwise, with the file type."""
    if name.endswith(b"/"):
        return 0o40755
    return 0o100755 if (external >> 16) & 0o111 else 0o100644


def normalize(data, seconds):
    end = data.rindex(b"PK\x05\x06")
    _, _, _, _, count, _, central_at, _ = END_RECORD.unpack_from(data, end)
    dos_clock, dos_date = dos_time(seconds)
    entries = bytearray()
    directory = bytearray()
    at = central_at
    for _ in range(count):
        (signature, _, _, flags, method, _, _, crc, packed, size, name_length, extra_length,
         comment_length, _, internal, external, local_at) = CENTRAL_HEADER.unpack_from(data, at)
        if signature != b"PK\x01\x02" or 0xFFFFFFFF in (packed, size, local_at):
            sys.exit("normalize_zip: not a plain .zip (or a ZIP64 one)")
        name = data[at + CENTRAL_HEADER.size:at + CENTRAL_HEADER.size + name_length]
        at += CENTRAL_HEADER.size + name_length + extra_length + comment_length
        local = LOCAL_HEADER.unpack_from(data, local_at)
        start = local_at + LOCAL_HEADER.size + local[9] + local[10]
        flags &= ~SIZES_AFTER_DATA
        offset = len(entries)
        entries += LOCAL_HEADER.pack(b"PK\x03\x04", 20, flags, method, dos_clock, dos_date, crc,
                                     packed, size, name_length, 0)
        entries += name + data[start:start + packed]
        mode = mode_of(name, external)
        attributes = (mode << 16) | (MS_DOS_DIRECTORY if name.endswith(b"/") else 0)
        directory += CENTRAL_HEADER.pack(b"PK\x01\x02", UNIX_VERSION_20, 20, flags, method,
                                         dos_clock, dos_date, crc, packed, size, name_length, 0,
                                         0, 0, internal, attributes, offset)
        directory += name
    end_record = END_RECORD.pack(b"PK\x05\x06", 0, 0, count, count, len(directory), len(entries),
                                 0)
    return bytes(entries + directory + end_record)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: normalize_zip.py <file.zip> <seconds since 1970>")
    path, seconds = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as archive:
        data = archive.read()
    rewritten = normalize(data, seconds)
    with open(path, "wb") as archive:
        archive.write(rewritten)


if __name__ == "__main__":
    main()
