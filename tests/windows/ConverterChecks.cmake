# The Windows ingr-convert.exe run as a user runs it (under wine on Linux), one check per
# CHECK, as `cmake -DCHECK=... -DEMULATOR=wine -DTOOL=.../ingr-convert.exe
# -DMODULE=.../qzrdINGR.dll -DSAMPLES=.../samples -DWORK=<scratch folder>
# [-DREFERENCE_TOOL=<the Linux build's ingr-convert>] [-DDIGEST=<its qz_picture_digest>]
# [-DWRITES_PNG=0 -DWRITES_TIFF=0]
# -P ConverterChecks.cmake`:
#
#   samples-as-bmp    every bundled sample converted to BMP through the module (--module,
#                     four at a time) gives the same files, byte for byte, and the same exit
#                     status as the Linux tool with its module
#   samples-as-png-and-tiff
#                     every bundled sample converted to PNG and to TIFF through the reader
#                     library (four at a time) gives the same outputs and exit status as the
#                     Linux tool, each with the same pixels: DIGEST, the Linux build's
#                     qz_picture_digest, decodes both with libpng and libtiff (the libraries'
#                     compression may differ)
#   info              --info and --info --json through the module on good and refused files
#                     print what the Linux tool prints (line ends aside: the Windows tool
#                     writes CR LF)
#   non-ascii-names   the tool and module copied alone into a folder named outside ASCII,
#                     an input, an output folder, an output file (kept, then replaced with
#                     --force) and --module named with characters outside ASCII and outside
#                     the Basic Multilingual Plane
#
# The Linux tool is given its own module (REFERENCE_MODULE, default: the module beside it).
#   missing-writers   asking a build without libpng or libtiff for PNG or TIFF is a usage
#                     error that names the formats it writes, and writes nothing
#
# Each check works in its own WORK folder, emptied first, so that checks can run at once.

cmake_minimum_required(VERSION 3.25)

foreach(required CHECK TOOL MODULE SAMPLES WORK)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "ConverterChecks.cmake needs -D${required}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(failures "")
macro(fail text)
    list(APPEND failures "${text}")
endmacro()

# Runs a tool with the given words; sets <prefix>_status, <prefix>_out and <prefix>_err.
function(run_tool prefix)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
        INPUT_FILE /dev/null)
    string(REPLACE "\r\n" "\n" out "${out}")
    string(REPLACE "\r\n" "\n" err "${err}")
    set(${prefix}_status "${status}" PARENT_SCOPE)
    set(${prefix}_out "${out}" PARENT_SCOPE)
    set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

set(windows_tool ${EMULATOR} "${TOOL}")
# Both tools read through their filter module: the DLL is what these checks test.
if(REFERENCE_TOOL AND NOT REFERENCE_MODULE)
    get_filename_component(reference_folder "${REFERENCE_TOOL}" DIRECTORY)
    set(REFERENCE_MODULE "${reference_folder}/libqzrdINGR.so")
endif()

# The raster samples (the README and the generator's folder are not inputs).
file(GLOB samples LIST_DIRECTORIES false "${SAMPLES}/*.cit" "${SAMPLES}/*.cot" "${SAMPLES}/*.rgb")
list(SORT samples)
list(LENGTH samples sample_count)
if(sample_count LESS 2)
    message(FATAL_ERROR "no samples in ${SAMPLES}")
endif()

