#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Needs root (or sudo) on
# Debian 12; does nothing for packages that are already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    libgtest-dev libgmock-dev
    libtiff-dev libpng-dev libbenchmark-dev nlohmann-json3-dev
    binutils pkg-config
    # The GDAL plugin driver, and GDAL's tools and Python bindings that its tests run.
    libgdal-dev gdal-bin python3-gdal
    # The Windows DLL: cross compiler, GoogleTest sources to cross-build, wine to run.
    g++-mingw-w64-x86-64-posix googletest wine wine64
)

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
