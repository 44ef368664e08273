#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk, the Shell Link format) starts, one field a line:
"target: ...", "arguments: ...", "working folder: ...", "icon: ...", "icon index: ..."; fields the
shortcut does not hold are left out.
Usage: read_shortcut.py <file.lnk>"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def c_string(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def main():
    data = open(sys.argv[1], "rb").read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C:
        sys.exit("not a shortcut: " + sys.argv[1])
    flags, = struct.unpack_from("<I", data, 20)
    icon_index, = struct.unpack_from("<i", data, 56)
    offset = header_size
    if flags & HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    if flags & HAS_LINK_INFO:
        link_info_size, = struct.unpack_from("<I", data, offset)
        local_base_path, = struct.unpack_from("<I", data, offset + 16)
        if local_base_path:
            print("target: " + c_string(data, offset + local_base_path))
        offset += link_info_size
    names = [(HAS_NAME, None), (HAS_RELATIVE_PATH, None), (HAS_WORKING_DIR, "working folder"),
             (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon")]
    unit = 2 if flags & IS_UNICODE else 1
    for flag, name in names:
        if not flags & flag:
            continue
        count, = struct.unpack_from("<H", data, offset)
        raw = data[offset + 2:offset + 2 + count * unit]
        offset += 2 + count * unit
        if name:
            # Some writers count the terminating NUL too.
            text = raw.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0")
            print(f"{name}: {text}")
    if flags & HAS_ICON_LOCATION:
        print(f"icon index: {icon_index}")


main()
