# Installing into a staging folder, run by ctest in three steps:
#   STEP=stage    cmake --install the build into STAGE (emptied first)
#   STEP=files    the files are where they belong, nothing else is installed,
#                 and the installed kvxtool and kvxh run from there
#   STEP=desktop  the desktop entry passes desktop-file-validate (skipped
#                 when that program is not installed) and names installed programs
#   STEP=metainfo the AppStream screenshot is an installed picture, and the data
#                 passes appstreamcli validate-tree, which also finds its desktop
#                 entry and icon (skipped when appstreamcli is not installed)
#   STEP=clean    removes STAGE
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Runs an installed program; fails unless it succeeds with output matching `pattern`.
function(expect_installed_run pattern program)
  execute_process(COMMAND "${STAGE}/bin/${program}" ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT output MATCHES "${pattern}")
    string(JOIN " " command ${program} ${ARGN})
    fail("the installed ${command} failed (${result}):\n${output}${errors}")
  endif()
endfunction()

if(STEP STREQUAL "stage")
  file(REMOVE_RECURSE "${STAGE}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    fail("cmake --install failed:\n${output}")
  endif()

elseif(STEP STREQUAL "files")
  set(expected bin/kvxh bin/kvxtool bin/kvxsim bin/kvxcnvt
               share/kvxh/docs/manual.html share/kvxh/docs/manual.css
               share/applications/kvxh.desktop share/icons/hicolor/scalable/apps/kvxh.svg
               share/metainfo/${APP_ID}.metainfo.xml share/doc/kvxh/copyright share/doc/kvxh/changelog.gz
               share/bash-completion/completions/kvxtool share/bash-completion/completions/kvxsim
               share/zsh/vendor-completions/_kvxtool)
  foreach(program kvxh kvxtool kvxsim kvxcnvt)
    list(APPEND expected share/man/man1/${program}.1.gz)
  endforeach()
  file(GLOB samples RELATIVE "${SOURCE_DIR}/demo" "${SOURCE_DIR}/demo/*")
  foreach(sample IN LISTS samples)
    list(APPEND expected share/kvxh/demo/${sample})
  endforeach()
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kvxh.png)
  endforeach()
  foreach(file IN LISTS expected)
    if(NOT EXISTS "${STAGE}/${file}")
      fail("not installed: ${file}")
    endif()
  endforeach()
  foreach(program kvxh kvxtool kvxsim kvxcnvt)
    expect_installed_run("^[Uu]sage" ${program} --help)
  endforeach()
  foreach(size 16 48 256)
    file(READ "${STAGE}/share/icons/hicolor/${size}x${size}/apps/kvxh.png" signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
      fail("the ${size}x${size} icon is not a PNG image")
    endif()
  endforeach()

  # Every picture and style sheet the installed manual refers to is installed beside it.
  file(READ "${STAGE}/share/kvxh/docs/manual.html" manual)
  string(REGEX MATCHALL "(src|href)=\"[^\"#:]+\"" references "${manual}")
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^(src|href)=\"([^\"]+)\"$" "\\2" target "${reference}")
    if(NOT EXISTS "${STAGE}/share/kvxh/docs/${target}")
      fail("the installed manual refers to ${target}, which is not installed")
    endif()
  endforeach()

  # Everything installed lies in the folders above: no libraries, tests or build files.
  file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
  foreach(file IN LISTS installed)
    if(NOT file MATCHES "^(bin/kvx(h|tool|sim|cnvt)|share/kvxh/(docs|demo)/.+|share/kvxh/resources/[^/]+\\.svg|share/applications/kvxh\\.desktop|share/icons/hicolor/[^/]+/apps/kvxh\\.(png|svg)|share/man/man1/kvx(h|tool|sim|cnvt)\\.1\\.gz|share/metainfo/[^/]+\\.metainfo\\.xml|share/doc/kvxh/(copyright|changelog\\.gz)|share/bash-completion/completions/kvx(tool|sim)|share/zsh/vendor-completions/_kvxtool)$")
      fail("installed where nothing belongs: ${file}")
    endif()
  endforeach()

  # The installed kvxtool finds the sample projects beside itself.
  expect_installed_run("^Id: B  Type: SEK-B" kvxtool --sim identify B)
  expect_installed_run("^kvxh " kvxh --version)

elseif(STEP STREQUAL "desktop")
  set(entry "${STAGE}/share/applications/kvxh.desktop")
  file(STRINGS "${entry}" commands REGEX "^Exec=")
  foreach(command IN LISTS commands)
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${command}")
    if(NOT EXISTS "${STAGE}/bin/${program}")
      fail("the desktop entry runs ${program}, which is not installed in bin/")
    endif()
  endforeach()
  find_program(VALIDATE desktop-file-validate)
  if(NOT VALIDATE)
    message("desktop-file-validate is not installed: the desktop entry is not validated")
    return()
  endif()
  execute_process(COMMAND "${VALIDATE}" "${entry}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    fail("desktop-file-validate found fault with the desktop entry:\n${output}")
  endif()

elseif(STEP STREQUAL "metainfo")
  # The screenshot software centres show is a picture the package installs.
  if(NOT EXISTS "${STAGE}/share/kvxh/${SCREENSHOT}")
    fail("the AppStream screenshot share/kvxh/${SCREENSHOT} (KVX_SCREENSHOT in packaging/identity.cmake) "
         "is not installed")
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(NOT APPSTREAMCLI)
    message("appstreamcli is not installed: the AppStream data is not validated")
    return()
  endif()
  execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --strict --pedantic --explain "${STAGE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    fail("appstreamcli found fault with the AppStream data (share/metainfo/${APP_ID}.metainfo.xml, made from "
         "packaging/kvxh.metainfo.xml.in and packaging/identity.cmake):\n${output}")
  endif()

elseif(STEP STREQUAL "clean")
  file(REMOVE_RECURSE "${STAGE}")

else()
  fail("STEP must be stage, files, desktop, metainfo or clean")
endif()
