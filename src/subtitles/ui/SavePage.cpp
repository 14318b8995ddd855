/*
 * Holds the save options and carries out the saves: on command, after a read, on a timer and when
 * the program closes. The widgets are the live state. Each save builds its settings from them,
 * while handlers write user changes to the config at once. At start-up the save settings must be
 * restored before the interval, since the interval depends on the mode shown in the mode box.
 * Manual and close-time saves commit an open edit first, but the timer does not. Successful saves
 * of the rows mark the revision they wrote as saved.
 */
#include "subtitles/ui/SavePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "core/TimeText.h"
#include "drafts/ReadScheduler.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "subtitles/AssStyleList.h"
#include "subtitles/AssWriter.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "ui/AppSession.h"
#include "ui/PageWidgets.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

constexpr std::string_view kSaveSection = "保存";
constexpr std::string_view kFolderKey = "路径";
constexpr std::string_view kFormatKey = "样式";
constexpr std::string_view kNamingKey = "样式2";
constexpr std::string_view kModeKey = "自保";
constexpr std::string_view kRemindKey = "提醒";
// The line-break tick is stored in a section of its own, apart from the other options of this
// page.
constexpr std::string_view kKeepBreaksSection = "偏好";
constexpr std::string_view kKeepBreaksKey = "保留";
constexpr std::string_view kSaveFolderName = "字幕保存";
constexpr std::string_view kSaveAsFolderKey = "另存路径"; // the folder of the last save-as

// These numbers are positions in the mode box and are also what the config stores, so they must
// follow the order of the items added in the constructor. Position 0 is no auto-save, and -1 means
// the box shows no choice.
constexpr int kModeAfterRead = 1;
constexpr int kModeTimedSave = 2;
constexpr int kModeTimedOverwrite = 3;
constexpr int kModeSaveOnClose = 4;
constexpr int kModeOverwriteOnClose = 5;

// The stored interval of the timed modes, with its default.
struct IntervalKey {
    std::string_view key;
    std::string_view defaultValue;
};

bool IsTimedMode(int mode) {
    return mode == kModeTimedSave || mode == kModeTimedOverwrite;
}

// Call it only for a timed mode: every mode other than the timed save gets the overwrite key. With
// two keys, each timed mode remembers its own interval.
IntervalKey IntervalKeyOf(int mode) {
    return mode == kModeTimedSave ? IntervalKey{"自保时隔", "10"} : IntervalKey{"自覆时隔", "60"};
}

// A folder text as the save folder box keeps it: with a separator at the end, since the file
// name is appended to it directly.
std::string WithTrailingSeparator(std::string folder) {
    // Either kind of slash counts as a separator, so "D:/out/" stays as it is and "D:/out" gets
    // one. Empty text would become a lone separator, which is why the folder choosers test for
    // empty before calling this.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
        folder.append(PathSeparator());
    }
    return folder;
}

// Only the first URL of a drag counts. An empty result means there is nothing to take: no URLs, or
// one that is not a local file.
QString LocalPathOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) {
        return {};
    }
    return mime->urls().constFirst().toLocalFile();
}

// A missing key reads as 0, the first item. The range is not checked here; the box deals with an
// index it does not have.
int StoredIndex(const IniDocument& ini, std::string_view key) {
    return static_cast<int>(LeadingInteger(ini.ReadValue(kSaveSection, key, "0")));
}

} // namespace

