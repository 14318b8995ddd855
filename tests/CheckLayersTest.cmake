# Runs the layer check on a copy of the sources: the tree as it is must pass; each planted include
# that breaks a layer must fail, and the failure must name the file and the include; the windows
# that belong in the tree (subsystem windows using the session, the shared helpers, any
# subsystem's engine and the platform interface) must pass.
# Run with -DSRC_DIR=<src> -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<scratch folder>.

set(_copy "${WORK_DIR}/src")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SRC_DIR}/" DESTINATION "${_copy}")

set(_failures 0)

function(_run_check out_rc out_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC_DIR=${_copy} -P "${CHECK}"
        RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    set(${out_rc} "${_rc}" PARENT_SCOPE)
    set(${out_text} "${_out}${_err}" PARENT_SCOPE)
endfunction()

# Adds the lines to a file of the copy (creating it when new), runs the check, restores the file.
# expect: PASS, FAIL (the file and its first planted include named) or FAIL_FOLDER (the file
# named as lying in no layer).
function(_case name file lines expect)
    set(_path "${_copy}/${file}")
    set(_existed FALSE)
    if(EXISTS "${_path}")
        set(_existed TRUE)
        file(READ "${_path}" _saved)
    endif()
    string(REPLACE ";" "\n" _text "${lines}")
    file(APPEND "${_path}" "\n${_text}\n")
    _run_check(_rc _out)
    if(_existed)
        file(WRITE "${_path}" "${_saved}")
    else()
        file(REMOVE "${_path}")
    endif()
    if(expect STREQUAL "PASS" AND NOT _rc EQUAL 0)
        message(SEND_ERROR "${name}: refused, should pass:\n${_out}")
    elseif(expect STREQUAL "FAIL_FOLDER")
        string(FIND "${_out}" "${file}: lies in no layer" _at)
        if(_rc EQUAL 0 OR _at LESS 0)
            message(SEND_ERROR "${name}: not refused as lying in no layer:\n${_out}")
        endif()
    elseif(expect STREQUAL "FAIL")
        if(_rc EQUAL 0)
            message(SEND_ERROR "${name}: accepted, should be refused")
        else()
            # The first planted include must be named with its file.
            list(GET lines 0 _first)
            string(REGEX REPLACE "^#include [<\"]([^>\"]+)[>\"]$" "\\1" _inc "${_first}")
            string(FIND "${_out}" "${file}: includes" _at_file)
            string(FIND "${_out}" "${_inc}" _at_inc)
            if(_at_file LESS 0 OR _at_inc LESS 0)
                message(SEND_ERROR "${name}: refused without naming ${file} and ${_inc}:\n${_out}")
            endif()
        endif()
    endif()
endfunction()

_run_check(_rc _out)
if(NOT _rc EQUAL 0)
    message(SEND_ERROR "the tree itself is refused:\n${_out}")
endif()

# Violations, one per case.
_case("engine includes the main window" drafts/Backup.cpp "#include \"app/ui/MainWindow.h\"" FAIL)
_case("page includes the main window" drafts/ui/MigrationPage.h "#include \"app/ui/MainWindow.h\"" FAIL)
_case("program page includes the main window" app/ui/WindowLayout.h
      "#include \"app/ui/MainWindow.h\"" FAIL)
_case("engine includes Qt" core/TextCut.cpp "#include <QString>" FAIL)
_case("engine includes a window helper" subtitles/SubtitleSaver.cpp "#include \"ui/QtText.h\"" FAIL)
_case("command-line tool includes Qt" cli/main.cpp "#include <QCoreApplication>" FAIL)
_case("lower layer includes a higher one" support/Files.cpp "#include \"core/TextCut.h\"" FAIL)
_case("settings include a subsystem" settings/RunLog.cpp "#include \"drafts/Backup.h\"" FAIL)
_case("subsystem includes a peer" subtitles/SrtImport.cpp "#include \"drafts/DraftReader.h\"" FAIL)
_case("page includes another subsystem's page" subtitles/ui/SavePage.h
      "#include \"drafts/ui/ReadPage.h\"" FAIL)
_case("helper includes a page" ui/PageWidgets.cpp "#include \"editing/ui/CorrectionPage.h\"" FAIL)
_case("folder outside the order" extras/Thing.cpp "#include \"support/Files.h\"" FAIL_FOLDER)

# Windows that belong: the session, the shared helpers, engine headers of any subsystem, the
# platform interface, Qt.
set(_window_includes
    "#include <QWidget>"
    "#include \"ui/AppSession.h\""
    "#include \"ui/Prompter.h\""
    "#include \"ui/QtText.h\""
    "#include \"drafts/DraftCatalog.h\""
    "#include \"editing/BatchRules.h\""
    "#include \"subtitles/AssStyleList.h\""
    "#include \"hotkeys/HotkeySettings.h\""
    "#include \"platform/HotkeyPlatform.h\""
    "#include \"settings/IniDocument.h\"")
foreach(_window hotkeys/ui/HotkeyWindow.cpp editing/ui/BatchEditWindow.cpp
        subtitles/ui/AssSettingsWindow.cpp drafts/ui/DraftTableWindow.cpp app/ui/SponsorWindow.cpp)
    _case("window ${_window}" ${_window} "${_window_includes}" PASS)
endforeach()
_case("window includes its own pages" drafts/ui/DraftTableWindow.cpp
      "#include \"drafts/ui/ReadPage.h\"" PASS)
