# Installs the Debian packages Brinx and its tests need, only those that are missing.
# Sourced by play.sh, test.sh and bench.sh; run on its own (`bash scripts/deps.sh`) it only
# installs them.
# Safe to run again.
brinx_packages=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation2
    libgl-dev libgl1-mesa-dri libegl-dev libegl-mesa0
    python3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
    xvfb openbox xdotool imagemagick x11-utils
    desktop-file-utils appstream man-db lintian devscripts
    g++-mingw-w64-x86-64-win32 wine wine64 wixl msitools faketime icoutils
    clang libclang-rt-dev llvm
    acl attr
)

# The locks of dpkg and apt: another package manager at work holds one of them (with fcntl, so
# /proc/locks lists them by device and inode, and any user can see them).
package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)
package_lock_seconds=300

package_manager_busy() {
    local lock dev inode file
    for lock in "${package_locks[@]}"; do
        read -r dev inode < <(stat -c '%d %i' "$lock" 2>/dev/null) || continue
        # /proc/locks names the file as major:minor:inode, the device's numbers in hex.
        file=$(printf '%02x:%02x:%d' $(((dev >> 8) & 0xfff)) \
            $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode")
        grep -q " $file " /proc/locks 2>/dev/null && return 0
    done
    return 1
}

# Waits while another package manager works (an update, an install, the system's own upgrades),
# for a few minutes at most. apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout, below),
# but not for the package lists' lock, nor with a word of why it waits.
wait_for_package_manager() {
    local waited=0 minutes=$((package_lock_seconds / 60))
    package_manager_busy || return 0
    echo "Another package manager is running; waiting up to $minutes minutes for it to finish..."
    while package_manager_busy; do
        if [ "$waited" -ge "$package_lock_seconds" ]; then
            echo "The package manager is still busy after $minutes minutes." >&2
            echo "Let it finish (ps -C apt,apt-get,dpkg,unattended-upgr), then run this again." >&2
            return 1
        fi
        sleep 2
        waited=$((waited + 2))
    done
    echo "The package manager is free; going on."
}

install_missing_packages() {
    local missing=() pkg
    # One query for them all: one a package takes a sixth of a second on a busy machine.
    local -A installed=()
    while read -r pkg; do
        installed[$pkg]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' "${brinx_packages[@]}" 2>/dev/null |
        awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }')
    for pkg in "${brinx_packages[@]}"; do
        [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}" >&2
            echo "Install them as root, from this folder: su -c 'bash scripts/deps.sh'" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    local apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get
        -o "DPkg::Lock::Timeout=$package_lock_seconds")
    wait_for_package_manager && "${apt_get[@]}" update -qq &&
        wait_for_package_manager || return 1
    # With their recommended packages: Wine, for one, draws the game's window only with the X and
    # OpenGL libraries it recommends.
    "${apt_get[@]}" install -y -qq "${missing[@]}"
}

# Configures the tree in the named build folder, with any further CMake settings: the one
# configuration play.sh, test.sh and bench.sh share, so that each builds on what another made.
# A new folder is set up for Ninja, which compiles a library while the ones it links to are still
# being made, where Make finishes each library first: the game alone builds in a third of the
# time. A folder set up before keeps the generator it has.
configure_brinx_in() {
    local folder="$BRINX_ROOT/$1" generator=()
    shift
    [ -f "$folder/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S "$BRINX_ROOT" -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# Configures and builds everything in the named build folder, with any further CMake settings.
build_brinx_in() {
    configure_brinx_in "$@" >/dev/null && cmake --build "$BRINX_ROOT/$1" -j "$(nproc)"
}

build_brinx() {
    build_brinx_in build
}

# What bench.sh begins with: the packages, then the whole build.
set_up_and_build() {
    install_missing_packages
    build_brinx
}

# The same tree built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, with the
# fuzz targets, in its own build folder.
build_brinx_sanitized() {
    build_brinx_in build-sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DBRINX_SANITIZE=ON
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    install_missing_packages
fi
