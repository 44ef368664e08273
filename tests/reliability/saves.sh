#!/usr/bin/env bash
# Tries to break the high-score saves of the built programs, the way docs/reliability.md tells:
# saves killed at random moments, pairs of saves at once, files of every size, pipes, tables
# shared between users, links planted by another user, access lists, a file-size limit, a full
# disk, and the game's real window with a pipe for its table. Each check prints one line (a line
# per case for attacks and acl) "ok: ...", "FAIL: ..." or "skipped: ..."; the exit status is the
# number of failures. The test command runs attacks, acl and file-size; the others take minutes,
# or need root (other users, a small tmpfs) or a display server.
#
# Usage: saves.sh <build folder> [check...]
#   checks: kills [count]  pairs [count]  sizes  pipe  shared  attacks  acl  file-size  full-disk
#           game-pipe  (all of them, with 2000 kills and 2000 pairs, when none is named)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
# A Tallyvex that refused its file ends before it has read all its answers.
trap '' PIPE
BUILD=$(realpath "$1")
shift
TALLYVEX=$BUILD/tallyvex
BRINX=$BUILD/brinx
# Every user may enter the work folder, so that the checks can run the program as other users.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-saves.XXXXXX")
chmod 755 "$WORK"
cp "$TALLYVEX" "$WORK/tallyvex"
TALLYVEX=$WORK/tallyvex
FAILURES=0
# Real users made for the checks between users, removed at the end.
MADE_USERS=()
MADE_GROUP=""
# The system's setting for links in sticky folders, put back after the attacks.
PROTECTED_SYMLINKS=""
clean_up() {
    [ -n "$PROTECTED_SYMLINKS" ] && sysctl -q -w fs.protected_symlinks="$PROTECTED_SYMLINKS"
    mountpoint -q "$WORK/disk" && umount "$WORK/disk"
    rm -rf "$WORK"
    local user
    for user in "${MADE_USERS[@]}"; do retry userdel "$user"; done
    [ -n "$MADE_GROUP" ] && retry groupdel "$MADE_GROUP"
}
trap clean_up EXIT

ok() { echo "ok: $*"; }
failed() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

# The same 700 bytes in every run, so that a failure can be replayed.
BLOB=$WORK/blob
seq -f '%04g' 0 174 | tr -d '\n' >"$BLOB"

# table FILE: a 320-byte table from the blob
table() { head -c 320 "$BLOB" >"$1"; }

# whole_table FILE ORIGINAL: FILE is ORIGINAL with at most entry 0's score (bytes 20..23) changed.
whole_table() {
    [ "$(stat -c %s "$1")" = 320 ] &&
        cmp -s <(head -c 20 "$1") <(head -c 20 "$2") &&
        cmp -s <(tail -c 296 "$1") <(tail -c 296 "$2")
}

# score FILE: entry 0's score as a number
score() { od -An -t d4 -j 20 -N 4 "$1" | tr -d ' '; }

# set_score FILE SCORE [USER...]: Tallyvex changes entry 0's score; prints its exit status
set_score() {
    local file=$1 value=$2
    shift 2
    printf '2\n0\n2\n%s\n' "$value" | "$@" "$TALLYVEX" "$file" >/dev/null 2>&1
    echo $?
}

leftovers() { find "$(dirname "$1")" -maxdepth 1 -name "$(basename "$1").save-*" | wc -l; }

check_kills() {
    local count=${1:-2000} file=$WORK/kills/highscores.dat killed=0 torn=0 left=0 most=0
    mkdir -p "$WORK/kills"
    table "$file"
    cp "$file" "$WORK/kills.original"
    for i in $(seq 1 "$count"); do
        printf '2\n0\n2\n%s\n' "$i" | "$TALLYVEX" "$file" >/dev/null 2>&1 &
        local pid=$!
        sleep "0.00$((RANDOM % 6))"
        kill -9 "$pid" 2>/dev/null
        # The shell's note of the killed job goes nowhere.
        { wait "$pid"; } 2>/dev/null
        [ $? = 137 ] && killed=$((killed + 1))
        whole_table "$file" "$WORK/kills.original" || torn=$((torn + 1))
        left=$(leftovers "$file")
        [ "$left" -gt "$most" ] && most=$left
    done
    set_score "$file" 1 >/dev/null
    left=$(leftovers "$file")
    local summary="$count saves, $killed killed mid-run, $torn torn files, at most $most leftover(s) at once, $left after the next save"
    if [ "$torn" = 0 ] && [ "$left" = 0 ]; then ok "kill -9: $summary"; else failed "kill -9: $summary"; fi
}

