# One INTERFACE target carries the language level, the warnings and the sanitizers.
add_library(vorlane_options INTERFACE)
target_compile_features(vorlane_options INTERFACE cxx_std_20)
target_compile_options(vorlane_options INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(VORLANE_WERROR)
    target_compile_options(vorlane_options INTERFACE -Werror)
    target_compile_definitions(vorlane_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(ENABLE_SANITIZERS)
    target_compile_options(vorlane_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(vorlane_options INTERFACE -fsanitize=address,undefined)
endif()
# GCC 12 reports -Wrestrict on ordinary std::string concatenation at -O2 (GCC bug 105651, a
# false positive fixed in GCC 13); with -Werror it would fail optimised builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vorlane_options INTERFACE -Wno-restrict)
endif()

# Windows: every executable gets the UTF-8 manifest (the resource's object joins each target that
# uses these options; only executables take it into what they link).
if(WIN32)
    enable_language(RC)
    set(_manifest_rc ${CMAKE_BINARY_DIR}/generated/utf8-manifest.rc)
    file(WRITE ${_manifest_rc}
        "1 24 \"${PROJECT_SOURCE_DIR}/cmake/windows/utf8.manifest\"\n")
    target_sources(vorlane_options INTERFACE ${_manifest_rc})
endif()
