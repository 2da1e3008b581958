# Release builds of the engine are optimised across files (link-time optimisation) and by a
# profile of its own benchmark: brenik_instr, built from the same sources with counters, runs
# a short bench, and the engine's objects are then compiled with those counts. Each object's
# counts are named by its path below its target's directory, so both builds find the same
# names. Sanitizer and cross builds take no part: the first needs its code as written, the
# second cannot run what it builds.
include(CMakeDependentOption)
cmake_dependent_option(BRENIK_PGO "Optimise the release engine by a profile of bench" ON
  "CMAKE_BUILD_TYPE STREQUAL Release;NOT BRENIK_SANITIZE;NOT CMAKE_CROSSCOMPILING;CMAKE_CXX_COMPILER_ID STREQUAL GNU"
  OFF)

if(BRENIK_PGO)
  set(pgo_data ${CMAKE_BINARY_DIR}/pgo-data)
  set(pgo_trained ${pgo_data}/trained)

  # The counting engine is the library's sources as the library compiles them, and main.
  get_target_property(core_sources brenik_core SOURCES)
  get_target_property(core_definitions brenik_core COMPILE_DEFINITIONS)
  get_target_property(core_libraries brenik_core LINK_LIBRARIES)
  add_executable(brenik_instr ${core_sources} ${CMAKE_SOURCE_DIR}/shell/main.cpp)
  target_include_directories(brenik_instr PRIVATE ${CMAKE_SOURCE_DIR})
  if(core_definitions)
    target_compile_definitions(brenik_instr PRIVATE ${core_definitions})
  endif()
  target_link_libraries(brenik_instr PRIVATE ${core_libraries})
  target_compile_options(brenik_instr PRIVATE -fprofile-generate=${pgo_data}
    --param=profile-func-internal-id=1
    -fprofile-prefix-path=${CMAKE_BINARY_DIR}/CMakeFiles/brenik_instr.dir)
  target_link_options(brenik_instr PRIVATE -fprofile-generate=${pgo_data})

  add_custom_command(OUTPUT ${pgo_trained}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pgo_data}
    COMMAND ${CMAKE_COMMAND} -DENGINE=$<TARGET_FILE:brenik_instr> -DDIR=${pgo_data}/run
            -DSTAMP=${pgo_trained} -P ${CMAKE_SOURCE_DIR}/cmake/train.cmake
    DEPENDS brenik_instr ${CMAKE_SOURCE_DIR}/cmake/train.cmake
    COMMENT "Counting what bench executes, for the profile-guided build"
    VERBATIM)
  # The engine's objects are compiled after the training run. An object whose sources did not
  # change keeps the counts it was compiled with (they still match it): a clean build uses the
  # fresh profile throughout, an incremental one rebuilds only what changed.
  add_custom_target(brenik_profile DEPENDS ${pgo_trained})

  foreach(t brenik_core brenik)
    add_dependencies(${t} brenik_profile)
    # Code that bench never reaches keeps its ordinary optimisation (partial training). The
    # counters are not atomic, and bench's two-thread pass loses a few of them: corrected.
    # Fat objects let the tests and tools link the library without optimising across files.
    target_compile_options(${t} PRIVATE -fprofile-use=${pgo_data} -fprofile-partial-training
      -fprofile-correction
      --param=profile-func-internal-id=1 -fprofile-prefix-path=${CMAKE_BINARY_DIR}/CMakeFiles/${t}.dir
      -flto=auto -ffat-lto-objects)
  endforeach()
  target_link_options(brenik PRIVATE -flto=auto -fprofile-use=${pgo_data})
endif()