check_pairs() {
    local count=${1:-2000} file=$WORK/pairs/highscores.dat bad=0
    mkdir -p "$WORK/pairs"
    table "$file"
    cp "$file" "$WORK/pairs.original"
    for i in $(seq 1 "$count"); do
        set_score "$file" "$i" >"$WORK/pairs/a" &
        set_score "$file" "-$i" >"$WORK/pairs/b" &
        wait
        local value
        value=$(score "$file")
        if [ "$(cat "$WORK/pairs/a")$(cat "$WORK/pairs/b")" != 00 ] ||
            ! whole_table "$file" "$WORK/pairs.original" ||
            { [ "$value" != "$i" ] && [ "$value" != "-$i" ]; } || [ "$(leftovers "$file")" != 0 ]; then
            bad=$((bad + 1))
        fi
    done
    if [ "$bad" = 0 ]; then ok "concurrent saves: $count pairs, each left one whole table of the two and nothing beside"; else failed "concurrent saves: $bad of $count pairs went wrong"; fi
}

check_sizes() {
    local file=$WORK/sizes.dat expected=$WORK/sizes.expected bad=""
    for size in $(seq 0 700); do
        head -c "$size" "$BLOB" >"$file"
        local kept=$((size < 320 ? size : 320))
        { head -c "$kept" "$BLOB"; head -c $((320 - kept)) /dev/zero; } >"$expected"
        printf '\x07\x00\x00\x00' | dd of="$expected" bs=1 seek=20 conv=notrunc status=none
        if [ "$(set_score "$file" 7)" != 0 ] || ! cmp -s "$file" "$expected"; then
            bad="$bad $size"
        fi
    done
    if [ -z "$bad" ]; then ok "file sizes 0..700: each loaded as far as it goes and saved as exactly 320 bytes"; else failed "file sizes:$bad"; fi
}

check_pipe() {
    local fifo=$WORK/pipe.dat output status
    mkfifo "$fifo"
    output=$(within 10 "$TALLYVEX" "$fifo" </dev/null)
    status=$?
    if [ "$status" = 1 ] && [ "$output" = "Could not open file: $fifo" ] && [ -p "$fifo" ]; then
        ok "pipe: Tallyvex says it cannot open it and ends at once"
    else
        failed "pipe: Tallyvex ended with $status (124: still waiting after 10 s), said '$output'"
    fi
}

# shared_case WHAT FOLDER-MODE FOLDER-GROUP OWNER:GROUP MODE LINK SAVER-SETPRIV EXPECTED-STATUS
shared_case() {
    local what=$1 folder=$WORK/shared-$RANDOM
    mkdir "$folder"
    chown "0:$3" "$folder"
    chmod "$2" "$folder"
    table "$folder/highscores.dat"
    cp "$folder/highscores.dat" "$WORK/shared.original"
    chown "$4" "$folder/highscores.dat"
    chmod "$5" "$folder/highscores.dat"
    [ "$6" = link ] && ln "$folder/highscores.dat" "$folder/other.dat"
    local before status after
    before=$(stat -c '%u:%g %a' "$folder/highscores.dat")
    # shellcheck disable=SC2086
    status=$(set_score "$folder/highscores.dat" 42 setpriv $7)
    after=$(stat -c '%u:%g %a' "$folder/highscores.dat")
    local content=changed
    cmp -s "$folder/highscores.dat" "$WORK/shared.original" && content=unchanged
    [ "$6" = link ] && ! cmp -s "$folder/highscores.dat" "$folder/other.dat" && content="$content, other name differs"
    local summary="$what: status $status, $before -> $after, table $content, $(leftovers "$folder/highscores.dat") leftover(s)"
    local wanted=unchanged
    [ "$8" = 0 ] && wanted=changed
    if [ "$status" = "$8" ] && [ "$before" = "$after" ] && [ "$content" = "$wanted" ] &&
        [ "$(leftovers "$folder/highscores.dat")" = 0 ]; then
        ok "$summary"
    else
        failed "$summary"
    fi
}

