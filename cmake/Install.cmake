# What `cmake --install` puts where, under the prefix (GNUInstallDirs):
#   include/ingr/ingr.h                    the reader library's C header
#   include/qzrdINGR/                      the filter module's headers for hosts
#   lib/libingr.so.1 (.so, .so.1.0.0)      the reader library
#   lib/pkgconfig/ingr.pc                  for pkg-config
#   lib/cmake/ingr/                        for find_package(ingr): the target ingr::ingr
#   lib/libqzrdINGR.so                     the filter module, which hosts load by path
#   lib/libqzGlobalMemory.so.1 (.so)       the global memory library of the module and hosts
#   lib/gdalplugins/gdal_INGR.so           the GDAL plugin (QZ_GDAL_PLUGIN_INSTALL_DIR)
#   bin/ingr-convert                       the command-line tool
# On Windows the DLLs and the tool go to bin/. Installed binaries find their libraries
# through RUNPATHs relative to themselves ($ORIGIN), never through a path of the build: an
# installed tree may be moved or copied whole. The static libraries the tests link, the
# test programs and the fixture writers are not installed.

include(CMakePackageConfigHelpers)

# The RUNPATH entry that leads from a binary installed in `fromDir` to the libraries:
# "$ORIGIN" followed by the relative way from one folder to the other.
function(qz_origin_runpath out fromDir)
    set(libDir "${CMAKE_INSTALL_LIBDIR}")
    foreach(dir fromDir libDir)
        if(NOT IS_ABSOLUTE "${${dir}}")
            set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
        endif()
    endforeach()
    file(RELATIVE_PATH relative "${fromDir}" "${libDir}")
    if(relative STREQUAL "")
        set(${out} "$ORIGIN" PARENT_SCOPE)
    else()
        string(REGEX REPLACE "/$" "" relative "${relative}")
        set(${out} "$ORIGIN/${relative}" PARENT_SCOPE)
    endif()
endfunction()

# The reader library, its header, its CMake package and its pkg-config file.
install(TARGETS ingr EXPORT ingrTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ingr/ingr.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ingr)

set(QZ_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ingr)
install(EXPORT ingrTargets NAMESPACE ingr:: DESTINATION ${QZ_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ingrConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ingrConfig.cmake INSTALL_DESTINATION ${QZ_CMAKE_PACKAGE_DIR})
# One major version keeps the interface: a program built for 1.0 runs with any 1.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ingrConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ingrConfig.cmake ${PROJECT_BINARY_DIR}/ingrConfigVersion.cmake
    DESTINATION ${QZ_CMAKE_PACKAGE_DIR})

# ingr.pc names the prefix it is installed under, which `cmake --install --prefix` may
# choose after configuring: it is written when installing, from a copy that has every other
# field filled in.
foreach(kind LIB INCLUDE)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}DIR}")
        set(QZ_PC_${kind}DIR "${CMAKE_INSTALL_${kind}DIR}")
    else()
        set(QZ_PC_${kind}DIR "\${prefix}/${CMAKE_INSTALL_${kind}DIR}")
    endif()
endforeach()
set(QZ_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ingr.pc.in ${PROJECT_BINARY_DIR}/ingr.pc.in @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(qz_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
    set(qz_pc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
# Written straight into its place, so that installs of one build into several prefixes at
# once do not share a file.
install(CODE "
    set(qz_pc_file \"\$ENV{DESTDIR}${qz_pc_dir}/ingr.pc\")
    message(STATUS \"Installing: \${qz_pc_file}\")
    configure_file(\"${PROJECT_BINARY_DIR}/ingr.pc.in\" \"\${qz_pc_file}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qz_pc_file}\")
")

# The filter module with its headers, and on systems other than Windows the global memory
# library that it and its hosts link, beside it.
install(TARGETS qzrdINGR
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qzrdINGR
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
if(TARGET qzGlobalMemory)
    install(TARGETS qzGlobalMemory LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    qz_origin_runpath(qz_module_runpath "${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(qzrdINGR PROPERTIES INSTALL_RPATH "${qz_module_runpath}")
endif()

if(TARGET ingr-convert)
    install(TARGETS ingr-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT WIN32)
        qz_origin_runpath(qz_tool_runpath "${CMAKE_INSTALL_BINDIR}")
        set_target_properties(ingr-convert PROPERTIES INSTALL_RPATH "${qz_tool_runpath}")
    endif()
endif()

# The GDAL plugin goes where GDAL's own build puts its plugins (its INSTALL_PLUGIN_DIR,
# lib/gdalplugins by default), a folder GDAL searches when GDAL_DRIVER_PATH is not set;
# with the prefix /usr on Debian that is the folder of the system's GDAL. The plugin looks
# for libingr.so.1 in the library folder of the prefix, then beside itself (a folder that
# holds both files works as well). An absolute QZ_GDAL_PLUGIN_INSTALL_DIR is reached from the
# library folder of the configured prefix (CMAKE_INSTALL_PREFIX), not of one given later to
# `cmake --install --prefix`; a relative one moves with the prefix.
if(TARGET gdal_INGR)
    set(QZ_GDAL_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/gdalplugins" CACHE STRING
        "Where the GDAL plugin is installed: relative to the prefix, or absolute")
    install(TARGETS gdal_INGR LIBRARY DESTINATION ${QZ_GDAL_PLUGIN_INSTALL_DIR})
    qz_origin_runpath(qz_plugin_runpath "${QZ_GDAL_PLUGIN_INSTALL_DIR}")
    if(NOT qz_plugin_runpath STREQUAL "$ORIGIN")
        list(APPEND qz_plugin_runpath "$ORIGIN")
    endif()
    set_target_properties(gdal_INGR PROPERTIES INSTALL_RPATH "${qz_plugin_runpath}")
endif()
