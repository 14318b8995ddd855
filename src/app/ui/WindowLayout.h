#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vorlane {

class MainWindow;
class SubtitleView;

// What one font size of the list sets: the font of the list and its editor, the widths of the
// time and count columns, and the header and row heights that decide whether the rows need a
// scroll bar.
struct ListFontSize {
    int pointSize;
    int timeWidth;
    int countWidth;
    int headerHeight;
    int rowHeight;
};

// The main window's geometry: the two window styles, the layout pass on every resize (the
// list's exact size, the text column, the quick buttons, the stretching controls of the tab
// pages), full screen, the font sizes of the list, and the draft table window kept against the
// window's right edge. W and H are the window's width and height as Qt gives them.
class WindowLayout final : public QObject {
    Q_OBJECT

public:
    WindowLayout(MainWindow& window, SubtitleView& list);

    // The row of the font-size table for 字号 index 0 (小), 1 (中) or 2 (大); null otherwise.
    static const ListFontSize* FontSizeOf(int index);

    // Width of the text column in a list of the given size: what the other columns leave, less
    // the room of a vertical scroll bar (17 pixels) unless all rows fit without one.
    static int TextColumnWidth(int listWidth, int listHeight, int rows, int otherColumns,
                               const ListFontSize& size);

    // The selected window style: its size, its widths on the correction and migration tabs.
    void ApplyWindowStyle();
    // The resize handler: commits an open edit, then sizes and places the list and the
    // controls that follow the window's size.
    void LayoutMainWindow();
    // The button 编辑模式: full screen ("退出") and back ("全屏").
    void ToggleFullScreen();
    // The font-size table of the chosen 字号 applied to the list and its editor.
    void ApplyFontSize();
    // Keeps the draft table window against the main window's right edge; its height follows
    // only on a resize.
    void DockDraftTable(bool resized);
    // The main window became active: the draft table window comes to the front with it.
    void RaiseTogether();

    // The draft table window, once it exists; null until then.
    void SetDraftTableWindow(QWidget* draftTable) { draftTable_ = draftTable; }

    // The window covers the screen but for 50 pixels each way (full screen, or maximised).
    bool CountsAsFullScreen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceList();
    void UpdateTextColumn();
    void PlaceQuickButtons();
    void ApplyStretchWidths();
    void ApplyStyleWidths();
    void OnWindowStateChanged();
    void SetFullScreenState(bool fullScreen);
    bool ChosenDraftMode() const;
    int Style() const;

    MainWindow& window_;
    SubtitleView& list_;
    QWidget* topRow_ = nullptr;
    QPointer<QWidget> draftTable_;
    int fontIndex_ = 0;       // the font size in effect; the form's own is 小
    bool fullScreen_ = false; // entered by the button and not left yet
};

} // namespace vorlane
