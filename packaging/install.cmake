# Installing: the programs in bin/, the manual (with the pictures it shows)
# and the sample projects in share/kvxh/ (where the programs look for them, relative to bin/), the desktop
# entry, the AppStream data, the man pages, shell completion (bash and zsh), the copyright file and the changelog, and
# the icon in the hicolor theme (the SVG, and PNGs rendered from it at build time). CPack makes a Debian
# package of the same files.

set(KVX_PROGRAMS kvxh kvxtool kvxsim kvxcnvt)
install(TARGETS ${KVX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual as docs/manual.cmake lays it out, with its pictures of the screens;
# it shows the toolbar pictures and the logo from ../resources.
install(DIRECTORY ${KVX_BUILT_MANUAL_DIR}/docs/ DESTINATION ${KVX_DATA_INSTALL_DIR}/docs)
install(DIRECTORY resources/ DESTINATION ${KVX_DATA_INSTALL_DIR}/resources FILES_MATCHING PATTERN "*.svg")
install(DIRECTORY demo/ DESTINATION ${KVX_DATA_INSTALL_DIR}/demo)

# The menu entry and the AppStream data, from packaging/identity.cmake.
list(JOIN KVX_CATEGORIES ";" KVX_DESKTOP_CATEGORIES)
list(JOIN KVX_KEYWORDS ";" KVX_DESKTOP_KEYWORDS)
string(APPEND KVX_DESKTOP_CATEGORIES ";")
string(APPEND KVX_DESKTOP_KEYWORDS ";")
list(TRANSFORM KVX_CATEGORIES REPLACE "(.+)" "    <category>\\1</category>" OUTPUT_VARIABLE KVX_METAINFO_CATEGORIES)
list(TRANSFORM KVX_KEYWORDS REPLACE "(.+)" "    <keyword>\\1</keyword>" OUTPUT_VARIABLE KVX_METAINFO_KEYWORDS)
list(JOIN KVX_METAINFO_CATEGORIES "\n" KVX_METAINFO_CATEGORIES)
list(JOIN KVX_METAINFO_KEYWORDS "\n" KVX_METAINFO_KEYWORDS)
string(REGEX REPLACE "^.*<([^>]+)>$" "\\1" KVX_MAINTAINER_ADDRESS "${KVX_MAINTAINER}")

# The release the AppStream data names is the changelog's newest entry, which must be this version.
file(STRINGS packaging/changelog KVX_CHANGELOG_TOP LIMIT_COUNT 1)
string(REGEX MATCH "^kvxh \\(([^)]+)\\)" KVX_CHANGELOG_TOP "${KVX_CHANGELOG_TOP}")
set(KVX_RELEASE_VERSION "${CMAKE_MATCH_1}")
if(NOT KVX_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is for ${KVX_RELEASE_VERSION}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at the top of packaging/changelog")
endif()
file(STRINGS packaging/changelog KVX_CHANGELOG_SIGNATURE REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " KVX_CHANGELOG_SIGNATURE
       "${KVX_CHANGELOG_SIGNATURE}")
set(KVX_DAY "${CMAKE_MATCH_1}")
set(KVX_YEAR "${CMAKE_MATCH_3}")
set(KVX_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND KVX_MONTHS "${CMAKE_MATCH_2}" KVX_MONTH)
if(KVX_MONTH LESS 0)
  message(FATAL_ERROR "packaging/changelog: the newest entry's signature line carries no date")
endif()
math(EXPR KVX_MONTH "${KVX_MONTH} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" KVX_MONTH "${KVX_MONTH}")
string(REGEX REPLACE "^([0-9])$" "0\\1" KVX_DAY "${KVX_DAY}")
set(KVX_RELEASE_DATE "${KVX_YEAR}-${KVX_MONTH}-${KVX_DAY}")

# The copyright years: from the oldest entry of the changelog to the newest.
file(STRINGS packaging/changelog KVX_CHANGELOG_SIGNATURES REGEX "^ -- ")
list(TRANSFORM KVX_CHANGELOG_SIGNATURES REPLACE "^.* ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+$" "\\1")
list(SORT KVX_CHANGELOG_SIGNATURES COMPARE NATURAL)
list(GET KVX_CHANGELOG_SIGNATURES 0 KVX_FIRST_YEAR)
list(GET KVX_CHANGELOG_SIGNATURES -1 KVX_LAST_YEAR)
set(KVX_COPYRIGHT_YEARS ${KVX_FIRST_YEAR})
if(NOT KVX_FIRST_YEAR STREQUAL KVX_LAST_YEAR)
  string(APPEND KVX_COPYRIGHT_YEARS "-${KVX_LAST_YEAR}")
endif()

set(KVX_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/kvxh.desktop.in ${KVX_GENERATED}/kvxh.desktop @ONLY)
configure_file(packaging/kvxh.metainfo.xml.in ${KVX_GENERATED}/${KVX_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/copyright.in ${KVX_GENERATED}/copyright @ONLY)
install(FILES ${KVX_GENERATED}/kvxh.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVX_GENERATED}/${KVX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages, the changelog and the copyright file, compressed as Debian has them (gzip -n: no name or
# time stamp inside, so that the package is the same from one build to the next).
find_program(KVX_GZIP gzip REQUIRED)
set(KVX_COMPRESSED)
foreach(page IN LISTS KVX_PROGRAMS)
  set(KVX_MAN_PAGE ${KVX_GENERATED}/man/${page}.1)
  add_custom_command(
    OUTPUT ${KVX_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1 ${KVX_MAN_PAGE}
    COMMAND ${KVX_GZIP} -9nf ${KVX_MAN_PAGE}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1
    VERBATIM)
  list(APPEND KVX_COMPRESSED ${KVX_MAN_PAGE}.gz)
  install(FILES ${KVX_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(
  OUTPUT ${KVX_GENERATED}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${KVX_GENERATED}/changelog
  COMMAND ${KVX_GZIP} -9nf ${KVX_GENERATED}/changelog
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
list(APPEND KVX_COMPRESSED ${KVX_GENERATED}/changelog.gz)
add_custom_target(kvxh_compressed_docs ALL DEPENDS ${KVX_COMPRESSED})
install(FILES ${KVX_GENERATED}/copyright ${KVX_GENERATED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Shell completion: one script serves both programs, under each one's name; zsh's
# runs it (it finds it from its own place, share/zsh/vendor-completions).
foreach(program kvxtool kvxsim)
  install(FILES packaging/kvx-completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
endforeach()
install(FILES packaging/kvx-completion.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        RENAME _kvxtool)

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
set(CPACK_PACKAGE_CONTACT "${KVX_MAINTAINER}")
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
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Folders as Debian has them whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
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
