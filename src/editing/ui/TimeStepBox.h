#pragma once

#include <QAbstractSpinBox>

namespace vorlane {

// The time step 时间差 of the quick buttons: milliseconds as whole numbers typed by hand, and an
// up-down spinner that moves the number by 100 the way the row operations define it (never
// below 1 by the spinner).
class TimeStepBox final : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit TimeStepBox(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
};

} // namespace vorlane
