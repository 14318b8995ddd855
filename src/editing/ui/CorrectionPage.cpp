#include "editing/ui/CorrectionPage.h"

#include "app/ui/MainWindow.h"

namespace vorlane {

CorrectionPage::CorrectionPage(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {}

} // namespace vorlane
