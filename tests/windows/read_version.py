#!/usr/bin/env python3
"""Prints a Windows program's version resource (VS_VERSIONINFO, as `wrestool -x --raw -t 16`
extracts it, read from standard input), one field a line: "file version: a.b.c.d",
"product version: a.b.c.d", then each string of its string tables as "<name>: <value>"."""
import struct
import sys

FIXED_SIGNATURE = 0xFEEF04BD


def key_and_value(data, offset):
    """The key of the block at offset, and the offset of its value (4-byte aligned)."""
    end = offset + 6
    while data[end:end + 2] != b"\0\0":
        end += 2
    key = data[offset + 6:end].decode("utf-16-le")
    return key, (end + 2 + 3) & ~3


def walk(data, offset, limit):
    """Each block from offset to limit: (key, length, value length, type, value offset)."""
    while offset + 6 <= limit:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key, value = key_and_value(data, offset)
        yield key, offset, length, value_length, kind, value
        offset = (offset + length + 3) & ~3


def version(high, low):
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def main():
    data = sys.stdin.buffer.read()
    length, value_length, _ = struct.unpack_from("<HHH", data, 0)
    key, value = key_and_value(data, 0)
    if key != "VS_VERSION_INFO" or value_length < 52:
        sys.exit("no VS_VERSION_INFO")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, value)
    if signature != FIXED_SIGNATURE:
        sys.exit("no VS_FIXEDFILEINFO")
    print("file version: " + version(file_ms, file_ls))
    print("product version: " + version(product_ms, product_ls))
    children = (value + value_length + 3) & ~3
    for key, offset, block_length, _, _, first in walk(data, children, length):
        if key != "StringFileInfo":
            continue
        for _, table, table_length, _, _, strings in walk(data, first, offset + block_length):
            for name, _, _, characters, _, text in walk(data, strings, table + table_length):
                print(f"{name}: " + data[text:text + 2 * characters].decode("utf-16-le").rstrip("\0"))


main()