// The signals are connected after the widgets are built, so creating them writes no settings. The
// combo boxes use activated, which only a user's choice emits. The line edits and check boxes use
// signals that also fire on program changes, so the restore methods have to block them.
SavePage::SavePage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands) {
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("保存路径"));
    // 拖放对象2: a dropped path sets the folder instead of being typed into the box.
    folder_->installEventFilter(this);
    folderButton_ = new QPushButton(QStringLiteral("..."), this);
    folderButton_->setObjectName(QStringLiteral("路径设置2"));
    folderButton_->setFixedWidth(30);
    openFolder_ = new QLabel(QStringLiteral("打开保存路径"), this);
    openFolder_->setObjectName(QStringLiteral("路径打开"));
    openFolder_->setCursor(Qt::PointingHandCursor);
    openFolder_->setStyleSheet(QStringLiteral("color: #0050b0; text-decoration: underline;"));
    openFolder_->installEventFilter(this);

    QStringList formats;
    // Items are added in index order, so a position in the box can be passed straight to
    // SubtitleFormatFromIndex and stored as it is.
    for (int i = 0; i < kSubtitleFormatCount; ++i) {
        formats.append(ToQt(FormatItemText(*SubtitleFormatFromIndex(i))));
    }
    format_ = MakeChoice("保存样式", this, formats);
    autoMode_ = MakeChoice("自动保存模式", this,
                           {QStringLiteral("不自动保存"), QStringLiteral("首次读取保存"),
                            QStringLiteral("定时保存"), QStringLiteral("定时覆写"),
                            QStringLiteral("软件关闭保存"), QStringLiteral("软件关闭覆写")});
    interval_ = new QLineEdit(this);
    interval_->setObjectName(QStringLiteral("自保间隔"));
    interval_->setFixedWidth(40);
    // Stays disabled until a timed mode is shown, since the other modes have no interval.
    interval_->setEnabled(false);
    auto* seconds = new QLabel(QStringLiteral("s/次"), this);
    naming_ = MakeChoice("命名样式", this,
                         {QStringLiteral("草稿(默认)"), QStringLiteral("NO.1素材"),
                          QStringLiteral("素材1/./素材N")});
    remind_ = new QCheckBox(QStringLiteral("关闭时提醒保存(自动则不提醒"), this);
    remind_->setObjectName(QStringLiteral("提醒保存"));
    keepBreaks_ = new QCheckBox(QStringLiteral("保留换行符"), this);
    keepBreaks_->setObjectName(QStringLiteral("保留"));

    auto* folderGroup =
        MakeGroup("分组框6", "保存路径：", this, {folder_, folderButton_, openFolder_});
    auto* formatGroup = MakeGroup("分组框7", "保存样式：", this, {format_});
    auto* modeGroup = MakeGroup("分组框8", "自动保存模式：", this, {autoMode_, interval_, seconds});
    auto* namingGroup = MakeGroup("分组框9", "命名样式：", this, {naming_});
    // One row of the four groups, the two options below them.
    folder_->setMinimumWidth(60);
    // By default a box grows to fit its longest item. A minimum of six characters keeps the four
    // groups narrow enough for one row.
    for (QComboBox* box : {format_, autoMode_, naming_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
    }
    auto* groups = new QHBoxLayout;
    groups->setSpacing(3);
    groups->addWidget(folderGroup, 1);
    groups->addWidget(formatGroup);
    groups->addWidget(modeGroup);
    groups->addWidget(namingGroup);
    auto* options = new QHBoxLayout;
    options->addWidget(remind_);
    options->addWidget(keepBreaks_);
    options->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(groups);
    layout->addLayout(options);
    layout->addStretch(1);

    saveAsMenu_ = MakeFormatMenu("另存为菜单", &SavePage::SaveAs);
    saveMenu_ = MakeFormatMenu("保存菜单", &SavePage::Save);

    // Created stopped; ApplyTimerPeriod starts it once a timed mode with a usable interval is set.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟2"));
    connect(timer_, &QTimer::timeout, this, &SavePage::Tick);

    // textChanged also fires for setText, and the folder dialog and the drop rely on that: they
    // only set the text, and the store happens here.
    connect(folder_, &QLineEdit::textChanged, this, [&session](const QString& text) {
        session.WriteSetting(kSaveSection, kFolderKey, FromQt(text));
    });
    connect(folderButton_, &QPushButton::clicked, this, &SavePage::ChooseSaveFolder);
    connect(format_, qOverload<int>(&QComboBox::activated), this, [&session](int index) {
        session.WriteSetting(kSaveSection, kFormatKey, std::to_string(index));
    });
    connect(naming_, qOverload<int>(&QComboBox::activated), this, [&session](int index) {
        session.WriteSetting(kSaveSection, kNamingKey, std::to_string(index));
    });
    connect(autoMode_, qOverload<int>(&QComboBox::activated), this, &SavePage::ChooseAutoSaveMode);
    connect(interval_, &QLineEdit::textChanged, this, [this, &session](const QString& text) {
        const int mode = AutoSaveMode();
        // An interval belongs to a timed mode; without this check the text of another mode would
        // be stored under the overwrite key.
        if (!IsTimedMode(mode)) {
            return;
        }
        ApplyTimerPeriod();
        session.WriteSetting(kSaveSection, IntervalKeyOf(mode).key, FromQt(text));
    });
    connect(remind_, &QCheckBox::toggled, this,
            [this](bool ticked) { StoreTick(kSaveSection, kRemindKey, ticked); });
    connect(keepBreaks_, &QCheckBox::toggled, this,
            [this](bool ticked) { StoreTick(kKeepBreaksSection, kKeepBreaksKey, ticked); });
}

