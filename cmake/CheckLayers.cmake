# Checks the layers of the sources. Run with -DSRC_DIR=<src>; fails naming each offending file and
# include when
#  - a layer includes a higher layer, or a layer of the same rank (subsystems are peers: none
#    includes another's headers, no window folder another's windows);
#  - a source outside the window layers (ui/, */ui/, app/) or the platform hooks includes Qt;
#  - anything but the program itself includes the main window's header: pages and secondary
#    windows get the session and the window's commands instead.
#
# The order, lowest first. A folder's ui/ subfolder is a layer of its own ("drafts/ui").
#   0 support        encodings, files, atomic writes, the report sink
#   1 core           subtitle list, time and date texts, track store, JSON, regex ground
#   2 settings       Vorlane's own files: the config (INI) and the run log
#   3 platform       OS hooks behind plain C++ interfaces
#   4 drafts subtitles hotkeys
#   5 editing        (filters and batch rules use the subtitle replace patterns)
#   6 cli ui         the command-line tool (no Qt); the shared window helpers and the session
#   7 drafts/ui subtitles/ui editing/ui hotkeys/ui    each subsystem's pages and windows
#   8 app/ui         the main window, its layout and its own pages
#   9 app            main()
cmake_minimum_required(VERSION 3.25)

set(_ranks
    support 0
    core 1
    settings 2
    platform 3
    drafts 4 subtitles 4 hotkeys 4
    editing 5
    cli 6 ui 6
    drafts/ui 7 subtitles/ui 7 editing/ui 7 hotkeys/ui 7
    app/ui 8
    app 9)
# Layers that may include Qt.
set(_qt_layers ui drafts/ui subtitles/ui editing/ui hotkeys/ui app/ui app platform)
# The only sources that may include the main window's header: the program composing it.
set(_main_window_header "app/ui/MainWindow.h")
set(_main_window_users app/main.cpp app/ui/MainWindow.cpp app/ui/WindowLayout.cpp)

if(NOT SRC_DIR OR NOT IS_DIRECTORY "${SRC_DIR}")
    message(FATAL_ERROR "CheckLayers: SRC_DIR must name the source folder (got '${SRC_DIR}')")
endif()

get_filename_component(SRC_DIR "${SRC_DIR}" ABSOLUTE BASE_DIR "$ENV{PWD}")

list(LENGTH _ranks _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _j "${_i} + 1")
    list(GET _ranks ${_i} _name)
    list(GET _ranks ${_j} _rank)
    set("_rank_of_${_name}" ${_rank})
endforeach()

# The layer a path inside the source folder belongs to ("" when it is in none).
function(_layer_of path out)
    set(_layer "")
    if(path MATCHES "^([^/]+)/ui/")
        set(_layer "${CMAKE_MATCH_1}/ui")
    elseif(path MATCHES "^([^/]+)/")
        set(_layer "${CMAKE_MATCH_1}")
    endif()
    if(NOT DEFINED "_rank_of_${_layer}")
        set(_layer "")
    endif()
    set(${out} "${_layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp" "${SRC_DIR}/*.h.in")
list(SORT _files)
set(_bad)
foreach(_f IN LISTS _files)
    _layer_of("${_f}" _from)
    if(_from STREQUAL "")
        list(APPEND _bad "${_f}: lies in no layer (name its folder in cmake/CheckLayers.cmake)")
        continue()
    endif()
    set(_from_rank ${_rank_of_${_from}})
    file(STRINGS "${SRC_DIR}/${_f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(_line IN LISTS _lines)
        if(NOT _line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(_bracket "${CMAKE_MATCH_1}")
        set(_inc "${CMAKE_MATCH_2}")
        if(_bracket STREQUAL "<")
            if(_inc MATCHES "^(Q[A-Za-z]+|qt[A-Za-z]*/)" AND NOT _from IN_LIST _qt_layers)
                list(APPEND _bad "${_f}: includes <${_inc}>: ${_from} is engine code and includes no Qt")
            endif()
            continue()
        endif()
        if(_inc STREQUAL _main_window_header AND NOT _f IN_LIST _main_window_users)
            list(APPEND _bad "${_f}: includes \"${_inc}\": pages and windows get the session and the window's commands, never the main window")
            continue()
        endif()
        _layer_of("${_inc}" _to)
        if(_to STREQUAL "" OR _to STREQUAL _from)
            continue()
        endif()
        set(_to_rank ${_rank_of_${_to}})
        if(_to_rank GREATER _from_rank)
            list(APPEND _bad "${_f}: includes \"${_inc}\": ${_from} lies below ${_to}")
        elseif(_to_rank EQUAL _from_rank)
            list(APPEND _bad "${_f}: includes \"${_inc}\": ${_from} and ${_to} are peers")
        endif()
    endforeach()
endforeach()

if(_bad)
    list(JOIN _bad "\n  " _msg)
    message(FATAL_ERROR "Layer check failed:\n  ${_msg}")
endif()
