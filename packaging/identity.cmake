# What the programs say about themselves, in one place: the About box, the menu
# entry, the AppStream data, the copyright file and the Debian package take it
# from here, so that they cannot disagree.

# The AppStream component id: a reverse domain name. example.org is the same
# placeholder domain as the package contact's address.
set(KVX_APP_ID org.example.kvxh)
set(KVX_APP_NAME "KVXH")
set(KVX_SUMMARY "Find, set up and watch KVX valve and motion controllers on a serial line")
set(KVX_MAINTAINER "KVXH maintainers <kvxh@example.org>")
# Menu categories and search words (desktop entry and AppStream alike).
set(KVX_CATEGORIES Development Electronics)
set(KVX_KEYWORDS serial RS-485 controller valve)

# LICENCE: TO BE DECIDED. The repository states no licence yet. Until the
# maintainers choose one, the About box, the copyright file and the AppStream
# data say so under this SPDX reference. Once chosen, its SPDX identifier (such
# as GPL-3.0-or-later) and its name go here, and its text into the License
# paragraph of packaging/copyright.in.
set(KVX_LICENSE_SPDX "LicenseRef-KVXH-undecided")
set(KVX_LICENSE_NAME "not yet chosen by the KVXH maintainers")

# The AppStream screenshot: the manual's picture of the main window, which the
# build takes (docs/manual.cmake). Software centres fetch it from the web; the
# project has no site yet, so the address is the placeholder domain again, under
# which the installed share/kvxh tree would be published.
set(KVX_SCREENSHOT_BASE_URL "https://example.org/kvxh" CACHE STRING
    "Web address under which the installed share/kvxh tree is published, for the AppStream screenshot")
set(KVX_SCREENSHOT "docs/pictures/main_window.png")
set(KVX_SCREENSHOT_CAPTION "The main window connected to a controller on the demo line")

# The build: the commit it was made from and that commit's date, read from git at
# every build (a tree outside git says "unknown"), and the build type.
set(KVX_BUILD_INFO_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/kvx_build_commit.h)
add_custom_target(kvx_build_commit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DOUTPUT=${KVX_BUILD_INFO_HEADER}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/build_commit.cmake
  BYPRODUCTS ${KVX_BUILD_INFO_HEADER}
  COMMENT "Reading the commit of this build"
  VERBATIM)
