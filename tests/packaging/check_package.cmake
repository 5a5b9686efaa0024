# The Debian package, made and checked by ctest in three steps:
#   STEP=build    cpack -G DEB into OUT (emptied first)
#   STEP=lintian  lintian finds no error and no warning in it (skipped when
#                 lintian is not installed); what it says is printed either way
#   STEP=dpkg     the machine's dpkg installs it into a root of its own
#                 (OUT/root, with an empty package database, so the machine
#                 itself is not touched and no root rights are needed), the
#                 installed kvxtool runs, and removing it leaves no file behind
cmake_minimum_required(VERSION 3.25)

# The package the build step made, for the steps that check it.
function(built_packages out)
  file(GLOB packages "${OUT}/*.deb")
  if(NOT packages)
    message(FATAL_ERROR "no package in ${OUT}: the package_build test makes it")
  endif()
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
  file(REMOVE_RECURSE "${OUT}")
  execute_process(COMMAND "${CPACK}" -G DEB -B "${OUT}" --config "${BUILD_DIR}/CPackConfig.cmake"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB packages "${OUT}/*.deb")
  if(NOT result EQUAL 0 OR NOT packages)
    message(FATAL_ERROR "cpack -G DEB failed:\n${output}")
  endif()

elseif(STEP STREQUAL "lintian")
  find_program(LINTIAN lintian)
  if(NOT LINTIAN)
    message("lintian is not installed: the package is not checked")
    return()
  endif()
  built_packages(packages)
  # Infos are shown too, so that the log says all that lintian had to say.
  execute_process(COMMAND "${LINTIAN}" --display-info --fail-on error,warning ${packages}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings in the package (see above; what it names is "
                        "made by packaging/install.cmake and the files beside it):\n${errors}")
  endif()

elseif(STEP STREQUAL "dpkg")
  find_program(DPKG dpkg)
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG OR NOT DPKG_QUERY)
    message("dpkg is not installed: installing the package is not checked")
    return()
  endif()
  built_packages(packages)
  set(root "${OUT}/root")
  set(admin "${root}/var/lib/dpkg")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${admin}/info" "${admin}/updates" "${admin}/triggers")
  file(TOUCH "${admin}/status" "${admin}/available")
  # The libraries it depends on are the machine's, not in this root: dpkg is
  # told to go on without them. Nothing of the package runs as a script.
  set(dpkg_in_root "${DPKG}" --root=${root} --log=/dev/null --force-not-root --force-depends
                   --force-script-chrootless)
  function(run_dpkg what)
    execute_process(COMMAND ${dpkg_in_root} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg ${what} failed:\n${output}")
    endif()
  endfunction()
  function(package_status out)
    execute_process(COMMAND "${DPKG_QUERY}" --admindir=${admin} -W -f=\${db:Status-Status} kvxh
                    OUTPUT_VARIABLE status ERROR_QUIET)
    set(${out} "${status}" PARENT_SCOPE)
  endfunction()

  run_dpkg("-i" -i ${packages})
  package_status(status)
  if(NOT status STREQUAL "installed")
    message(FATAL_ERROR "after dpkg -i the package is \"${status}\", not installed")
  endif()
  execute_process(COMMAND "${DPKG_QUERY}" --admindir=${admin} -L kvxh OUTPUT_VARIABLE listed)
  foreach(file /usr/bin/kvxh /usr/bin/kvxtool /usr/share/man/man1/kvxtool.1.gz /usr/share/doc/kvxh/copyright
               /usr/share/bash-completion/completions/kvxtool /usr/share/zsh/vendor-completions/_kvxtool)
    if(NOT listed MATCHES "(^|\n)${file}\n" OR NOT EXISTS "${root}${file}")
      message(FATAL_ERROR "dpkg -i did not install ${file}; the package holds:\n${listed}")
    endif()
  endforeach()
  execute_process(COMMAND "${root}/usr/bin/kvxtool" --sim identify B RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^Id: B ")
    message(FATAL_ERROR "the kvxtool dpkg installed does not run (${result}):\n${output}")
  endif()

  run_dpkg("-r" -r kvxh)
  package_status(status)
  if(NOT status STREQUAL "not-installed" AND NOT status STREQUAL "")
    message(FATAL_ERROR "after dpkg -r the package is \"${status}\", not removed")
  endif()
  file(GLOB_RECURSE left RELATIVE "${root}" LIST_DIRECTORIES false "${root}/*")
  list(FILTER left EXCLUDE REGEX "^var/lib/dpkg/")
  if(left)
    list(JOIN left "\n" left)
    message(FATAL_ERROR "dpkg -r left files behind:\n${left}")
  endif()
  file(REMOVE_RECURSE "${root}")

else()
  message(FATAL_ERROR "STEP must be build, lintian or dpkg")
endif()
