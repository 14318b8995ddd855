/*
 * Shows a number box with two arrows and asks for a track whenever the number is edited. Typing,
 * arrows, the Up and Down keys and SetText all end in OnTextEdited, which bounds the number,
 * stores it and emits trackRequested. SetTrackRange stays off that path, so it makes no request.
 */
#include "ui/TrackSelector.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/TimeText.h"
#include "ui/QtText.h"

namespace vorlane {

TrackSelector::TrackSelector(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(QStringLiteral("0"), this);
    // Allows an optional sign and any number of digits, none included, so the box can be emptied
    // while typing.
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9]*")), edit_));
    edit_->installEventFilter(this);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(14, 11);
        b->setAutoRepeat(true);
        // Without focus of their own, the arrows leave the caret in the box when clicked.
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addLayout(arrows);
    setFocusProxy(edit_);
    // textEdited fires for the user's edits but not for setText, so the handler can correct the
    // box without calling itself, and SetText has to call it directly.
    connect(edit_, &QLineEdit::textEdited, this, &TrackSelector::OnTextEdited);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TrackSelector::SetTrackRange(int lower, int upper, int value) {
    lower_ = lower;
    // An upper limit below the lower one is raised to it: 1 and 0 become 1 to 1.
    upper_ = upper < lower ? lower : upper;
    value_ = value;
    edit_->setText(QString::number(value));
}

void TrackSelector::SetText(const QString& text) {
    edit_->setText(text);
    OnTextEdited(text);
}

void TrackSelector::Step(int delta) {
    // May pass a limit: at 3 of 0 to 3, a step up writes 4, which is bounded back to 3 and
    // requested again.
    SetText(QString::number(value_ + delta));
}

void TrackSelector::OnTextEdited(const QString& text) {
    const auto typed = LeadingInteger(FromQt(text));
    // The cast is reached only for a number within the limits. With 0 to 3, 12 becomes 3 and -1
    // becomes 0.
    const int bounded = typed > upper_ ? upper_ : typed < lower_ ? lower_ : static_cast<int>(typed);
    if (typed != bounded) {
        // Past a limit: the box shows the limit with the caret at its end.
        edit_->setText(QString::number(bounded));
        edit_->end(false);
    }
    value_ = bounded;
    emit trackRequested(bounded);
}

bool TrackSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
