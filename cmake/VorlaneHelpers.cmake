# vorlane_add_test_suite(NAME <exe> DIR <folder> LIBS <targets...> [MAIN <target>] [LABELS <labels...>]
#                        [ENV <k=v...>])
# Builds every *Test.cpp of DIR into one GoogleTest executable and registers each test case.
function(vorlane_add_test_suite)
    cmake_parse_arguments(ARG "" "NAME;DIR;MAIN" "LIBS;LABELS;ENV;EXTRA_SOURCES" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${ARG_DIR}/*Test.cpp)
    if(NOT _sources)
        return()
    endif()
    add_executable(${ARG_NAME} ${_sources} ${ARG_EXTRA_SOURCES})
    if(NOT ARG_MAIN)
        set(ARG_MAIN GTest::gtest_main)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} vorlane_testsupport GTest::gtest ${ARG_MAIN}
        vorlane_options)
    # A list value must keep its semicolons escaped to pass through gtest_discover_tests.
    string(REPLACE ";" "\\;" _labels "${ARG_LABELS}")
    set(_props LABELS "${_labels}")
    if(ARG_ENV)
        list(APPEND _props ENVIRONMENT "${ARG_ENV}")
    endif()
    if(CMAKE_CROSSCOMPILING)
        # A cross build runs each executable whole under its emulator (scripts/test-windows):
        # listing its cases would start the emulator once per executable at build time.
        add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1)
        set_tests_properties(${ARG_NAME} PROPERTIES ${_props})
    else()
        gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
    endif()
endfunction()

# vorlane_engine_sources(<out-var> <folder>...) collects the Qt-free sources of the given folders,
# leaving out every ui/ subfolder.
function(vorlane_engine_sources out)
    set(_all)
    foreach(_dir IN LISTS ARGN)
        file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${_dir}/*.cpp)
        list(FILTER _found EXCLUDE REGEX "/ui/")
        list(APPEND _all ${_found})
    endforeach()
    set(${out} ${_all} PARENT_SCOPE)
endfunction()