// The menu entries carry their own format, captured by value, so they work independently of the
// choice in the format box. The member pointer decides whether an entry saves or asks for a file.
QMenu* SavePage::MakeFormatMenu(const char* name, void (SavePage::*command)(SubtitleFormat)) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromUtf8(name));
    for (int i = 0; i < kSubtitleFormatCount; ++i) {
        const SubtitleFormat format = *SubtitleFormatFromIndex(i);
        menu->addAction(ToQt(FormatItemText(format)), this,
                        [this, command, format] { (this->*command)(format); });
    }
    return menu;
}

// Ends with a separator like every folder the choosers put in the box, so the comparison in
// RestoreSaveSettings is made on equal forms.
std::string SavePage::DefaultSaveFolder() const {
    return WithTrailingSeparator(JoinPath(session_.programFolder(), kSaveFolderName));
}

void SavePage::StoreTick(std::string_view section, std::string_view key, bool ticked) {
    session_.WriteSetting(section, key, BoolText(ticked));
}

void SavePage::RestoreSaveSettings(const IniDocument& ini) {
    AppSession& session = session_;
    const std::string defaultFolder = DefaultSaveFolder();
    const std::string folder = ini.ReadValue(kSaveSection, kFolderKey, defaultFolder);
    {
        // The blocker keeps the textChanged handler from storing the folder, and the explicit
        // write below does it instead. That write also puts the default into the config when the
        // key was missing.
        const QSignalBlocker quiet(folder_);
        folder_->setText(ToQt(folder));
    }
    session.WriteSetting(kSaveSection, kFolderKey, folder);
    // Only the program's own default folder is created. A folder the user chose is left alone,
    // even if it no longer exists.
    if (folder == defaultFolder) {
        CreateFolderPath(JoinPath(session.programFolder(), kSaveFolderName));
    }

    const bool remind = IsTicked(ini.ReadValue(kSaveSection, kRemindKey, "假"));
    {
        const QSignalBlocker quiet(remind_);
        remind_->setChecked(remind);
    }
    StoreTick(kSaveSection, kRemindKey, remind);

    // An index out of range leaves the box without a choice, as it was stored.
    const struct {
        QComboBox* box;
        std::string_view key;
    } choices[] = {{format_, kFormatKey}, {autoMode_, kModeKey}, {naming_, kNamingKey}};
    for (const auto& choice : choices) {
        const int index = StoredIndex(ini, choice.key);
        // setCurrentIndex does not emit activated, so no mode signal goes out and no interval is
        // loaded here. The index written below is the one read, not the box's: a stored 99 shows
        // as no choice but stays 99 in the config.
        choice.box->setCurrentIndex(index);
        session.WriteSetting(kSaveSection, choice.key, std::to_string(index));
    }
}

