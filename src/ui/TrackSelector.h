#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vorlane {

// The track selector 字幕轨: a number box with up and down arrows whose limits are the tracks
// of the current source. Any number may be typed: one past a limit is replaced by that limit,
// with the caret at the end, and the change selects it. The Up and Down keys step by one.
class TrackSelector final : public QWidget {
    Q_OBJECT

public:
    explicit TrackSelector(QWidget* parent = nullptr);

    // Sets the limits and the value without asking for a switch.
    void SetTrackRange(int lower, int upper, int value);

    int value() const { return value_; }
    int minimum() const { return lower_; }
    int maximum() const { return upper_; }
    QLineEdit* editor() const { return edit_; }

    // Sets the text as typing would (the hotkeys that step the track use it): the number is
    // bounded by the limits and selected.
    void SetText(const QString& text);
    // Steps by +1 or -1, as the arrows and the Up/Down keys do.
    void Step(int delta);

signals:
    // The user (typing, arrows, keys) or a hotkey asked for this track.
    void trackRequested(int track);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextEdited(const QString& text);

    QLineEdit* edit_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int lower_ = 0;
    int upper_ = 0;
    int value_ = 0;
};

} // namespace vorlane
