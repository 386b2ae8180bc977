# Build rules shared by every layer: one static library a layer, one GoogleTest program a
# test folder, one libFuzzer program a fuzz source.

# orv_layer(NAME [DIR dir] [FLAT] [DEPS libs...]): a library of every .cpp below DIR (default: the
# current folder), or only of those directly in it with FLAT.
function(orv_layer name)
  cmake_parse_arguments(L "FLAT" "DIR" "DEPS" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(L_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# orv_tests(NAME [LABEL layer] [OWN_MAIN] [LIBS libs...]): NAME_tests from the .cpp files of the
# current folder, each test labelled with its layer (default NAME). Tests of other layers than
# "integration" run headless.
function(orv_tests name)
  cmake_parse_arguments(T "OWN_MAIN" "LABEL" "LIBS" ${ARGN})
  set(layer ${name})
  if(T_LABEL)
    set(layer ${T_LABEL})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name}_tests PRIVATE
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # A single environment entry: gtest_discover_tests splits list-valued properties.
  set(env "ORVANE_HEADLESS=0")
  if(NOT layer STREQUAL "integration")
    set(env "ORVANE_HEADLESS=1")
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${layer} ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# orv_fuzz(NAME SOURCE [LIBS libs...]): a libFuzzer program fuzz_NAME.
function(orv_fuzz name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# orv_add_subfolders(): every folder below the current one that has its own CMakeLists.txt.
function(orv_add_subfolders)
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${subdirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orv_include_parts(): every <name>.cmake of the current folder, each adding its own targets.
macro(orv_include_parts)
  file(GLOB orv_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(orv_part ${orv_parts})
    include(${orv_part})
  endforeach()
endmacro()
