# Build rules shared by every layer: one static library a layer, one GoogleTest program a
# test folder, one libFuzzer program a fuzz source.

# orv_layer(NAME [DIR dir] [FLAT] [HOST] [DEPS libs...]): a library of every .cpp below DIR
# (default: the current folder), or only of those directly in it with FLAT. Only the libraries of
# platform/ say HOST: every other layer compiles against the host-header guard, so that an
# include of a host library's header fails there. Host libraries are linked PRIVATE by the one
# platform library that uses them, so no host include path passes upwards either. The layer's
# own headers reach the compiler through its include root; those of the layers below, through
# the roots of its DEPS.
function(orv_layer name)
  cmake_parse_arguments(L "FLAT;HOST" "DIR" "DEPS" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(flat "")
  if(L_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
    set(flat FLAT)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    if(NOT L_HOST)
      orv_guard_host_headers(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  orv_include_root(${name} ${L_DIR} ${flat})
endfunction()

# orv_include_root(TARGET DIR [FLAT]): the headers below DIR (FLAT: only those directly in it)
# under their names from the project root ("framework/skin/skin_file.h"), in a folder of links of
# the build tree that holds nothing else of the project. A layer compiles with its own root and,
# through its links, the roots of the layers below it, never the project's top folder: an
# include of a higher layer's header is not found. The root passes to the target's users
# (PRIVATE for a module, which has none), so that they see the union they are allowed.
function(orv_include_root target dir)
  cmake_parse_arguments(R "FLAT" "" "" ${ARGN})
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${dir})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  # Made afresh at each configuration, so that a header moved away leaves no link behind.
  file(REMOVE_RECURSE ${root})
  if(R_FLAT)
    # The folder's own files only: platform/ holds the folders of the libraries above the core.
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h)
    file(MAKE_DIRECTORY ${root}/${name})
    foreach(header ${headers})
      file(CREATE_LINK ${dir}/${header} ${root}/${name}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(scope PRIVATE)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# orv_host_header_guard(BASE dir HEADERS names...): writes a stand-in for every host header
# named (a folder: every header below it) into the build folder; each stand-in stops the
# compilation with a message naming the header. Called once, by platform/, with the headers of
# its host libraries.
function(orv_host_header_guard)
  cmake_parse_arguments(G "" "BASE" "HEADERS" ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/host_header_guard)
  foreach(name ${G_HEADERS})
    set(headers "")
    if(IS_DIRECTORY ${G_BASE}/${name})
      file(GLOB_RECURSE headers RELATIVE ${G_BASE} ${G_BASE}/${name}/*.h)
    elseif(EXISTS ${G_BASE}/${name})
      set(headers ${name})
    endif()
    foreach(header ${headers})
      file(CONFIGURE OUTPUT ${dir}/${header} @ONLY CONTENT
        "#error \"host header <@header@> included above platform/: only platform/ talks to the host\"\n")
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY ORV_HOST_HEADER_GUARD ${dir})
endfunction()

# orv_guard_host_headers(TARGET): the target's own sources see the guard's stand-ins before the
# system's headers. Nothing passes on to the target's users.
function(orv_guard_host_headers target)
  get_property(dir GLOBAL PROPERTY ORV_HOST_HEADER_GUARD)
  if(dir)
    target_include_directories(${target} BEFORE PRIVATE ${dir})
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
  # Tests on the X display share one screen, pointer and keyboard: ctest runs them one at a time
  # (beside the headless ones), so that no test types into another's window and waiting for the
  # screen never counts against a test's time-out.
  set(env "ORVANE_HEADLESS=0")
  set(lock "x11_display")
  if(NOT layer STREQUAL "integration")
    set(env "ORVANE_HEADLESS=1")
    set(lock "")
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${layer} ENVIRONMENT "${env}" TIMEOUT 300 RESOURCE_LOCK "${lock}")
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

# orv_include_probe(NAME AS target SOURCE text): an object library, built only by the layering
# tests, that compiles the text with the include folders of the target's own sources (for a
# layer: the host-header guard and the include roots it sees), none of the current folder's.
function(orv_include_probe name)
  cmake_parse_arguments(P "" "AS;SOURCE" "" ${ARGN})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/include_probes/${name}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${P_SOURCE}")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${file})
  set_property(TARGET ${name} PROPERTY INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${P_AS},INCLUDE_DIRECTORIES>")
endfunction()

# orv_include_test(NAME PROBES probes... [SCAN folders...]): the test NAME, which builds the probes
# ("probe=layer=header") with cmake/check_include_probes.cmake and scans the folders' includes.
function(orv_include_test name)
  cmake_parse_arguments(T "" "" "PROBES;SCAN" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            "-DPROBES=${T_PROBES}" "-DSCAN=${T_SCAN}" -P ${PROJECT_SOURCE_DIR}/cmake/check_include_probes.cmake)
  set_tests_properties(${name} PROPERTIES LABELS platform RESOURCE_LOCK build_tree TIMEOUT 300)
endfunction()

# orv_host_header_check(AS layer HEADERS names...): the test layers.host_headers_stay_in_platform,
# which compiles, as the layer above platform/, one probe source per host header, and passes only
# when each of them fails on that header while a probe of the platform's own headers compiles.
function(orv_host_header_check)
  cmake_parse_arguments(C "" "AS" "HEADERS" ${ARGN})
  set(probes "")
  set(index 0)
  foreach(header "" ${C_HEADERS})
    set(source "#include \"platform/gdi/gdi.h\"\n#include \"platform/window/window.h\"\n")
    if(header)
      string(APPEND source "#include <${header}>\n")
    endif()
    orv_include_probe(orv_host_header_probe_${index} AS ${C_AS} SOURCE "${source}")
    list(APPEND probes "orv_host_header_probe_${index}=${C_AS}=${header}")
    math(EXPR index "${index} + 1")
  endforeach()
  orv_include_test(layers.host_headers_stay_in_platform PROBES ${probes})
endfunction()

# orv_layer_include_check(LAYERS entries... FOLDERS folders...): the test
# layers.includes_point_downwards. Each entry, lowest layer first, is "target header [the targets
# right below it...]". A probe of each layer that includes its own header and those of every
# layer below it must compile; a probe of it for each other layer's header must fail. No quote
# include in the layers' folders may be found beside the including file, past the roots.
function(orv_layer_include_check)
  cmake_parse_arguments(C "" "" "LAYERS;FOLDERS" ${ARGN})
  set(layers "")
  foreach(entry ${C_LAYERS})
    separate_arguments(words UNIX_COMMAND "${entry}")
    list(POP_FRONT words layer header)
    set(header_${layer} ${header})
    set(below_${layer} "")
    foreach(lower ${words})
      list(APPEND below_${layer} ${lower} ${below_${lower}})
    endforeach()
    list(REMOVE_DUPLICATES below_${layer})
    list(APPEND layers ${layer})
  endforeach()
  set(probes "")
  foreach(layer ${layers})
    set(source "")
    foreach(seen ${layer} ${below_${layer}})
      string(APPEND source "#include \"${header_${seen}}\"\n")
    endforeach()
    orv_include_probe(orv_layer_probe_${layer} AS ${layer} SOURCE "${source}")
    list(APPEND probes "orv_layer_probe_${layer}=${layer}=")
    foreach(other ${layers})
      if(other STREQUAL layer OR other IN_LIST below_${layer})
        continue()
      endif()
      orv_include_probe(orv_layer_probe_${layer}_${other} AS ${layer} SOURCE "#include \"${header_${other}}\"\n")
      list(APPEND probes "orv_layer_probe_${layer}_${other}=${layer}=${header_${other}}")
    endforeach()
  endforeach()
  orv_include_test(layers.includes_point_downwards PROBES ${probes} SCAN ${C_FOLDERS})
endfunction()
