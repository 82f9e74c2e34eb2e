# CMake 3.25's moc step under Ninja reruns only when a file it already parsed
# changes, so a Qt-object header that arrives later (a new file, a pull) is left
# unprocessed and the link fails. Configuring happens exactly when the globbed
# file lists change: drop the step's stamp then, so the next build reruns it.
function(tavimo_rerun_moc_on_new_files target)
  get_target_property(_bin ${target} BINARY_DIR)
  file(REMOVE ${_bin}/${target}_autogen/timestamp)
endfunction()

# One static library per src/ folder. Sources are globbed so that adding a type
# means adding its files, nothing more. Platform-specific subfolders: linux/ is
# built here, macos/ holds pure code (command tables, parsers) that builds anywhere.
function(tavimo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER _srcs EXCLUDE REGEX "\\.h$")
  if(_srcs)
    file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(tavimo_${name} STATIC ${_srcs} ${_hdrs})
    target_include_directories(tavimo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavimo_${name} PUBLIC ${ARG_DEPS})
    tavimo_rerun_moc_on_new_files(tavimo_${name})
  else()
    # A subsystem whose code has not been written yet still takes part in linking.
    add_library(tavimo_${name} INTERFACE)
    target_include_directories(tavimo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavimo_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per tests/ folder, linked with the shared support code.
function(tavimo_test folder)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(_exe test_${folder})
  add_executable(${_exe} ${_srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${_exe} PRIVATE tavimo_test_support ${ARG_DEPS})
  tavimo_rerun_moc_on_new_files(${_exe})
  if(ARG_GUI)
    target_compile_definitions(${_exe} PRIVATE TAVIMO_GUI_TEST=1)
  endif()
  add_test(NAME ${folder} COMMAND ${_exe})
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVIMO_BINARY_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 600)
endfunction()
