/*
 * Builds captioned groups and drop-downs as Qt children of the given parent, and supplies the
 * style sheet text for compact groups.
 */
#include "ui/PageWidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

namespace vorlane {

QGroupBox* MakeGroup(const char* name, const char* caption, QWidget* parent,
                     std::initializer_list<QWidget*> widgets) {
    auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
    group->setObjectName(QString::fromUtf8(name));
    // The Maximum policy lets a group be no taller than its size hint, so spare height goes to
    // other widgets.
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(4, 1, 4, 3);
    row->setSpacing(3);
    for (QWidget* widget : widgets) {
        // The group becomes the parent and so the owner of each widget passed in, whatever its
        // parent was before.
        widget->setParent(group);
        row->addWidget(widget);
    }
    return group;
}

QComboBox* MakeChoice(const char* name, QWidget* parent, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->addItems(items);
    return box;
}

const char* CompactPageStyle() {
    return "QGroupBox { margin-top: 7px; padding-top: 6px; }"
           "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
           " left: 6px; padding: 0 2px; }";
}

} // namespace vorlane
