# Shared build settings for every Korvane target.

add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra $<$<BOOL:${KORVANE_WERROR}>:-Werror>
  # g++ 12 reports std::string copies as overlapping at -O2 and above (GCC bug 105329).
  $<$<AND:$<BOOL:${KORVANE_WERROR}>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=restrict>
  # At -O3 it also takes strings moved out of a std::variant for uninitialized ones, and the
  # tests' counting operator new, which allocates with malloc, for a mismatched pair.
  $<$<AND:$<BOOL:${KORVANE_WERROR}>,$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-error=maybe-uninitialized -Wno-error=mismatched-new-delete>)

if(KORVANE_SANITIZE AND KORVANE_TSAN)
  message(FATAL_ERROR "KORVANE_TSAN and KORVANE_SANITIZE cannot be combined")
endif()
if(KORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared in the test build (KORVANE_SHARED_LIBS), static otherwise, as the installed program is.
if(KORVANE_SHARED_LIBS)
  set(KORVANE_LIBRARY_TYPE SHARED)
else()
  set(KORVANE_LIBRARY_TYPE STATIC)
endif()

# As many compiles and links at once as the memory free when configuring allows, so a build with a
# job per core is not ended by the out-of-memory killer: about 2 GB a compile, 3 GB a link with the
# sanitizers. KORVANE_COMPILE_JOBS and KORVANE_LINK_JOBS set them by hand.
if(CMAKE_GENERATOR MATCHES "Ninja")
  file(STRINGS /proc/meminfo korvane_meminfo REGEX "^MemAvailable:")
  string(REGEX MATCH "[0-9]+" korvane_available_kb "${korvane_meminfo}")
  if(NOT korvane_available_kb)
    set(korvane_available_kb 4194304)
  endif()
  if(KORVANE_SANITIZE OR KORVANE_TSAN)
    set(korvane_link_kb 3145728)
  else()
    set(korvane_link_kb 2097152)
  endif()
  foreach(kind compile link)
    if(kind STREQUAL "compile")
      math(EXPR jobs "${korvane_available_kb} / 2097152")
    else()
      math(EXPR jobs "${korvane_available_kb} / ${korvane_link_kb}")
    endif()
    string(TOUPPER ${kind} upper)
    if(DEFINED KORVANE_${upper}_JOBS)
      set(jobs ${KORVANE_${upper}_JOBS})
    elseif(jobs LESS 1)
      set(jobs 1)
    endif()
    set_property(GLOBAL APPEND PROPERTY JOB_POOLS korvane_${kind}=${jobs})
    set(CMAKE_JOB_POOL_${upper} korvane_${kind})
  endforeach()
endif()

# korvane_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Defines library korvane_<name> with alias korvane::<name> and public headers in include/.
function(korvane_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(korvane_${name} ${KORVANE_LIBRARY_TYPE} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KORVANE_LIBRARIES korvane_${name})
  add_library(korvane::${name} ALIAS korvane_${name})
  target_include_directories(korvane_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(korvane_${name} PUBLIC ${ARG_DEPS} PRIVATE korvane_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# korvane_test(<name> SOURCES ... DEPS ...)
# One GoogleTest executable; each test case becomes a CTest test.
function(korvane_test name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvane_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixture files are found from the source folder, whatever path the compiler was given.
  target_compile_definitions(${name} PRIVATE KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET korvane_testing)
    target_link_libraries(${name} PRIVATE korvane_testing)
  endif()
  # A test that hangs fails after five minutes instead of holding the whole run. The properties
  # reach the tests as one flat list, so an empty ENVIRONMENT would swallow the name after it:
  # it is named only when there is one.
  set(properties TIMEOUT 300)
  list(LENGTH ARG_ENV env_count)
  if(env_count GREATER 1)
    message(FATAL_ERROR "${name}: ENV takes one variable; the list would reach the tests split")
  elseif(env_count EQUAL 1)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# korvane_glob_module(<name> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# A module whose sources are src/*.cpp and whose tests are tests/*.cpp (one executable).
function(korvane_glob_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)
    message(STATUS "korvane::${name} has no sources yet")
    return()
  endif()
  korvane_module(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    korvane_test(korvane_${name}_tests SOURCES ${tests} DEPS korvane::${name} ${ARG_TEST_DEPS} ENV "${ARG_TEST_ENV}")
  endif()
endfunction()
