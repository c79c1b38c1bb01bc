# Run at build time (cmake -P) by cmake/Dictionaries.cmake: converts each hunspell dictionary
# and places in OUTPUT_DIR those that fit, in order, within MAX_BYTES together; one that does
# not is left out, with a warning that says so. STAMP then names the languages kept.
#   CONVERTER, HUNSPELL_DIR, DICTIONARIES (language=file|...), MAX_BYTES, WORK_DIR, OUTPUT_DIR, STAMP

file(MAKE_DIRECTORY ${WORK_DIR} ${OUTPUT_DIR})
file(GLOB _stale ${OUTPUT_DIR}/*.bdic)
if(_stale)
    file(REMOVE ${_stale})
endif()

string(REPLACE "|" ";" _dictionaries "${DICTIONARIES}")
set(_total 0)
set(_kept)
foreach(_pair IN LISTS _dictionaries)
    string(REPLACE "=" ";" _pair "${_pair}")
    list(GET _pair 0 _language)
    list(GET _pair 1 _file)
    set(_converted ${WORK_DIR}/${_language}.bdic)
    execute_process(COMMAND ${CONVERTER} ${HUNSPELL_DIR}/${_file}.dic ${_converted}
        RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _status EQUAL 0 OR NOT EXISTS ${_converted})
        message(FATAL_ERROR "converting ${HUNSPELL_DIR}/${_file}.dic failed (${_status}): ${_output}")
    endif()
    file(SIZE ${_converted} _size)
    math(EXPR _with "${_total} + ${_size}")
    if(_with GREATER MAX_BYTES)
        message(WARNING "The ${_language} spelling dictionary is left out: converted from "
            "${HUNSPELL_DIR}/${_file}.dic it has ${_size} bytes, with the ${_total} kept before it "
            "${_with}, more than the ${MAX_BYTES} the engine is known to load together "
            "(ORVANTA_DICTIONARIES_MAX_BYTES). The shell checks spelling without ${_language}.")
        continue()
    endif()
    set(_total ${_with})
    file(COPY_FILE ${_converted} ${OUTPUT_DIR}/${_language}.bdic)
    list(APPEND _kept ${_language})
endforeach()

message(STATUS "Spelling dictionaries: ${_kept} (${_total} bytes)")
file(WRITE ${STAMP} "${_kept}\n")
