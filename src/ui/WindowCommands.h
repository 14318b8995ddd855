#pragma once

#include <functional>
#include <string>

#include "core/TrackStore.h"
#include "drafts/DraftCatalog.h"

namespace vorlane {

// The list's editing preferences chosen on the preferences page.
struct EditPreferences {
    bool singleClickEdit = false; // 左键
    int entryState = 0;           // 0 select all, 1 caret at the end
    bool unlimitedSplit = false;  // 无限分
    bool pinQuickButtons = false; // 固定
};

// What the pages and secondary windows ask of the main window they sit in. The main window
// implements it and hands it to each page together with the session, so a page depends on
// these few commands and never on the window or on another subsystem's page.
class WindowCommands {
public:
    // Takes the in-place editor's text into its cell when it is open (before any operation
    // that reads the rows).
    virtual void CommitOpenEdit() = 0;

    // Queues a read of a draft or a dropped file and returns at once; the source's name and
    // document follow once the read succeeds. `byTimer` marks the timer's reads, which keep
    // unsaved edits.
    virtual void StartRead(SourceKind kind, const std::string& path, const std::string& name,
                           bool byTimer) = 0;
    // The one gate of every path that replaces the list: true when the list holds no unsaved
    // edits or the user agrees to replace them (`name` is the source that would replace it).
    virtual bool MayReplaceList(const std::string& name) = 0;
    // True while a read runs or waits.
    virtual bool ReadBusy() const = 0;
    // Runs `then` on the window thread once every read asked for so far is applied: at once,
    // or from the event loop right after the last one ends.
    virtual void WhenReadsDone(std::function<void()> then) = 0;
    // Shows a track's range: the selector's limits and value, the label.
    virtual void ShowTrackRange(const TrackRange& range) = 0;

    // The overwrite of the draft last read, of the rows as they stand (timed and close-time
    // saves); nothing when the list has no rows or no draft was read.
    virtual void StartTimedOverwrite() = 0;
    // True while an overwrite or restore runs or waits.
    virtual bool OverwriteBusy() const = 0;
    // Runs `then` on the window thread once no overwrite or restore runs or waits.
    virtual void WhenOverwriteDone(std::function<void()> then) = 0;

    // The draft folder and the catalog switches chosen on the read page.
    virtual std::string DraftRoot() const = 0;
    virtual CatalogSwitches Switches() const = 0;

    virtual EditPreferences EditingPreferences() const = 0;
    // Applies the chosen window style and the font size of the list.
    virtual void ApplyWindowStyle() = 0;
    virtual void ApplyFontSize() = 0;

protected:
    ~WindowCommands() = default;
};

} // namespace vorlane