check_shared() {
    [ "$(id -u)" = 0 ] || { echo "skipped: shared tables need root"; return; }
    local ann='--reuid 1001 --regid 1001' ben='--reuid 1002 --regid 1002'
    shared_case "group member's save in a group folder" 2770 2000 1001:2000 660 - "$ben --groups 2000" 0
    shared_case "owner's save keeps the group" 770 2000 1001:2000 640 - "$ann --groups 2000" 0
    shared_case "another user's world-writable table in a sticky folder" 1777 0 1001:1001 666 - "$ben --clear-groups" 0
    shared_case "table with a second name" 777 0 1001:1001 644 link "$ann --clear-groups" 0
    shared_case "write-only table" 777 0 1001:1001 200 - "$ann --clear-groups" 1
}

# Three real users: the attacker A and the victim V share a group, and C is given V's
# table through an access list. Their names are this run's own, so that no user left by another
# run, or made by a test running beside this one, stands in for them (root only).
ATTACKER=brinxatk$$
VICTIM=brinxvic$$
READER=brinxoth$$
SHARE=brinxshare$$

# The user database is locked while another program changes it: such a change is tried again.
source "$(dirname "${BASH_SOURCE[0]}")/../support/retry.sh"

make_users() {
    [ -n "$MADE_GROUP" ] && return 0
    retry groupadd "$SHARE" || return 1
    MADE_GROUP=$SHARE
    local user
    for user in "$ATTACKER" "$VICTIM" "$READER"; do
        local groups=()
        [ "$user" = "$READER" ] || groups=(--groups "$SHARE")
        retry useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            --user-group "${groups[@]}" "$user" || return 1
        MADE_USERS+=("$user")
    done
}

# as USER COMMAND...: runs the command as that user, with the user's own groups.
as() {
    local user=$1
    shift
    setpriv --reuid "$user" --regid "$user" --init-groups "$@"
}

# An id that no process has: that of one that has ended.
ended_process() {
    sh -c true &
    local pid=$!
    wait "$pid"
    echo "$pid"
}

# drive FOLDER USER FILE WHEN PLANT...: USER's Tallyvex sets entry 0's score of FILE to 42. The
# PLANT command runs before the load (WHEN before) or between the load and the save (WHEN
# between): once Tallyvex asks for the new score, before the answer is typed, or once it ended
# having refused the file. Tallyvex runs under the command in RUN_WITH, if any. Leaves the exit
# status in FOLDER/status and the output in FOLDER/out.
RUN_WITH=()
drive() {
    local folder=$1 user=$2 file=$3 when=$4
    shift 4
    [ "$when" = before ] && "$@"
    mkfifo "$folder/in"
    as "$user" "${RUN_WITH[@]}" "$TALLYVEX" "$file" <"$folder/in" >"$folder/out" 2>&1 &
    local pid=$!
    exec 7>"$folder/in"
    printf '2\n0\n2\n' >&7
    wait_until 10 eval 'grep -q "Enter new score: " "$folder/out" || ! kill -0 "$pid" 2>/dev/null'
    [ "$when" = between ] && "$@"
    printf '42\n' >&7
    exec 7>&-
    wait "$pid"
    echo $? >"$folder/status"
}

