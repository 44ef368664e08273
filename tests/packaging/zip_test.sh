#!/usr/bin/env bash
# The Windows .zip that CPack makes of the cross-build: one folder named like the archive holding
# both programs, the update script and a readme with Windows line ends, and nothing else, with
# nothing of whoever packed it: no extra field (CPack's holds the packer's user and group ids),
# programs 0755 and other files 0644. Both
# programs load at a random address anywhere in the 64-bit range (ASLR with high entropy) and
# never run their data (DEP).
# Usage: zip_test.sh <cmake> <cpack> <CPackConfig.cmake of the Windows build>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
CMAKE=$1
make_package "$2" "$3" zip
ZIP=$PACKAGE
TOP=$(basename "$ZIP" .zip)

diff -u <(printf "$TOP/%s\n" brinx.exe checkpy3.py readme.txt tallyvex.exe) \
    <("$CMAKE" -E tar tf "$ZIP" | grep -v '/$' | LC_ALL=C sort) ||
    fail "the .zip does not hold exactly the programs, the update script and the readme"
note "$TOP/ holds brinx.exe, tallyvex.exe, checkpy3.py and readme.txt"

# Each entry as "mode, length of its extra fields, name".
entries=$(python3 - "$ZIP" <<'PY'
import sys, zipfile
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print(oct(entry.external_attr >> 16), len(entry.extra), entry.filename)
PY
) || fail "python3 cannot read $ZIP"
wrong=$(awk '$2 != 0 || $1 != ($3 ~ /\.exe$/ ? "0o100755" : "0o100644")' <<<"$entries")
[ -z "$wrong" ] || fail "entries with extra fields or other modes than 0755 and 0644:"$'\n'"$wrong"
note "no entry carries its packer's ids; programs 0755, other files 0644"

mkdir "$WORK/x" && (cd "$WORK/x" && "$CMAKE" -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
for exe in brinx.exe tallyvex.exe; do
    [ "$(head -c 2 "$WORK/x/$TOP/$exe")" = MZ ] || fail "$exe is not a Windows program"
done
grep -q '^def checkVersion(' "$WORK/x/$TOP/checkpy3.py" || fail "the update script has no checkVersion"
! grep -qv $'\r$' "$WORK/x/$TOP/readme.txt" && grep -q checkpy3.py "$WORK/x/$TOP/readme.txt" ||
    fail "readme.txt lacks Windows line ends or does not name the update script"
note "Windows programs, the update script and a readme with Windows line ends"

README="$(dirname "${BASH_SOURCE[0]}")/../../README.md"
grep -qF "build/packages/$TOP.zip" "$README" && grep -qF "\`$TOP\\\`" "$README" ||
    fail "the README does not name $TOP.zip and its folder $TOP\\"
note "the README names $TOP.zip and its folder"

OBJDUMP=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
for exe in brinx.exe tallyvex.exe; do
    header=$("$OBJDUMP" -p "$WORK/x/$TOP/$exe") || fail "objdump cannot read $exe"
    for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
        grep -q "^[[:space:]]*$flag\$" <<<"$header" || fail "$exe lacks $flag"
    done
done
note "both programs with ASLR (high entropy) and DEP"
