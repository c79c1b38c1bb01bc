# Build-time settings of the shell: the hosts it keeps inside its window. Checked here, so
# that a malformed value stops the configure instead of producing a shell that cannot start.

set(APP_ORIGIN "https://app.orvanta.com" CACHE STRING "Origin of the web application (https, no port, path or trailing slash)")
set(PRODUCT_DOMAIN "orvanta.com" CACHE STRING "The product's registrable domain")
set(BACKEND_HOST "orvanta.supabase.co" CACHE STRING "Host of the hosted backend project")
set(BACKEND_DOMAIN "supabase.co" CACHE STRING "Registrable domain of the backend service")
set(YOUTUBE_EMBED_HOST "www.youtube-nocookie.com" CACHE STRING "Privacy-enhanced video embed host")
set(VIMEO_PLAYER_HOST "player.vimeo.com" CACHE STRING "Embedded video player host")
# Which kind of installation package the build is made for; pages can read it. Packaging
# sets it ("deb", ...); a plain build is "none".
set(ORVANTA_PACKAGE_KIND "none" CACHE STRING "Kind of installation package: none, deb, rpm, appimage, msi, nsis, app, dmg")

# A host as the URL parser serialises it: lower-case ASCII labels joined by single dots,
# no trailing dot, no port.
set(_orvanta_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
set(_orvanta_host_re "^${_orvanta_label}(\\.${_orvanta_label})*$")

if(NOT APP_ORIGIN MATCHES "^https://(.*)$")
    message(FATAL_ERROR "APP_ORIGIN must be an https origin such as https://app.example.com "
        "(no port, path or trailing slash); got '${APP_ORIGIN}'")
endif()
set(APP_HOST "${CMAKE_MATCH_1}")
if(NOT APP_HOST MATCHES "${_orvanta_host_re}")
    message(FATAL_ERROR "APP_ORIGIN must be an https origin such as https://app.example.com "
        "(lower-case host, no port, path, user information or trailing slash); got '${APP_ORIGIN}'")
endif()

foreach(_setting PRODUCT_DOMAIN BACKEND_HOST BACKEND_DOMAIN YOUTUBE_EMBED_HOST VIMEO_PLAYER_HOST)
    if(NOT ${_setting} MATCHES "${_orvanta_host_re}")
        message(FATAL_ERROR "${_setting} must be a lower-case host name with no scheme, port "
            "or trailing dot; got '${${_setting}}'")
    endif()
endforeach()

foreach(_pair "APP_HOST;PRODUCT_DOMAIN" "BACKEND_HOST;BACKEND_DOMAIN")
    list(GET _pair 0 _sub)
    list(GET _pair 1 _domain)
    if(NOT "${${_sub}}" MATCHES "\\.${${_domain}}$" AND NOT "${${_sub}}" STREQUAL "${${_domain}}")
        message(WARNING "${_sub} (${${_sub}}) is not a subdomain of ${_domain} (${${_domain}})")
    endif()
endforeach()

set(_orvanta_package_kinds none deb rpm appimage msi nsis app dmg)
if(NOT ORVANTA_PACKAGE_KIND IN_LIST _orvanta_package_kinds)
    message(FATAL_ERROR "ORVANTA_PACKAGE_KIND must be one of ${_orvanta_package_kinds}; got '${ORVANTA_PACKAGE_KIND}'")
endif()

message(STATUS "Orvanta application origin: ${APP_ORIGIN}")

# The configuration record, with the settings above substituted into it.
set(_orvanta_config_json ${CMAKE_CURRENT_LIST_DIR}/../config/app.json)
set(_orvanta_icon_rgba ${CMAKE_CURRENT_LIST_DIR}/../icons/32x32.rgba)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_orvanta_config_json} ${_orvanta_icon_rgba})
orvanta_generate_config(${_orvanta_config_json} ${_orvanta_icon_rgba}
    ${CMAKE_BINARY_DIR}/generated/config/embedded_config_data.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../config/build_settings.h.in
    ${CMAKE_BINARY_DIR}/generated/config/build_settings.h @ONLY)