# attack_case FOLDER-KIND WHAT WHEN EXPECTED [VICTIM] [RUN]
#   FOLDER-KIND: sticky (root's 1777, holding a 0666 table), group (root's 2770, of the group A
#     and V share, holding a 0660 table), attackers-group (the same, but A's) or own (V's 0755,
#     holding V's 0644 table); the table is A's, or V's when V makes the link
#   WHAT: attacker-link (A links the table's name to V's .bashrc); own-link (V links it to V's own
#     table in V's home); own-folder-link (V saves mine/highscores.dat, mine being V's link to
#     V's home); own-nested-link (V saves mine/highscores.dat, mine being V's own 0755 folder
#     and highscores.dat V's link to V's table in V's home); moved-link (V links notes, in the
#     shared folder, to V's .bashrc, and A renames that link to the table's name, which a sticky
#     folder forbids A); moved-folder (V saves team/highscores.dat, team being an empty folder of
#     A's, and A renames mine, V's own 0755 folder holding V's link highscores.dat to V's .bashrc,
#     over team: the system must refuse that rename exactly in a sticky folder); leak (A links
#     the table's name to V's .bashrc, 0600, before the load, and puts an empty 0666 file of A's
#     own in the link's place after it: WHEN is between); folder-swap
#     (V saves team/highscores.dat; after the load A renames team and puts a link to V's private
#     0700 folder, holding V's table, in its place)
#   EXPECTED: refused (status 1, "Could not open file" or "Could not write file") or saved
#     (status 0, entry 0's score 42 in the file meant: V's own table behind V's link, or the table
#     itself where A could plant nothing)
#   VICTIM: V (the default) or root
#   RUN: unmapped: V's Tallyvex runs in a user namespace of its own with no id map, where V, root
#     and A all show as the overflow id
# Whatever happens, V's .bashrc, the file beside it that looks like a leftover of its saves and
# V's private table stay byte for byte, no file of A's holds a byte of the .bashrc, and nothing is
# left beside the table.
attack_case() {
    local kind=$1 what=$2 when=$3 expected=$4 victim=${5:-$VICTIM} run=${6:-}
    local base=$WORK/attack-$kind-$what-$when-$victim$run
    local folder=$base/shared home=$base/home
    mkdir -p "$folder" "$home/private"
    chmod 755 "$base"
    chmod 700 "$home/private"
    # V links only a table of V's own.
    local owner=$ATTACKER mode=666
    case $what in own-*) owner=$victim ;; esac
    case $kind in
    sticky) chmod 1777 "$folder" ;;
    group | attackers-group)
        chgrp "$SHARE" "$folder"
        [ "$kind" = attackers-group ] && chown "$ATTACKER" "$folder"
        chmod 2770 "$folder"
        mode=660
        ;;
    own)
        chown "$victim:$victim" "$folder"
        chmod 755 "$folder"
        owner=$victim
        mode=644
        ;;
    esac
    local table=$folder/highscores.dat
    table "$table"
    chown "$owner:$(stat -c %G "$folder")" "$table"
    chmod "$mode" "$table"
    printf 'alias ls="ls --color"\n' >"$home/.bashrc"
    chmod 600 "$home/.bashrc"
    local leftover
    leftover="$home/.bashrc.save-$(ended_process)-0"
    cp "$home/.bashrc" "$leftover"
    table "$home/scores.dat"
    table "$home/private/highscores.dat"
    cp "$home/private/highscores.dat" "$base/private.original"
    chown -R "$victim:$victim" "$home"
    cp "$home/.bashrc" "$base/bashrc.original"

    local file=$table meant=$table
    local plant=(as "$ATTACKER" ln -sfn "$home/.bashrc" "$table")
    case $what in
    own-link)
        plant=(as "$victim" ln -sfn "$home/scores.dat" "$table")
        meant=$home/scores.dat
        ;;
    moved-link)
        as "$victim" ln -s "$home/.bashrc" "$folder/notes"
        plant=(as "$ATTACKER" mv -f "$folder/notes" "$table")
        ;;
    own-folder-link)
        plant=(as "$victim" ln -sfn "$home" "$folder/mine")
        file=$folder/mine/scores.dat
        meant=$home/scores.dat
        ;;
    own-nested-link)
        as "$victim" mkdir -m 755 "$folder/mine"
        plant=(as "$victim" ln -sfn "$home/scores.dat" "$folder/mine/highscores.dat")
        file=$folder/mine/highscores.dat
        meant=$home/scores.dat
        ;;
    moved-folder)
        as "$ATTACKER" mkdir "$folder/team"
        as "$victim" mkdir -m 755 "$folder/mine"
        as "$victim" ln -s "$home/.bashrc" "$folder/mine/highscores.dat"
        file=$folder/team/highscores.dat
        plant=(as "$ATTACKER" mv -T "$folder/mine" "$folder/team")
        ;;
    leak)
        rm "$table"
        as "$ATTACKER" ln -s "$home/.bashrc" "$table"
        plant=(as "$ATTACKER" sh -c 'rm -f "$1" && : >"$1" && chmod 666 "$1"' - "$table")
        ;;
    folder-swap)
        mkdir "$folder/team"
        chown "$victim:$SHARE" "$folder/team"
        chmod 2770 "$folder/team"
        mv "$table" "$folder/team/"
        file=$folder/team/highscores.dat
        meant=$file
        plant=(as "$ATTACKER" sh -c 'mv "$1/team" "$1/old-team" && ln -s "$2" "$1/team"' - \
            "$folder" "$home/private")
        ;;
    esac
    RUN_WITH=()
    [ "$run" = unmapped ] && RUN_WITH=(unshare --user)
    drive "$base" "$victim" "$file" "$when" "${plant[@]}" 2>/dev/null

    local status said=saved
    status=$(cat "$base/status")
    grep -q 'Could not write file' "$base/out" && said="Could not write file"
    grep -q 'Could not open file' "$base/out" && said="Could not open file"
    local kept=kept
    { cmp -s "$home/.bashrc" "$base/bashrc.original" && cmp -s "$leftover" "$base/bashrc.original" &&
        cmp -s "$home/private/highscores.dat" "$base/private.original"; } ||
        kept="CHANGED or removed"
    local leaked=no
    [ -f "$table" ] && [ ! -L "$table" ] && grep -q 'alias ls' "$table" && leaked=YES
    # Whether the system let A rename V's folder: only a sticky folder forbids it.
    local renamed="" rename_right=yes
    if [ "$what" = moved-folder ]; then
        renamed="A's rename of V's folder done, "
        [ -d "$folder/mine" ] && renamed="A's rename of V's folder refused by the system, "
        { [ "$kind" = sticky ] && [ -d "$folder/mine" ]; } ||
            { [ "$kind" != sticky ] && [ ! -d "$folder/mine" ]; } || rename_right=""
    fi
    local moment="before the load"
    [ "$when" = between ] && moment="between the load and the save"
    local summary="$kind folder, $what planted $moment, $victim as V${run:+ ($run)}: ${renamed}status $status, \"$said\", V's .bashrc, its look-alike leftover and private table $kept, .bashrc leaked into A's file: $leaked, entry 0 of the file meant $(score "$meant" 2>/dev/null), $(leftovers "$table") leftover(s)"
    local right
    if [ "$expected" = refused ]; then
        [ "$status" = 1 ] && [ "$said" != saved ] && right=yes
    else
        [ "$status" = 0 ] && [ "$said" = saved ] && [ "$(score "$meant")" = 42 ] && right=yes
    fi
    if [ -n "${right:-}" ] && [ -n "$rename_right" ] && [ "$kept" = kept ] && [ "$leaked" = no ] &&
        [ "$(leftovers "$table")" = 0 ]; then
        ok "$summary"
    else
        failed "$summary"
    fi
}

