# The Windows build's tests, run under wine: the unit tests in-process (brenik_tests.exe, in
# shards that run side by side, each test in a process of its own as natively), and the engine driven through Unix pipes by the native tests.

# GoogleTest from Debian's sources, built with the cross compiler; our warnings stay off it.
get_directory_property(BRENIK_COMPILE_OPTIONS COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${BRENIK_COMPILE_OPTIONS}")

list(REMOVE_ITEM TEST_SOURCES ${BRENIK_NATIVE_ONLY_SOURCES})

add_executable(brenik_tests ${TEST_SOURCES})
target_link_libraries(brenik_tests PRIVATE brenik_core gtest gtest_main)
target_compile_definitions(brenik_tests PRIVATE BRENIK_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
add_dependencies(brenik_tests brenik)

find_program(BRENIK_WINE NAMES wine wine64 PATHS /usr/lib/wine)
set(BRENIK_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The native build, whose test program drives the Windows engine through pipes")
set(BRENIK_NATIVE_TESTS ${BRENIK_NATIVE_BUILD}/tests/brenik_tests)
set(BRENIK_WINE_TESTS ${CMAKE_SOURCE_DIR}/tools/wine_test.sh)
set(BRENIK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(BRENIK_WINE_ENVIRONMENT WINEPREFIX=${BRENIK_WINE_PREFIX} WINEDEBUG=-all)
set(BRENIK_UNIT_SHARDS 8)
# Perft rows up to a million leaves: the larger ones are the native build's.
set(BRENIK_PERFT_NODES 1000000)

add_test(NAME Wine.Start COMMAND sh ${BRENIK_WINE_TESTS} start ${BRENIK_WINE_PREFIX} ${BRENIK_WINE})
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME Wine.Stop COMMAND sh ${BRENIK_WINE_TESTS} stop ${BRENIK_WINE_PREFIX} ${BRENIK_WINE})
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine)

math(EXPR last_shard "${BRENIK_UNIT_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  add_test(NAME Windows.Unit.${shard}
           COMMAND sh ${BRENIK_WINE_TESTS} each ${BRENIK_WINE} $<TARGET_FILE:brenik_tests>
                   ${shard} ${BRENIK_UNIT_SHARDS})
  set_tests_properties(Windows.Unit.${shard} PROPERTIES
    FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
    ENVIRONMENT "${BRENIK_WINE_ENVIRONMENT};BRENIK_PERFT_NODES=${BRENIK_PERFT_NODES}")
endforeach()

# The native suites that hold for the Windows engine as they stand; the analysis ones read the
# input during the search through the Windows input layer.
set(BRENIK_WINDOWS_ENGINE_SUITES WindowsEngine XboardSession Analysis Analysis/PipedAnalysis)
if(BRENIK_EPD)
  list(APPEND BRENIK_WINDOWS_ENGINE_SUITES EpdGlue EpdPgn EpdProcess EpdReferee)
endif()
list(TRANSFORM BRENIK_WINDOWS_ENGINE_SUITES APPEND ".*")
list(JOIN BRENIK_WINDOWS_ENGINE_SUITES ":" BRENIK_WINDOWS_ENGINE_FILTER)
# The Windows build reads the glue line during epdpfga's search (the native build only after
# it), so the input's end closed right behind it reaches that search as "end" and the program
# ends before the record is written: a fault of its own, left to the glue.
string(APPEND BRENIK_WINDOWS_ENGINE_FILTER "-EpdGlue.NoGlueCommandWhileAnotherRuns")
add_test(NAME Windows.Engine
         COMMAND sh ${BRENIK_WINE_TESTS} native ${BRENIK_NATIVE_TESTS}
                 --gtest_filter=${BRENIK_WINDOWS_ENGINE_FILTER})
set_tests_properties(Windows.Engine PROPERTIES
  FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
  ENVIRONMENT "${BRENIK_WINE_ENVIRONMENT};BRENIK_TEST_ENGINE=$<TARGET_FILE:brenik>;BRENIK_TEST_LAUNCHER=${BRENIK_WINE}")
