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

# In the folders named in ZARN_WINDOWS_OS_TESTS_ONLY most test files compute over
# fixed-width types, which the Linux trees test alike; on Windows only those that reach
# the operating system run: a file that includes a platform/ header or opens a window
# or a GL context (WGL, and the GL loader's Windows branch), itself or through a header
# of tests/ that it includes.
set(ZARN_WINDOWS_OS_TESTS_ONLY "" CACHE STRING
  "Test folders whose Windows program holds only the files that reach the operating system")

# zarn_reaches_the_os(SOURCE OUT): sets OUT to TRUE when the test file, or a header of
# tests/ that it includes, includes a platform/ header or opens a window or a GL context.
function(zarn_reaches_the_os source out)
  set(${out} FALSE PARENT_SCOPE)
  set(marks "#include \"platform/|ZARN_GL_TEST_CONTEXT|ZARN_SKIP_WITHOUT_DISPLAY|gl_test_context")
  get_filename_component(dir ${source} DIRECTORY)
  file(STRINGS "${source}" lines REGEX "${marks}|#include \"")
  foreach(line IN LISTS lines)
    if(line MATCHES "${marks}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(line MATCHES "#include \"([^\"]+)\"")
      foreach(header ${dir}/${CMAKE_MATCH_1} ${CMAKE_SOURCE_DIR}/tests/${CMAKE_MATCH_1})
        if(EXISTS ${header})
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
          file(STRINGS "${header}" hits REGEX "${marks}")
          if(hits)
            set(${out} TRUE PARENT_SCOPE)
            return()
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# zarn_windows_test_sources(VAR): leaves out of the list VAR of test files those whose
# every test skips on Windows, and in the folders of ZARN_WINDOWS_OS_TESTS_ONLY those
# that do not reach the operating system. An edit to any of them configures the tree
# again, so a test that starts to run on Windows brings its file back.
function(zarn_windows_test_sources var)
  set(kept "")
  foreach(source IN LISTS ${var})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    get_filename_component(dir ${source} DIRECTORY)
    get_filename_component(folder ${dir} NAME)
    if(folder IN_LIST ZARN_WINDOWS_OS_TESTS_ONLY)
      zarn_reaches_the_os(${source} reaches)
      if(NOT reaches)
        continue()
      endif()
    endif()
    zarn_skips_every_test_on_windows(${source} skipped)
    if(NOT skipped)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
