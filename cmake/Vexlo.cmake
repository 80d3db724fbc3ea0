# SPDX-License-Identifier: GPL-3.0-or-later
# Shared build settings and helpers for every layer.

# The application's reverse-DNS id: the desktop entry, the metainfo and the window's
# desktop file name all carry it.
set(VEXLO_APP_ID "io.github.vexlo.Vexlo")

set(VEXLO_WARNINGS -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 (the Release build of the package) warns -Wrestrict inside libstdc++ for
# `"text" + std::string(...)`: operator+ inserts at the front of the temporary, and the
# inlined memcpy looks to it as if it overlapped (GCC bug 105329). The code is right and the
# pattern is in every message that names a file, so the false warning is off for that build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VEXLO_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(VEXLO_WERROR)
  list(APPEND VEXLO_WARNINGS -Werror)
endif()
if(VEXLO_SANITIZE AND VEXLO_TSAN)
  message(FATAL_ERROR "VEXLO_SANITIZE and VEXLO_TSAN cannot be combined; use two build folders")
endif()
if(VEXLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VEXLO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# vexlo_library(<layer> SOURCES ... [DEPENDS targets...])
# Builds the static library vexlo_<layer> from src/<layer>; includes resolve from src/
# ("device/HidBackend.h").
function(vexlo_library layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A layer with headers only (or not written yet).
    add_library(vexlo_${layer} INTERFACE)
    target_include_directories(vexlo_${layer} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vexlo_${layer} INTERFACE ${ARG_DEPENDS} Threads::Threads)
    return()
  endif()
  add_library(vexlo_${layer} STATIC ${ARG_SOURCES})
  target_include_directories(vexlo_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(vexlo_${layer} PRIVATE ${VEXLO_WARNINGS})
  target_link_libraries(vexlo_${layer} PUBLIC ${ARG_DEPENDS} Threads::Threads)
endfunction()

# vexlo_test(<name> SOURCES ... DEPENDS targets...)
# One GoogleTest executable registered with CTest, test cases discovered at test time. Its
# main (tests/support/PrivateHomeMain.cpp) gives each process private HOME and XDG folders.
function(vexlo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/PrivateHomeMain.cpp)
  target_compile_options(${name} PRIVATE ${VEXLO_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VEXLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VEXLO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()

# vexlo_bench(<name> SOURCES ... DEPENDS targets...)
# A Google Benchmark program; built, never run by ctest (it prints figures).
function(vexlo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT VEXLO_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vexlo_fuzz(<name> SOURCES ... DEPENDS targets...)
# A libFuzzer target (LLVMFuzzerTestOneInput). With clang it is a real fuzzer
# (-fsanitize=fuzzer); with any compiler a "<name>_smoke" program runs the target over its
# seed corpus fuzz/corpus/<name>/ (which must hold at least one file) and a fixed set of
# generated inputs, registered with ctest as fuzz_smoke.<name>.
function(vexlo_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name}_smoke ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/SmokeMain.cpp)
  target_include_directories(${name}_smoke PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name}_smoke PRIVATE ${ARG_DEPENDS})
  add_test(NAME fuzz_smoke.${name} COMMAND ${name}_smoke ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VEXLO_SANITIZE)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY VEXLO_FUZZ_TARGETS ${name})
  endif()
endfunction()

# vexlo_instrument_fuzzed_libraries()
# Called once after every target exists. Compiles each project library a fuzz target links,
# directly or through another library, with libFuzzer's coverage counters
# (-fsanitize=fuzzer-no-link), so the fuzzer is guided by all the code it reaches and not
# only by the target's own file. Programs linking those libraries without libFuzzer (smoke
# programs, tests) still link: the sanitizer runtime supplies the counters' callbacks.
function(vexlo_instrument_fuzzed_libraries)
  get_property(queue GLOBAL PROPERTY VEXLO_FUZZ_TARGETS)
  set(seen "")
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    foreach(lib IN LISTS links)
      if(NOT TARGET ${lib} OR lib IN_LIST seen)
        continue()
      endif()
      get_target_property(imported ${lib} IMPORTED)
      if(imported)
        continue()
      endif()
      list(APPEND seen ${lib})
      list(APPEND queue ${lib})
      get_target_property(lib_type ${lib} TYPE)
      if(NOT lib_type STREQUAL "INTERFACE_LIBRARY")
        set_property(TARGET ${lib} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
      endif()
    endforeach()
  endwhile()
  if(seen)
    message(STATUS "Fuzz coverage counters in: ${seen}")
  endif()
endfunction()

# vexlo_layer(<layer> [DEPENDS targets...])
# The library of one core layer from every .cpp under src/<layer>/ (sub-folders included,
# except tools/ whose programs are added by the layer itself).
function(vexlo_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/${layer}/tools/")
  vexlo_library(${layer} SOURCES ${sources} DEPENDS ${ARG_DEPENDS})
endfunction()

# vexlo_layer_tests(<layer> [DEPENDS targets...])
# One test program, test_<layer>, from every .cpp in tests/<layer>/.
function(vexlo_layer_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
  if(sources)
    vexlo_test(test_${layer} SOURCES ${sources} DEPENDS vexlo_${layer} ${ARG_DEPENDS} ENV ${ARG_ENV})
  endif()
endfunction()
