#pragma once

#include <QWidget>

namespace vorlane {

class MainWindow;

// The second tab, "校正": search up and down, the filler-word filter, find and replace, and
// the button 更多 for the batch rules.
class CorrectionPage final : public QWidget {
    Q_OBJECT

public:
    explicit CorrectionPage(MainWindow& window, QWidget* parent = nullptr);

private:
    MainWindow& window_;
};

} // namespace vorlane
