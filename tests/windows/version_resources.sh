#!/usr/bin/env bash
# The Windows programs' resources as Explorer reads them: both carry version information with the
# project's version, the product name, a description and the copyright line, and tallyvex.exe
# carries the game's icon, as brinx.exe does.
# Usage: version_resources.sh <wrestool> <folder of brinx.exe and tallyvex.exe> <version>
set -uo pipefail
WRESTOOL=$1
FOLDER=$2
VERSION=$3
HERE=$(dirname "${BASH_SOURCE[0]}")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

IFS=. read -r major minor patch tweak <<<"$VERSION"
numbers="${major:-0}.${minor:-0}.${patch:-0}.${tweak:-0}"
# program|description
for program in "brinx|Brinx" "tallyvex|Tallyvex, the Brinx high-score editor"; do
    IFS='|' read -r name description <<<"$program"
    expected="file version: $numbers
product version: $numbers
CompanyName: The Brinx developers
FileDescription: $description
FileVersion: $VERSION
InternalName: $name
LegalCopyright: Copyright (C) The Brinx developers
OriginalFilename: $name.exe
ProductName: Brinx
ProductVersion: $VERSION"
    actual=$("$WRESTOOL" -x --raw -t 16 "$FOLDER/$name.exe" | python3 "$HERE/read_version.py") ||
        fail "$name.exe has no readable version information"
    [ "$actual" = "$expected" ] || fail "$name.exe's version information: $(diff <(echo "$expected") <(echo "$actual"))"
    echo "ok: $name.exe carries version $VERSION, \"$description\" and the copyright line"
done

# The icon group 101, which Explorer shows for each program.
brinx_icon=$("$WRESTOOL" -x -t 14 -n 101 "$FOLDER/brinx.exe" | od -An -tx1) && [ -n "$brinx_icon" ] ||
    fail "brinx.exe has no icon 101"
[ "$("$WRESTOOL" -x -t 14 -n 101 "$FOLDER/tallyvex.exe" | od -An -tx1)" = "$brinx_icon" ] ||
    fail "tallyvex.exe does not carry the game's icon"
echo "ok: tallyvex.exe carries the game's icon"
