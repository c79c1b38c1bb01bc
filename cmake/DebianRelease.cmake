# The Debian release this machine runs, for the package's version and file name.
#
# A package is built for the release it is built on: its dependencies are that release's
# library packages (libicu72 on Debian 12, libicu76 and the t64 names on Debian 13), so the
# version and the file name say which release it is for, as "0.1.6~deb12" and
# "orvanta-desktop_0.1.6~deb12_amd64.deb". The tilde sorts before any other suffix, so
# the Debian 13 package (~deb13) is an upgrade of the Debian 12 one (~deb12) on a
# machine moving from one release to the next. Elsewhere the version stays as it is.
set(ORVANTA_DEB_VERSION ${ORVANTA_VERSION})
if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release _os_release REGEX "^(ID|VERSION_ID)=")
    set(_os_id "")
    set(_os_version "")
    foreach(_line IN LISTS _os_release)
        if(_line MATCHES "^ID=\"?([a-z]+)\"?$")
            set(_os_id ${CMAKE_MATCH_1})
        elseif(_line MATCHES "^VERSION_ID=\"?([0-9]+)\"?$")
            set(_os_version ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(_os_id STREQUAL "debian" AND _os_version)
        set(ORVANTA_DEB_VERSION "${ORVANTA_VERSION}~deb${_os_version}")
    endif()
endif()
