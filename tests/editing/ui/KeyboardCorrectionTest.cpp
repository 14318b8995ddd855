#include <QMenu>

#include "ListTestSupport.h"
#include "core/TimeText.h"

namespace vorlane {
namespace {

using test::ListFixture;
using test::R;

// 300 recognised lines of 1.5 seconds, one every 2 seconds: "第0句" … "第299句".
std::vector<std::string> Track() {
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        const std::int64_t start = std::int64_t{i} * 2'000'000;
        lines.push_back(FormatTimeText(start) + "||" + FormatTimeText(start + 1'500'000) + "||第" +
                        std::to_string(i) + "句");
    }
    return lines;
}

TEST(KeyboardCorrection, AThreeHundredLineTrackIsCorrectedWithTheKeyboard) {
    ListFixture f(Track());
    ASSERT_EQ(f.list().RowCount(), 300);
    for (int i = 0; i < 149; ++i) {
        f.Key(Qt::Key_Down);
    }
    EXPECT_EQ(f.session().cell, (CurrentCell{149, kColumnText}));
    EXPECT_EQ(f.list().SelectedRow(), 149);
    EXPECT_TRUE(f.view().viewport()->rect().intersects(f.CellRect(149, kColumnText)));

    // Correct a text.
    f.Key(Qt::Key_Return);
    ASSERT_TRUE(f.view().Editing());
    f.Key(Qt::Key_Backspace);
    f.Type(QStringLiteral("句话"));
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.list().Row(149), R("00:04:58,000", "00:04:59,500", "第149句话"));
    EXPECT_EQ(f.list().Row(149).count, "6");

    // Merge the next two lines (the command the hotkey runs).
    f.Key(Qt::Key_Down);
    f.view().MergeDown();
    ASSERT_EQ(f.list().RowCount(), 299);
    EXPECT_EQ(f.list().Row(150), R("00:05:00,000", "00:05:03,500", "第150句第151句"));

    // Split them again where the second begins, from the editor's menu.
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Home);
    for (int i = 0; i < 5; ++i) {
        f.Key(Qt::Key_Right);
    }
    f.view().editMenu()->actions()[0]->trigger();
    ASSERT_EQ(f.list().RowCount(), 300);
    EXPECT_EQ(f.list().Row(150), R("00:05:00,000", "00:05:01,750", "第150句"));
    EXPECT_EQ(f.list().Row(151), R("00:05:01,750", "00:05:03,500", "第151句"));
    f.Key(Qt::Key_Return);

    // Shift the split time back by the step, on the end column.
    f.Key(Qt::Key_Left);
    EXPECT_EQ(f.session().cell, (CurrentCell{150, kColumnEnd}));
    f.view().SubtractTime();
    EXPECT_EQ(f.list().Row(150).end, "00:05:01,250");
    const std::vector<SubtitleRow> corrected = f.list().Rows();

    // Undo walks every step back, redo brings them all again.
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.list().Row(150).end, "00:05:01,750");
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.list().Row(150), R("00:05:00,000", "00:05:03,500", "第150句第151句"));
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.list().RowCount(), 300);
    EXPECT_EQ(f.list().Row(151), R("00:05:02,000", "00:05:03,500", "第151句"));
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.list().Row(149).text, "第149句");
    EXPECT_EQ(f.list().RenderSnapshot(), f.session().source.store.Get(1));
    for (int i = 0; i < 4; ++i) {
        f.Key(Qt::Key_Y, Qt::ControlModifier);
    }
    EXPECT_EQ(f.list().Rows(), corrected);
}

} // namespace
} // namespace vorlane
