# The application's configuration record lives in config/app.json as data. These functions
# read it when CMake configures and turn it into a C++ header of constants, so that nothing
# of it is read at run time and no value of it is written twice in the tree.
#
# Texts in the record may name build-time settings as @NAME@; they are substituted before
# the record is read. An unknown name stops the configure.

set(ORVANTA_CONFIG_SETTINGS APP_ORIGIN APP_HOST PRODUCT_DOMAIN BACKEND_HOST BACKEND_DOMAIN
    YOUTUBE_EMBED_HOST VIMEO_PLAYER_HOST CHANNEL_SCHEME CHANNEL_LOOPBACK_HOST CONTENT_SCHEME)

# Reads the record's version (three dot-separated decimal numbers) before project(), so that
# the project's version comes from the record.
function(orvanta_config_version json_file out_var)
    file(READ "${json_file}" _json)
    string(JSON _version ERROR_VARIABLE _error GET "${_json}" identity version)
    if(_error)
        message(FATAL_ERROR "${json_file}: identity.version: ${_error}")
    endif()
    if(NOT _version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
        message(FATAL_ERROR "${json_file}: identity.version must be three dot-separated "
            "decimal numbers without a suffix; got '${_version}'")
    endif()
    set(${out_var} "${_version}" PARENT_SCOPE)
endfunction()

# A C++ string literal of a text. Control characters have no business in the record.
string(ASCII 1 _orvanta_ctl_first)
string(ASCII 31 _orvanta_ctl_last)
string(ASCII 127 _orvanta_del)
set(_ORVANTA_CONTROL_CHARS "[${_orvanta_ctl_first}-${_orvanta_ctl_last}${_orvanta_del}]")

function(_orvanta_cxx_literal out_var text)
    if(text MATCHES "${_ORVANTA_CONTROL_CHARS}")
        message(FATAL_ERROR "configuration text with a control character: '${text}'")
    endif()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Reads a JSON value; a missing member stops the configure with its path. A function, not a
# macro: a macro would evaluate the record's text once more.
function(_orvanta_json out_var)
    string(JSON _value ERROR_VARIABLE _json_error ${ARGN})
    if(_json_error)
        message(FATAL_ERROR "${_config_file}: ${_json_error}")
    endif()
    set(${out_var} "${_value}" PARENT_SCOPE)
endfunction()

# The elements of a JSON array of strings, as C++ literals joined by ", ".
function(_orvanta_string_array out_var json)
    _orvanta_json(_type TYPE "${json}")
    if(NOT _type STREQUAL "ARRAY")
        message(FATAL_ERROR "${_config_file}: expected an array of texts, got ${json}")
    endif()
    _orvanta_json(_count LENGTH "${json}")
    set(_items "")
    if(_count GREATER 0)
        math(EXPR _last "${_count} - 1")
        foreach(_i RANGE ${_last})
            _orvanta_json(_item GET "${json}" ${_i})
            _orvanta_cxx_literal(_literal "${_item}")
            list(APPEND _items "${_literal}")
        endforeach()
    endif()
    list(JOIN _items ", " _joined)
    set(${out_var} "${_joined}" PARENT_SCOPE)
    set(${out_var}_COUNT "${_count}" PARENT_SCOPE)
endfunction()

# A std::array of std::string_view, with the element count written out (an empty array
# cannot have its size deduced).
function(_orvanta_array_decl out_var name json)
    _orvanta_string_array(_items "${json}")
    set(${out_var} "inline constexpr std::array<std::string_view, ${_items_COUNT}> ${name} = {${_items}};" PARENT_SCOPE)
endfunction()

# Stops the configure unless each of the section's keys is null: switches the shell does
# not implement.
function(_orvanta_require_null json section)
    foreach(_key IN LISTS ARGN)
        _orvanta_json(_type TYPE "${json}" ${section} ${_key})
        if(NOT _type STREQUAL "NULL")
            message(FATAL_ERROR "${_config_file}: ${section}.${_key} must be null")
        endif()
    endforeach()
endfunction()

# Appends one line to the caller's _lines. A function: a macro would evaluate the escapes of
# the C++ literals a second time.
function(_orvanta_emit line)
    set(_lines "${_lines}${line}\n" PARENT_SCOPE)
endfunction()

# Writes the header, its constants in `namespace` (orvanta::config::data unless given). The
# build-time settings are read as variables of the caller's scope (ORVANTA_CONFIG_SETTINGS).
function(orvanta_generate_config json_file icon_rgba output)
    set(_namespace "orvanta::config::data")
    if(ARGC GREATER 3)
        set(_namespace "${ARGV3}")
    endif()
    set(_config_file "${json_file}")
    file(READ "${json_file}" _raw)
    # CMake lists are ";"-separated, so a ";" inside the record would split its texts; and
    # in a policy source it would start a new directive.
    if(_raw MATCHES ";")
        message(FATAL_ERROR "${json_file}: the record must not contain a \";\"")
    endif()

    # The toolkit's own names are settings too: the policy's connect sources use them.
    _orvanta_json(CHANNEL_SCHEME GET "${_raw}" toolkit channelScheme)
    _orvanta_json(CHANNEL_LOOPBACK_HOST GET "${_raw}" toolkit channelLoopbackHost)
    _orvanta_json(CONTENT_SCHEME GET "${_raw}" toolkit contentScheme)

    string(REGEX MATCHALL "@[A-Za-z0-9_]+@" _placeholders "${_raw}")
    list(REMOVE_DUPLICATES _placeholders)
    foreach(_placeholder IN LISTS _placeholders)
        string(REGEX REPLACE "^@(.*)@$" "\\1" _name "${_placeholder}")
        if(NOT _name IN_LIST ORVANTA_CONFIG_SETTINGS)
            message(FATAL_ERROR "${json_file}: ${_placeholder} names no build-time setting "
                "(known: ${ORVANTA_CONFIG_SETTINGS})")
        endif()
        if("${${_name}}" STREQUAL "")
            message(FATAL_ERROR "${json_file}: the setting ${_name} is empty")
        endif()
    endforeach()
    string(CONFIGURE "${_raw}" _json @ONLY)

    set(_lines "")

    # Identity.
    foreach(_pair "PRODUCT_NAME;productName" "VERSION;version" "IDENTIFIER;identifier"
                  "PACKAGE_NAME;packageName" "DESCRIPTION;description")
        list(GET _pair 0 _const)
        list(GET _pair 1 _key)
        _orvanta_json(_value GET "${_json}" identity ${_key})
        if(_value STREQUAL "")
            message(FATAL_ERROR "${json_file}: identity.${_key} is empty")
        endif()
        _orvanta_cxx_literal(_literal "${_value}")
        _orvanta_emit("inline constexpr std::string_view ${_const} = ${_literal};")
    endforeach()
    _orvanta_json(_version GET "${_json}" identity version)
    string(REPLACE "." ";" _parts "${_version}")
    list(GET _parts 0 _major)
    list(GET _parts 1 _minor)
    list(GET _parts 2 _patch)
    _orvanta_emit("inline constexpr unsigned VERSION_MAJOR = ${_major};")
    _orvanta_emit("inline constexpr unsigned VERSION_MINOR = ${_minor};")
    _orvanta_emit("inline constexpr unsigned VERSION_PATCH = ${_patch};")
    _orvanta_json(_authors GET "${_json}" identity authors)
    _orvanta_array_decl(_decl AUTHORS "${_authors}")
    _orvanta_emit("${_decl}")

    # Front end.
    _orvanta_json(_base GET "${_json}" frontend baseAddress)
    _orvanta_cxx_literal(_literal "${_base}")
    _orvanta_emit("inline constexpr std::string_view FRONTEND_BASE = ${_literal};")
    foreach(_key files scriptHashes windows)
        _orvanta_json(_count LENGTH "${_json}" frontend ${_key})
        if(NOT _count EQUAL 0)
            message(FATAL_ERROR "${json_file}: frontend.${_key} must be empty: the shell embeds no front end")
        endif()
    endforeach()
    _orvanta_require_null("${_json}" frontend developmentAddress trayIcon)

    # Security switches: what the shell does not do is written down, and checked here so
    # that turning one on cannot go unnoticed by the code that would have to implement it.
    _orvanta_json(_freeze GET "${_json}" security freezePrototype)
    if(_freeze)
        message(FATAL_ERROR "${json_file}: security.freezePrototype is not supported")
    endif()
    _orvanta_require_null("${_json}" security developmentContentSecurityPolicy localFileScheme
        isolationFrame hostGlobalObject)

    # The content security policy: one array of texts per directive, its name first.
    _orvanta_json(_policy GET "${_json}" security contentSecurityPolicy)
    _orvanta_json(_count LENGTH "${_policy}")
    math(EXPR _last "${_count} - 1")
    set(_directives "")
    foreach(_i RANGE ${_last})
        _orvanta_json(_directive GET "${_policy}" ${_i})
        _orvanta_json(_length LENGTH "${_directive}")
        math(EXPR _last_source "${_length} - 1")
        foreach(_j RANGE ${_last_source})
            _orvanta_json(_source GET "${_directive}" ${_j})
            if(_source STREQUAL "" OR _source MATCHES "[ \t,]")
                message(FATAL_ERROR "${json_file}: policy directive ${_i}: '${_source}' is not one source")
            endif()
        endforeach()
        _orvanta_array_decl(_decl "POLICY_DIRECTIVE_${_i}" "${_directive}")
        _orvanta_emit("${_decl}")
        list(APPEND _directives "POLICY_DIRECTIVE_${_i}")
    endforeach()
    list(JOIN _directives ", " _joined)
    _orvanta_emit("inline constexpr std::array<std::span<const std::string_view>, ${_count}> CONTENT_SECURITY_POLICY = {${_joined}};")

    # The toolkit's names.
    foreach(_name CONTENT_SCHEME CHANNEL_SCHEME CHANNEL_LOOPBACK_HOST)
        _orvanta_cxx_literal(_literal "${${_name}}")
        _orvanta_emit("inline constexpr std::string_view ${_name} = ${_literal};")
    endforeach()

    # Icons, relative to the configuration's folder.
    _orvanta_json(_icons GET "${_json}" icons)
    _orvanta_array_decl(_decl ICON_FILES "${_icons}")
    _orvanta_emit("${_decl}")

    # Service settings. A section that is absent from the record is absent here too.
    _orvanta_json(_plugins GET "${_json}" plugins)
    string(JSON _shell ERROR_VARIABLE _missing GET "${_plugins}" shell)
    if(_missing)
        _orvanta_emit("inline constexpr bool HAS_SHELL_SETTINGS = false;")
        _orvanta_emit("inline constexpr std::string_view SHELL_OPEN_VALIDATOR = \"\";")
    else()
        _orvanta_json(_open GET "${_shell}" open)
        _orvanta_cxx_literal(_literal "${_open}")
        _orvanta_emit("inline constexpr bool HAS_SHELL_SETTINGS = true;")
        _orvanta_emit("inline constexpr std::string_view SHELL_OPEN_VALIDATOR = ${_literal};")
        _orvanta_json(_programs LENGTH "${_shell}" programs)
        if(NOT _programs EQUAL 0)
            message(FATAL_ERROR "${json_file}: plugins.shell.programs must be empty")
        endif()
    endif()
    string(JSON _deep ERROR_VARIABLE _missing GET "${_plugins}" deep-link)
    if(_missing)
        _orvanta_emit("inline constexpr bool HAS_DEEP_LINK_SETTINGS = false;")
        _orvanta_emit("inline constexpr std::array<std::string_view, 0> DEEP_LINK_SCHEMES = {};")
    else()
        _orvanta_json(_schemes GET "${_deep}" desktop schemes)
        _orvanta_array_decl(_decl DEEP_LINK_SCHEMES "${_schemes}")
        _orvanta_emit("inline constexpr bool HAS_DEEP_LINK_SETTINGS = true;")
        _orvanta_emit("${_decl}")
    endif()
    string(JSON _opener ERROR_VARIABLE _missing GET "${_plugins}" opener)
    if(_missing)
        _orvanta_emit("inline constexpr bool HAS_URL_OPENING_SETTINGS = false;")
    else()
        message(FATAL_ERROR "${json_file}: plugins.opener has no settings the shell knows")
    endif()

    # The page permission set: grants and scopes.
    _orvanta_json(_permissions GET "${_json}" permissions)
    foreach(_key refusals)
        _orvanta_json(_count LENGTH "${_permissions}" ${_key})
        if(NOT _count EQUAL 0)
            message(FATAL_ERROR "${json_file}: permissions.${_key} is not supported and must be empty")
        endif()
    endforeach()
    _orvanta_json(_count LENGTH "${_permissions}" serviceScopes)
    if(NOT _count EQUAL 0)
        message(FATAL_ERROR "${json_file}: permissions.serviceScopes is not supported and must be empty")
    endif()

    _orvanta_json(_scopes GET "${_permissions}" scopes)
    _orvanta_json(_count LENGTH "${_scopes}")
    set(_scope_rows "")
    set(_scope_keys "")
    if(_count GREATER 0)
        math(EXPR _last "${_count} - 1")
        foreach(_i RANGE ${_last})
            _orvanta_json(_key MEMBER "${_scopes}" ${_i})
            _orvanta_json(_allow GET "${_scopes}" "${_key}" allow)
            _orvanta_json(_deny GET "${_scopes}" "${_key}" deny)
            _orvanta_array_decl(_decl "SCOPE_${_i}_ALLOW" "${_allow}")
            _orvanta_emit("${_decl}")
            _orvanta_array_decl(_decl "SCOPE_${_i}_DENY" "${_deny}")
            _orvanta_emit("${_decl}")
            _orvanta_cxx_literal(_literal "${_key}")
            list(APPEND _scope_rows "ScopeData{${_literal}, SCOPE_${_i}_ALLOW, SCOPE_${_i}_DENY}")
            list(APPEND _scope_keys "${_key}")
        endforeach()
    endif()
    list(JOIN _scope_rows ", " _joined)
    _orvanta_emit("inline constexpr std::array<ScopeData, ${_count}> SCOPES = {${_joined}};")

    _orvanta_json(_grants GET "${_permissions}" grants)
    _orvanta_json(_count LENGTH "${_grants}")
    set(_grant_rows "")
    if(_count GREATER 0)
        math(EXPR _last "${_count} - 1")
        foreach(_i RANGE ${_last})
            _orvanta_json(_operation GET "${_grants}" ${_i} operation)
            _orvanta_json(_windows GET "${_grants}" ${_i} windows)
            _orvanta_json(_webviews GET "${_grants}" ${_i} webviews)
            _orvanta_json(_pages GET "${_grants}" ${_i} pages)
            if(NOT _pages STREQUAL "own")
                message(FATAL_ERROR "${json_file}: grant of ${_operation}: pages must be \"own\"")
            endif()
            string(JSON _scope ERROR_VARIABLE _missing GET "${_grants}" ${_i} scope)
            if(_missing)
                set(_scope "")
            elseif(NOT _scope IN_LIST _scope_keys)
                message(FATAL_ERROR "${json_file}: grant of ${_operation} names an unknown scope '${_scope}'")
            endif()
            _orvanta_array_decl(_decl "GRANT_${_i}_WINDOWS" "${_windows}")
            _orvanta_emit("${_decl}")
            _orvanta_array_decl(_decl "GRANT_${_i}_WEBVIEWS" "${_webviews}")
            _orvanta_emit("${_decl}")
            _orvanta_cxx_literal(_op "${_operation}")
            _orvanta_cxx_literal(_sc "${_scope}")
            list(APPEND _grant_rows "GrantData{${_op}, GRANT_${_i}_WINDOWS, GRANT_${_i}_WEBVIEWS, ${_sc}}")
        endforeach()
    endif()
    list(JOIN _grant_rows ",\n    " _joined)
    _orvanta_emit("inline constexpr std::array<GrantData, ${_count}> GRANTS = {\n    ${_joined}};")

    # The default window icon: 32x32 RGBA, compiled in from the icon folder's raw pixels.
    file(SIZE "${icon_rgba}" _size)
    if(NOT _size EQUAL 4096)
        message(FATAL_ERROR "${icon_rgba} must hold 32x32 RGBA pixels (4096 bytes); it has ${_size}")
    endif()
    file(READ "${icon_rgba}" _hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _bytes "${_bytes}")
    _orvanta_emit("inline constexpr std::array<std::uint8_t, 4096> DEFAULT_WINDOW_ICON_RGBA = {\n    ${_bytes}};")

    set(_header "#pragma once
// Generated by CMake from ${json_file}; edit that file instead.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ${_namespace} {

struct ScopeData {
    std::string_view key;
    std::span<const std::string_view> allow;
    std::span<const std::string_view> deny;
};

struct GrantData {
    std::string_view operation;
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
    std::string_view scope;  // empty: none
};

${_lines}
}  // namespace ${_namespace}
")
    # What the build's other files take from the record (resource script, packaging).
    _orvanta_json(_product GET "${_json}" identity productName)
    _orvanta_json(_identifier GET "${_json}" identity identifier)
    _orvanta_json(_package GET "${_json}" identity packageName)
    _orvanta_json(_description GET "${_json}" identity description)
    _orvanta_json(_first_author GET "${_json}" identity authors 0)
    set(ORVANTA_PRODUCT_NAME "${_product}" PARENT_SCOPE)
    set(ORVANTA_IDENTIFIER "${_identifier}" PARENT_SCOPE)
    set(ORVANTA_PACKAGE_NAME "${_package}" PARENT_SCOPE)
    set(ORVANTA_DESCRIPTION "${_description}" PARENT_SCOPE)
    set(ORVANTA_COMPANY_NAME "${_first_author}" PARENT_SCOPE)
    set(ORVANTA_VERSION "${_version}" PARENT_SCOPE)
    set(ORVANTA_VERSION_MAJOR "${_major}" PARENT_SCOPE)
    set(ORVANTA_VERSION_MINOR "${_minor}" PARENT_SCOPE)
    set(ORVANTA_VERSION_PATCH "${_patch}" PARENT_SCOPE)

    # Unchanged content keeps its time stamp, so a re-configure rebuilds nothing.
    if(EXISTS "${output}")
        file(READ "${output}" _old)
    else()
        set(_old "")
    endif()
    if(NOT _old STREQUAL _header)
        file(WRITE "${output}" "${_header}")
    endif()
endfunction()
