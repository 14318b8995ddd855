/*
 * Keeps the time step as the text of the spin box's own line edit, with no separate number beside
 * it. Text and SetText go straight to that edit, validate filters what is typed into it, and
 * stepBy reads it, steps it and writes it back.
 */
#include "editing/ui/TimeStepBox.h"

#include <QLineEdit>

#include "editing/RowOperations.h"
#include "ui/QtText.h"

namespace vorlane {

TimeStepBox::TimeStepBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setObjectName(QStringLiteral("时间差"));
    lineEdit()->setText(QStringLiteral("500"));
}

QString TimeStepBox::Text() const {
    return lineEdit()->text();
}

void TimeStepBox::SetText(const QString& text) {
    lineEdit()->setText(text);
}

void TimeStepBox::stepBy(int steps) {
    const SpinDirection direction = steps > 0 ? SpinDirection::Up : SpinDirection::Down;
    std::string text = FromQt(Text());
    // Each pass feeds on the previous result: steps of -3 runs three single down steps, and 0
    // leaves the text as it was.
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
        text = StepSpinner(text, direction);
    }
    SetText(ToQt(text));
}

QValidator::State TimeStepBox::validate(QString& input, int&) const {
    // Whole numbers only, as a number-only edit box takes them; an empty box counts as 0.
    for (const QChar c : input) {
        // isDigit also accepts digits of other scripts, such as full-width ones; the upper bound
        // leaves just '0' to '9', so a minus sign fails as well.
        if (!c.isDigit() || c.unicode() > '9') {
            return QValidator::Invalid;
        }
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TimeStepBox::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

} // namespace vorlane
