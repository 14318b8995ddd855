#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlane {

class HotkeyKeyBox;
class HotkeySettings;

// The page "文本输入": the key box 快捷键 and the snippet box 文本 with "添加", "注册" and
// "撤销", the select-all box 总选择框 and the list 列表框 of text-input hotkeys with its menu
// "列表" ("删除", "清空").
class TextHotkeysPage final : public QWidget {
    Q_OBJECT

public:
    TextHotkeysPage(HotkeySettings& settings, QWidget* parent = nullptr);

    // Shows the rows as the settings hold them.
    void Refresh();

    HotkeyKeyBox* keyBox() const { return keyBox_; }
    QPlainTextEdit* snippetBox() const { return snippet_; }
    QTreeWidget* list() const { return list_; }
    QCheckBox* selectAllBox() const { return selectAll_; }
    QMenu* listMenu() const { return menu_; }

    void Add();              // "添加"
    void Register();         // "注册"
    void Revoke();           // "撤销"
    void SelectAll(bool on); // a click on 总选择框
    void RemoveSelected();   // menu "删除"
    void Clear();            // menu "清空"

signals:
    void refused(const std::vector<std::string>& names);

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);

    HotkeySettings& settings_;
    HotkeyKeyBox* keyBox_ = nullptr;
    QPlainTextEdit* snippet_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace vorlane
