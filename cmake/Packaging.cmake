# Installing the shell on Linux, and its Debian package. Names and texts come from the
# configuration record (ORVANTA_* variables set by orvanta_generate_config).
#
#   cmake --install build [--prefix DIR]       (DESTDIR honoured)
#   cpack --config build/CPackConfig.cmake -G DEB

include(GNUInstallDirs)

set(ORVANTA_EXECUTABLE orvanta-desktop)
# The desktop file ID is the identifier followed by ".desktop"; the toolkit announces the
# same identifier as the application id, and the window's WM_CLASS carries it too.
set(ORVANTA_DESKTOP_FILE ${ORVANTA_IDENTIFIER}.desktop)
set(_linux_out ${CMAKE_BINARY_DIR}/generated/linux)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/orvanta.desktop.in
    ${_linux_out}/${ORVANTA_DESKTOP_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/orvanta.metainfo.xml.in
    ${_linux_out}/${ORVANTA_IDENTIFIER}.metainfo.xml @ONLY)

install(TARGETS orvanta-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_linux_out}/${ORVANTA_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux_out}/${ORVANTA_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every size the artwork is rendered at, and the drawing itself.
foreach(_pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
    list(GET _pair 0 _file)
    list(GET _pair 1 _size)
    install(FILES ${CMAKE_SOURCE_DIR}/icons/${_file}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}/apps
        RENAME ${ORVANTA_IDENTIFIER}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/artwork.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${ORVANTA_IDENTIFIER}.svg)

# The manual page, compressed as Debian's policy wants it.
string(TOUPPER ${ORVANTA_EXECUTABLE} ORVANTA_EXECUTABLE_UPPER)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/orvanta-desktop.1.in
    ${_linux_out}/${ORVANTA_EXECUTABLE}.1 @ONLY)
set(_manual ${_linux_out}/${ORVANTA_EXECUTABLE}.1.gz)
add_custom_command(OUTPUT ${_manual}
    COMMAND gzip -9 -n -f -k ${_linux_out}/${ORVANTA_EXECUTABLE}.1
    DEPENDS ${_linux_out}/${ORVANTA_EXECUTABLE}.1
    VERBATIM)
add_custom_target(orvanta_manual ALL DEPENDS ${_manual})
install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents, where Debian's policy wants them.
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${ORVANTA_PACKAGE_NAME})
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/copyright.in ${_linux_out}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${_linux_out}/changelog @ONLY)
install(FILES ${_linux_out}/copyright DESTINATION ${_doc})
# gzip -n: no name or time stamp inside, so the same sources give the same package.
set(_changelog ${_linux_out}/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
    COMMAND gzip -9 -n -f -k ${_linux_out}/changelog
    DEPENDS ${_linux_out}/changelog
    VERBATIM)
add_custom_target(orvanta_package_docs ALL DEPENDS ${_changelog})
install(FILES ${_changelog} DESTINATION ${_doc})

# ---------------------------------------------------------------- the Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVANTA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ORVANTA_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION ${ORVANTA_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR ${ORVANTA_COMPANY_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop application of the ${ORVANTA_PRODUCT_NAME} workspace")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANTA_COMPANY_NAME} <desktop@${PRODUCT_DOMAIN}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PRODUCT_DOMAIN}/")
# The synopsis is the summary above; this is the extended description below it.
# Lines under 80 characters, as lintian wants them.
set(CPACK_PACKAGE_DESCRIPTION "${ORVANTA_PRODUCT_NAME} shows the ${ORVANTA_PRODUCT_NAME} web application in its own window, with a
native menu bar and keyboard shortcuts. Links to other sites open in the web
browser, downloads are shown in the file manager, and orvanta: links open the
matching page of the application.")
# Libraries from the binary; the engine's helper process is a program, not a library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin")
# Qt's Wayland platform: without it a Wayland session shows the window through XWayland.
# Qt's buttons, pickers and the engine's menu in the user's language; English without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
include(CPack)
