# Shared helpers: sources are globbed per folder so that adding a file never edits a shared list.

# quarvel_sources(<var> <dir>...): every .cpp/.c below the given folders (tests excluded).
function(quarvel_sources var)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  list(FILTER all EXCLUDE REGEX "/tests/|/fuzz/")
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# quarvel_test(<name> <dir> LIBS ...): one GoogleTest program of every .cpp in <dir>.
function(quarvel_test name dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUARVEL_TEST_DATA="${dir}/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
