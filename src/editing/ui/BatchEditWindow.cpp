/*
 * Builds and runs the batch rule window, which edits classes of rules, previews their effect and
 * applies them to the source. The rules live in rules_ and the tree only mirrors them: commands
 * change rules_ and refill the tree through FillRules, while edits made in the tree go back
 * through TakeRulesFromList. Both paths end in RefreshPreview, which fills previews_ by row, so
 * tree rows, rules and previews must keep the same order. The flag filling_ is raised while code
 * writes to the tree, so that these writes are not taken for user edits.
 */
#include "editing/ui/BatchEditWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/TextCut.h"
#include "editing/EditHistory.h"
#include "settings/SettingsFile.h"
#include "subtitles/ReplacePatterns.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

constexpr int kColumnTick = 0;
constexpr int kColumnPattern = 1;
constexpr int kColumnReplacement = 2;
constexpr int kColumnEffect = 3;
// Holds the tick number as it was read, next to the check box, which can only tell ticked from
// unticked.
constexpr int kTickRole = Qt::UserRole;

constexpr const char* kWindowSection = "窗口";
constexpr const char* kAfterReadKey = "修改读取后应用";

// Columns the user never edits by hand: the tick mark and the preview.
class ReadOnlyColumn final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Item flags hold for a whole row, so FillRules makes all four columns editable. Giving no
    // editor here is what keeps these two columns closed.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
};

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

QPlainTextEdit* MakeTextBox(const char* name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    // Tab moves to the next control instead of entering a tab character into the text.
    box->setTabChangesFocus(true);
    return box;
}

// What the column "影响" says about one rule.
QString EffectText(const RulePreview& preview) {
    // Tested first because an invalid rule also has a count of 0 and would look like one that
    // merely matches nothing. A stopped rule shows its zero count followed by the note.
    if (!preview.valid) {
        return QStringLiteral("表达式无效");
    }
    QString text = QStringLiteral("%1 行").arg(preview.changedLines);
    if (preview.stopped) {
        text += QStringLiteral("（已中止）");
    }
    return text;
}

} // namespace

BatchEditWindow::BatchEditWindow(AppSession& session, BatchEditCommands commands, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), commands_(std::move(commands)) {
    setObjectName(QStringLiteral("BatchEditWindow"));
    setWindowTitle(QStringLiteral("修改"));
    // The order matters: the fill methods need the widgets made here and the rules loaded after
    // them.
    BuildWindow();
    rules_.Load(session_.configPath());
    FillClasses();
    FillRules();
    {
        // Without the blocker, setting the box would fire toggled and write the value just read
        // back to the settings.
        const QSignalBlocker block(afterRead_);
        afterRead_->setChecked(IsTicked(session_.ReadSetting(kWindowSection, kAfterReadKey, "假")));
    }
    resize(780, 520);
}

