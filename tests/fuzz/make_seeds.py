#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into seeds/<fuzzer>/, one meaningful case a file.

Run it again after changing a case; the seeds are kept in the repository, so a build never runs it.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def entry(name, score, peak, lives):
    return name.ljust(20, b"\0")[:20] + struct.pack("<iii", score, peak, lives)


SAMPLE = b"".join([
    entry(b"alice\0zzzz", 50, 60, 3), entry(b"bartholomew", 40, 45, 2),
    entry(b"carol123", 30, 31, 1), entry(b"", 0, 0, 0),
    entry(b"dave", -5, 0, -1), entry(b"ABCDEFGHIJKLMNOPQRST", 20, 21, 0),
    entry(b"evelyn7", 10, 12, 3), entry(b"", 7, 8, 9),
    entry(b"frank", 5, 5, 1), entry(b"gina", 1, 1, 0),
])
TIES = b"".join(entry(b"TIE%d" % i, 7, 7, 3) for i in range(10))
EXTREMES = entry(b"MAX", 2**31 - 1, 2**31 - 1, 2**31 - 1) * 5 + entry(b"MIN", -2**31, -2**31, -2**31) * 5

SCORE_FILES = {
    "empty": b"",
    "sample_table": SAMPLE,
    "short_table": SAMPLE[:100],
    "one_record": SAMPLE[:32],
    "ten_bytes_behind": SAMPLE + b"0123456789",
    "all_tied": TIES,
    "extreme_numbers": EXTREMES,
    "unterminated_names": b"\xff" * 320,
}

# Tallyvex: how the name is given (0 argument, 1 prompt, 2 prompt after two arguments), what is on
# disk (0 file, 1 missing, 2 folder, 3 link to a file, 4 FIFO) and the white space after a typed
# name (0 line end, 1 space, 2 tab, 3 carriage return), then the file's length, its bytes and the
# input.
def session(given, disk, file_bytes, typed, end=0):
    mode = given | disk << 2 | end << 6
    return bytes([mode]) + struct.pack("<H", len(file_bytes)) + file_bytes + typed


SESSIONS = {
    "quit": session(0, 0, SAMPLE, b"3\n"),
    "remove_last": session(0, 0, SAMPLE, b"1\n9\n"),
    "remove_after_refused_ids": session(1, 0, SAMPLE, b"1\n-1\n10\nx\n0\n"),
    "change_everything_name_and_score_on_one_line": session(0, 0, SAMPLE, b"2\n3\n4\nNEWNAME 42\n7\n"),
    "long_name_and_bad_numbers": session(2, 0, SAMPLE, b"2\n5\n1 ABCDEFGHIJKLMNOP\n", end=1),
    "score_out_of_range_then_typed": session(0, 0, SAMPLE[:50], b"2\n0\n2\n99999999999\nabc\n-7\n"),
    "invalid_menu_entries": session(0, 0, SAMPLE, b"7\nq\n\n2\n1\n5\n"),
    "input_ends_at_new_lives": session(0, 3, SAMPLE, b"2\n1\n3\n"),
    "missing_file_at_prompt": session(1, 1, b"", b"", end=2),
    "missing_file_as_argument": session(0, 1, b"", b"\n"),
    "folder": session(0, 2, b"", b"x"),
    "short_file_through_link": session(1, 3, SAMPLE[:40], b"1\n0\n", end=3),
    "fifo": session(0, 4, b"", b"1\n0\n"),
}

# Keyboard: two bytes an event: 0 key down, 1 key up, 2 system key down, 3 system key up, 4 frame
# after the value's milliseconds, 5 activation (odd value: minimised), 6 resize, 7 frame.
def down(key): return bytes([0, key])
def up(key): return bytes([1, key])
def press(key): return down(key) + frame(0) + up(key) + frame(0)
def frame(ms): return bytes([4, ms])

UP, DOWN, RIGHT, LEFT, ENTER, ESCAPE, BACK, SPACE = 38, 40, 39, 37, 13, 27, 8, 32
TO_THE_WALL = press(UP) + frame(64) * 16

KEYBOARD = {
    "game_over_submit_view_quit": TO_THE_WALL + press(ord("A")) + press(ord("B")) + press(ord("7"))
    + press(SPACE) + press(BACK) + press(ENTER) + press(DOWN) + press(ENTER) + press(ESCAPE)
    + press(DOWN) + press(ENTER),
    "turns_in_one_frame": down(UP) + down(LEFT) + down(RIGHT) + down(DOWN) + frame(0)
    + up(UP) + up(LEFT) + frame(64) + down(UP) + frame(64) * 4,
    "escape_holds_the_crawler": down(ESCAPE) + frame(0) + press(LEFT) + frame(64) * 3 + up(ESCAPE)
    + frame(0) + press(ESCAPE) + frame(64) * 3,
    "typing_during_play_and_a_full_name": press(UP) + (down(ord("Z")) + down(ord("0")) + down(SPACE)
                                                       + frame(10)) * 6 + press(BACK),
    "new_game_after_game_over": TO_THE_WALL + press(UP) + press(UP) + press(ENTER) + press(LEFT)
    + frame(64) * 3,
    "minimised_and_resized": press(UP) + bytes([5, 1]) + frame(64) + bytes([5, 0, 6, 200])
    + frame(64),
    "system_keys_and_wide_parameters": bytes([2, 115, 3, 115, 8 | 0, UP, 4, 64, 8 | 1, UP]) + frame(64),
}


def write(folder, cases):
    target = HERE / "seeds" / folder
    target.mkdir(parents=True, exist_ok=True)
    for name, data in cases.items():
        (target / name).write_bytes(data)


write("score_file", SCORE_FILES)
write("tallyvex", SESSIONS)
write("keyboard", KEYBOARD)
