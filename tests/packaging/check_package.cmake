# The Debian package, made and checked by ctest in two steps:
#   STEP=build    cpack -G DEB into OUT (emptied first)
#   STEP=lintian  lintian finds no error and no warning in it (skipped when
#                 lintian is not installed); what it says is printed either way
cmake_minimum_required(VERSION 3.25)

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
  file(GLOB packages "${OUT}/*.deb")
  if(NOT packages)
    message(FATAL_ERROR "no package in ${OUT}: the package_build test makes it")
  endif()
  # Infos are shown too, so that the log says all that lintian had to say.
  execute_process(COMMAND "${LINTIAN}" --display-info --fail-on error,warning ${packages}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings in the package (see above; what it names is "
                        "made by packaging/install.cmake and the files beside it):\n${errors}")
  endif()

else()
  message(FATAL_ERROR "STEP must be build or lintian")
endif()
