# GoogleTest for a cross build: no GoogleTest library for the target is installed, so it is
# built here from the sources of Debian's googletest package, with the same compiler and
# flags as the tests that link it. Gives the targets GTest::gtest and GTest::gtest_main, as
# find_package(GTest) does for a native build. cmake/TestSuite.cmake, which sets
# QZ_GOOGLETEST_SOURCE_DIR, has already checked that the sources are there.

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QZ_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
        add_library(GTest::${library} ALIAS ${library})
    endif()
endforeach()
