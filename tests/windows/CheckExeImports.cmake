# Checks that a built Windows program stands alone (run as `cmake -DOBJDUMP=... -DEXE=...
# -P CheckExeImports.cmake`): a 64-bit console program that imports from KERNEL32.dll and
# msvcrt.dll only, so that no libstdc++, libgcc or libwinpthread DLL has to travel with it.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${result}")
endif()

set(problems "")
if(NOT dump MATCHES "file format pei-x86-64")
    list(APPEND problems "not a 64-bit PE image")
endif()
if(NOT dump MATCHES "Subsystem[ \t]+00000003")
    list(APPEND problems "not a console program")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
    list(APPEND problems "imports from [${imports}], not from [KERNEL32.dll;msvcrt.dll] only")
endif()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${EXE}:\n  ${text}")
endif()
message(STATUS "${EXE}: a console program importing ${imports}")
