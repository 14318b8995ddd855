#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "core/SubtitleList.h"
#include "editing/EditHistory.h"
#include "editing/EditingFixtures.h"
#include "editing/ui/QuickButtons.h"
#include "editing/ui/SubtitleView.h"
#include "ui/AppSession.h"

namespace vorlane::test {

// A started main window showing one track of rows, active so keys reach the focused control,
// with helpers that drive the list by real mouse and key events.
class ListFixture {
public:
    // Rows as snapshot lines "start||end||text".
    explicit ListFixture(const std::vector<std::string>& lines) {
        window_ = &fixture_.Start();
        view_ = window_->subtitleView();
        Load(lines);
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
        view_->setFocus();
    }

    void Load(const std::vector<std::string>& lines) {
        std::string snapshot;
        for (const auto& line : lines) {
            snapshot += (snapshot.empty() ? "" : "\r\n") + line;
        }
        Read(session().source, session().list, {snapshot});
        session().history().Clear();
    }

    WindowFixture& fixture() { return fixture_; }
    MainWindow& window() { return *window_; }
    SubtitleView& view() { return *view_; }
    AppSession& session() { return window_->session(); }
    SubtitleList& list() { return session().list; }
    QLineEdit& editor() { return *view_->editor(); }
    QuickButtons& group() { return *view_->quickButtons(); }

    QRect CellRect(int row, int column) const {
        return view_->visualRect(view_->model()->index(row, column));
    }
    QPoint CellPoint(int row, int column) const { return CellRect(row, column).center(); }

    void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view_->viewport(), button, {}, CellPoint(row, column));
    }
    void DoubleClick(int row, int column) {
        const QPoint at = CellPoint(row, column);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, at);
    }

    // A key pressed on whatever has the keyboard, as the user would press it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    // Typed text: ASCII by keys, Chinese as an input method commits it.
    void Type(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(target, c.toLatin1());
            } else {
                QInputMethodEvent input;
                input.setCommitString(QString(c));
                QApplication::sendEvent(target, &input);
            }
        }
    }

    // A button of the quick-button group, clicked.
    void Press(const char* name) {
        auto* button = Control<QWidget>(&group(), name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Waits for the status bar to show a report (reports reach it through the event loop).
    bool StatusShows(const QString& message) {
        QLabel* status = window_->statusBar()->findChildren<QLabel*>().front();
        return WaitFor([&] { return status->text() == QStringLiteral(" ") + message; }, 2000);
    }

private:
    WindowFixture fixture_;
    MainWindow* window_ = nullptr;
    SubtitleView* view_ = nullptr;
};

} // namespace vorlane::test