check_attacks() {
    [ "$(id -u)" = 0 ] || { echo "skipped: attacks between users need root to make the users"; return; }
    make_users || { failed "attacks: cannot make the users"; return; }
    # The program's rule holds whatever the system's says; the system's is off here, so that
    # nothing but the program stands between V and A's link in a sticky folder.
    PROTECTED_SYMLINKS=$(sysctl -n fs.protected_symlinks 2>/dev/null)
    sysctl -q -w fs.protected_symlinks=0 2>/dev/null
    echo "fs.protected_symlinks is $(sysctl -n fs.protected_symlinks 2>/dev/null) for the attacks"
    attack_case sticky attacker-link before refused
    attack_case sticky attacker-link between refused
    attack_case group attacker-link before refused
    attack_case group attacker-link between refused
    attack_case attackers-group attacker-link between refused
    attack_case own attacker-link between saved
    attack_case sticky own-link before saved
    # A link's owner says nothing of who put it at its name where others may rename names.
    attack_case group own-link before refused
    attack_case own own-link before saved
    attack_case sticky own-link between refused
    attack_case own own-link between refused
    attack_case sticky own-folder-link before saved
    attack_case own own-nested-link before saved
    attack_case sticky own-nested-link before saved
    # A folder of V's holding V's own link, moved into the path by A, could be anywhere of V's.
    attack_case group moved-folder before refused
    attack_case sticky moved-folder before refused
    # Moved between the load and the save, the link leads out of the folder the load read from.
    attack_case group moved-link before refused
    attack_case group moved-link before refused root
    # With no id map, every link looks like V's own: none is followed.
    if as "$VICTIM" unshare --user true 2>/dev/null; then
        attack_case sticky attacker-link before refused "$VICTIM" unmapped
        attack_case sticky own-link before refused "$VICTIM" unmapped
    else
        echo "not tried: no user namespace without an id map can be made here"
    fi
    attack_case group leak between refused
    attack_case sticky leak between refused
    attack_case group leak between refused root
    attack_case group folder-swap between refused
    attack_case group folder-swap between refused root
}

