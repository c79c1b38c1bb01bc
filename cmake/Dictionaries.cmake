# Spelling dictionaries for the engine: Debian's hunspell files for Turkish and English,
# converted to the engine's own form when the shell is built, placed beside the executable
# (where the engine looks in a build folder) and installed with the shell.

set(ORVANTA_HUNSPELL_DIR /usr/share/hunspell CACHE PATH "Folder of the hunspell .dic/.aff files")
find_program(ORVANTA_CONVERT_DICT qwebengine_convert_dict
    HINTS /usr/lib/qt6/libexec ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS})

# language (as the engine names it) = hunspell file name
set(_dictionaries "tr-TR=tr_TR" "en-US=en_US")
set(ORVANTA_DICTIONARY_DIR ${CMAKE_BINARY_DIR}/qtwebengine_dictionaries)
set(_outputs)
set(_missing)
foreach(_pair IN LISTS _dictionaries)
    string(REPLACE "=" ";" _pair "${_pair}")
    list(GET _pair 0 _language)
    list(GET _pair 1 _file)
    set(_dic ${ORVANTA_HUNSPELL_DIR}/${_file}.dic)
    if(NOT EXISTS ${_dic} OR NOT EXISTS ${ORVANTA_HUNSPELL_DIR}/${_file}.aff)
        list(APPEND _missing ${_dic})
        continue()
    endif()
    set(_out ${ORVANTA_DICTIONARY_DIR}/${_language}.bdic)
    add_custom_command(OUTPUT ${_out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANTA_DICTIONARY_DIR}
        COMMAND ${ORVANTA_CONVERT_DICT} ${_dic} ${_out}
        DEPENDS ${_dic} ${ORVANTA_HUNSPELL_DIR}/${_file}.aff
        COMMENT "Converting the ${_language} spelling dictionary"
        VERBATIM)
    list(APPEND _outputs ${_out})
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

add_custom_target(orvanta_dictionaries ALL DEPENDS ${_outputs})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(FILES ${_outputs} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta-desktop/qtwebengine_dictionaries)
endif()
