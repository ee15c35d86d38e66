# A test file in which every test skips itself on Windows (ZARN_SKIP_ON_WINDOWS as the
# first statement of each test body, or of the SetUp of its fixture) stays out of the
# Windows test programs: compiled there, it would only list its tests as skipped. The
# Wine run loses nothing by it, and the Windows tree does not compile what it never runs.
# One test that could run keeps the whole file in, and so does anything this reading
# cannot follow (a test written through another macro, a skip behind a helper, a
# fixture that inherits its SetUp): when in doubt, the file compiles.

# zarn_skips_every_test_on_windows(SOURCE OUT): sets OUT to TRUE when every test of the
# file skips on Windows, FALSE otherwise (also for a file without tests).
function(zarn_skips_every_test_on_windows source out)
  set(${out} FALSE PARENT_SCOPE)
  file(READ "${source}" text)
  # A commented-out test or skip is no test or skip. Semicolons and brackets would split
  # the lists below; none of the patterns needs them.
  string(REGEX REPLACE "//[^\n]*" "" text "\n${text}")
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  set(space "[ \t\r\n]*")
  # A test that skips before it does anything: on Windows, or everywhere (the stand-in
  # of a test whose reference library only Linux links).
  set(skip "(ZARN_SKIP_ON_WINDOWS|GTEST_SKIP)\\(")

  # Every test, however it is written; each must also be one of the plain heads below.
  string(REGEX MATCHALL "\n[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)${space}\\(" all "${text}")
  string(REGEX MATCHALL
    "\n(TEST|TEST_F|TEST_P)\\([A-Za-z0-9_]+,${space}[A-Za-z0-9_]+\\)${space}{${space}(${skip})?"
    heads "${text}")
  list(LENGTH all count)
  list(LENGTH heads plain)
  if(count EQUAL 0 OR NOT count EQUAL plain)
    return()
  endif()

  # The fixtures whose SetUp skips: the file cut where each class opens, so that a piece
  # runs from one class's name to the next class's opening.
  set(fixtures "")
  string(REGEX REPLACE "(^|[^A-Za-z0-9_])(class|struct)[ \t\r\n]+([A-Za-z0-9_]+)[^{${semicolon}]*{"
    "\\1;\\3{" pieces "${text}")
  foreach(piece IN LISTS pieces)
    if(piece MATCHES "^([A-Za-z0-9_]+){.*void${space}SetUp\\(\\)${space}override${space}{${space}${skip}")
      list(APPEND fixtures ${CMAKE_MATCH_1})
    endif()
  endforeach()

  foreach(head IN LISTS heads)
    if(head MATCHES "${skip}$")
      continue()
    endif()
    if(head MATCHES "^\n(TEST_F|TEST_P)\\(([A-Za-z0-9_]+),")
      if(CMAKE_MATCH_2 IN_LIST fixtures)
        continue()
      endif()
    endif()
    return()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# zarn_windows_test_sources(VAR): leaves out of the list VAR of test files those whose
# every test skips on Windows. An edit to any of them configures the tree again, so a
# test that starts to run on Windows brings its file back.
function(zarn_windows_test_sources var)
  set(kept "")
  foreach(source IN LISTS ${var})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    zarn_skips_every_test_on_windows(${source} skipped)
    if(NOT skipped)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
