# Writes OUTPUT, a header naming the commit SOURCE_DIR is checked out at (with
# "-dirty" when it has changes) and the commit's date. The header is rewritten
# only when that changes, so an unchanged tree rebuilds nothing.
cmake_minimum_required(VERSION 3.25)

set(commit "unknown")
set(date "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
                  RESULT_VARIABLE described OUTPUT_VARIABLE described_commit ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cs
                  RESULT_VARIABLE dated OUTPUT_VARIABLE commit_date ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(described EQUAL 0 AND dated EQUAL 0)
    set(commit "${described_commit}")
    set(date "${commit_date}")
  endif()
endif()

set(text "// Made by the build from git: the commit the programs were built from.\n"
         "#pragma once\n"
         "#define KVX_BUILD_COMMIT \"${commit}\"\n"
         "#define KVX_BUILD_COMMIT_DATE \"${date}\"\n")
string(JOIN "" text ${text})
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