void BatchEditWindow::BuildWindow() {
    className_ = new QLineEdit(this);
    className_->setObjectName(QStringLiteral("类名"));
    auto* nameLabel = new QLabel(QStringLiteral("类名："), this);
    nameLabel->setBuddy(className_);
    auto* addClass = MakeButton("增类", "增", this);
    auto* deleteClass = MakeButton("删类", "删", this);
    for (QPushButton* b : {addClass, deleteClass}) {
        b->setFixedWidth(32);
    }
    classes_ = new QComboBox(this);
    classes_->setObjectName(QStringLiteral("类名表"));
    classes_->setEditable(true);
    // Enter in the edit field would otherwise add an entry of its own, and the entries must match
    // the class names in rules_ index by index.
    classes_->setInsertPolicy(QComboBox::NoInsert);
    classes_->setToolTip(QStringLiteral("选择规则类；在此输入可改名"));

    afterRead_ = new QCheckBox(QStringLiteral("读取成功后应用列表修改"), this);
    afterRead_->setObjectName(QStringLiteral("选择框2"));

    sources_ = new QTabWidget(this);
    sources_->setObjectName(QStringLiteral("选择夹"));
    presets_ = new QListWidget(sources_);
    presets_->setObjectName(QStringLiteral("选择框1"));
    // Separators get an item too, so that item i stays word i of kPresetFilterWords;
    // AddFilterRules relies on this when it passes the ticks by index.
    for (const std::string_view word : kPresetFilterWords) {
        auto* item = new QListWidgetItem(ToQt(word), presets_);
        if (word.empty()) {
            item->setFlags(Qt::NoItemFlags); // a separator: never ticked
            item->setSizeHint(QSize(0, 6));
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    custom_ = MakeTextBox("过", sources_);
    sources_->addTab(presets_, QStringLiteral("常见习惯用语"));
    sources_->addTab(custom_, QStringLiteral("自定义"));

    auto* addFilter = MakeButton("添加2", "→", this);
    auto* filterGroup = new QGroupBox(QStringLiteral("过滤："), this);
    filterGroup->setObjectName(QStringLiteral("过滤分组"));
    auto* filterLayout = new QVBoxLayout(filterGroup);
    filterLayout->addWidget(sources_);
    filterLayout->addWidget(addFilter, 0, Qt::AlignRight);

    find_ = MakeTextBox("换1", this);
    replacement_ = MakeTextBox("换2", this);
    for (QPlainTextEdit* box : {find_, replacement_}) {
        box->setFixedHeight(40);
    }
    auto* addReplace = MakeButton("添加3", "→", this);
    auto* replaceGroup = new QGroupBox(QStringLiteral("替换："), this);
    replaceGroup->setObjectName(QStringLiteral("替换分组"));
    auto* replaceLayout = new QVBoxLayout(replaceGroup);
    replaceLayout->addWidget(find_);
    replaceLayout->addWidget(new QLabel(QStringLiteral("为"), replaceGroup));
    replaceLayout->addWidget(replacement_);
    replaceLayout->addWidget(addReplace, 0, Qt::AlignRight);
    for (QPushButton* b : {addFilter, addReplace}) {
        b->setFixedWidth(40);
    }

    allTicked_ = new QCheckBox(this);
    allTicked_->setObjectName(QStringLiteral("总选择框"));
    allTicked_->setToolTip(QStringLiteral("全部勾选或全部取消"));
    auto* apply = MakeButton("应用", "应用于全部", this);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("列表框"));
    list_->setColumnCount(4);
    list_->setHeaderLabels(
        {QString(), QStringLiteral("修改前"), QStringLiteral("修改后"), QStringLiteral("影响")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    // Double click is left out of the edit triggers because it toggles the tick of a rule.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(kColumnPattern, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(kColumnReplacement, QHeaderView::Stretch);
    // The view does not take ownership of a delegate; having list_ as parent is what deletes both
    // with it.
    list_->setItemDelegateForColumn(kColumnTick, new ReadOnlyColumn(list_));
    list_->setItemDelegateForColumn(kColumnEffect, new ReadOnlyColumn(list_));
    list_->setColumnWidth(kColumnTick, 28);
    list_->setColumnWidth(kColumnEffect, 96);
    list_->headerItem()->setToolTip(kColumnEffect,
                                    QStringLiteral("应用这条规则会修改当前字幕的多少行"));

    previewTitle_ = new QLabel(this);
    previewTitle_->setObjectName(QStringLiteral("预览标题"));
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("预览框"));
    preview_->setReadOnly(true);
    preview_->setFixedHeight(96);

    auto* left = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(className_, 1);
    nameRow->addWidget(addClass);
    nameRow->addWidget(deleteClass);
    left->addLayout(nameRow);
    left->addWidget(classes_);
    left->addWidget(afterRead_);
    left->addWidget(filterGroup, 1);
    left->addWidget(replaceGroup);

    auto* right = new QVBoxLayout;
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(allTicked_);
    topRow->addStretch(1);
    topRow->addWidget(apply);
    right->addLayout(topRow);
    right->addWidget(list_, 1);
    right->addWidget(previewTitle_);
    right->addWidget(preview_);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);
    filterGroup->setFixedWidth(230);
    replaceGroup->setFixedWidth(230);

    connect(addClass, &QPushButton::clicked, this, &BatchEditWindow::AddClass);
    connect(deleteClass, &QPushButton::clicked, this, &BatchEditWindow::DeleteClass);
    // activated and textEdited fire for user actions only, so filling the box from code does not
    // select or rename a class.
    connect(classes_, &QComboBox::activated, this, &BatchEditWindow::OnClassChosen);
    connect(classes_->lineEdit(), &QLineEdit::textEdited, this, &BatchEditWindow::OnClassTyped);
    connect(afterRead_, &QCheckBox::toggled, this, [this](bool ticked) {
        session_.WriteSetting(kWindowSection, kAfterReadKey, BoolText(ticked));
    });
    connect(presets_, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsUserCheckable) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    connect(addFilter, &QPushButton::clicked, this, &BatchEditWindow::AddFilterRules);
    connect(addReplace, &QPushButton::clicked, this, &BatchEditWindow::AddReplaceRule);
    // clicked, unlike toggled, is not fired by setChecked. With toggled, unticking one rule would
    // make UpdateAllTicked clear this box, and that would untick all the other rules.
    connect(allTicked_, &QCheckBox::clicked, this, &BatchEditWindow::OnAllTicked);
    connect(apply, &QPushButton::clicked, this, &BatchEditWindow::ApplyToAll);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &BatchEditWindow::OnRuleDoubleClicked);
    // itemChanged also fires for changes made by code, hence the test of filling_. For a user edit
    // the rules are taken over first, since the two calls after it read them.
    connect(list_, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_) {
            TakeRulesFromList();
            UpdateAllTicked();
            RefreshPreview();
        }
    });
    connect(list_, &QTreeWidget::customContextMenuRequested, this, &BatchEditWindow::ShowListMenu);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        ShowPreviewOf(item ? list_->indexOfTopLevelItem(item) : -1);
    });
}