// Reads the mode from the box, so RestoreSaveSettings must have run before. With a timed mode this
// also starts the timer.
void SavePage::RestoreAutoSaveInterval(const IniDocument& ini) {
    const int mode = AutoSaveMode();
    if (!IsTimedMode(mode)) {
        ShowIntervalOf(mode, {});
        return;
    }
    const IntervalKey key = IntervalKeyOf(mode);
    const std::string interval =
        ini.ReadValue(kSaveSection, key.key, std::string(key.defaultValue));
    ShowIntervalOf(mode, interval);
    // Written back so the config holds the default interval when the key was missing.
    session_.WriteSetting(kSaveSection, key.key, interval);
}

void SavePage::RestoreKeepLineBreaks(const IniDocument& ini) {
    const bool keep = IsTicked(ini.ReadValue(kKeepBreaksSection, kKeepBreaksKey, "假"));
    {
        const QSignalBlocker quiet(keepBreaks_);
        keepBreaks_->setChecked(keep);
    }
    StoreTick(kKeepBreaksSection, kKeepBreaksKey, keep);
}

// Does not set the box itself. The timer period is worked out from the box, so the box must
// already show this mode, as it does when the user picks an item.
void SavePage::ChooseAutoSaveMode(int mode) {
    AppSession& session = session_;
    session.WriteSetting(kSaveSection, kModeKey, std::to_string(mode));
    // Emitted after the write, so a receiver that reads the config finds the new mode there.
    emit autoSaveModeChosen(mode);
    if (!IsTimedMode(mode)) {
        ShowIntervalOf(mode, {});
        return;
    }
    const IntervalKey key = IntervalKeyOf(mode);
    ShowIntervalOf(mode, session.ReadSetting(kSaveSection, key.key, key.defaultValue));
}

void SavePage::ShowIntervalOf(int mode, const std::string& interval) {
    const bool timed = IsTimedMode(mode);
    if (timed) {
        // Without the blocker the text handler would store the value just read and start the timer
        // as well. The period is applied once, at the end, after the text is in place.
        const QSignalBlocker quiet(interval_);
        interval_->setText(ToQt(interval));
    }
    // For an untimed mode the old text stays visible but greyed out, and the call below stops the
    // timer.
    interval_->setEnabled(timed);
    ApplyTimerPeriod();
}

void SavePage::ApplyTimerPeriod() {
    // Untimed modes give 0 and so stop the timer. Starting a running timer restarts its countdown,
    // so each change of the interval text begins a full new period.
    const int period = IsTimedMode(AutoSaveMode())
                           ? ReadScheduler::PeriodFromInterval(FromQt(interval_->text()))
                           : 0;
    if (period <= 0) {
        timer_->stop(); // a Qt timer of 0 ms would fire continuously
    } else {
        timer_->start(period);
    }
}

int SavePage::AutoSaveMode() const {
    // The box is the only record of the mode on this page; -1 comes back when it shows no choice,
    // which matches none of the modes.
    return autoMode_->currentIndex();
}

// The buttons belong to the caller. The main ones use the format chosen in the box, the arrow ones
// open a menu at the mouse pointer.
void SavePage::AttachTopRow(QPushButton* saveAs, QPushButton* save, QPushButton* saveAsMenu,
                            QPushButton* saveMenu) {
    connect(saveAs, &QPushButton::clicked, this, &SavePage::SaveAsSelected);
    connect(save, &QPushButton::clicked, this, &SavePage::SaveSelected);
    connect(saveAsMenu, &QPushButton::clicked, this,
            [this] { saveAsMenu_->popup(QCursor::pos()); });
    connect(saveMenu, &QPushButton::clicked, this, [this] { saveMenu_->popup(QCursor::pos()); });
}

SubtitleFormat SavePage::SelectedFormat() const {
    return SubtitleFormatFromIndex(format_->currentIndex()).value_or(SubtitleFormat::Srt);
}

