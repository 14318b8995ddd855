// Every control of the six tab pages stands clear of the others and inside its page, in both
// window styles: a button over an edit box or a drop-down's arrow hidden under a button cannot
// be used.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "WindowTestSupport.h"

namespace vorlane {
namespace {

// Walks every tab of the window in both styles, gathers the visible controls of the page and
// compares their rectangles pair by pair. IsControl decides which widgets count, a label only if
// it has text, and VisibleControls drops those that are mere parts of another control. Positions
// are mapped to the page, so that controls under different parents can be compared. A tab has to
// be made current and given time to lay itself out before its controls are gathered, since those
// of a hidden tab are not visible.
bool IsControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QGroupBox*>(w) ||
           (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->text().isEmpty());
}

// The visible controls of a page; the parts a control is made of (a drop-down's edit box) are
// not controls of their own, the contents of a group are.
QList<QWidget*> VisibleControls(QWidget* page) {
    QList<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !IsControl(w)) {
            continue;
        }
        bool part = false;
        // All ancestors up to the page are looked at, not just the parent, because a part may sit
        // in a plain container inside its control.
        for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
            if (IsControl(p) && !qobject_cast<QGroupBox*>(p)) {
                part = true;
            }
        }
        if (!part) {
            controls << w;
        }
    }
    return controls;
}

QString Name(const QWidget* w) {
    if (!w->objectName().isEmpty()) {
        return w->objectName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return QStringLiteral("label ") + label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        return QStringLiteral("button ") + button->text();
    }
    return QString::fromLatin1(w->metaObject()->className());
}

TEST(PageLayout, NoTwoControlsOfAPageOverlapInEitherWindowStyle) {
    test::WindowFixture fixture;
    test::WriteConfig(fixture.programFolder(), {"[赞助我]", "首次打开=假"});
    MainWindow& window = fixture.Start();
    for (const int style : {0, 1}) {
        auto* choice = test::Control<QComboBox>(&window, "窗口样式");
        // Changing the index does not emit activated, so the signal that a user's choice would
        // send is emitted by hand.
        choice->setCurrentIndex(style);
        emit choice->activated(style);
        QTest::qWait(50);
        for (int tab = 0; tab < window.tabs()->count(); ++tab) {
            window.tabs()->setCurrentIndex(tab);
            QTest::qWait(20);
            QWidget* page = window.tabs()->widget(tab);
            SCOPED_TRACE(QStringLiteral("style %1, page %2 at %3x%4")
                             .arg(style)
                             .arg(window.tabs()->tabText(tab))
                             .arg(window.width())
                             .arg(window.height())
                             .toStdString());
            const QList<QWidget*> controls = VisibleControls(page);
            // Without this check a page with no controls found would pass, as the loops below
            // would compare nothing.
            ASSERT_FALSE(controls.isEmpty());
            for (int i = 0; i < controls.size(); ++i) {
                const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
                EXPECT_TRUE(page->rect().contains(a))
                    << Name(controls[i]).toStdString() << " leaves its page";
                // Starting at i + 1 takes each pair once: three controls give 0-1, 0-2 and 1-2.
                for (int j = i + 1; j < controls.size(); ++j) {
                    // A group box always covers its own contents, so such pairs are skipped; the
                    // contents are still compared with each other and with everything outside the
                    // group.
                    if (controls[i]->isAncestorOf(controls[j]) ||
                        controls[j]->isAncestorOf(controls[i])) {
                        continue;
                    }
                    const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
                    // Touching edges are allowed: two controls 10 wide at x 0 and x 10 cover 0 to
                    // 9 and 10 to 19, and do not intersect.
                    EXPECT_FALSE(a.intersects(b)) << Name(controls[i]).toStdString() << " overlaps "
                                                  << Name(controls[j]).toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace vorlane