void BatchEditWindow::FillClasses() {
    // Clearing and adding entries moves the current index several times; the blocker hides these
    // steps from listeners.
    const QSignalBlocker block(classes_);
    classes_->clear();
    for (const std::string& name : rules_.ClassNames()) {
        classes_->addItem(ToQt(name));
    }
    classes_->setCurrentIndex(rules_.CurrentClassIndex());
}

void BatchEditWindow::FillRules() {
    // Raised before the first change: a TakeRulesFromList in the middle of the loop would replace
    // the very rules being walked with a half-filled list.
    filling_ = true;
    list_->clear();
    for (const BatchRule& rule : rules_.Rules().Rules()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                       Qt::ItemIsUserCheckable);
        // Kept as a number because a tick such as 5 shows as unticked but must not turn into 0 by
        // being displayed.
        item->setData(kColumnTick, kTickRole, rule.tick);
        item->setCheckState(kColumnTick, rule.Ticked() ? Qt::Checked : Qt::Unchecked);
        item->setText(kColumnPattern, ToQt(rule.pattern));
        item->setText(kColumnReplacement, ToQt(rule.replacement));
    }
    filling_ = false;
    UpdateAllTicked();
    RefreshPreview();
}

void BatchEditWindow::TakeRulesFromList() {
    std::vector<BatchRule> rules;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        BatchRule rule;
        // With the box unticked, a stored 5 stays 5 and a stored 1 becomes 0; a ticked box gives 1
        // whatever was stored.
        const int stored = item->data(kColumnTick, kTickRole).toInt();
        // A tick read from the file as something other than 0 or 1 stays as it was until the
        // user changes it.
        rule.tick = item->checkState(kColumnTick) == Qt::Checked ? 1 : (stored == 1 ? 0 : stored);
        rule.pattern = FromQt(item->text(kColumnPattern));
        rule.replacement = FromQt(item->text(kColumnReplacement));
        rules.push_back(std::move(rule));
    }
    rules_.Rules() = RuleList(std::move(rules));
    // The new ticks go back into the items for the next pass. Otherwise a rule read with 5, ticked
    // and then unticked, would return to 5 instead of 0. Writing them fires itemChanged, so the
    // flag prevents this method from being entered again.
    filling_ = true;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        list_->topLevelItem(i)->setData(kColumnTick, kTickRole,
                                        rules_.Rules().Rules()[static_cast<std::size_t>(i)].tick);
    }
    filling_ = false;
}

