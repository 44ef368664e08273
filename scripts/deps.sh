# Installs the Debian packages Brinx and its tests need, only those that are missing.
# Sourced by play.sh and test.sh; run on its own (`bash scripts/deps.sh`) it only installs them.
# Safe to run again.
brinx_packages=(
    build-essential cmake pkg-config
    libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation2
    libgl-dev libgl1-mesa-dri libegl-dev libegl-mesa0
    python3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
    xvfb openbox xdotool imagemagick x11-utils
    desktop-file-utils appstream man-db lintian devscripts
    g++-mingw-w64-x86-64-win32 wine wine64 wixl msitools icoutils
    clang libclang-rt-dev llvm
    acl attr
)

install_missing_packages() {
    local missing=() pkg
    for pkg in "${brinx_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # With their recommended packages: Wine, for one, draws the game's window only with the X and
    # OpenGL libraries it recommends.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# Configures and builds the tree in the named build folder, with any further CMake settings.
build_brinx_in() {
    local folder="$BRINX_ROOT/$1"
    shift
    cmake -S "$BRINX_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$folder" -j "$(nproc)"
}

build_brinx() {
    build_brinx_in build
}

# What play.sh and test.sh both begin with: the packages, then the build.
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