// Reads the widgets and not the config, so a change counts from the next save on. The naming style
// can be -1 when its box shows no choice.
SaveSettings SavePage::CurrentSaveSettings() const {
    SaveSettings settings;
    settings.saveFolder = FromQt(folder_->text());
    settings.namingStyle = naming_->currentIndex();
    settings.autoSaveMode = AutoSaveMode();
    settings.render.keepLineBreaks = keepBreaks_->isChecked();
    // What the ASS settings window holds now; without the window, what the config holds.
    settings.render.ass = assSettings_ ? assSettings_() : LoadAssSettings(session_.configPath());
    return settings;
}

void SavePage::Save(SubtitleFormat format) {
    // The rows are written from the session's list, so text still in an open editor has to be
    // committed before SaveRows reads it.
    commands_.CommitOpenEdit();
    SaveRows(format);
}

void SavePage::SaveRows(SubtitleFormat format) {
    AppSession& session = session_;
    // Taken before the write, so MarkSaved names the state that was handed to the saver. If
    // nothing was written, the revision stays unsaved.
    const std::uint64_t revision = session.EditRevision();
    if (SaveSubtitles(format, session.source, session.list, CurrentSaveSettings(),
                      session.reports())
            .written) {
        session.MarkSaved(revision);
    }
}

void SavePage::SaveAs(SubtitleFormat format) {
    commands_.CommitOpenEdit();
    AppSession& session = session_;
    // Checked after the commit and before the dialog, so the user is not asked for a file name
    // when there is nothing to save.
    if (session.list.RowCount() == 0) {
        return;
    }
    // One copy serves both the proposed name and the save itself, so the two agree.
    const SaveSettings settings = CurrentSaveSettings();
    const SaveAsProposal proposal = ProposeSaveAs(format, session.source, settings);
    // Keeps the part before the first bar: "A|B" gives "A". Without a bar, find returns npos and
    // substr keeps the whole text.
    const std::string filter = proposal.filter.substr(0, proposal.filter.find('|'));
    const QString chosen = Prompter::Current().ChooseSaveFile(
        this, QDir(ToQt(SaveAsStartFolder())).filePath(ToQt(proposal.fileName)), ToQt(filter),
        ToQt(proposal.defaultExtension));
    // An empty name means the dialog was cancelled; nothing is marked as saved and the remembered
    // folder stays.
    if (chosen.isEmpty()) {
        return;
    }
    const std::string path = FromQt(QDir::toNativeSeparators(chosen));
    // Read after the dialog and right before the write, so it matches the rows as they are saved,
    // not as they were when the dialog opened.
    const std::uint64_t revision = session.EditRevision();
    if (SaveSubtitlesAs(format, path, session.source, session.list, settings, session.reports())) {
        session.MarkSaved(revision);
        // Remembered only after a successful save, so a failed target does not become the next
        // starting folder.
        session.WriteSetting(kSaveSection, kSaveAsFolderKey, ParentPath(path));
    }
}

