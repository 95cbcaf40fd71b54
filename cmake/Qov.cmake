# Shared build helpers of the suite.

# qov_gui_free(target): marks a target that must never link Qt Widgets (or Qt Gui).
function(qov_gui_free target)
  set_property(GLOBAL APPEND PROPERTY QOV_GUI_FREE_TARGETS ${target})
endfunction()

function(_qov_collect_links target out)
  get_property(seen GLOBAL PROPERTY _QOV_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _QOV_SEEN ${target})
  set(result)
  if(TARGET ${target})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
    endif()
    get_target_property(type ${target} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(libs ${target} ${prop})
      if(libs)
        foreach(lib IN LISTS libs)
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
          list(APPEND result ${lib})
          _qov_collect_links(${lib} sub)
          list(APPEND result ${sub})
        endforeach()
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level list: refuses a GUI link into a GUI-free target.
function(qov_check_gui_free)
  get_property(targets GLOBAL PROPERTY QOV_GUI_FREE_TARGETS)
  foreach(t IN LISTS targets)
    set_property(GLOBAL PROPERTY _QOV_SEEN "")
    _qov_collect_links(${t} links)
    foreach(lib IN LISTS links)
      if(lib MATCHES "Qt6?::(Widgets|Gui|OpenGLWidgets|PrintSupport|Charts|WebEngineWidgets)$")
        message(FATAL_ERROR "GUI-free target '${t}' links ${lib}; move the widget code to a *_ui target.")
      endif()
    endforeach()
  endforeach()
endfunction()

# qov_test(name SOURCES ... LIBS ...): one GoogleTest program, one CTest entry.
function(qov_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock qov_test_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QOV_BIN_DIR=${QOV_BIN_DIR};QOV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QOV_STANDIN=${QOV_BIN_DIR}/PlatformStandin;${T_ENV}"
    TIMEOUT 600)
endfunction()

# qov_bench(name SOURCES ... LIBS ...)
function(qov_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# With QOV_BUILD_FUZZ (clang) every code target carries the sanitizers, so a fault anywhere a fuzz
# target reaches is caught. The fuzzer's coverage instrumentation goes only where the inputs are
# meant to lead: the fuzz target's own sources and the libraries it names (qov_fuzz LIBS), which
# hold the code under test. libFuzzer clears, scans and weighs every counter on every run, so
# counters in the layers below (the database layer, the shared foundation, the API clients a
# library merely links) would cost each run time without steering the inputs anywhere new.
# Inside those libraries, cmake/fuzz-coverage-ignore.txt names the sources whose branches depend on
# nothing but lengths (the digest): their counters would only grow the work of every run.
# scripts/fuzz configures such a build.
set(QOV_FUZZ_COVERAGE_IGNORE ${CMAKE_CURRENT_LIST_DIR}/fuzz-coverage-ignore.txt)
if(QOV_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(qov_fuzz_targets)
  # One line per fuzz target, "name<TAB>binary<TAB>corpus folder<TAB>its own options", for scripts/fuzz.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "")
endif()

# The coverage instrumentation for one library a fuzz target names; imported libraries (Qt, system
# packages) are not built here and stay as they are. Several targets may name the same library.
function(_qov_fuzz_cover lib)
  if(NOT TARGET ${lib})
    if(NOT lib MATCHES "::")
      message(FATAL_ERROR "fuzz target library '${lib}' is not a target")
    endif()
    return()
  endif()
  get_target_property(aliased ${lib} ALIASED_TARGET)
  if(aliased)
    set(lib ${aliased})
  endif()
  get_target_property(imported ${lib} IMPORTED)
  get_target_property(type ${lib} TYPE)
  get_target_property(covered ${lib} QOV_FUZZ_COVERED)
  if(imported OR covered OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  set_property(TARGET ${lib} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link
                                                              -fsanitize-coverage-ignorelist=${QOV_FUZZ_COVERAGE_IGNORE})
  set_property(TARGET ${lib} PROPERTY QOV_FUZZ_COVERED TRUE)
endfunction()

# qov_fuzz(name SOURCES ... LIBS ... [CORPUS folder] [FLAGS -opt=value ...]): libFuzzer target, only
# when QOV_BUILD_FUZZ and clang. CORPUS (default tests/data/fuzz/<name>) holds its committed inputs and
# crash regressions. FLAGS are libFuzzer options that scripts/fuzz passes to this target alone (say why
# beside them).
function(qov_fuzz name)
  if(NOT QOV_BUILD_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;FLAGS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_SOURCE_DIR}/tests/data/fuzz/${name})
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # At the end of the top-level list, when every library is defined whatever the order of folders.
  foreach(lib IN LISTS F_LIBS)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _qov_fuzz_cover [[${lib}]])")
  endforeach()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
                                         -fsanitize-coverage-ignorelist=${QOV_FUZZ_COVERAGE_IGNORE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(qov_fuzz_targets ${name})
  list(JOIN F_FLAGS " " flags)
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${F_CORPUS}\t${flags}\n")
endfunction()

# qov_fuzz_replay(name SOURCES ... LIBS ... CORPUS folder): a test that runs a fuzz target's
# committed inputs through its LLVMFuzzerTestOneInput in every build (tests/common/FuzzReplayTest.cpp).
function(qov_fuzz_replay name)
  cmake_parse_arguments(R "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  qov_test(${name} SOURCES ${CMAKE_SOURCE_DIR}/tests/common/FuzzReplayTest.cpp ${R_SOURCES} LIBS ${R_LIBS})
  target_compile_definitions(${name} PRIVATE QOV_FUZZ_CORPUS="${R_CORPUS}")
endfunction()

# qov_link_time(target): after each link, the program file gets an ELF section ".qov_linktime"
# holding the link time (seconds since 1970 UTC, decimal), which the About box shows.
find_program(QOV_OBJCOPY NAMES objcopy REQUIRED)
function(qov_link_time target)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.linktime")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh -c "date -u +%s > \"$1\" && \"$2\" --add-section .qov_linktime=\"$1\" --set-section-flags .qov_linktime=noload,readonly \"$3\"" qov_link_time "${stamp}" "${QOV_OBJCOPY}" "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()

# qov_front(target): the program gets a front under its name (platform/os/front/QovFront.cpp) and
# its own file becomes the image beside it, named with the suffix kProgramImageSuffix of
# platform/os/QovHandOver.h. Building the target builds its front. The front is linked statically
# against the C library alone and carries none of the build's sanitizer or position-independent
# options: it has to be running its main within a fraction of a millisecond of exec.
function(qov_front target)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${name}.bin")
  set(front ${target}_front)
  add_executable(${front} ${CMAKE_SOURCE_DIR}/platform/os/front/QovFront.cpp)
  set_target_properties(${front} PROPERTIES OUTPUT_NAME ${name} POSITION_INDEPENDENT_CODE OFF
                                            COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "-static")
  target_compile_options(${front} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")
  target_include_directories(${front} PRIVATE ${CMAKE_SOURCE_DIR}/platform/os)
  add_dependencies(${target} ${front})
endfunction()