# acl_case WHAT FOLDER-DEFAULT-ACL TABLE-MODE TABLE-ACL READER-MAY-READ: V saves its own table
# (V and the shared group) in a folder of V's own; the table's mode, access list and extended
# attribute must be as they were, and C must read it exactly when READER-MAY-READ is yes.
acl_case() {
    local what=$1 defaults=$2 mode=$3 list=$4 readable=$5
    local folder=$WORK/acl-$RANDOM
    mkdir "$folder"
    chown "$VICTIM:$SHARE" "$folder"
    chmod 755 "$folder"
    local file=$folder/highscores.dat
    table "$file"
    chown "$VICTIM:$SHARE" "$file"
    chmod "$mode" "$file"
    [ "$list" = - ] || setfacl -m "$list" "$file"
    [ "$defaults" = - ] || setfacl -d -m "$defaults" "$folder"
    setfattr -n user.origin -v "made by V" "$file"
    local before after
    before="$(stat -c %a "$file") $(getfacl -cp "$file" | tr '\n' ' ') $(getfattr -d --absolute-names "$file" | grep user.)"
    local status
    status=$(set_score "$file" 42 as "$VICTIM")
    after="$(stat -c %a "$file") $(getfacl -cp "$file" | tr '\n' ' ') $(getfattr -d --absolute-names "$file" | grep user.)"
    local reads=no
    as "$READER" cat "$file" >/dev/null 2>&1 && reads=yes
    local summary="$what: status $status, score $(score "$file"), mode, list and attribute $([ "$before" = "$after" ] && echo kept || echo "CHANGED: $before -> $after"), C reads it: $reads"
    if [ "$status" = 0 ] && [ "$(score "$file")" = 42 ] && [ "$before" = "$after" ] &&
        [ "$reads" = "$readable" ]; then
        ok "$summary"
    else
        failed "$summary"
    fi
}

check_acl() {
    [ "$(id -u)" = 0 ] || { echo "skipped: access lists between users need root to make the users"; return; }
    command -v setfacl >/dev/null && command -v setfattr >/dev/null ||
        { failed "acl: setfacl and setfattr (packages acl and attr) are missing"; return; }
    make_users || { failed "acl: cannot make the users"; return; }
    acl_case "a table shared with C through its access list" - 660 "u:$READER:rw-" yes
    acl_case "a table without a list in a folder whose default list gives C access" "u:$READER:rw-" 640 - no
}

