# The skin compiler over arbitrary source text, its pictures from the test skin's art: whatever
# compiles must dump and compile again to the same bytes. The tools are not part of the fuzzing
# build, so the compiler's library is brought in here.
if(NOT TARGET skinc_core)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools/skinc ${PROJECT_BINARY_DIR}/tools/skinc)
endif()
orv_fuzz(skinc_compile ${CMAKE_CURRENT_LIST_DIR}/skinc_compile.cpp LIBS skinc_core)
target_compile_definitions(fuzz_skinc_compile PRIVATE SKINC_ART_DIR="${PROJECT_SOURCE_DIR}/tests/data/skin")