function(expect_same_file a b)
    if(NOT EXISTS "${a}")
        fail("${a} was not written")
        set(failures "${failures}" PARENT_SCOPE)
        return()
    endif()
    file(SHA256 "${a}" hash_a)
    file(SHA256 "${b}" hash_b)
    if(NOT hash_a STREQUAL hash_b)
        fail("${a} differs from ${b}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(expect_contains what text part)
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
        fail("${what} does not say \"${part}\":\n${text}")
        set(failures "${failures}" PARENT_SCOPE)
    endif()
endfunction()

if(CHECK STREQUAL "samples-as-bmp")
    if(NOT REFERENCE_TOOL)
        message(FATAL_ERROR "samples-as-bmp needs -DREFERENCE_TOOL (the Linux ingr-convert)")
    endif()
    run_tool(linux "${REFERENCE_TOOL}" --module "${REFERENCE_MODULE}" ${samples}
        -o "${WORK}/linux" --format bmp)
    run_tool(windows ${windows_tool} --module "${MODULE}" ${samples} -o "${WORK}/windows"
        --format bmp -j 4)
    if(NOT windows_status STREQUAL linux_status)
        fail("exit status ${windows_status}, the Linux tool's ${linux_status}:\n${windows_err}")
    endif()
    file(GLOB linux_outputs RELATIVE "${WORK}/linux" "${WORK}/linux/*")
    file(GLOB windows_outputs RELATIVE "${WORK}/windows" "${WORK}/windows/*")
    list(SORT linux_outputs)
    list(SORT windows_outputs)
    if(NOT windows_outputs STREQUAL linux_outputs)
        fail("outputs [${windows_outputs}], the Linux tool's [${linux_outputs}]")
    endif()
    # The module reads only some of the samples' types: each output of the Linux tool must
    # be the Windows tool's too, and at least one must have come out.
    if(NOT linux_outputs)
        fail("no sample came out as BMP")
    endif()
    foreach(name IN LISTS linux_outputs)
        expect_same_file("${WORK}/windows/${name}" "${WORK}/linux/${name}")
    endforeach()
    list(LENGTH windows_outputs written)
    expect_contains("the summary" "${windows_err}" "converted ${written} of ${sample_count} files")
    message(STATUS "${written} BMP files compared with the Linux tool's")

elseif(CHECK STREQUAL "samples-as-png-and-tiff")
    if(NOT REFERENCE_TOOL OR NOT DIGEST)
        message(FATAL_ERROR "samples-as-png-and-tiff needs -DREFERENCE_TOOL (the Linux "
            "ingr-convert) and -DDIGEST (the Linux qz_picture_digest)")
    endif()
    set(compared 0)
    foreach(format png tiff)
        run_tool(linux "${REFERENCE_TOOL}" ${samples} -o "${WORK}/linux-${format}"
            --format ${format})
        run_tool(windows ${windows_tool} ${samples} -o "${WORK}/windows-${format}"
            --format ${format} -j 4)
        if(NOT windows_status STREQUAL linux_status)
            fail("${format}: exit status ${windows_status}, Linux's ${linux_status}:\n${windows_err}")
        endif()
        file(GLOB linux_outputs RELATIVE "${WORK}/linux-${format}" "${WORK}/linux-${format}/*")
        file(GLOB windows_outputs RELATIVE "${WORK}/windows-${format}"
            "${WORK}/windows-${format}/*")
        list(SORT linux_outputs)
        list(SORT windows_outputs)
        if(NOT windows_outputs STREQUAL linux_outputs)
            fail("${format}: outputs [${windows_outputs}], the Linux tool's [${linux_outputs}]")
        endif()
        if(NOT linux_outputs)
            fail("${format}: no sample came out")
        endif()
        foreach(name IN LISTS linux_outputs)
            if(NOT EXISTS "${WORK}/windows-${format}/${name}")
                continue()
            endif()
            execute_process(COMMAND "${DIGEST}" "${WORK}/linux-${format}/${name}"
                OUTPUT_VARIABLE want RESULT_VARIABLE want_status)
            execute_process(COMMAND "${DIGEST}" "${WORK}/windows-${format}/${name}"
                OUTPUT_VARIABLE have RESULT_VARIABLE have_status)
            if(NOT want_status EQUAL 0)
                fail("the Linux tool's ${name} does not decode: ${want}")
            elseif(NOT have_status EQUAL 0 OR NOT have STREQUAL want)
                fail("${name}: the Windows tool's is\n  ${have}the Linux tool's\n  ${want}")
            else()
                math(EXPR compared "${compared} + 1")
            endif()
        endforeach()
    endforeach()
    message(STATUS "${compared} PNG and TIFF files have the pixels of the Linux tool's")

elseif(CHECK STREQUAL "info")
    if(NOT REFERENCE_TOOL)
        message(FATAL_ERROR "info needs -DREFERENCE_TOOL (the Linux ingr-convert)")
    endif()
    file(WRITE "${WORK}/empty.cot" "")
    set(inputs ${samples} "${SAMPLES}/README.md" "${WORK}/empty.cot" "${WORK}/missing.cot")
    foreach(form table json)
        set(words --info)
        if(form STREQUAL "json")
            set(words --info --json)
        endif()
        run_tool(linux "${REFERENCE_TOOL}" --module "${REFERENCE_MODULE}" ${words} ${inputs})
        run_tool(windows ${windows_tool} --module "${MODULE}" ${words} ${inputs})
        if(NOT windows_status STREQUAL linux_status OR NOT windows_status EQUAL 1)
            fail("${form}: exit status ${windows_status}, the Linux tool's ${linux_status}, "
                "want 1 (some files are refused)")
        endif()
        if(NOT windows_out STREQUAL linux_out)
            fail("${form}: the Windows tool printed\n${windows_out}\nthe Linux tool\n${linux_out}")
        endif()
        # The tool's own lines only: wine may add words of its own on standard error.
        string(REGEX MATCHALL "ingr-convert: [^\n]*" windows_said "${windows_err}")
        string(REGEX MATCHALL "ingr-convert: [^\n]*" linux_said "${linux_err}")
        if(NOT windows_said STREQUAL linux_said OR NOT linux_said)
            fail("${form}: the Windows tool said\n${windows_said}\nthe Linux tool\n${linux_said}")
        endif()
    endforeach()
    # What the report must hold, so that two empty reports do not pass.
    expect_contains("--json" "${windows_out}" "\"status\": \"S_OK\"")
    expect_contains("--json" "${windows_out}" "\"description\": \"Intergraph Type 27\"")
    # Refusals as the reader library explains them (the same library in both tools).
    expect_contains("--json" "${windows_out}" "\"refusal\": \"the module does not read this file (data type 10)")
    expect_contains("--json" "${windows_out}" "\"dataTypeCode\": 10")
    expect_contains("--json" "${windows_out}" "\"refusal\": \"file not found\"")

elseif(CHECK STREQUAL "non-ascii-names")
    # A folder and files named in German, Japanese and with a character outside the Basic
    # Multilingual Plane (a surrogate pair in UTF-16), with a space to be quoted.
    set(folder "${WORK}/Programme-Ä-地図-𝄞")
    set(input "${WORK}/図面 Größe-𝄞.cit")
    set(outputs "${WORK}/Ausgabe-ø-出力")
    file(MAKE_DIRECTORY "${folder}")
    file(COPY "${TOOL}" "${MODULE}" DESTINATION "${folder}")
    get_filename_component(tool_name "${TOOL}" NAME)
    get_filename_component(module_name "${MODULE}" NAME)
    set(sample "${SAMPLES}/type24-group4.cit")
    file(COPY_FILE "${sample}" "${input}")

    # The reference: the same file under its ASCII name, by the tool in its build folder.
    run_tool(plain ${windows_tool} --module "${MODULE}" "${sample}" "${WORK}/plain.bmp")
    if(NOT plain_status EQUAL 0)
        fail("the ASCII-named sample: exit status ${plain_status}:\n${plain_err}")
    endif()

    # The copied tool loads the module copied beside it in the non-ASCII folder.
    run_tool(batch ${EMULATOR} "${folder}/${tool_name}" --module "${folder}/${module_name}"
        "${input}" -o "${outputs}" --format bmp)
    if(NOT batch_status EQUAL 0)
        fail("-o into ${outputs}: exit status ${batch_status}:\n${batch_err}")
    endif()
    expect_same_file("${outputs}/図面 Größe-𝄞.bmp" "${WORK}/plain.bmp")

    # An output file named outside ASCII that exists already, and the module named by
    # --module: kept without --force, replaced with it.
    set(output "${WORK}/出力-𝄞.bmp")
    file(WRITE "${output}" "keep")
    run_tool(kept ${windows_tool} --module "${folder}/${module_name}" "${input}" "${output}")
    file(READ "${output}" left)
    if(NOT kept_status EQUAL 1 OR NOT left STREQUAL "keep")
        fail("an existing output without --force: exit status ${kept_status}, want 1, and the "
            "file must be kept:\n${kept_err}")
    endif()
    expect_contains("the refusal" "${kept_err}" "出力-𝄞.bmp exists already")
    run_tool(single ${windows_tool} --module "${folder}/${module_name}" "${input}" "${output}"
        --force)
    if(NOT single_status EQUAL 0)
        fail("one file to one output with --force: exit status ${single_status}:\n${single_err}")
    endif()
    expect_same_file("${output}" "${WORK}/plain.bmp")

    # The report names the file as it was given, in UTF-8.
    run_tool(report ${windows_tool} --module "${folder}/${module_name}" --info --json "${input}")
    if(NOT report_status EQUAL 0)
        fail("--json: exit status ${report_status}:\n${report_err}")
    endif()
    expect_contains("--json" "${report_out}" "図面 Größe-𝄞.cit\"")
    expect_contains("--json" "${report_out}" "\"status\": \"S_OK\"")

elseif(CHECK STREQUAL "missing-writers")
    list(GET samples 0 sample)
    set(cases "")
    if(NOT WRITES_PNG)
        list(APPEND cases png)
    endif()
    if(NOT WRITES_TIFF)
        list(APPEND cases tiff)
    endif()
    if(NOT cases)
        message(STATUS "this build writes PNG and TIFF: nothing to check")
    endif()
    foreach(format IN LISTS cases)
        # Asked for by name and by the output's extension.
        run_tool(by_name ${windows_tool} --format ${format} "${sample}" -o "${WORK}/out")
        run_tool(by_extension ${windows_tool} "${sample}" "${WORK}/picture.${format}")
        foreach(run by_name by_extension)
            if(NOT ${run}_status EQUAL 2)
                fail("${format} ${run}: exit status ${${run}_status}, want 2 (a usage error)")
            endif()
            expect_contains("${format} ${run}" "${${run}_err}" "writes no ${format} files")
            expect_contains("${format} ${run}" "${${run}_err}" "it writes bmp")
        endforeach()
    endforeach()
    file(GLOB written "${WORK}/*")
    if(written)
        fail("a refused request wrote [${written}]")
    endif()

else()
    message(FATAL_ERROR "unknown CHECK ${CHECK}")
endif()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
