#!/usr/bin/env bash
# The data folder of a start from the desktop menu, as real, separate users: a folder that belongs
# to another user, or that another user can write to, is never used. The game says why in a
# "Fatal Error" box and ends with status 1, and nothing in the folder changes. A folder writable
# only by its owner's own group is used. Needs root to make the users; skipped (77) otherwise.
# Usage: data_folder_users.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/users.sh"
chmod 755 "$E2E_DIR"
cp "$1" "$E2E_DIR/brinx"
BRINX=$E2E_DIR/brinx

# The player V, another user A, and a group both are in.
SHARED=brinxg$$
make_users "$SHARED"

# A data folder with a table in it, as the case sets it up (with an access list entry when one is
# given); prints its XDG_DATA_HOME.
make_data_folder() {
    local owner=$1 group=$2 mode=$3 acl=${4:-} home=$E2E_DIR/data-$RANDOM
    mkdir -p "$home/brinx"
    printf 'table' >"$home/brinx/highscores.dat"
    chown -R "$owner:$group" "$home/brinx"
    chmod "$mode" "$home/brinx"
    [ -z "$acl" ] || setfacl -m "$acl" "$home/brinx" || fail "setfacl failed"
    echo "$home"
}

# Everything about the folder and what it holds that a start could change.
snapshot() {
    find "$1" -printf '%p %m %u %g %s %T@\n' | LC_ALL=C sort
    getfacl -p "$1" 2>/dev/null
    cat "$1/highscores.dat"
}

# run_as_v DATA_HOME COMMAND...: the command as V, with V's groups, working in DATA_HOME's parent.
run_as_v() {
    local home=$1
    shift
    (cd "$E2E_DIR" && exec env HOME="$home" XDG_DATA_HOME="$home" \
        setpriv --reuid "$V" --regid "$V" --init-groups "$@")
}

# The reason the box gives for the folder under a data home.
reason() {
    case $1 in
    owner) echo "The folder '$2/brinx' for the game's files belongs to another user, who could read and change them." ;;
    writable) echo "Other users can write to the folder '$2/brinx' for the game's files, so they could change them." ;;
    esac
}

# data_case WHAT OWNER GROUP MODE OUTCOME [ACL]: V starts the game on the folder so made, without a
# display, where a box cannot be shown and its title and text go to standard error instead.
# OUTCOME is the reason the box must give (owner, writable), or "used": the game then goes on to
# open its window, which it cannot.
data_case() {
    local what=$1 home before after status said
    home=$(make_data_folder "$2" "$3" "$4" "${6:-}")
    before=$(snapshot "$home/brinx")
    said=$(within 30 run_as_v "$home" env -u DISPLAY -u WAYLAND_DISPLAY "$BRINX" --data-folder \
        2>&1 </dev/null)
    status=$?
    after=$(snapshot "$home/brinx")
    if [ "$5" = used ]; then
        if ! grep -q 'cannot open a window' <<<"$said" || grep -q 'Fatal Error' <<<"$said"; then
            fail "$what: the folder was not used: $said"
        fi
        note "$what: used"
        return
    fi
    [ "$status" = 1 ] || fail "$what: status $status, not 1: $said"
    [ "$said" = "Brinx: Fatal Error: A fatal error has occurred. $(reason "$5" "$home") Program will now close." ] ||
        fail "$what: said \"$said\""
    [ "$before" = "$after" ] || fail "$what: the folder changed:"$'\n'"$before"$'\n'"$after"
    note "$what: \"Fatal Error\" ($5), status 1, the folder untouched"
}

data_case "another user's folder" "$A" "$A" 700 owner
data_case "another user's folder open to all" "$A" "$A" 777 owner
data_case "own folder, world-writable" "$V" "$V" 777 writable
data_case "own folder, sticky and world-writable" "$V" "$V" 1777 writable
data_case "own folder, writable by a group with another member" "$V" "$SHARED" 770 writable
data_case "own folder, writable by another user through its access list" "$V" "$V" 700 writable \
    "user:$A:rwx"
data_case "own folder, writable by the own group alone" "$V" "$V" 770 used
data_case "own private folder" "$V" "$V" 700 used
data_case "own folder, writable by another user's own group" "$V" "$A" 770 writable
retry usermod -aG "$V" "$A" || fail "usermod failed"
data_case "own folder, writable by the own group, which lists another member" "$V" "$V" 770 writable

# The real box under a display: its title, and the game ends with status 1 once it is answered.
xsession_start
home=$(make_data_folder "$A" "$A" 755)
before=$(snapshot "$home/brinx")
GAME_DIR=$E2E_DIR
run_as_v "$home" "$BRINX" --data-folder </dev/null >/dev/null 2>"$E2E_DIR/stderr.log" &
GAME_PID=$!
answer_box "Fatal Error" Return
wait_for_exit 20 || fail "the game did not end after the box"
[ "$GAME_STATUS" = 1 ] || fail "the game ended with status $GAME_STATUS, not 1"
[ "$before" = "$(snapshot "$home/brinx")" ] || fail "the folder changed"
note "under a display: the \"Fatal Error\" box, then status 1, the folder untouched"
