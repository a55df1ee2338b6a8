# Checks the tables of the built DLL with objdump -p (run as `cmake -DOBJDUMP=... -DDLL=...
# -P CheckDllTables.cmake`): a 64-bit PE image that imports from KERNEL32.dll and
# msvcrt.dll only (the C++ runtime, libgcc and the thread layer are linked in), exports
# exactly qzCanReadFileW, qzCanSave and qzReadImageW with ordinals 1, 2 and 3, and carries
# a version resource.
include(${CMAKE_CURRENT_LIST_DIR}/PeImageChecks.cmake)

set(problems "")
qz_check_pe_image(${OBJDUMP} ${DLL} dump imports problems)

# The name table lists each name with its index into the address table; the ordinal is that
# index plus the ordinal base.
if(NOT dump MATCHES "Ordinal Base[ \t]+([0-9]+)")
    list(APPEND problems "no export table")
else()
    set(base ${CMAKE_MATCH_1})
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]*\\[ *[0-9]+\\] [^\n]*\n)*)" _ "${dump}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
    set(exports "")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${entry}")
        math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
        list(APPEND exports "${CMAKE_MATCH_2}@${ordinal}")
    endforeach()
    list(SORT exports)
    if(NOT exports STREQUAL "qzCanReadFileW@1;qzCanSave@2;qzReadImageW@3")
        list(APPEND problems "exports [${exports}], not [qzCanReadFileW@1;qzCanSave@2;qzReadImageW@3]")
    endif()
    if(NOT dump MATCHES "Export Address Table[ \t]+00000003\n")
        list(APPEND problems "the export address table does not have exactly 3 entries")
    endif()
endif()

# Resource type 16 is RT_VERSION.
if(NOT dump MATCHES "Resource Directory section:\n[^\n]*Type Table[^\n]*\n[^\n]*Entry: ID: 0x000010")
    list(APPEND problems "no version resource")
endif()

qz_report_pe_checks(${DLL} "${problems}"
    "imports ${imports}; exports ${exports}; version resource present")