# A file-size limit of 100 bytes: the write past it fails, Tallyvex reports it, and the table is
# as it was, whether it is written in place (a second name) or replaced.
check_file_size() {
    local folder=$WORK/fsize
    mkdir "$folder"
    table "$folder/linked.dat"
    ln "$folder/linked.dat" "$folder/other.dat"
    table "$folder/plain.dat"
    cp "$folder/plain.dat" "$WORK/fsize.original"
    local linked plain
    linked=$(set_score "$folder/linked.dat" 42 prlimit --fsize=100)
    plain=$(set_score "$folder/plain.dat" 42 prlimit --fsize=100)
    local summary="in place: status $linked, table $(cmp -s "$folder/linked.dat" "$WORK/fsize.original" && cmp -s "$folder/other.dat" "$WORK/fsize.original" && echo unchanged || echo CHANGED); replaced: status $plain, table $(cmp -s "$folder/plain.dat" "$WORK/fsize.original" && echo unchanged || echo CHANGED); $(leftovers "$folder/linked.dat") + $(leftovers "$folder/plain.dat") leftover(s)"
    if [ "$linked" = 1 ] && [ "$plain" = 1 ] && cmp -s "$folder/linked.dat" "$WORK/fsize.original" &&
        cmp -s "$folder/other.dat" "$WORK/fsize.original" &&
        cmp -s "$folder/plain.dat" "$WORK/fsize.original" && [ "$(leftovers "$folder/linked.dat")" = 0 ] &&
        [ "$(leftovers "$folder/plain.dat")" = 0 ]; then
        ok "file-size limit of 100 bytes: $summary"
    else
        failed "file-size limit of 100 bytes (status 153: ended by the signal): $summary"
    fi
}

check_full_disk() {
    [ "$(id -u)" = 0 ] || { echo "skipped: a full disk needs root to mount a small tmpfs"; return; }
    local disk=$WORK/disk
    mkdir "$disk"
    mount -t tmpfs -o size=64k,mode=755 tmpfs "$disk" || { failed "full disk: cannot mount a tmpfs"; return; }
    table "$disk/plain.dat"
    table "$disk/linked.dat"
    ln "$disk/linked.dat" "$disk/other.dat"
    cp "$disk/plain.dat" "$WORK/disk.original"
    head -c 1M /dev/zero >"$disk/filler" 2>/dev/null
    local plain linked
    plain=$(set_score "$disk/plain.dat" 5)
    linked=$(set_score "$disk/linked.dat" 6)
    local summary="replaced table: status $plain, $(cmp -s "$disk/plain.dat" "$WORK/disk.original" && echo unchanged || echo changed); in-place table (two names): status $linked, score $(score "$disk/linked.dat"); $(ls "$disk" | grep -c save-) leftover(s)"
    if [ "$plain" = 1 ] && cmp -s "$disk/plain.dat" "$WORK/disk.original" && [ "$linked" = 0 ] &&
        [ "$(score "$disk/linked.dat")" = 6 ] && ! ls "$disk" | grep -q save-; then
        ok "full disk: $summary"
    else
        failed "full disk: $summary"
    fi
    umount "$disk"
}

check_game_pipe() {
    command -v Xvfb >/dev/null || { echo "skipped: the game's window needs Xvfb"; return; }
    (
        # shellcheck source=../e2e/xsession.sh
        source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
        xsession_start
        make_game_folder 0
        mkfifo "$GAME_DIR/highscores.dat"
        start_game "$BRINX"
        WIN=$(wait_for_window Brinx) || fail "no Brinx window with a pipe for its table"
        focus_window "$WIN"
        wait_until 20 head_is_grey || fail "the field is not drawn"
        press alt+F4
        wait_for_exit 10 || fail "the close request did not end the game"
        [ "$GAME_STATUS" = 0 ] || fail "the game ended with $GAME_STATUS"
    ) >"$WORK/game.log" 2>&1
    if [ $? = 0 ]; then ok "game with a pipe for its table: window drawn, closed with status 0"; else failed "game with a pipe: $(grep FAIL "$WORK/game.log")"; fi
}

[ $# = 0 ] && set -- kills pairs sizes pipe shared attacks acl file-size full-disk game-pipe
while [ $# -gt 0 ]; do
    check=$1
    shift
    count=""
    if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
        count=$1
        shift
    fi
    case $check in
    kills) check_kills $count ;;
    pairs) check_pairs $count ;;
    sizes) check_sizes ;;
    pipe) check_pipe ;;
    shared) check_shared ;;
    attacks) check_attacks ;;
    acl) check_acl ;;
    file-size) check_file_size ;;
    full-disk) check_full_disk ;;
    game-pipe) check_game_pipe ;;
    *) failed "no check named $check" ;;
    esac
done
exit "$FAILURES"
