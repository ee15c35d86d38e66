# The test programs compile in unity batches as the libraries do: each batch parses
# GoogleTest and its folder's headers once instead of once a file. A test file's
# file-local names (helpers, fixtures, constants in its anonymous namespace) share the
# batch's scope, so a test file whose names would meet another's keeps them in a
# namespace named after the file, inside its anonymous namespace; its using-directives
# go in there too. Every folder then compiles as one set, in as few batches as its size
# allows. Sets remain for what cannot be mended so: files of one set never define the
# same file-local name, and batches are made within a set, each set's batches parsing
# the headers again. A test file joins its folder's first set unless
# cmake/test_unity_sets.cmake names it in a later one, or among the files that compile
# alone; one whose names clash fails to compile with the clashing name.
# `ZARN_TEST_UNITY_BATCH=0` puts each set in one batch, which shows every clash at once.
option(ZARN_TEST_UNITY "Compile each test program in unity batches" ON)
set(ZARN_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch of a test program")

include(${CMAKE_CURRENT_LIST_DIR}/test_unity_sets.cmake)

# zarn_test_unity(TARGET SOURCES...): batches the test program's sources by set, and
# sets ZARN_TEST_COMPILES to the number of compiles the program takes.
function(zarn_test_unity target)
  list(LENGTH ARGN compiles)
  set(ZARN_TEST_COMPILES ${compiles} PARENT_SCOPE)
  if(NOT ZARN_TEST_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ takes a fixture of a test file's anonymous namespace for one of a header once
    # the file is included into its batch; each batch is compiled once, so no program
    # can see two of them.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_cmake_property(variables VARIABLES)
  list(FILTER variables INCLUDE REGEX "^ZARN_TEST_UNITY_SET_[0-9]+$")
  list(TRANSFORM variables REPLACE "^ZARN_TEST_UNITY_SET_" "")
  set(sets ${variables})
  # First each file's set, then the batches: a set needing n batches splits into n of
  # even size, so that no batch of twice the others' size compiles alone at the end.
  set(batched "")
  set(alone 0)
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests ${source})
    if(relative IN_LIST ZARN_TEST_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      math(EXPR alone "${alone} + 1")
      continue()
    endif()
    set(set 1)
    foreach(later ${sets})
      if(relative IN_LIST ZARN_TEST_UNITY_SET_${later})
        set(set ${later})
      endif()
    endforeach()
    if(NOT DEFINED count_${set})
      set(count_${set} 0)
    endif()
    math(EXPR count_${set} "${count_${set}} + 1")
    list(APPEND batched ${source})
    set(set_of_${relative} ${set})
  endforeach()
  foreach(source ${batched})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests ${source})
    set(set ${set_of_${relative}})
    if(NOT DEFINED index_${set})
      set(index_${set} 0)
      set(size_${set} ${count_${set}})
      if(ZARN_TEST_UNITY_BATCH GREATER 0)
        math(EXPR batches "(${count_${set}} + ${ZARN_TEST_UNITY_BATCH} - 1) / ${ZARN_TEST_UNITY_BATCH}")
        math(EXPR size_${set} "(${count_${set}} + ${batches} - 1) / ${batches}")
      endif()
    endif()
    math(EXPR batch "${index_${set}} / ${size_${set}}")
    math(EXPR index_${set} "${index_${set}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "set${set}_${batch}")
    list(APPEND groups "set${set}_${batch}")
  endforeach()
  list(REMOVE_DUPLICATES groups)
  list(LENGTH groups compiles)
  math(EXPR compiles "${compiles} + ${alone}")
  set(ZARN_TEST_COMPILES ${compiles} PARENT_SCOPE)
endfunction()