std::string SavePage::SaveAsStartFolder() const {
    // The folder of the last save-as while it exists, else the save folder, else the desktop
    // (which may not exist either: then the home folder).
    const std::string last = session_.ReadSetting(kSaveSection, kSaveAsFolderKey, "");
    // The folder may have been removed since it was stored, so it is tested each time before the
    // dialog opens there.
    if (!last.empty() && IsFolder(last)) {
        return last;
    }
    const std::string saveFolder = FromQt(folder_->text());
    if (!saveFolder.empty() && IsFolder(saveFolder)) {
        return saveFolder;
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return FromQt(QDir(desktop).exists() ? desktop : QDir::homePath());
}

void SavePage::SaveSelected() {
    if (const auto format = SubtitleFormatFromIndex(format_->currentIndex())) {
        Save(*format);
    }
}

void SavePage::SaveAsSelected() {
    if (const auto format = SubtitleFormatFromIndex(format_->currentIndex())) {
        SaveAs(*format);
    }
}

void SavePage::OnReadFinished(const TrackRange& range) {
    // Goes through SaveSelected, so an open edit is committed and the format box must show a
    // choice. A range whose current is 0 saves nothing.
    if (AutoSaveMode() == kModeAfterRead && range.current != 0) {
        SaveSelected();
    }
}

void SavePage::Tick() {
    AppSession& session = session_;
    // These guards apply to both timed modes. A tick that returns early is simply dropped; the
    // timer repeats, so the next one tries again.
    if (session.list.RowCount() == 0 || session.source.currentDraftFile.empty()) {
        return;
    }
    // While a read runs, CurrentDraftName already names the next draft but the rows and
    // tracks are still the last one's: a save or overwrite now would mix the two.
    if (commands_.ReadBusy()) {
        return;
    }
    // The timer leaves an open edit alone: committing closes the editor under the user's
    // fingers every period, and the keys typed next would reach the list as commands.
    switch (AutoSaveMode()) {
    case kModeTimedSave:
        if (const auto format = SubtitleFormatFromIndex(format_->currentIndex())) {
            // SaveRows is called directly because SaveSelected would commit the open edit.
            SaveRows(*format);
        }
        break;
    case kModeTimedOverwrite:
        // A tick that comes while an overwrite still runs is skipped: both would write the
        // same draft, and the next tick catches up with the rows as they are then.
        if (!commands_.OverwriteBusy()) {
            commands_.StartTimedOverwrite();
        }
        break;
    default:
        break;
    }
}

void SavePage::CloseTimeSave() {
    timer_->stop(); // closing: no timed save or overwrite may start beside this one
    AppSession& session = session_;
    if (session.source.currentDraftFile.empty()) {
        return;
    }
    // Comes before the switch so that the save, the overwrite and the question all deal with the
    // finished rows. The edit is committed even if the user then declines to save.
    commands_.CommitOpenEdit();
    switch (AutoSaveMode()) {
    case kModeSaveOnClose:
        SaveSelected();
        break;
    case kModeOverwriteOnClose:
        // The window's close goes on once this overwrite is done.
        commands_.StartTimedOverwrite();
        break;
    default:
        // Reached by every mode except the two close-time ones, the timed modes included. The
        // question appears only when the reminder is ticked.
        if (remind_->isChecked() &&
            Prompter::Current().AskYesNo(window(), QStringLiteral("是否保存") +
                                                       ToQt(session.source.currentDraftName))) {
            SaveSelected();
        }
        break;
    }
}

void SavePage::ChooseSaveFolder() {
    const QString folder = Prompter::Current().ChooseFolder(
        this, QStringLiteral("请选择文件保存路径"), folder_->text());
    if (!folder.isEmpty()) {
        // Setting the text is enough to store the folder, through the textChanged handler. A
        // cancelled dialog returns empty text and changes nothing.
        folder_->setText(ToQt(WithTrailingSeparator(FromQt(QDir::toNativeSeparators(folder)))));
    }
}

void SavePage::DropSaveFolder(const QString& path) {
    const std::string folder = FolderOfDrop(FromQt(path));
    // Without a usable folder the box keeps its text.
    if (!folder.empty()) {
        folder_->setText(ToQt(WithTrailingSeparator(folder)));
    }
}

bool SavePage::eventFilter(QObject* watched, QEvent* event) {
    // The label has no click signal of its own, so its left button presses are caught here. The
    // press is consumed even when the folder box is empty and nothing is opened.
    if (watched == openFolder_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (!folder_->text().isEmpty()) {
            Prompter::Current().OpenExternal(QUrl::fromLocalFile(folder_->text()));
        }
        return true;
    }
    if (watched == folder_) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // The drag-enter and drag-move events both derive from QDropEvent, so one cast serves
            // for both.
            auto* drag = static_cast<QDropEvent*>(event);
            if (!LocalPathOf(drag->mimeData()).isEmpty()) {
                // Both the enter and the move have to be accepted, or the line edit would judge
                // the drag by its own rules and could refuse the file.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = LocalPathOf(drop->mimeData());
            // Drags without a local file, such as selected text, fall through to the line edit's
            // own handling. Returning true for a file keeps the box from also inserting its URL as
            // text.
            if (!path.isEmpty()) {
                DropSaveFolder(path);
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