void BatchEditWindow::OnClassChosen(int index) {
    if (index == rules_.CurrentClassIndex()) {
        return;
    }
    // The class is switched before the fills, which read the current class and its rules.
    rules_.SelectClass(index);
    FillClasses();
    FillRules();
}

void BatchEditWindow::OnClassTyped(const QString& text) {
    const int current = rules_.CurrentClassIndex();
    // When the name is refused, the typed text stays in the field and the entry in the list keeps
    // its old name.
    if (!rules_.RenameClass(FromQt(text))) {
        return;
    }
    const QSignalBlocker block(classes_);
    // Setting the text puts the cursor at the end. Restoring it lets the user go on typing in the
    // middle of a name, as this runs on every keystroke.
    const int cursor = classes_->lineEdit()->cursorPosition();
    classes_->setItemText(current, text);
    classes_->lineEdit()->setText(text);
    classes_->lineEdit()->setCursorPosition(cursor);
}

void BatchEditWindow::AddClass() {
    // When the class is not added, neither list is refilled. The typed name stays in its field in
    // both cases; closeEvent clears it.
    if (!rules_.AddClass(FromQt(className_->text()))) {
        return;
    }
    FillClasses();
    FillRules();
}

void BatchEditWindow::DeleteClass() {
    if (!rules_.DeleteClass()) {
        return;
    }
    FillClasses();
    FillRules();
}

void BatchEditWindow::AddFilterRules() {
    std::vector<std::string> words;
    if (sources_->currentWidget() == custom_) {
        // The whole box is one word, even when it holds several lines.
        words.push_back(FromQt(custom_->toPlainText()));
    } else {
        std::vector<bool> ticked;
        for (int i = 0; i < presets_->count(); ++i) {
            // Separators were given no check state and read as unticked; they are passed along to
            // keep the indices aligned.
            ticked.push_back(presets_->item(i)->checkState() == Qt::Checked);
        }
        words = TickedPresetWords(ticked);
    }
    // Refilling drops the selected row, so it is done only when a rule was added.
    if (rules_.Rules().AddFilterWords(words) > 0) {
        FillRules();
    }
}

void BatchEditWindow::AddReplaceRule() {
    // This may change the replacement of an existing rule instead of adding one, so the whole tree
    // is refilled rather than one row appended.
    if (rules_.Rules().AddReplaceRule(FromQt(find_->toPlainText()),
                                      FromQt(replacement_->toPlainText()))) {
        FillRules();
    }
}

