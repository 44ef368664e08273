#!/usr/bin/env bash
# Ends what wine_prefix.sh started once the tests that use the Wine prefix are over: the servers
# kept for the prefix and for the copy of "nobody", and that copy in the temporary folder. The
# prefix itself stays in the build folder for the next run.
# Usage: wine_prefix_end.sh <prefix folder> <user prefix base>
set -uo pipefail
prefix=$1
users=$2
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# end_server PREFIX [COMMAND PREFIX...]
end_server() {
    local folder=$1
    shift
    [ -d "$folder" ] || return 0
    local run=("$@" env WINEPREFIX="$folder" TMPDIR="$(wine_temp_folder "$folder")" "$server")
    "${run[@]}" -k >/dev/null 2>&1
    # -w returns once the server has written the registry and ended.
    "${run[@]}" -w >/dev/null 2>&1
}

end_server "$prefix"
end_server "$users-65534" setpriv --reuid=65534 --regid=65534 --clear-groups
rm -rf "$users-65534" "$(wine_temp_folder "$users-65534")" || exit 1
echo "ok: the Wine servers ended and $users-65534 removed"
