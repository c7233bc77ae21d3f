# Project-wide helpers: warnings, libraries, tests, fuzz targets, module discovery.
include(GoogleTest)

set(ARCADE_ROOT ${CMAKE_SOURCE_DIR})

# Warnings fail the build for developers and CI; packagers building with another compiler may
# turn that off (-DARCADE_WERROR=OFF) and still see them.
option(ARCADE_WERROR "Treat compiler warnings as errors" ON)

function(arcade_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O2/-O3 reports overlapping copies inside libstdc++'s string concatenation that
  # cannot happen (GCC bug 105651): with -Werror every Release build would fail on it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ARCADE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# arcade_library(name SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# Static library with the repository root as include path ("engine/core/app.h").
function(arcade_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${ARCADE_ROOT})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_LIBS})
  arcade_warnings(${name})
endfunction()

# arcade_test(target LABEL layer PREFIX "layer." SOURCES ... LIBS ...)
# GoogleTest program; each TEST(Suite, Case) becomes the CTest "<PREFIX>Suite.Case".
function(arcade_test target)
  cmake_parse_arguments(T "" "LABEL;PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  arcade_warnings(${target})
  gtest_discover_tests(${target}
    TEST_PREFIX "${T_PREFIX}"
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 300
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# arcade_fuzz(target SOURCES ... LIBS ... [RUNS n])
# libFuzzer program, registered as the CTest "fuzz.<target>" running a short, seeded session.
function(arcade_fuzz target)
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 200000)
  endif()
  add_executable(${target} ${F_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  add_test(NAME fuzz.${target}
    COMMAND ${target} -seed=1 -runs=${F_RUNS} -max_len=70000 -rss_limit_mb=2048)
  set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# A folder is wanted when it lies inside a wanted prefix, or on the way to one.
function(_arcade_wanted dir out)
  if(ARCADE_ONLY STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(prefix IN LISTS ARCADE_ONLY)
    string(FIND "${dir}/" "${prefix}/" inside)
    string(FIND "${prefix}/" "${dir}/" ancestor)
    if(inside EQUAL 0 OR ancestor EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Adds every wanted folder directly below `parent` (relative to the root) that has a
# CMakeLists.txt. A folder that groups modules (tests/, fuzz/) calls it for itself.
function(arcade_add_children parent)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${ARCADE_ROOT} ${ARCADE_ROOT}/${parent}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${ARCADE_ROOT}/${dir} AND EXISTS ${ARCADE_ROOT}/${dir}/CMakeLists.txt)
      _arcade_wanted(${dir} wanted)
      if(wanted)
        add_subdirectory(${ARCADE_ROOT}/${dir} ${CMAKE_BINARY_DIR}/${dir})
      endif()
    endif()
  endforeach()
endfunction()

# Each top folder is a module itself when it has a CMakeLists.txt, else its children are
# (engine/core, games/cricket, apps/arcade-relay ...).
function(arcade_add_modules)
  foreach(top IN LISTS ARGN)
    if(EXISTS ${ARCADE_ROOT}/${top}/CMakeLists.txt)
      _arcade_wanted(${top} wanted)
      if(wanted)
        add_subdirectory(${top})
      endif()
    elseif(IS_DIRECTORY ${ARCADE_ROOT}/${top})
      arcade_add_children(${top})
    endif()
  endforeach()
endfunction()
