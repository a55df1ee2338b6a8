# QZ_SANITIZE=address,undefined (or thread) builds every target with those sanitizers, and
# makes any report fatal. QZ_BUILD_FUZZERS adds AddressSanitizer and UndefinedBehaviorSanitizer
# to the whole build, as libFuzzer targets need them in the code they call.
set(qz_sanitizers "${QZ_SANITIZE}")
if(QZ_BUILD_FUZZERS AND qz_sanitizers STREQUAL "")
    set(qz_sanitizers "address,undefined")
endif()
if(NOT qz_sanitizers STREQUAL "")
    set(qz_flags -fsanitize=${qz_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(QZ_BUILD_FUZZERS)
        list(APPEND qz_flags -fsanitize=fuzzer-no-link)
    endif()
    add_compile_options(${qz_flags})
    add_link_options(-fsanitize=${qz_sanitizers})
endif()
