#include "drafts/ui/OverwritePage.h"

#include "app/ui/MainWindow.h"

namespace vorlane {

OverwritePage::OverwritePage(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {}

void OverwritePage::OnTabShown() {}
void OverwritePage::Overwrite() {}
void OverwritePage::Restore() {}
void OverwritePage::StartTimedOverwrite() {}
void OverwritePage::WaitForOverwrite() {}

} // namespace vorlane
