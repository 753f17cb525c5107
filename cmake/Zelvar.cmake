# zelvar_shared_pch(<target> <owner property> <headers>...)
# One precompiled header for a family of targets whose compile options and macros are the
# same (the libraries): the first target of the family builds it from <headers> and
# is recorded in the global property, the others use it.
function(zelvar_shared_pch target owner_property)
  get_property(owner GLOBAL PROPERTY ${owner_property})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY ${owner_property} ${target})
  endif()
endfunction()

# zelvar_folder_library(<target> <folder> [DEPS <targets>...] [NO_PCH] [WINDOWS])
# Builds every .cpp of a source folder (except *_main.cpp, which are program entry
# points) into one static library. A folder with no sources yet gives an INTERFACE
# library so that the targets that depend on it still configure.
# WINDOWS: a folder of windows and dialogs. In the sanitizer build it is compiled without
# optimisation: its tests spend their time waiting on events and in the toolkit, not in its
# code, and the sanitizers' checks make optimising it take about twice as long as the
# shipped build's -O2 (it gets a precompiled header of its own, as the compiler takes one
# only where the optimisation level is the same).
function(zelvar_folder_library target folder)
  cmake_parse_arguments(ARG "NO_PCH;WINDOWS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    set(pch_family ZELVAR_LIBRARY_PCH)
    if(ARG_WINDOWS AND ZELVAR_SANITIZE)
      target_compile_options(${target} PRIVATE -O0)
      set(pch_family ZELVAR_WINDOW_LIBRARY_PCH)
    endif()
    if(NOT ARG_NO_PCH)
      zelvar_shared_pch(${target} ${pch_family}
        <QString> <QStringList> <QList> <QHash> <QMap> <QObject> <QWidget> <QDebug>
        <string> <vector> <memory> <functional>)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The test programs' own code only calls the libraries (built as the build type says) and is
# compiled without optimisation, which takes about a quarter less time. The precompiled header
# of the tests is made with the same options, or the compiler would not take it.
function(zelvar_test_code_options target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# zelvar_test(<folder> [XVFB] DEPS <targets>...)
# One GoogleTest program per test folder, run by ctest as one test.
function(zelvar_test folder)
  cmake_parse_arguments(ARG "XVFB" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zelvar_testsupport GTest::gtest GTest::gmock Qt6::Test)
  # The test framework and the toolkit headers most tests include, precompiled once for every
  # test program by a program of its own: the compiler takes a precompiled header only where
  # each macro defined when it was made is defined the same way, and the test programs' own
  # macros (their data folders) differ.
  if(NOT TARGET zelvar_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/zelvar_test_pch.cpp "int main() { return 0; }\n")
    add_executable(zelvar_test_pch ${CMAKE_BINARY_DIR}/zelvar_test_pch.cpp)
    target_link_libraries(zelvar_test_pch PRIVATE Qt6::Widgets GTest::gtest)
    zelvar_test_code_options(zelvar_test_pch)
    target_precompile_headers(zelvar_test_pch PRIVATE
      <gtest/gtest.h> <QString> <QStringList> <QList> <QHash> <QMap> <QObject> <QWidget>
      <QApplication> <QFile> <QDir> <QTemporaryDir> <string> <vector> <memory> <functional>)
  endif()
  target_precompile_headers(${target} REUSE_FROM zelvar_test_pch)
  zelvar_test_code_options(${target})
  target_compile_definitions(${target} PRIVATE
    ZELVAR_BIN_DIR="${ZELVAR_BIN_DIR}"
    ZELVAR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data")
  # XVFB: the windows are shown on a virtual X display, as a user sees them.
  find_program(XVFB_RUN xvfb-run)
  if(ARG_XVFB AND XVFB_RUN)
    add_test(NAME ${folder} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>)
    set(platform xcb)
  else()
    add_test(NAME ${folder} COMMAND ${target})
    set(platform offscreen)
  endif()
  # The screenshot folder is there before any test program saves into it (they run in any order).
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
  set(env "QT_QPA_PLATFORM=${platform};LANG=C.UTF-8;ZELVAR_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
  if(ZELVAR_SANITIZE)
    # Leaks are reported too; the suppressions name only libraries not built here.
    set(supp ${PROJECT_SOURCE_DIR}/tests/sanitizer-suppressions)
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${supp}/ubsan.supp"
      "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0")
  endif()
  set_tests_properties(${folder} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
endfunction()

# zelvar_tool(<name>)
# One command-line tool of the embedded server, built from src/tools/<name>_main.cpp
# into the client home of the program folder (bin/client/bin/<name>).
function(zelvar_tool name)
  add_executable(tool_${name} ${PROJECT_SOURCE_DIR}/src/tools/${name}_main.cpp)
  # No search path of its own: a tool takes only system libraries from the dynamic loader (the
  # server library is loaded by its full path), and a path would have the loader look for each
  # of them in the path's folders and their hardware subfolders first, some forty failed opens
  # at every start.
  set_target_properties(tool_${name} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${ZELVAR_BIN_DIR}/client/bin
    SKIP_BUILD_RPATH ON INSTALL_RPATH "")
  target_link_libraries(tool_${name} PRIVATE zelvar_tools)
  # Only the sections the tool reaches, and only the shared libraries they call on.
  target_link_options(tool_${name} PRIVATE -Wl,--gc-sections -Wl,--as-needed)
  # Except GMP, which the server library needs and every tool loads with it at its logon: loaded
  # with the program, it is found in the one look-up of the system's library cache the start
  # makes anyway and bound lazily; loaded with the server, the cache was mapped and unmapped
  # again for it and all its symbols bound at once (the server is opened with RTLD_NOW), about
  # a millisecond of each tool's run.
  if(pkgcfg_lib_GMPXX_gmp)
    target_link_options(tool_${name} PRIVATE -Wl,--push-state,--no-as-needed ${pkgcfg_lib_GMPXX_gmp}
      -Wl,--pop-state)
  endif()
  target_compile_options(tool_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # The sanitizer build ends its tools the ordinary way, so that the leak check runs at exit.
  if(ZELVAR_SANITIZE)
    target_compile_definitions(tool_${name} PRIVATE ZELVAR_SANITIZE_BUILD)
  endif()
  add_dependencies(client_tools tool_${name})
endfunction()
