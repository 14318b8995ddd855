#include "hotkeys/ui/HotkeyKeyBox.h"

#include <QKeyEvent>

#include "hotkeys/ui/VirtualKeys.h"

namespace vorlane {

HotkeyKeyBox::HotkeyKeyBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // No input method: a composed character would arrive as text, not as a key.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool HotkeyKeyBox::event(QEvent* event) {
    // A chord that is some window's shortcut (Ctrl+S, Ctrl+Z...) comes here as a key, not as
    // that shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void HotkeyKeyBox::keyPressEvent(QKeyEvent* event) {
    // Tab and Shift+Tab never come here: the widget moves the focus with them first.
    event->accept();
    const VirtualKeyPress press = VirtualKeyOf(*event);
    emit keyPressed(press.keyCode, press.modifierState);
}

} // namespace vorlane
