# Spelling dictionaries for the engine: Debian's hunspell files for Turkish and English,
# converted to the engine's own form when the shell is built, placed beside the executable
# (where the engine looks in a build folder) and installed with the shell. A set larger than
# the engine can load is cut down at build time (cmake/ConvertDictionaries.cmake); the shell
# asks the engine only for the languages whose dictionaries it finds.

set(ORVANTA_HUNSPELL_DIR /usr/share/hunspell CACHE PATH "Folder of the hunspell .dic/.aff files")
find_program(ORVANTA_CONVERT_DICT qwebengine_convert_dict
    HINTS /usr/lib/qt6/libexec ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS})
# With Qt WebEngine 6.8 (Chromium 122) the engine marks no word at all, in any language, once
# its dictionaries together are too large: measured on Debian 13, any one dictionary of 8 to
# 18.6 MB loads and marks, while two 18 MB halves of the Turkish one, or one 29.4 MB file,
# do not. The bound lies between those; below the smallest size that failed we know of none
# that loads, so the set is kept within the largest that was seen to work, less a margin.
set(ORVANTA_DICTIONARIES_MAX_BYTES 18000000 CACHE STRING
    "Largest total size of the converted spelling dictionaries the engine is given")

# language (as the engine names it) = hunspell file name; a dictionary that does not fit
# within the bound after the ones before it is left out.
set(_dictionaries "tr-TR=tr_TR" "en-US=en_US")
set(ORVANTA_DICTIONARY_DIR ${CMAKE_BINARY_DIR}/qtwebengine_dictionaries)
set(_inputs)
set(_missing)
foreach(_pair IN LISTS _dictionaries)
    string(REPLACE "=" ";" _pair "${_pair}")
    list(GET _pair 1 _file)
    foreach(_part ${ORVANTA_HUNSPELL_DIR}/${_file}.dic ${ORVANTA_HUNSPELL_DIR}/${_file}.aff)
        if(EXISTS ${_part})
            list(APPEND _inputs ${_part})
        else()
            list(APPEND _missing ${_part})
        endif()
    endforeach()
endforeach()

if(NOT ORVANTA_CONVERT_DICT OR _missing)
    # Debian: qt6-webengine-dev-tools, hunspell-tr, hunspell-en-us (scripts/packages.txt).
    set(_message "spelling dictionaries cannot be made: converter ${ORVANTA_CONVERT_DICT}; missing ${_missing}")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        message(FATAL_ERROR "${_message}")
    endif()
    message(STATUS "${_message}; the shell is built without them")
    return()
endif()

# The folder holds exactly the set made last; the stamp names it. The list goes to the
# script with "|" between its entries, as one argument.
string(REPLACE ";" "|" _dictionary_arg "${_dictionaries}")
set(_stamp ${CMAKE_BINARY_DIR}/dictionaries.stamp)
add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND}
        -DCONVERTER=${ORVANTA_CONVERT_DICT}
        -DHUNSPELL_DIR=${ORVANTA_HUNSPELL_DIR}
        -DDICTIONARIES=${_dictionary_arg}
        -DMAX_BYTES=${ORVANTA_DICTIONARIES_MAX_BYTES}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/dictionaries-converted
        -DOUTPUT_DIR=${ORVANTA_DICTIONARY_DIR}
        -DSTAMP=${_stamp}
        -P ${CMAKE_CURRENT_LIST_DIR}/ConvertDictionaries.cmake
    DEPENDS ${_inputs} ${CMAKE_CURRENT_LIST_DIR}/ConvertDictionaries.cmake
    COMMENT "Converting the spelling dictionaries"
    VERBATIM)
add_custom_target(orvanta_dictionaries ALL DEPENDS ${_stamp})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The folder as the build left it: the dictionaries that fit, and nothing else.
    install(DIRECTORY ${ORVANTA_DICTIONARY_DIR}/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta-desktop/qtwebengine_dictionaries
        FILES_MATCHING PATTERN "*.bdic")
endif()
