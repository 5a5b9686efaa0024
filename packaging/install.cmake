# Installing: the programs in bin/, the manual (with the pictures it shows)
# and the sample projects in share/kvxh/ (where the programs look for them, relative to bin/), the desktop
# entry, and the icon in the hicolor theme (the SVG, and PNGs rendered from it
# at build time). CPack makes a Debian package of the same files.

install(TARGETS kvxh kvxtool kvxsim kvxcnvt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual as docs/manual.cmake lays it out, with its pictures of the screens;
# it shows the toolbar pictures and the logo from ../resources.
install(DIRECTORY ${KVX_BUILT_MANUAL_DIR}/docs/ DESTINATION ${KVX_DATA_INSTALL_DIR}/docs)
install(DIRECTORY resources/ DESTINATION ${KVX_DATA_INSTALL_DIR}/resources FILES_MATCHING PATTERN "*.svg")
install(DIRECTORY demo/ DESTINATION ${KVX_DATA_INSTALL_DIR}/demo)
install(FILES packaging/kvxh.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(KVX_ICON_THEME ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES resources/kvxh_icon.svg DESTINATION ${KVX_ICON_THEME}/scalable/apps RENAME kvxh.svg)

set(KVX_ICON_SIZES 16 24 32 48 64 128 256)
set(KVX_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_executable(render_icon packaging/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui kvx_warnings)
set(KVX_ICON_PNGS)
foreach(size IN LISTS KVX_ICON_SIZES)
  list(APPEND KVX_ICON_PNGS ${KVX_ICON_DIR}/${size}x${size}/kvxh.png)
  install(FILES ${KVX_ICON_DIR}/${size}x${size}/kvxh.png DESTINATION ${KVX_ICON_THEME}/${size}x${size}/apps)
endforeach()
add_custom_command(
  OUTPUT ${KVX_ICON_PNGS}
  COMMAND render_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/kvxh_icon.svg ${KVX_ICON_DIR} ${KVX_ICON_SIZES}
  DEPENDS render_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/kvxh_icon.svg
  COMMENT "Rendering the icon for the icon theme"
  VERBATIM)
add_custom_target(kvxh_icons ALL DEPENDS ${KVX_ICON_PNGS})

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME kvxh)
set(CPACK_PACKAGE_VENDOR "KVXH")
set(CPACK_PACKAGE_CONTACT "KVXH maintainers <kvxh@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Host program for KVX valve and motion controllers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KVXH finds KVX valve and motion controllers on a serial line (RS-485 or\n"
    "RS-232), connects to them, edits, loads and saves their parameters and\n"
    "watches them live. The package also holds kvxtool (the controllers from the\n"
    "command line), kvxsim (simulated controllers on a pseudo-terminal), kvxcnvt\n"
    "(setup file conversion), the manual and the sample projects.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the programs link, and the Qt plugins they load at run time:
# the SVG image plugin draws the toolbar and the icon; the platform plugins
# are part of libqt6gui6.
set(KVX_QT_MINIMUM "${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}")
string(CONCAT CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= ${KVX_QT_MINIMUM}), libqt6printsupport6 (>= ${KVX_QT_MINIMUM}), "
    "libqt6gui6 (>= ${KVX_QT_MINIMUM}), libqt6core6 (>= ${KVX_QT_MINIMUM}), libqt6svg6 (>= ${KVX_QT_MINIMUM}), "
    "libsodium23, libstdc++6 (>= 12), libgcc-s1, libc6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
