#!/usr/bin/env bash
# The Windows download (scripts/package --windows [--test]): a release cross
# build of the static rm460-console.exe, stripped, packed with its README.txt
# and LICENSE.txt (CR LF line ends) into
# build-package-windows/rm460-console-<version>-windows-x64.zip.
# With the argument 1 it then unpacks the zip into a temporary folder and
# starts its program under Wine: the window must come up, Start Protocol
# must write log.txt beside the program, and the program must end with exit
# code 0.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/wine.sh"
cd "$RM460_ROOT"
run_test="${1:-0}"

rm460_ensure_packages "${RM460_WINDOWS_PACKAGES[@]}" cmake ninja-build zip unzip xvfb

version="$(sed -n 's/^project(rm460 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="rm460-console-$version-windows-x64"
dir=build-package-windows

# Compilations shared with the other builds through ccache, where installed.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$RM460_ROOT")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RM460_ROOT/cmake/mingw-w64-x86_64.cmake" \
  "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DRM460_WITH_QT=OFF \
  -DRM460_TESTS=OFF >/dev/null
cmake --build "$dir" --target rm460-console -j "$(nproc)"

stage="$dir/$name"
rm -rf "$stage" "$dir/$name.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/rm460-console.exe" "$dir/rm460-console.exe"
# Text files for Notepad: CR LF line ends.
sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"
{
  printf 'RM460 service console %s\n\nCopyright 2026 The RM460 console team\n\n' "$version"
  sed -n '/^License:/,/^$/p' packaging/copyright | sed 's/^ //; s/^\.$//'
} | sed 's/$/\r/' >"$stage/LICENSE.txt"
(cd "$dir" && zip -q -X -r "$name.zip" "$name")
zip="$RM460_ROOT/$dir/$name.zip"
unzip -l "$zip"

if [ "$run_test" = 1 ]; then
  echo "== the zip's program under Wine =="
  work="$(mktemp -d)"
  trap 'rm460_wine_stop; rm -rf "$work"' EXIT
  unzip -q "$zip" -d "$work"
  exe="$work/$name/rm460-console.exe"
  [ -f "$exe" ] && [ -f "$work/$name/README.txt" ] && [ -f "$work/$name/LICENSE.txt" ] ||
    { echo "package_windows: the zip lacks a file" >&2; exit 1; }
  # One file: nothing but the system's own DLLs (comctl32: the tooltips).
  dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
  echo "imports: $dlls"
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|msvcrt.dll|advapi32.dll) ;;
      *) echo "package_windows: the program needs $dll" >&2; exit 1 ;;
    esac
  done
  rm460_wine_start build-windows
  export RM460_PREFIX="$work/prefix"
  # No port answers here: the Status frame goes to the log all the same.
  rc=0
  timeout 120 wine "$exe" --start-protocol --quit-after 3000 >/dev/null 2>&1 </dev/null || rc=$?
  [ "$rc" -eq 0 ] || { echo "package_windows: the program ended with $rc" >&2; exit 1; }
  log="$work/$name/log.txt"
  grep -q "^Tx : 02 30 30 53 30 30 30 30 75 03" "$log" ||
    { echo "package_windows: no Status frame in $log" >&2; exit 1; }
  echo "ok: the zip unpacks, its program starts under Wine, writes log.txt beside itself and ends with 0"
fi

echo "Package: $zip"
