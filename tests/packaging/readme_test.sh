#!/usr/bin/env bash
# The README's commands, read from its ```sh blocks and run as written, each in a checkout whose
# build/ is this build, with a fresh home folder: `cmake --install build --prefix ~/.local`,
# the installed and the built programs, Tallyvex on the tables the README names (answered with
# 3, Quit). Commands that need root, start the game's window, rebuild or run the whole test suite
# are only named; every other one must end with status 0.
# Usage: readme_test.sh <source folder> <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
SOURCE=$1
BUILD=$2

# A checkout whose build/ holds this build's files (as links) and a table of its own.
CHECKOUT="$WORK/checkout"
mkdir -p "$CHECKOUT/build" "$WORK/home"
ln -s "$SOURCE/scripts" "$CHECKOUT/scripts"
for entry in "$BUILD"/*; do
    ln -s "$entry" "$CHECKOUT/build/"
done
# One entry, "ada" with score 5, peak 7 and two lives, and nine empty slots.
make_table() {
    rm -f "$1"
    { printf 'ada' && head -c 17 /dev/zero && printf '\5\0\0\0\7\0\0\0\2\0\0\0' &&
        head -c 288 /dev/zero; } >"$1"
}
make_table "$CHECKOUT/build/highscores.dat"
mkdir -p "$WORK/home/.local/share/brinx"
make_table "$WORK/home/.local/share/brinx/highscores.dat"

skipped() {
    case $1 in
    "bash scripts/play.sh") echo "it opens the game's window" ;;
    "bash scripts/test.sh") echo "it runs this test suite" ;;
    "cmake --build build --target packages") echo "package_reproducible makes the packages" ;;
    "cmake --install build") echo "it installs for every user" ;;
    su\ * | sudo\ *) echo "it needs root" ;;
    xargs\ *install_manifest.txt | "(cd ~/.local && rmdir "*) echo "install_tree removes an install so" ;;
    wine\ msiexec\ *) echo "windows_installer installs and removes the .msi under Wine" ;;
    *) return 1 ;;
    esac
}

commands=$(awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$SOURCE/README.md")
[ -n "$commands" ] || fail "no \`\`\`sh blocks in the README"
ran=0
while IFS= read -r command; do
    [ -n "$command" ] || continue
    if reason=$(skipped "$command"); then
        echo "skipped: $command ($reason)"
        continue
    fi
    output=$(cd "$CHECKOUT" && printf '3\n' | env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY \
        HOME="$WORK/home" PATH="$WORK/home/.local/bin:$PATH" bash -c "$command" 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "\"$command\" ended with status $status: $output"
    case $command in
    *tallyvex*) grep -q $'^0\tada\t\t5\t\t7\t\t2$' <<<"$output" && grep -q 'Quitting\.\.\.$' <<<"$output" ||
        fail "\"$command\" did not list the table and quit: $output" ;;
    esac
    note "$command"
    ran=$((ran + 1))
done <<<"$commands"
[ "$ran" -ge 3 ] || fail "only $ran of the README's commands ran"
