# Sources are globbed (CONFIGURE_DEPENDS), so that adding a type means adding its
# files and nothing more, and helpers adding files side by side never touch the
# same list. Ninja checks the globs on every build and configures again when a
# file arrives or goes.
#
# The moc step of a target reruns only when one of its recorded inputs changes;
# those are the files it parsed and the CMake files that define the target, not
# the glob's result. So each glob's result is written into a small CMake file
# that the folder includes: it is rewritten (and so changes) exactly when the
# list changes, which makes moc look at a header that arrived later, and never
# otherwise.
function(tavimo_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  list(SORT _files)
  string(MD5 _key "${CMAKE_CURRENT_SOURCE_DIR};${ARGN}")
  set(_record ${CMAKE_CURRENT_BINARY_DIR}/tavimo_files_${_key}.cmake)
  string(REPLACE ";" "\n#   " _listed "${_files}")
  file(CONFIGURE OUTPUT ${_record} CONTENT "# Files found by a glob, recorded for the moc step:\n#   ${_listed}\n")
  include(${_record})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# A folder's files are compiled a few at a time, each batch as one unit: every file of a
# folder parses the same Qt and test-framework headers, and a batch parses them once, which
# roughly halves a cold build. Batches are cut from the sorted file list, so a change to one
# file recompiles its batch only. -DTAVIMO_BATCH_SIZE=1 compiles every file on its own.
set(TAVIMO_BATCH_SIZE 8 CACHE STRING "Source files compiled together as one unit (1: each on its own)")
function(tavimo_batch target)
  if(TAVIMO_BATCH_SIZE LESS_EQUAL 1)
    return()
  endif()
  set(_files ${ARGN})
  list(FILTER _files INCLUDE REGEX "\\.cpp$")
  list(SORT _files)
  set(_index 0)
  foreach(_file IN LISTS _files)
    # A file that opens one of the app's inner namespaces to the whole file would open it to
    # the files after it as well, where its names could outbid the ones they mean to call.
    set(_opens)
    get_filename_component(_path ${_file} ABSOLUTE)
    if(EXISTS ${_path})
      file(STRINGS ${_path} _opens REGEX "^using namespace tavimo::[a-z_]+;" LIMIT_COUNT 4)
      list(FILTER _opens EXCLUDE REGEX "tavimo::test;")
    endif()
    if(_opens)
      continue()
    endif()
    math(EXPR _batch "${_index} / ${TAVIMO_BATCH_SIZE}")
    set_source_files_properties(${_file} PROPERTIES UNITY_GROUP ${target}_${_batch})
    math(EXPR _index "${_index} + 1")
  endforeach()
  # Group mode: only the files named are batched; those passed over, other generated sources
  # (moc, resources) and files shared between targets stay units of their own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test's class derives from its file's fixture in an anonymous namespace; in a batch that
  # file is an included one, which GCC flags as if the fixture came from a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The tests' own code is compiled for quick building: most of a test file's time goes to
# optimizing the assertion macros' expansions, which never run hot. -Og keeps what a
# debugger needs; the code under test stays as the app builds it.
set(TAVIMO_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og>")

# One static library per src/ folder. Platform-specific subfolders: linux/ is
# built here, macos/ holds pure code (command tables, parsers, decoders) that
# builds anywhere. PUBLIC: what the folder's headers need; PRIVATE: what only its
# sources use.
function(tavimo_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavimo_library(${name}): list dependencies after PUBLIC or PRIVATE, not: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  tavimo_glob(_files ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _files EXCLUDE REGEX "/main\\.cpp$")
  set(_srcs ${_files})
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  if(_srcs)
    add_library(tavimo_${name} STATIC ${_files})
    tavimo_batch(tavimo_${name} ${_srcs})
    target_include_directories(tavimo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavimo_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    # A subsystem whose code has not been written yet still takes part in linking.
    add_library(tavimo_${name} INTERFACE)
    target_include_directories(tavimo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavimo_${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# One test executable per tests/ folder, linked with the shared support code and
# the libraries its tests use.
function(tavimo_test folder)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  tavimo_glob(_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(_exe test_${folder})
  add_executable(${_exe} ${_srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  tavimo_batch(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE tavimo_test_support ${ARG_DEPS})
  target_compile_options(${_exe} PRIVATE ${TAVIMO_TEST_COMPILE_OPTIONS})
  if(ARG_GUI)
    target_compile_definitions(${_exe} PRIVATE TAVIMO_GUI_TEST=1)
  endif()
  add_test(NAME ${folder} COMMAND ${_exe})
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVIMO_BINARY_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 600)
endfunction()
