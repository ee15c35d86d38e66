# The tests of a test program as ctest sees them: one ctest test for each GoogleTest
# suite, run as one process with `--gtest_filter=Suite.*`, and one for each test of a
# suite whose name ends in "Window" (those open a window and often start the game: each
# takes many seconds, so they run apart and side by side) or that ZARN_TEST_SUITES_APART
# names (suites of long tests that mostly wait for a server process of their own, and
# the end-to-end scenarios that each start the program many times).
#
# Most tests take a few milliseconds; a sanitized test program takes a good part of a
# second to start and to end (loading, the sanitizers' set-up, the leak scan at exit), so
# one process per test spent most of the phase starting programs. A suite's tests share
# a fixture and a file, and run in one process as `zarn_<folder>_tests` runs them by hand.
# A failing test still names itself: GoogleTest's summary at the end of the suite's output
# lists it as `[  FAILED  ] Suite.Test`, and ctest --output-on-failure prints that output.
#
# After each build of the program the list is read from the program itself
# (--gtest_list_tests), as gtest_discover_tests does, and written to a file that ctest
# includes; the variable <target>_TESTS holds the ctest names, for tests/long_tests.cmake.
#
# The short suites of a program go further: up to ZARN_TEST_SUITES_PER_PROCESS of them,
# as listed, share one ctest test named after them ("SuiteA+SuiteB+..."), run as one process
# with `--gtest_filter=SuiteA.*:SuiteB.*:...`. Starting, set-up and the leak scan at exit
# cost a sanitized program some tenths of a second of CPU, far more than most suites take;
# six hundred of them were a fifth of the phase. The suites that tests/long_tests.cmake
# names keep a test of their own, so that a run on few cores still starts them first.
#
# In script mode (cmake -P) this file writes that list: -D program=... -D output=...
# -D target=... -D working_dir=... -D environment=... -D apart=... -D alone=... ('|'-separated
# lists) -D per_process=N.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${listing}")
  endif()
  string(REPLACE "|" ";" environment "${environment}")
  string(REPLACE "|" ";" apart "${apart}")
  string(REPLACE "|" ";" alone "${alone}")
  set(script "")
  set(group "")
  set(names "")
  set(suite "")
  # Adds one ctest test; DISABLED_ tests are listed, as ctest's own discovery does,
  # and shown as not run.
  macro(zarn_emit name filter not_run skip)
    string(APPEND script "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
                         " ENVIRONMENT [==[${environment}]==]")
    if(${not_run})
      string(APPEND script " DISABLED TRUE")
    endif()
    if(${skip})
      string(APPEND script " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    endif()
    string(APPEND script ")\n")
    list(APPEND names "${name}")
  endmacro()
  # Emits the short suites gathered so far as one test.
  macro(zarn_end_group)
    if(group)
      list(JOIN group "+" group_name)
      list(TRANSFORM group APPEND ".*")
      list(JOIN group ":" group_filter)
      zarn_emit("${group_name}" "${group_filter}" OFF OFF)
      set(group "")
    endif()
  endmacro()
  # Ends the suite being read: one test for the whole suite (alone or in a group of short
  # suites), or one for each of its tests.
  macro(zarn_end_suite)
    if(NOT suite STREQUAL "")
      list(FIND apart "${suite}" apart_at)
      if(suite MATCHES "Window$" OR apart_at GREATER -1)
        foreach(test IN LISTS suite_tests)
          set(disabled OFF)
          if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
            set(disabled ON)
          endif()
          # A test alone may skip (no X server, no JDK); the skip regex is safe where one test runs.
          zarn_emit("${suite}.${test}" "${suite}.${test}" ${disabled} ON)
        endforeach()
      else()
        set(runs OFF)
        foreach(test IN LISTS suite_tests)
          if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
            zarn_emit("${suite}.${test}" "${suite}.${test}" ON OFF)
          else()
            set(runs ON)
          endif()
        endforeach()
        # A skip in a suite of many tests must not hide another's failure: no skip regex.
        list(FIND alone "${suite}" alone_at)
        if(runs AND alone_at GREATER -1)
          zarn_emit("${suite}" "${suite}.*" OFF OFF)
        elseif(runs)
          list(APPEND group "${suite}")
          list(LENGTH group grouped)
          if(grouped GREATER_EQUAL per_process)
            zarn_end_group()
          endif()
        endif()
      endif()
    endif()
    set(suite_tests "")
  endmacro()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite_tests "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc" OR line MATCHES "^Running main")
      continue()
    endif()
    # A parameter's or type's value follows a '#'; the names never hold a space.
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^  +([^ ]+)$")
      list(APPEND suite_tests "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
      set(next "${CMAKE_MATCH_1}")
      zarn_end_suite()
      set(suite "${next}")
    endif()
  endforeach()
  zarn_end_suite()
  zarn_end_group()
  string(APPEND script "set(${target}_TESTS [==[${names}]==])\n")
  file(WRITE "${output}" "${script}")
  return()
endif()

set(ZARN_TEST_SUITES_APART LocalServerTest StaleServerTest Scenarios/LauncherProgram Scenarios/InstallerProgram)
set(ZARN_TEST_SUITES_PER_PROCESS 8 CACHE STRING "Short test suites that share one ctest process")
# The long suites, whose costs tests/long_tests.cmake gives, each keep a test of their own.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../tests/long_tests.cmake ZARN_TEST_SUITES_ALONE
  REGEX "^  [A-Za-z0-9_/]+ [0-9]+\\)?$")
list(TRANSFORM ZARN_TEST_SUITES_ALONE REPLACE "^  ([A-Za-z0-9_/]+) .*$" "\\1")

# zarn_test_suites(TARGET ENVIRONMENT var=value...): registers the program's tests as above.
function(zarn_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  list(JOIN arg_ENVIRONMENT "|" environment)
  list(JOIN ZARN_TEST_SUITES_APART "|" apart)
  list(JOIN ZARN_TEST_SUITES_ALONE "|" alone)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "program=$<TARGET_FILE:${target}>" -D "output=${listed}" -D "target=${target}"
            -D "working_dir=${CMAKE_CURRENT_BINARY_DIR}" -D "environment=${environment}" -D "apart=${apart}"
            -D "alone=${alone}" -D "per_process=${ZARN_TEST_SUITES_PER_PROCESS}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${listed}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS [==[${listed}]==])\n  include([==[${listed}]==])\nelse()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
