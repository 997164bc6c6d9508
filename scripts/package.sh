#!/usr/bin/env bash
# Makes the packages of this tree in build/packages/:
#   plakaru_<version>_amd64.deb, plakaru-demo-site_<version>_amd64.deb     (CPack, always)
#   plakaru-<version>-win64-setup.exe, plakaru-<version>-win32-setup.exe (NSIS installers) and
#   plakaru-<version>-win64.zip, plakaru-<version>-win32.zip holding the one plakaru.exe
#                                     (when the Windows toolchain, MinGW-w64, is installed)
# and checks them: desktop-file-validate, appstreamcli validate --no-net and lintian with no
# error (its full output in build/packages/lintian.txt).
# Installs the packaging tools it needs first (the "[package]" section of debian-packages.txt).
# Usage: scripts/package.sh [--debian]   (--debian: the Debian packages only)
set -euo pipefail
cd "$(dirname "$0")/.."
debian_only=false
if [ "${1:-}" = --debian ]; then debian_only=true; fi
bash scripts/install-deps.sh --package
out=build/packages
mkdir -p "$out"

# --- Debian packages ---------------------------------------------------------------------------
# Built with Debian's own compiler flags (hardening included), without the tests.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build "$build" --target plakaru plakaru-make plakaru-serve plakaru-demo-site
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$out"/*.deb
(cd "$build" && cpack -G DEB -B "$PWD/cpack" > cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
cp "$build"/cpack/plakaru_"${version}"_amd64.deb "$build"/cpack/plakaru-demo-site_"${version}"_amd64.deb "$out"/

desktop-file-validate "$build/packaging/org.plakaru.Plakaru.desktop"
appstreamcli validate --no-net "$build/packaging/org.plakaru.Plakaru.metainfo.xml"
# lintian: errors fail the packaging; warnings are listed in docs/packaging.md with their reasons.
lintian --fail-on error --info "$out"/plakaru_"${version}"_amd64.deb \
  "$out"/plakaru-demo-site_"${version}"_amd64.deb > "$out/lintian.txt" 2>&1 || {
  cat "$out/lintian.txt" >&2
  echo "package.sh: lintian found errors" >&2
  exit 1
}
cat "$out/lintian.txt"

# --- Windows installers and zips ---------------------------------------------------------------
if $debian_only; then ls -l "$out"; exit 0; fi
if ! command -v x86_64-w64-mingw32-g++ > /dev/null || ! command -v i686-w64-mingw32-g++ > /dev/null; then
  echo "package.sh: no MinGW-w64 toolchain; Windows installers not made (bash scripts/install-deps.sh --windows)"
  ls -l "$out"
  exit 0
fi
# The installer and the zip are made by each Windows build (cmake/Packaging.cmake).
for arch in win64 win32; do
  [ -f "build/$arch/CMakeCache.txt" ] || cmake --preset "$arch" > /dev/null
  cmake --build --preset "$arch" --target plakaru_windows_packages
  cp "build/$arch/packages/plakaru-$version-$arch-setup.exe" "build/$arch/packages/plakaru-$version-$arch.zip" "$out/"
done
ls -l "$out"
