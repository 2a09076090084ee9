# shellcheck shell=bash
# Shared set-up of the project's scripts: the Debian packages the build,
# the tests and the tools need, installed when they are missing. (The
# package lists are read by the scripts that source this file.)
# shellcheck disable=SC2034

RM460_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

RM460_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth x11-utils
  fonts-dejavu-core
  python3
)

# The end-to-end checks (tests/e2e): the real window on Xvfb, driven through
# the accessibility tree and X key events; screen pixels read with import.
RM460_E2E_PACKAGES=(
  xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi python3-dogtail xdotool imagemagick
  x11-xkb-utils
)

# The source checks (scripts/lint).
RM460_LINT_PACKAGES=(
  clang-format clang-tidy shellcheck python3
)

# The Windows cross build and its test run under Wine (64-bit only).
RM460_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest
  wine wine64
  zip unzip
)

# The Debian package's tools (scripts/package): CPack's dpkg-shlibdeps,
# lintian and the metadata validators.
RM460_PACKAGE_TOOLS=(
  dpkg-dev lintian appstream desktop-file-utils
)

# Installs every named Debian package that is not installed yet.
rm460_ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds one build folder: rm460_build DIR [cmake options...]
rm460_build() {
  local dir="$1"
  shift
  # ccache, where installed, lets several checkouts of the tree share their
  # compilations (paths below the checkout's parent are made relative).
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$RM460_ROOT")}" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # Our own builds treat warnings as errors (RM460_WERROR); a plain cmake
  # build does not.
  cmake -S "$RM460_ROOT" -B "$RM460_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRM460_WERROR=ON "${launcher[@]}" "$@"
  cmake --build "$RM460_ROOT/$dir" -j "$(nproc)"
}
