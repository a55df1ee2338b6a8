# What every built Windows image must be, for the check scripts run with `cmake -P`: a 64-bit
# PE image that imports from KERNEL32.dll and msvcrt.dll only, so that no libstdc++, libgcc
# or libwinpthread DLL has to travel with it.

# Runs `objdump -p` on `image`, leaves its output in `dump_var`, and appends what is wrong
# with the image's format and imports to the list `problems_var` and the imports it found
# to `imports_var`.
function(qz_check_pe_image objdump image dump_var imports_var problems_var)
    execute_process(COMMAND ${objdump} -p ${image} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${objdump} -p ${image} failed: ${result}")
    endif()
    set(problems ${${problems_var}})
    if(NOT dump MATCHES "file format pei-x86-64")
        list(APPEND problems "not a 64-bit PE image")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    list(TRANSFORM imports REPLACE "^DLL Name: " "")
    list(SORT imports)
    if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
        list(APPEND problems "imports from [${imports}], not from [KERNEL32.dll;msvcrt.dll] only")
    endif()
    set(${dump_var} "${dump}" PARENT_SCOPE)
    set(${imports_var} "${imports}" PARENT_SCOPE)
    set(${problems_var} "${problems}" PARENT_SCOPE)
endfunction()

# Ends the check with every problem found, or says what the image is.
function(qz_report_pe_checks image problems summary)
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "${image}:\n  ${text}")
    endif()
    message(STATUS "${image}: ${summary}")
endfunction()
