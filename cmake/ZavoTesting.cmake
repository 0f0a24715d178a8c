# One GoogleTest executable per library, registered with CTest test by test,
# plus a second run of the whole suite under a decimal-comma locale.
include(GoogleTest)

# Every test ends: a hung one fails after its time-out instead of holding the run.
set(ZAVO_TEST_TIMEOUT 300 CACHE STRING "Seconds one test may run")
set(ZAVO_SUITE_TIMEOUT 1200 CACHE STRING "Seconds a whole suite run in one process may take")

# Under AddressSanitizer, the leaks that Mesa and libdbus leave at exit are not
# ours (see the suppression file); every other leak fails the test. Under
# ThreadSanitizer, the tests that start programs fork while threads run, which
# the sanitizer otherwise refuses, and the races it sees inside libraries
# built without it (see the suppression file) are suppressed.
set(ZAVO_TEST_ENVIRONMENT "")
# Listing a suite's tests starts the program: a sanitized one, read from disk
# for the first time on a busy machine, may take over a minute.
set(ZAVO_DISCOVERY_TIMEOUT 60)
if(ZAVO_SANITIZE)
  set(ZAVO_DISCOVERY_TIMEOUT 300)
endif()
if(ZAVO_SANITIZE MATCHES "address")
  set(ZAVO_TEST_ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/lsan.supp:print_suppressions=0")
elseif(ZAVO_SANITIZE MATCHES "thread")
  # An allocation too large to make fails as it does without the sanitizer:
  # the tests of huge windows and pictures check that the program copes.
  set(ZAVO_TEST_ENVIRONMENT
      "TSAN_OPTIONS=die_after_fork=0:allocator_may_return_null=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/tsan.supp")
endif()
# Objects that scripts make with `new` belong to nobody until the script
# deletes them: the binding tests' scripts delete what they make, hand it to
# the state with tolua.takeownership or to native code that takes it, so their
# suites keep leak detection as every other suite does.

# Suites that need an X server run under an Xvfb of their own (see the script).
find_program(ZAVO_XVFB Xvfb)
find_program(ZAVO_XAUTH xauth)
if(ZAVO_XVFB AND ZAVO_XAUTH)
  set(ZAVO_XVFB_RUN ${CMAKE_CURRENT_LIST_DIR}/../tests/xvfb/run_on_own_display.sh)
endif()

if(NOT TARGET zavo_test_main)
  find_package(GTest REQUIRED)
  add_library(zavo_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/../tests/test_main.cpp)
  target_link_libraries(zavo_test_main PUBLIC GTest::gtest GTest::gmock ${CMAKE_DL_LIBS})
endif()

# The suites worth running under the sanitizers carry the label `sanitize`:
# those of the interactive half, which link the window framework, the
# scripting library or the application (their threads, posted messages and
# windows freed late are where reports come from). Their locale twins do not:
# `ctest -L sanitize` runs every test once.
set(ZAVO_SANITIZE_LABEL sanitize)
set(ZAVO_INTERACTIVE_LIBRARIES pf_ui pf_ui_testsupport zavo_scripting zavo_app)

# zavo_add_test_suite(<name> LIBRARIES <libs...> SOURCES <files...> [LABELS <labels...>])
function(zavo_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;SOURCES;LABELS" ${ARGN})
  set(environment "${ZAVO_TEST_ENVIRONMENT}")
  set(test_labels ${ARG_LABELS})
  foreach(library IN LISTS ARG_LIBRARIES)
    if(library IN_LIST ZAVO_INTERACTIVE_LIBRARIES)
      list(APPEND test_labels ${ZAVO_SANITIZE_LABEL})
      break()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zavo_test_main)
  # Test helpers sit beside the tests of their subsystem: every folder of the
  # suite's sources is on its include path.
  set(source_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR}/${source} DIRECTORY)
    list(APPEND source_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES source_dirs)
  target_include_directories(${name} PRIVATE ${source_dirs})
  target_compile_definitions(${name} PRIVATE ZAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Test code is dominated by GoogleTest's macro expansions, which -O2 makes slow to
  # compile; the libraries under test keep their own -O2.
  target_compile_options(${name} PRIVATE -O1)
  # An empty value would swallow the next property name: the environment and the
  # labels only when there are some.
  set(properties TIMEOUT ${ZAVO_TEST_TIMEOUT})
  if(environment)
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  if(test_labels)
    list(APPEND properties LABELS "${test_labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${ZAVO_DISCOVERY_TIMEOUT}
    PROPERTIES ${properties})
  add_test(NAME ${name}.de_DE COMMAND ${name})
  set_tests_properties(${name}.de_DE PROPERTIES
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;ZAVO_TEST_LOCALE=de_DE.UTF-8;${environment}"
    LABELS "locale;${ARG_LABELS}"
    TIMEOUT ${ZAVO_SUITE_TIMEOUT})
endfunction()

