#pragma once

#include <QFrame>

#include <string>

class QPushButton;

namespace vorlane {

class TimeStepBox;

// The quick-button group 分组框 that floats over the list: the text face ("合", "分", "删") and
// the time face ("加", "减" and the step 时间差). It only shows buttons and tells which was
// pressed; the list view runs the operations.
class QuickButtons final : public QFrame {
    Q_OBJECT

public:
    enum class Face { Text, Time };
    static constexpr int kTextFaceWidth = 98;
    static constexpr int kTimeFaceWidth = 125;

    explicit QuickButtons(QWidget* parent = nullptr);

    void ShowFace(Face face);
    Face face() const { return face_; }

    // The text of 时间差, milliseconds as typed.
    std::string StepText() const;
    TimeStepBox* stepBox() const { return step_; }

signals:
    void mergeDownClicked();
    void splitClicked();
    void deleteClicked();
    void addTimeClicked();
    void subtractTimeClicked();

private:
    QPushButton* merge_ = nullptr;
    QPushButton* split_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* subtract_ = nullptr;
    TimeStepBox* step_ = nullptr;
    Face face_ = Face::Text;
};

} // namespace vorlane
