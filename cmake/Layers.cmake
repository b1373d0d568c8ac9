# qv_layer(NAME DEPS...): a static library qv_NAME (slashes become
# underscores: platform/audio is qv_platform_audio) from every .cpp under
# src/NAME, except main.cpp files, which belong to executables, and the codec
# module, a library of its own loaded at run time.
function(qv_layer name)
  string(REPLACE "/" "_" target qv_${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$|/codec_module/")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src
                               ${PROJECT_SOURCE_DIR}/include)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARGN})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src
                               ${PROJECT_SOURCE_DIR}/include)
  endif()
endfunction()

# qv_test(DIR LABELS LIBS...): one GoogleTest executable from tests/DIR/*.cpp.
# LABELS is a ;-list: "tsan" runs it in the ThreadSanitizer build, "asan" in the
# AddressSanitizer + UndefinedBehaviorSanitizer build.
function(qv_test dir labels)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" target test_${dir})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARGN} qv_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  if(TARGET qv_tests_codec_module)
    add_dependencies(${target} qv_tests_codec_module)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS "${labels}")
endfunction()
