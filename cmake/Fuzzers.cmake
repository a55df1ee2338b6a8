# QZ_BUILD_FUZZERS needs libFuzzer, which only Clang provides (on Debian in the package
# libclang-rt-14-dev beside clang): stop at configure with another compiler, or without the
# runtime, rather than at the first link.
if(NOT QZ_BUILD_FUZZERS)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QZ_BUILD_FUZZERS=ON needs Clang for libFuzzer, but the C++ compiler is "
        "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER}). "
        "Configure a new build folder with CC=clang CXX=clang++, as scripts/fuzz.sh does, or "
        "leave QZ_BUILD_FUZZERS off.")
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] QZ_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT QZ_HAVE_LIBFUZZER)
    # Not kept in the cache, so that the next configure looks again.
    unset(QZ_HAVE_LIBFUZZER CACHE)
    string(REGEX MATCH "^[0-9]+" qz_clang_major "${CMAKE_CXX_COMPILER_VERSION}")
    message(FATAL_ERROR "QZ_BUILD_FUZZERS=ON, but ${CMAKE_CXX_COMPILER} cannot link a libFuzzer "
        "target (-fsanitize=fuzzer): install Clang's runtime libraries (apt-get install "
        "libclang-rt-${qz_clang_major}-dev) or leave QZ_BUILD_FUZZERS off.")
endif()
