# Checks the tables of the built ingr.dll with objdump -p (run as `cmake -DOBJDUMP=...
# -DDLL=... -DHEADER=include/ingr/ingr.h -P CheckLibraryDllTables.cmake`): a 64-bit PE image
# that imports from KERNEL32.dll and msvcrt.dll only, and exports exactly the functions that
# the header declares with INGR_API, no more and no fewer. The list comes from the header, so
# a new export is one that was declared on purpose.
include(${CMAKE_CURRENT_LIST_DIR}/PeImageChecks.cmake)

set(problems "")
qz_check_pe_image(${OBJDUMP} ${DLL} dump imports problems)

file(READ ${HEADER} header)
string(REGEX MATCHALL "INGR_API[^;(]*[ *](ingr_[a-z0-9_]+)[ \t\n]*\\(" declarations "${header}")
set(declared "")
foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "(ingr_[a-z0-9_]+)[ \t\n]*\\($" _ "${declaration}")
    list(APPEND declared ${CMAKE_MATCH_1})
endforeach()
list(SORT declared)
list(LENGTH declared declared_count)
# A header that no longer matches the pattern must not make the check pass on an empty list.
if(declared_count LESS 10)
    message(FATAL_ERROR "${HEADER}: only ${declared_count} INGR_API functions found: [${declared}]")
endif()

set(exports "")
if(NOT dump MATCHES "Ordinal Base[ \t]+[0-9]+")
    list(APPEND problems "no export table")
else()
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]*\\[ *[0-9]+\\] [^\n]*\n)*)" _ "${dump}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "\\[ *[0-9]+\\] (.+)" _ "${entry}")
        list(APPEND exports "${CMAKE_MATCH_1}")
    endforeach()
    list(SORT exports)
    if(NOT exports STREQUAL declared)
        set(extra ${exports})
        list(REMOVE_ITEM extra ${declared})
        set(missing ${declared})
        if(exports)
            list(REMOVE_ITEM missing ${exports})
        endif()
        list(APPEND problems "exports differ from ${HEADER}: not declared [${extra}], not exported [${missing}]")
    endif()
    # Every exported address has a name: nothing is exported by ordinal alone.
    list(LENGTH exports export_count)
    if(dump MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n")
        math(EXPR address_count "0x${CMAKE_MATCH_1}")
        if(NOT address_count EQUAL export_count)
            list(APPEND problems "${address_count} exported addresses for ${export_count} names")
        endif()
    else()
        list(APPEND problems "no export address table")
    endif()
endif()

qz_report_pe_checks(${DLL} "${problems}" "imports ${imports}; exports the ${declared_count} functions of ${HEADER}")
