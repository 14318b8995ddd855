#pragma once

#include <functional>
#include <string>

#include "core/TrackStore.h"

class QWidget;

namespace vorlane {

class AppSession;
class ReadController;

// What the drop importer asks of the main window.
struct ListDropHooks {
    std::function<void()> commitOpenEdit;
    // The list-replacing gate (true: the list may be replaced).
    std::function<bool(const std::string& name)> mayReplaceList;
    // True once the window is closing: drops are not taken any more.
    std::function<bool()> closing;
    // The list is about to change (true) or has changed (false).
    std::function<void(bool busy)> listBusy;
    // An imported file's tracks are in: their range is shown and the list's source named.
    std::function<void(const TrackRange& range)> imported;
};

// Files dropped on the list: a JianYing JSON document is read like a draft (with the file
// prefix); an SRT file replaces the list's tracks or is added behind them, as the user says.
// Both replace the list only through the gate, and wait behind a running read in the order
// they came.
class ListDropImporter {
public:
    ListDropImporter(AppSession& session, ReadController& reads, QWidget* dialogParent,
                     ListDropHooks hooks);

    // Takes one dropped file (other kinds are ignored).
    void Drop(const std::string& file);

private:
    void ImportNow(const std::string& file);

    AppSession& session_;
    ReadController& reads_;
    QWidget* dialogParent_;
    ListDropHooks hooks_;
};

} // namespace vorlane
