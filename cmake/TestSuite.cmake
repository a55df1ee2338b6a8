# Whether the test suite is built. The tests need GoogleTest: a native build uses the installed
# package, a cross build compiles it from Debian's googletest sources
# (tests/windows/GoogleTest.cmake). QZ_BUILD_TESTS=AUTO, the default, builds the tests when
# GoogleTest is there and otherwise says how to get it, so that a machine without it still
# builds the module and the tool; ON makes a missing GoogleTest a configure error; OFF leaves
# the tests out. Sets QZ_TESTS to the outcome.

set(QZ_BUILD_TESTS AUTO CACHE STRING
    "Build the test suite: AUTO (when GoogleTest is found), ON (GoogleTest required) or OFF")
set_property(CACHE QZ_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set(QZ_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

string(TOUPPER "${QZ_BUILD_TESTS}" qz_tests_choice)
set(QZ_TESTS OFF)
if(qz_tests_choice STREQUAL "AUTO" OR QZ_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # No GoogleTest library for the target is installed; its sources are built with the tests.
        set(qz_googletest_found OFF)
        if(EXISTS ${QZ_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
            set(qz_googletest_found ON)
        endif()
        set(qz_googletest_where "GoogleTest sources in ${QZ_GOOGLETEST_SOURCE_DIR}")
        set(qz_googletest_missing
            "GoogleTest's sources were not found in ${QZ_GOOGLETEST_SOURCE_DIR}")
        set(qz_googletest_hint
            "apt-get install googletest, or set QZ_GOOGLETEST_SOURCE_DIR to GoogleTest's sources")
    else()
        find_package(GTest QUIET)
        set(qz_googletest_found ${GTest_FOUND})
        set(qz_googletest_where "GoogleTest ${GTest_VERSION}")
        set(qz_googletest_missing "GoogleTest was not found")
        string(CONCAT qz_googletest_hint "apt-get install libgtest-dev libgmock-dev, or add "
            "the prefix of an installed GoogleTest to CMAKE_PREFIX_PATH")
    endif()

    if(qz_googletest_found)
        set(QZ_TESTS ON)
        message(STATUS "Building the tests with ${qz_googletest_where}")
    elseif(qz_tests_choice STREQUAL "AUTO")
        message(WARNING "${qz_googletest_missing}: the test suite is left out. To build it: "
            "${qz_googletest_hint}, then configure again (-DQZ_BUILD_TESTS=OFF leaves it out "
            "without this warning).")
    else()
        message(FATAL_ERROR "QZ_BUILD_TESTS is ON, but ${qz_googletest_missing}: "
            "${qz_googletest_hint}; or configure with -DQZ_BUILD_TESTS=AUTO or OFF.")
    endif()
endif()
