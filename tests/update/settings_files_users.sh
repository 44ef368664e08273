#!/usr/bin/env bash
# The update check's settings file as real, separate users, in a shared sticky folder (like /tmp)
# where the player V starts the game. V's own link named check_for_updates.txt is followed: to a
# file not made yet, the first start asks and makes the file where the link points, as a dotfile
# manager expects; to /dev/null, it reads as empty, so the check is off and nothing is asked. A
# link or pipe that another user A left under that name ends the start at once with the "Fatal
# Error" box and status 1, with nothing asked and nothing made where the link points. V's own
# settings file that V may write but not read (mode 0200) is asked about, as the first start opens
# the file for writing, and the answer is written over it in place.
# Needs root to make the users; skipped (77) otherwise.
# Usage: settings_files_users.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/users.sh"
chmod 755 "$E2E_DIR"
cp "$1" "$E2E_DIR/brinx"
BRINX=$E2E_DIR/brinx
make_users

# V's own private folder, its home, where V's dotfiles lie.
V_HOME=$E2E_DIR/home-v
mkdir -m 700 "$V_HOME"
chown "$V:$V" "$V_HOME"
TARGET=$V_HOME/dotfiles/check_for_updates.txt

as_user() {
    local user=$1
    shift
    setpriv --reuid "$user" --regid "$user" --init-groups "$@"
}

# plant WHO KIND: WHO (V or A) leaves check_for_updates.txt in the game's folder: a link to
# $TARGET, not made yet (dangling), a link to /dev/null (null) or a pipe (pipe).
plant() {
    local name=$GAME_DIR/check_for_updates.txt
    case $2 in
    dangling) as_user "$1" ln -s "$TARGET" "$name" ;;
    null) as_user "$1" ln -s /dev/null "$name" ;;
    pipe) as_user "$1" mkfifo -m 666 "$name" ;;
    esac || fail "could not plant $2 as $1"
}

# settings_case WHAT WHO KIND OUTCOME: V starts the game in a fresh shared sticky folder where WHO
# planted KIND. OUTCOME: "asked" (the question comes; its No is written where the link points,
# the link stays, the game starts), "off" (the game starts with nothing asked), "fatal" (the
# "Fatal Error" box, status 1, nothing made where a link points).
settings_case() {
    local what=$1 who=$2 kind=$3 outcome=$4 before
    rm -rf "$E2E_DIR/game" "$V_HOME/dotfiles"
    as_user "$V" mkdir -m 700 "$V_HOME/dotfiles"
    make_game_folder none
    chmod 1777 "$GAME_DIR"
    plant "${!who}" "$kind"
    before=$(stat -c '%F %U %N' "$GAME_DIR/check_for_updates.txt")
    start_game env HOME="$V_HOME" setpriv --reuid "$V" --regid "$V" --init-groups "$BRINX"
    case $outcome in
    asked | off)
        if [ "$outcome" = asked ]; then
            answer_box "Check For Updates" Escape
        fi
        WIN=$(wait_for_window Brinx) || fail "$what: no Brinx window"
        wait_until 20 head_is_grey || fail "$what: the game did not start"
        stop_game
        ;;
    fatal)
        answer_box "Fatal Error" Return
        wait_for_exit 20 || fail "$what: the game did not end after the \"Fatal Error\" box"
        [ "$GAME_STATUS" = 1 ] || fail "$what: status $GAME_STATUS, not 1"
        ;;
    esac
    [ "$(stat -c '%F %U %N' "$GAME_DIR/check_for_updates.txt")" = "$before" ] ||
        fail "$what: check_for_updates.txt changed: $(stat -c '%F %U %N' "$GAME_DIR/check_for_updates.txt")"
    if [ "$outcome" = asked ]; then
        [ "$(cat "$TARGET")" = 0 ] && [ "$(stat -c '%s %U' "$TARGET")" = "1 $V" ] ||
            fail "$what: where the link points: $(stat -c '%s %U' "$TARGET" 2>&1) $(cat "$TARGET" 2>&1)"
    else
        [ ! -e "$TARGET" ] || fail "$what: a file was made where the link points"
    fi
    [ -z "$(find "$GAME_DIR" "$V_HOME/dotfiles" -name 'check_for_updates.txt.*')" ] ||
        fail "$what: files left beside the settings file"
    note "$what: $outcome"
}

xsession_start
settings_case "V's own link to a file not made yet" V dangling asked
settings_case "V's own link to /dev/null" V null off
settings_case "A's link to a file of V's not made yet" A dangling fatal
settings_case "A's pipe" A pipe fatal

# V's own write-only settings file: the question comes, and its No is written over the file in
# place, which stays V's, mode 0200, holding "0" alone; it cannot be read back, so the check is
# off for this start and the game starts.
rm -rf "$E2E_DIR/game"
make_game_folder none
chmod 1777 "$GAME_DIR"
(cd "$GAME_DIR" && as_user "$V" sh -c 'printf 1xyz >check_for_updates.txt && chmod 200 check_for_updates.txt') ||
    fail "could not make V's write-only settings file"
start_game env HOME="$V_HOME" setpriv --reuid "$V" --regid "$V" --init-groups "$BRINX"
answer_box "Check For Updates" Escape
WIN=$(wait_for_window Brinx) || fail "write-only: no Brinx window"
wait_until 20 head_is_grey || fail "write-only: the game did not start"
stop_game
[ "$(stat -c '%a %U %s' "$GAME_DIR/check_for_updates.txt")" = "200 $V 1" ] &&
    [ "$(cat "$GAME_DIR/check_for_updates.txt")" = 0 ] ||
    fail "write-only: $(stat -c '%a %U %s' "$GAME_DIR/check_for_updates.txt") $(cat "$GAME_DIR/check_for_updates.txt")"
[ -z "$(find "$GAME_DIR" -name 'check_for_updates.txt.*')" ] ||
    fail "write-only: files left beside the settings file"
note "V's own write-only settings file: asked, the answer written in place"
