#!/usr/bin/env bash
# Builds the image libraries that the Windows cross build links in statically: zlib, libpng,
# libjpeg-turbo and libtiff, from Debian's own source packages (`apt-get source`, with
# deb-src enabled for Debian's archive), with the mingw-w64 toolchain of
# cmake/toolchain-mingw64.cmake. Nothing else is downloaded.
#
#   build-mingw-deps.sh [FOLDER]      default: build/mingw-deps
#
# Each package is built once: FOLDER/<package>-<version>/ keeps its unpacked source, its
# build tree and its installed files, and a stamp written last names the version and the
# recipe (a hash of this script and of the toolchain file), so that a changed recipe builds
# again and a build cut short is not taken for a finished one. FOLDER/prefix is then put
# together from the installed packages; the cross build is given it as QZ_MINGW_PREFIX:
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#       -DQZ_MINGW_PREFIX=$PWD/build/mingw-deps/prefix
#
# The libraries are kept to what the tool and the reader need: libpng with zlib, without its
# programs and tests; libjpeg-turbo's libjpeg (6b) interface with its SIMD code; libtiff with
# zlib and libjpeg only (no JBIG, LZMA, ZSTD, WebP, LERC, 12-bit JPEG or libdeflate), without
# its tools, tests and documentation. The prefix holds their headers and static libraries.
# No GeoTIFF library is built: the tool writes GeoTIFF tags through libtiff alone.
#
# Of the versions Debian's archive lists for a package, the newest that is already built or
# can be fetched is taken; the build uses QZ_JOBS parallel jobs (default: up to 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$(realpath -m "${1:-$root/build/mingw-deps}")
toolchain=$root/cmake/toolchain-mingw64.cmake
triple=x86_64-w64-mingw32
jobs=${QZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8

for command in dpkg-source cmake ninja make nasm $triple-gcc-posix; do
    if ! command -v "$command" >/dev/null; then
        echo "build-mingw-deps: $command is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
mkdir -p "$deps"
start=$SECONDS

# Debian's source index, next to the binary one: unless apt knows it already, the same
# archive and suites as /etc/apt/sources.list.d/debian.sources, with Types: deb-src.
has_source_index() {
    [ -n "$(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p')" ]
}
enable_sources() {
    has_source_index && return 0
    local list=/etc/apt/sources.list.d/debian-src.sources
    local system=/etc/apt/sources.list.d/debian.sources
    if [ -f "$list" ]; then
        :  # written before; its index is only missing
    elif [ -f "$system" ]; then
        sed 's/^Types:.*/Types: deb-src/' "$system" | $sudo tee "$list" >/dev/null
    else
        $sudo tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
    $sudo apt-get update -qq
    if ! has_source_index; then
        echo "build-mingw-deps: apt has no index of Debian's source packages ($list)" >&2
        exit 1
    fi
}

# The versions of a source package that the archive lists, newest first.
source_versions() {
    local versions=() sorted=() version at
    mapfile -t versions < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
    for version in "${versions[@]}"; do
        at=0
        while [ $at -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[$at]}" gt "$version"; do
            at=$((at + 1))
        done
        sorted=("${sorted[@]:0:$at}" "$version" "${sorted[@]:$at}")
    done
    [ ${#sorted[@]} -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

recipe=$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)
the_version=""  # set by prepare: the version chosen,
the_folder=""   # the package's folder for it
the_source=""   # and its unpacked source

# Chooses the version of package $1, fetches and unpacks it unless it is built already.
# Sets the_version, the_folder and the_source; answers 0 when the package still has to be built.
prepare() {
    local package=$1 version folder
    local versions
    mapfile -t versions < <(source_versions "$package")
    if [ ${#versions[@]} -eq 0 ]; then
        echo "build-mingw-deps: the archive lists no source package $package" >&2
        exit 1
    fi
    for version in "${versions[@]}"; do
        folder=$deps/$package-${version#*:}
        the_version=$version
        if [ "$(cat "$folder/stamp" 2>/dev/null)" = "$version $recipe" ]; then
            the_folder=$folder
            return 1
        fi
        rm -rf "$folder"
        mkdir -p "$folder/fetch"
        # apt-get's words (among them that it fetches as root, into a folder that is not the
        # _apt user's) go to the log.
        if (cd "$folder/fetch" && apt-get source -qq "$package=$version") \
            >"$folder/fetch.log" 2>&1; then
            the_folder=$folder
            the_source=$(find "$folder/fetch" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            [ -n "$the_source" ] && return 0
        fi
        echo "build-mingw-deps: $package $version could not be fetched:" \
            "$(grep -m 1 '^E:' "$folder/fetch.log" || tail -n 1 "$folder/fetch.log")" >&2
        rm -rf "$folder"
    done
    echo "build-mingw-deps: no version of $package could be fetched" >&2
    exit 1
}

finish() {
    echo "$the_version $recipe" >"$the_folder/stamp"
}

# Runs a command with its output appended to a log; on failure shows the log's end and stops.
logged() {
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "build-mingw-deps: failed: $* (the whole log: $log)" >&2
        exit 1
    fi
}

# A CMake package: configured with the toolchain, with the install folders of the packages it
# needs searched for them.
cmake_package() {
    local source=$1 folder=$2 needs=$3
    shift 3
    logged "$folder/configure.log" cmake -S "$source" -B "$folder/build" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQZ_MINGW_PREFIX="$needs" \
        -DCMAKE_INSTALL_PREFIX="$folder/install" -DCMAKE_INSTALL_LIBDIR="$folder/install/lib" \
        -DBUILD_SHARED_LIBS=OFF "$@"
    logged "$folder/build.log" cmake --build "$folder/build" -j "$jobs"
    logged "$folder/install.log" cmake --install "$folder/build"
}

enable_sources

declare -A installed   # package -> its install folder

build_zlib() {
    if prepare zlib; then
        echo "=== mingw deps: zlib ($the_source) ==="
        # zlib's own configure, static only (Debian's source has no win32 makefiles).
        logged "$the_folder/build.log" env -C "$the_source" CHOST=$triple CC=$triple-gcc-posix \
            AR=$triple-ar RANLIB=$triple-ranlib CFLAGS=-O2 \
            ./configure --static --prefix="$the_folder/install"
        logged "$the_folder/build.log" make -C "$the_source" -j "$jobs" libz.a
        logged "$the_folder/install.log" make -C "$the_source" install
        finish
    fi
    installed[zlib]=$the_folder/install
}

build_libjpeg_turbo() {
    if prepare libjpeg-turbo; then
        echo "=== mingw deps: libjpeg-turbo ($the_source) ==="
        # The libjpeg (6b) interface, with its SIMD code (nasm); no TurboJPEG library.
        cmake_package "$the_source" "$the_folder" "" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
            -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
        finish
    fi
    installed[libjpeg-turbo]=$the_folder/install
}

build_libpng() {
    if prepare libpng1.6; then
        echo "=== mingw deps: libpng ($the_source) ==="
        cmake_package "$the_source" "$the_folder" "${installed[zlib]}" -DPNG_SHARED=OFF \
            -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        finish
    fi
    installed[libpng]=$the_folder/install
}

build_libtiff() {
    if prepare tiff; then
        echo "=== mingw deps: libtiff ($the_source) ==="
        cmake_package "$the_source" "$the_folder" \
            "${installed[zlib]};${installed[libjpeg-turbo]}" \
            -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
            -Dlerc=OFF -Djpeg12=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Dcxx=OFF \
            -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
            -Dtiff-opengl=OFF -Dsphinx=OFF
        # libtiff turns a codec off quietly when it does not find its library.
        local config=$the_folder/build/libtiff/tiffconf.h
        for codec in ZIP_SUPPORT JPEG_SUPPORT; do
            if ! grep -q "^#define $codec 1" "$config"; then
                echo "build-mingw-deps: libtiff was configured without $codec" >&2
                exit 1
            fi
        done
        finish
    fi
    installed[libtiff]=$the_folder/install
}

build_zlib
build_libjpeg_turbo
build_libpng
build_libtiff

# The prefix, put together again when a package in it changed.
prefix=$deps/prefix
wanted=$(for package in zlib libjpeg-turbo libpng libtiff; do
    echo "$package $(cat "$(dirname "${installed[$package]}")/stamp")"
done)
if [ "$(cat "$prefix/stamp" 2>/dev/null)" != "$wanted" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    for package in zlib libjpeg-turbo libpng libtiff; do
        cp -a "${installed[$package]}/include" "${installed[$package]}/lib" "$prefix/"
    done
    echo "$wanted" >"$prefix/stamp"
fi
echo "=== mingw deps: $prefix ready in $((SECONDS - start)) s ==="