void BatchEditWindow::OnRuleDoubleClicked(QTreeWidgetItem* item, int) {
    const int row = list_->indexOfTopLevelItem(item);
    if (row < 0) {
        return;
    }
    rules_.Rules().ToggleTick(row);
    const int tick = rules_.Rules().Rules()[static_cast<std::size_t>(row)].tick;
    // The tick takes two writes. Going from 0 to 1, a handler running between them would find 1
    // stored beside an unticked box and set the rule back to 0.
    filling_ = true;
    item->setData(kColumnTick, kTickRole, tick);
    item->setCheckState(kColumnTick, tick == 1 ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    UpdateAllTicked();
    RefreshPreview();
}

void BatchEditWindow::OnAllTicked(bool ticked) {
    rules_.Rules().SetAllTicks(ticked);
    FillRules();
}

void BatchEditWindow::UpdateAllTicked() {
    // An empty list counts as all ticked: a click that clears the box then ends here and ticks it
    // again.
    allTicked_->setChecked(rules_.Rules().AllTicked());
}

void BatchEditWindow::ShowListMenu(const QPoint& at) {
    // The menu acts on the current row and not on the position `at`, which only places it. Without
    // a selected row no menu opens.
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        return;
    }
    QMenu menu(QStringLiteral("列表"), this);
    menu.setObjectName(QStringLiteral("列表"));
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    QAction* clear = menu.addAction(QStringLiteral("清空"));
    // A menu closed without a choice gives null, which matches neither action.
    const QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
    if (chosen == remove) {
        rules_.Rules().Remove(list_->indexOfTopLevelItem(item));
        FillRules();
    } else if (chosen == clear) {
        rules_.Rules().Clear();
        FillRules();
    }
}

void BatchEditWindow::ShowWindow() {
    show();
    raise();
    activateWindow();
    // Needed when the window is already visible, since show() then sends no show event.
    RefreshPreview();
}

void BatchEditWindow::ApplyToAll() {
    if (commands_.whenSourceReady) {
        // The rules and the source are read inside ApplyToAllNow, so a delayed run uses them as
        // they stand then, not as they were at the click. The callback holds `this`, so the window
        // must still exist when it runs.
        commands_.whenSourceReady([this] { ApplyToAllNow(); });
    } else {
        ApplyToAllNow();
    }
}

void BatchEditWindow::ApplyToAllNow() {
    SourceState& source = session_.source;
    // Taken before the rules run, as they change the source in place. The shown track comes from
    // the list, so edits not yet stored are not counted as the work of the rules.
    const std::vector<TrackSnapshot> before = SourceSnapshots(source, session_.list);
    if (!rules_.ApplyRules(true, source, session_.list, &session_.history())) {
        return;
    }
    const SourceChange change = CountChanges(before, source.store.All());
    std::string message = session_.MessageHead() + "  批量修改：";
    // Three changed lines on one track and two on another are reported as 5 lines on 2 tracks.
    message += change.lines == 0 ? std::string("没有字幕被修改")
                                 : std::to_string(change.lines) + " 行字幕已修改，共 " +
                                       std::to_string(change.tracks) + " 条字幕轨";
    session_.Report(message);
    RefreshPreview();
}

bool BatchEditWindow::ApplyAfterReadEnabled() const {
    return afterRead_->isChecked();
}

namespace {

// The lines of two snapshots that differ, line by line.
int ChangedLines(std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = CutText(before, "\r\n");
    const std::vector<std::string_view> b = CutText(after, "\r\n");
    const std::size_t common = std::min(a.size(), b.size());
    // Lines that only one side has all count as changed: 10 against 8 starts at 2, and the loop
    // adds the differences among the first 8.
    int changed = static_cast<int>(std::max(a.size(), b.size()) - common);
    for (std::size_t i = 0; i < common; ++i) {
        changed += a[i] != b[i] ? 1 : 0;
    }
    return changed;
}

} // namespace

int BatchEditWindow::ApplyAfterRead(TrackStore& store) const {
    if (!ApplyAfterReadEnabled() || rules_.Rules().empty()) {
        return 0;
    }
    // Compiled once for all tracks. Unlike ApplyToAllNow, this path hands over no edit history and
    // leaves counting and reporting to the returned number.
    const PatternList patterns = rules_.Rules().ActivePatterns();
    int changed = 0;
    for (TrackSnapshot& snapshot : store.All()) {
        std::string after = ApplyToSnapshotTexts(snapshot, patterns);
        // Counted before the move, which empties `after` and overwrites the old snapshot.
        changed += ChangedLines(snapshot, after);
        snapshot = std::move(after);
    }
    return changed;
}

