# One static library per folder of src/, named zarn_<folder>, linking only libraries
# of lower layers (cmake/layers.txt). Platform files are picked by their suffix:
# foo_linux.cpp here, foo_win32.cpp on Windows.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt zarn_layer_lines REGEX "^[0-9]+ ")
foreach(line ${zarn_layer_lines})
  string(REPLACE " " ";" words "${line}")
  list(POP_FRONT words layer)
  foreach(folder ${words})
    set(ZARN_LAYER_OF_${folder} ${layer})
  endforeach()
endforeach()

# Each library's sources compile as a few larger files (CMake's unity build): the
# headers a folder shares are parsed once a batch instead of once a file. File-local
# names (static functions, anonymous namespaces) must therefore differ between the
# files of one folder; a file that cannot share a batch is named after NOT_UNITY.
option(ZARN_UNITY "Compile each library in unity batches" ON)
set(ZARN_UNITY_BATCH 8 CACHE STRING "Source files per unity batch of a library")

# A library that links a folder's library sees exactly that folder's headers (and, through
# its links, those of the folder's own dependencies): each folder has an include root of
# its own in the build tree, so including a folder that is not listed under DEPENDS, or
# one of a higher layer, fails to compile with the header's name.
set(ZARN_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# A program per library that links its whole archive with its dependencies only, so a
# call into a folder it may not use (a forward-declared function of a higher layer)
# fails the link there instead of slipping through in the full program.
if(ZARN_SANITIZE OR ZARN_FUZZ OR CMAKE_CROSSCOMPILING)
  set(zarn_link_check_default OFF)
else()
  set(zarn_link_check_default ON)
endif()
option(ZARN_LINK_CHECK "A link check program for every library" ${zarn_link_check_default})
# Their one source compiles once; each check only links it.
if(ZARN_LINK_CHECK)
  add_library(zarn_link_check_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/link_check.cpp)
endif()

function(zarn_platform_filter out_var)
  set(files ${ARGN})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# zarn_library(FOLDER [DEPENDS folders it includes...] [NOT_UNITY files...])
# DEPENDS names the lower folders whose headers the folder includes, nothing more.
function(zarn_library folder)
  cmake_parse_arguments(arg "" "" "DEPENDS;NOT_UNITY" ${ARGN})
  if(NOT DEFINED ZARN_LAYER_OF_${folder})
    message(FATAL_ERROR "src/${folder} staat niet in cmake/layers.txt")
  endif()
  foreach(dep ${arg_DEPENDS})
    if(NOT DEFINED ZARN_LAYER_OF_${dep} OR NOT ZARN_LAYER_OF_${dep} LESS ZARN_LAYER_OF_${folder})
      message(FATAL_ERROR "src/${folder} (laag ${ZARN_LAYER_OF_${folder}}) mag niet linken met ${dep}: alleen lagere lagen")
    endif()
  endforeach()
  set(root ${ZARN_INCLUDE_ROOTS}/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  zarn_platform_filter(sources ${sources})
  list(TRANSFORM arg_DEPENDS PREPEND zarn_)
  if(NOT sources)
    # A folder whose first files have not landed yet: its name and layer already
    # stand, so the folders above it can list it.
    add_library(zarn_${folder} INTERFACE)
    target_include_directories(zarn_${folder} INTERFACE ${root})
    target_link_libraries(zarn_${folder} INTERFACE ${arg_DEPENDS} Threads::Threads)
    return()
  endif()
  add_library(zarn_${folder} STATIC ${sources})
  target_include_directories(zarn_${folder} PUBLIC ${root})
  target_compile_options(zarn_${folder} PRIVATE ${ZARN_WARNINGS})
  target_link_libraries(zarn_${folder} PUBLIC ${arg_DEPENDS} Threads::Threads)
  # As many batches as ZARN_UNITY_BATCH asks for, of even size: a short last batch would
  # parse the folder's headers for a few files, and a full one compile alone at the end.
  list(LENGTH sources count)
  set(batch_size ${ZARN_UNITY_BATCH})
  if(batch_size GREATER 0 AND count GREATER batch_size)
    math(EXPR batches "(${count} + ${batch_size} - 1) / ${batch_size}")
    math(EXPR batch_size "(${count} + ${batches} - 1) / ${batches}")
  endif()
  set_target_properties(zarn_${folder} PROPERTIES
    UNITY_BUILD ${ZARN_UNITY} UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch_size}
    OPTIMIZE_DEPENDENCIES ON)
  foreach(file ${arg_NOT_UNITY})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${folder}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  if(WIN32)
    target_compile_definitions(zarn_${folder} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  endif()
  if(ZARN_LINK_CHECK)
    add_executable(zarn_${folder}_link_check $<TARGET_OBJECTS:zarn_link_check_main>)
    set_target_properties(zarn_${folder}_link_check PROPERTIES LINKER_LANGUAGE CXX)
    target_link_libraries(zarn_${folder}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarn_${folder}>")
  endif()
endfunction()
