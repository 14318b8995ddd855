#pragma once

#include <QLineEdit>

namespace vorlane {

// A read-only box that takes a hotkey: every key pressed in it (shortcuts, Enter and Backspace
// included) is reported as a virtual-key press and never typed; the handler writes the text.
// Tab and Shift+Tab still move the focus.
class HotkeyKeyBox final : public QLineEdit {
    Q_OBJECT

public:
    explicit HotkeyKeyBox(QWidget* parent = nullptr);

signals:
    void keyPressed(int keyCode, int modifierState);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vorlane