bool BatchEditWindow::SaveRules() {
    if (rules_.SaveRules(session_.configPath())) {
        return true;
    }
    // The rules stay in the window; the user learns that the file does not hold them.
    session_.Report("修改规则未能写入配置文件");
    return false;
}

void BatchEditWindow::RefreshPreview() {
    // A refresh runs each rule over each line: 10 rules and 3 tracks of 1000 lines mean 30000
    // runs. A hidden window skips this and keeps its old previews until showEvent refreshes them.
    if (!isVisible()) {
        return;
    }
    const SourceState& source = session_.source;
    sourceRead_ = source.currentTrack != 0;
    previews_ = sourceRead_ ? PreviewRules(rules_.Rules(), SourceSnapshots(source, session_.list),
                                           kPreviewExamples)
                            : std::vector<RulePreview>{};
    // Writing the effect column fires itemChanged, whose handler would call this method again from
    // within itself.
    filling_ = true;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        // With no source read there are no previews, and the column is emptied.
        if (static_cast<std::size_t>(i) < previews_.size()) {
            const RulePreview& preview = previews_[static_cast<std::size_t>(i)];
            item->setText(kColumnEffect, EffectText(preview));
            item->setForeground(kColumnEffect, preview.valid && !preview.stopped ? palette().text()
                                                                                 : QBrush(Qt::red));
        } else {
            item->setText(kColumnEffect, QString());
        }
    }
    filling_ = false;
    QTreeWidgetItem* current = list_->currentItem();
    // The selected row may be the same while its examples are new, so the lower box is filled
    // again without waiting for a selection change.
    ShowPreviewOf(current ? list_->indexOfTopLevelItem(current) : -1);
}

void BatchEditWindow::ShowPreviewOf(int row) {
    // Tested before the row, because previews_ is empty without a source and the hint to select a
    // rule would then appear even for a selected one.
    if (!sourceRead_) {
        previewTitle_->setText(QStringLiteral("预览：尚未读取字幕"));
        preview_->clear();
        return;
    }
    // Between a change of the tree and the next refresh, a row can lie beyond the end of
    // previews_.
    if (row < 0 || static_cast<std::size_t>(row) >= previews_.size()) {
        previewTitle_->setText(QStringLiteral("预览：选中一条规则查看它的修改"));
        preview_->clear();
        return;
    }
    const RulePreview& preview = previews_[static_cast<std::size_t>(row)];
    QStringList lines;
    if (!preview.valid) {
        previewTitle_->setText(QStringLiteral("预览：表达式无效，这条规则不会修改字幕"));
    } else {
        QString title = QStringLiteral("预览：将修改 %1 行").arg(preview.changedLines);
        if (preview.stopped) {
            title += QStringLiteral("；表达式过于复杂，部分字幕的匹配已中止，这些字幕保持原样");
        }
        previewTitle_->setText(title);
        for (const auto& [before, after] : preview.examples) {
            lines << ToQt(before) + QStringLiteral("  →  ") + ToQt(after);
        }
    }
    // For an invalid or stopped rule `lines` is empty, so this clears the examples of the rule
    // shown before.
    preview_->setPlainText(lines.join(QLatin1Char('\n')));
}

void BatchEditWindow::closeEvent(QCloseEvent* event) {
    // The window hides even when saving fails; SaveRules has then reported it, and the rules stay
    // in memory.
    SaveRules();
    className_->clear();
    hide();
    // Ignoring the event stops Qt from closing the widget itself. It lives on hidden, so its rules
    // and the after-read box still serve ApplyAfterRead.
    event->ignore();
}

void BatchEditWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshPreview();
}

void BatchEditWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Back from the main window, where the list may have been edited.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The event also comes when the window loses activation; the test of isActiveWindow leaves
        // only the return to it.
        RefreshPreview();
    }
}

} // namespace vorlane
