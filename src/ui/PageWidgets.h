#pragma once

#include <QStringList>

#include <initializer_list>

class QComboBox;
class QGroupBox;
class QWidget;

namespace vorlane {

// Small builders the tab pages share, so every page has the same compact look: the tab panel
// must leave the list its full height.

// A captioned group named `name` whose widgets stand in one row.
QGroupBox* MakeGroup(const char* name, const char* caption, QWidget* parent,
                     std::initializer_list<QWidget*> widgets = {});

// A drop-down named `name` with its items.
QComboBox* MakeChoice(const char* name, QWidget* parent, const QStringList& items);

// The style sheet of the tab panel: group captions on the frame line, little padding.
const char* CompactPageStyle();

} // namespace vorlane
