# Project-wide warning level; qz_set_warnings(target) applies it to one of our own targets.
function(qz_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(QZ_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
            -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
            -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wold-style-cast)
        if(QZ_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
