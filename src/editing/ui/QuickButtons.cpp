/*
 * Lays out two sets of small controls in one raised frame and shows one set at a time. The
 * constructor creates both sets over the same slots, and ShowFace then swaps their visibility and
 * resizes the frame. Clicks leave as signals without any work done here; a receiver of the time
 * signals can fetch the typed step through StepText.
 */
#include "editing/ui/QuickButtons.h"

#include <QPushButton>

#include "editing/ui/TimeStepBox.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

constexpr int kHeight = 30;
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 24;
constexpr int kInset = 3;

// The n-th slot of a face, left to right.
QRect Slot(int n, int width = kButtonWidth) {
    // Neighbouring slots are one pixel apart: they start at x = 3, 34 and 65. The third ends at
    // 95, and the inset of 3 brings that to kTextFaceWidth, 98.
    return {kInset + n * (kButtonWidth + 1), kInset, width, kButtonHeight};
}

} // namespace

QuickButtons::QuickButtons(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("分组框"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    // Without its own background the frame would let the rows beneath it show through between the
    // buttons.
    setAutoFillBackground(true);

    const auto makeButton = [this](const char* name, const char* caption, const char* tip, int slot,
                                   void (QuickButtons::*clicked)()) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        if (tip) {
            button->setToolTip(QString::fromUtf8(tip));
        }
        button->setGeometry(Slot(slot));
        // A press leaves the keyboard where it was: the operation gives it to the list.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, clicked);
        return button;
    };
    merge_ = makeButton("下合并", "合", "向下合并", 0, &QuickButtons::mergeDownClicked);
    split_ = makeButton("分割", "分", "对半分割", 1, &QuickButtons::splitClicked);
    delete_ = makeButton("删除", "删", "删除选中", 2, &QuickButtons::deleteClicked);
    add_ = makeButton("加时间", "加", nullptr, 0, &QuickButtons::addTimeClicked);
    subtract_ = makeButton("减时间", "减", nullptr, 1, &QuickButtons::subtractTimeClicked);
    step_ = new TimeStepBox(this);
    // The step box fills what two buttons leave of the time face: 125 - 6 - 62 = 57 pixels, from x
    // = 65 to 122.
    step_->setGeometry(Slot(2, kTimeFaceWidth - 2 * kInset - 2 * (kButtonWidth + 1)));
    // Comes last because ShowFace touches all six child widgets.
    ShowFace(Face::Text);
}

void QuickButtons::ShowFace(Face face) {
    face_ = face;
    const bool time = face == Face::Time;
    // The time face takes the places of the text buttons.
    for (QWidget* w : {static_cast<QWidget*>(merge_), static_cast<QWidget*>(split_),
                       static_cast<QWidget*>(delete_)}) {
        w->setVisible(!time);
    }
    for (QWidget* w : {static_cast<QWidget*>(add_), static_cast<QWidget*>(subtract_),
                       static_cast<QWidget*>(step_)}) {
        w->setVisible(time);
    }
    // The top left corner stays in place, so a caller that aligns the right edge must switch the
    // face before reading the width.
    resize(time ? kTimeFaceWidth : kTextFaceWidth, kHeight);
}

std::string QuickButtons::StepText() const {
    return FromQt(step_->Text());
}

} // namespace vorlane
