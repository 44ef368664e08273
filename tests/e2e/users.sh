# Real, separate users for the real-window tests that need another user, made with useradd and
# removed again when the test ends. Source it after xsession.sh, as root (a test run by anyone
# else is skipped with status 77).
#
#   make_users [GROUP]    V, the player, and A, another user, each with a private group of their
#                         own (and, when GROUP is named, both in that group, made too); names
#                         unique to this run
#   retry COMMAND...      runs a change to the user database, tried again while it is locked

[ "$(id -u)" = 0 ] || { echo "skipped: making users needs root"; exit 77; }

V=brinxv$$
A=brinxa$$
USERS_GROUP=""

users_cleanup() {
    userdel "$V" 2>/dev/null
    userdel "$A" 2>/dev/null
    [ -z "$USERS_GROUP" ] || groupdel "$USERS_GROUP" 2>/dev/null
    xsession_cleanup
}
trap users_cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/retry.sh"

make_users() {
    local groups=()
    if [ -n "${1:-}" ]; then
        USERS_GROUP=$1
        retry groupadd "$USERS_GROUP" || fail "groupadd failed"
        groups=(--groups "$USERS_GROUP")
    fi
    retry useradd --no-create-home --user-group "${groups[@]}" "$V" || fail "useradd failed"
    retry useradd --no-create-home --user-group "${groups[@]}" "$A" || fail "useradd failed"
}
