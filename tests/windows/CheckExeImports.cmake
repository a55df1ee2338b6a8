# Checks that a built Windows program stands alone (run as `cmake -DOBJDUMP=... -DEXE=...
# -P CheckExeImports.cmake`): a 64-bit console program that imports from KERNEL32.dll and
# msvcrt.dll only, so that no libstdc++, libgcc or libwinpthread DLL has to travel with it.
include(${CMAKE_CURRENT_LIST_DIR}/PeImageChecks.cmake)

set(problems "")
qz_check_pe_image(${OBJDUMP} ${EXE} dump imports problems)
if(NOT dump MATCHES "Subsystem[ \t]+00000003")
    list(APPEND problems "not a console program")
endif()
qz_report_pe_checks(${EXE} "${problems}" "a console program importing ${imports}")
