#!/usr/bin/env bash
# Installs the Debian packages that building needs. Needs root (or sudo) on Debian 12; does
# nothing for packages that are already there.
#
#   install-deps.sh convert   what building and running ingr-convert needs: the compiler,
#                             CMake, Ninja, libpng, libtiff and libjpeg-turbo
#   install-deps.sh           everything: the above, the test suite (libgeotiff reads the
#                             tool's GeoTIFF tags back), benchmarks, Clang and
#                             its fuzzing runtime, the Windows cross build and wine, GDAL
set -euo pipefail

convert_packages=(
    cmake ninja-build g++
    libpng-dev libtiff-dev
    # JPEG tiles (types 30 and 31) are decoded by the core with libjpeg-turbo.
    libjpeg62-turbo-dev
)
all_packages=(
    "${convert_packages[@]}"
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libgeotiff-dev
    libbenchmark-dev nlohmann-json3-dev
    binutils pkg-config
    # libtiff's tools (tiffcp, for the benchmarks) and GNU time (a child's peak memory);
    # GDAL, whose gdalinfo reads our GeoTIFFs back in the tests, with its headers and Python
    # bindings for the plugin.
    libtiff-tools time gdal-bin libgdal-dev python3-gdal
    # Real clients of the plugin in the tests: QGIS's Python bindings (rendered offscreen)
    # and rasterio.
    python3-qgis python3-rasterio
    # The Windows DLL: cross compiler, GoogleTest sources to cross-build, wine to run; for
    # the image libraries that build-mingw-deps.sh builds from Debian's source packages,
    # apt-get source's unpacker and its archive formats, make, and nasm for libjpeg-turbo's
    # SIMD code.
    g++-mingw-w64-x86-64-posix googletest wine wine64
    dpkg-dev xz-utils bzip2 make nasm
)

case "${1:-all}" in
    convert) packages=("${convert_packages[@]}") ;;
    all) packages=("${all_packages[@]}") ;;
    *)
        echo "usage: install-deps.sh [convert]" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
