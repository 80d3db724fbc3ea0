// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/autoprofile/AutoProfileDialog.h"

#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
#include "settings/FileProblems.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "ui/autoprofile/AutoProfileController.h"
#include "ui/autoprofile/AutoProfileRuleEditor.h"
#include "ui/common/SessionSignals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vexlo::ui {

namespace {

enum Column { kMatchColumn, kPatternColumn, kProfileColumn, kColumnCount };

QString WindowName(const session::FocusedWindow& w, const TextLookup& text)
{
    for (const std::string* name : { &w.appId, &w.instance, &w.executable, &w.title })
        if (!name->empty())
            return "\"" + QString::fromStdString(*name) + "\"";
    return text(settings::textkey::AUTO_NO_WINDOW);
}

} // namespace

AutoProfileDialog::AutoProfileDialog(
    AutoProfileController& controller, SessionSignals& changes, TextLookup text, QWidget* parent)
    : QDialog(parent)
    , controller_(controller)
    , text_(std::move(text))
    , switching_(new QCheckBox(this))
    , list_(new QTreeWidget(this))
    , fallback_(new QComboBox(this))
    , source_(new QLabel(this))
    , status_(new QLabel(this))
    , pick_(new QPushButton(this))
    , fallbackLabel_(new QLabel(this))
{
    setObjectName("AutoProfileDialog");
    list_->setColumnCount(kColumnCount);
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(kPatternColumn, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    fallback_->addItem(QString(), session::kLeaveProfile);
    for (int p = 0; p < device::kProfileCount; ++p)
        fallback_->addItem(QString(), p);
    for (QLabel* label : { source_, status_ }) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    using namespace settings::textkey;
    const std::pair<std::string_view, std::function<void()>> listButtons[] = {
        { AUTO_ADD, [this] { Add(); } },
        { AUTO_PICK, {} }, // pick_, whose text follows the picking
        { AUTO_EDIT, [this] { EditSelected(); } },
        { AUTO_DELETE, [this] { DeleteSelected(); } },
        { AUTO_MOVE_UP, [this] { MoveSelected(-1); } },
        { AUTO_MOVE_DOWN, [this] { MoveSelected(+1); } },
        { AUTO_ENABLE_ALL, [this] { SetAllEnabled(true); } },
        { AUTO_DISABLE_ALL, [this] { SetAllEnabled(false); } },
    };
    auto* buttons = new QVBoxLayout;
    for (const auto& [key, action] : listButtons) {
        if (!action) {
            buttons->addWidget(pick_);
            continue;
        }
        auto* button = new QPushButton(this);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        buttonTexts_.push_back({ button, key });
    }
    connect(pick_, &QPushButton::clicked, this, [this] { PickWindow(); });
    buttons->addStretch();

    auto* rows = new QHBoxLayout;
    rows->addWidget(list_, 1);
    rows->addLayout(buttons);
    auto* fallbackRow = new QHBoxLayout;
    fallbackRow->addWidget(fallbackLabel_);
    fallbackRow->addWidget(fallback_, 1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(switching_);
    layout->addLayout(rows, 1);
    layout->addLayout(fallbackRow);
    layout->addWidget(source_);
    layout->addWidget(status_);
    layout->addWidget(close);
    resize(640, 420);

    connect(switching_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_ && session_)
            storeError_ = session_->AutoProfile().SetEnabled(on) ? QString() : SaveFailedText();
    });
    connect(fallback_, &QComboBox::currentIndexChanged, this, [this] {
        if (refreshing_ || !session_)
            return;
        session::AutoProfileRules rules = session_->AutoProfile().Rules();
        rules.SetFallback(fallback_->currentData().toInt());
        Store(std::move(rules));
    });
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_ || !session_)
            return;
        const int row = list_->indexOfTopLevelItem(item);
        session::AutoProfileRules rules = session_->AutoProfile().Rules();
        if (row < 0 || std::size_t(row) >= rules.Rules().size()
            || !rules.Rules()[std::size_t(row)].error.empty())
            return;
        session::AutoProfileRule rule = rules.Rules()[std::size_t(row)].rule;
        rule.enabled = item->checkState(kMatchColumn) == Qt::Checked;
        // The list is rebuilt once this signal returns: its item is still in use here.
        if (rules.Replace(row, rule, nullptr)) {
            const QScopedValueRollback later(refreshLater_, true);
            Store(std::move(rules));
        }
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(&controller_, &AutoProfileController::windowPicked, this, &AutoProfileDialog::OnWindowPicked);
    connect(&changes, &SessionSignals::profilesChanged, this, &AutoProfileDialog::Refresh);
    ApplyTexts();
}

void AutoProfileDialog::SetSession(session::ConfigSession* session)
{
    session_ = session;
    Refresh();
}

void AutoProfileDialog::Refresh()
{
    if (refreshLater_) {
        QTimer::singleShot(0, this, &AutoProfileDialog::Refresh);
        return;
    }
    refreshing_ = true;
    const int selected = SelectedRow();
    list_->clear();
    setEnabled(session_ != nullptr);
    if (session_) {
        const session::AutoProfileSwitch& automatic = session_->AutoProfile();
        const session::AutoProfileRules& rules = automatic.Rules();
        switching_->setChecked(rules.Enabled());
        fallback_->setCurrentIndex(fallback_->findData(rules.Fallback()));
        for (const session::StoredRule& stored : rules.Rules()) {
            auto* item = new QTreeWidgetItem(list_);
            if (stored.error.empty()) {
                item->setText(kMatchColumn, text_(MatchTextKey(stored.rule.match)));
                item->setText(kPatternColumn, QString::fromStdString(stored.rule.pattern));
                item->setText(kProfileColumn, QString::number(stored.rule.profile + 1));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(kMatchColumn, stored.rule.enabled ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(kMatchColumn, text_(settings::textkey::AUTO_RULE_NOT_USED));
                item->setText(kPatternColumn, QString::fromStdString(stored.text));
                item->setText(kProfileColumn, "-");
                for (int c = 0; c < kColumnCount; ++c) {
                    item->setForeground(c, QColor(0xD0, 0x40, 0x40));
                    item->setToolTip(c, QString::fromStdString(stored.error));
                }
            }
        }
        Select(std::min(selected, list_->topLevelItemCount() - 1));
        QStringList status;
        if (!storeError_.isEmpty())
            status << storeError_;
        for (const std::string& problem : rules.Problems())
            status << QString::fromStdString(problem);
        status << OutcomeText(automatic.Status(), text_);
        status_->setText(status.join('\n'));
    }
    source_->setText(
        FormatText(text_(settings::textkey::AUTO_FOCUS_SOURCE), FocusSourceName(controller_.SourceKind()))
        + '\n' + controller_.SourceText(text_));
    pick_->setText(
        text_(controller_.Picking() ? settings::textkey::AUTO_PICKING : settings::textkey::AUTO_PICK));
    refreshing_ = false;
}

QString AutoProfileDialog::OutcomeText(const session::AutoSwitchStatus& status, const TextLookup& text)
{
    using session::AutoSwitchOutcome;
    using namespace settings::textkey;
    const QString window = WindowName(status.window, text);
    std::string_view key = AUTO_STATUS_NONE;
    switch (status.outcome) {
    case AutoSwitchOutcome::None:
        key = AUTO_STATUS_NONE;
        break;
    case AutoSwitchOutcome::Off:
        key = AUTO_STATUS_OFF;
        break;
    case AutoSwitchOutcome::Switched:
        key = AUTO_STATUS_SWITCHED;
        break;
    case AutoSwitchOutcome::AlreadyActive:
        key = AUTO_STATUS_ALREADY;
        break;
    case AutoSwitchOutcome::LeftAsIs:
        key = AUTO_STATUS_LEFT;
        break;
    case AutoSwitchOutcome::NoKeyboard:
        key = AUTO_STATUS_NO_KEYBOARD;
        break;
    case AutoSwitchOutcome::SkippedPendingEdits:
        key = AUTO_STATUS_PENDING;
        break;
    case AutoSwitchOutcome::SkippedEditorOpen:
        key = AUTO_STATUS_EDITOR;
        break;
    case AutoSwitchOutcome::SkippedManagerOpen:
        key = AUTO_STATUS_MANAGER;
        break;
    case AutoSwitchOutcome::SkippedBusy:
        key = AUTO_STATUS_BUSY;
        break;
    case AutoSwitchOutcome::Failed:
        key = AUTO_STATUS_FAILED;
        break;
    }
    return FormatText(text(key), status.choice.profile + 1, window);
}

void AutoProfileDialog::ApplyTexts()
{
    using namespace settings::textkey;
    setWindowTitle(text_(AUTO_TITLE));
    switching_->setText(text_(AUTO_ENABLE));
    list_->setHeaderLabels(
        { text_(AUTO_COLUMN_MATCH), text_(AUTO_COLUMN_PATTERN), text_(AUTO_COLUMN_PROFILE) });
    fallback_->setItemText(0, text_(AUTO_LEAVE_PROFILE));
    for (int p = 0; p < device::kProfileCount; ++p)
        fallback_->setItemText(p + 1, text_(settings::kProfileNameKeys[std::size_t(p)]));
    fallbackLabel_->setText(text_(AUTO_FALLBACK));
    for (const auto& [button, key] : buttonTexts_)
        button->setText(text_(key));
    Refresh();
}

void AutoProfileDialog::Store(session::AutoProfileRules rules)
{
    storeError_ = session_->AutoProfile().SetRules(std::move(rules)) ? QString() : SaveFailedText();
    Refresh();
}

QString AutoProfileDialog::SaveFailedText() const
{
    const settings::FrameworkStore& store = session_->Context().Store();
    return text_(settings::textkey::AUTO_SAVE_FAILED) + " "
        + QString::fromStdString(
            settings::DescribeFileError(session_->Context().Texts(), store.StoreFile(), store.error()));
}

int AutoProfileDialog::SelectedRow() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

void AutoProfileDialog::Select(int row)
{
    list_->setCurrentItem(row >= 0 ? list_->topLevelItem(row) : nullptr);
}

void AutoProfileDialog::OpenEditor(const session::AutoProfileRule& rule, int replaceIndex)
{
    if (editor_ || !session_)
        return;
    editor_ = new AutoProfileRuleEditor(rule, text_, this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    // Deleted later: the next editor may open before that.
    connect(editor_, &QDialog::finished, this, [this] { editor_ = nullptr; });
    connect(editor_, &QDialog::accepted, this, [this, replaceIndex, editor = editor_] {
        if (!session_)
            return;
        session::AutoProfileRules rules = session_->AutoProfile().Rules();
        const bool done = replaceIndex >= 0 ? rules.Replace(replaceIndex, editor->Rule(), nullptr)
                                            : rules.Add(editor->Rule(), nullptr);
        if (!done)
            return;
        Store(std::move(rules));
        Select(replaceIndex >= 0 ? replaceIndex : list_->topLevelItemCount() - 1);
    });
    editor_->open();
}

void AutoProfileDialog::Add()
{
    OpenEditor({}, -1);
}

void AutoProfileDialog::PickWindow()
{
    if (controller_.Picking())
        controller_.CancelPick();
    else
        controller_.PickNextWindow();
    Refresh();
}

void AutoProfileDialog::OnWindowPicked(const session::FocusedWindow& window)
{
    Refresh();
    const int active = session_ ? session_->Context().Link().ActiveProfileCache() : -1;
    OpenEditor(RuleForWindow(window, std::max(active, 0)), -1);
}

void AutoProfileDialog::EditSelected()
{
    const int row = SelectedRow();
    if (!session_ || row < 0)
        return;
    const session::StoredRule& stored = session_->AutoProfile().Rules().Rules()[std::size_t(row)];
    OpenEditor(stored.rule, row);
}

void AutoProfileDialog::DeleteSelected()
{
    const int row = SelectedRow();
    if (!session_ || row < 0)
        return;
    session::AutoProfileRules rules = session_->AutoProfile().Rules();
    if (rules.Remove(row))
        Store(std::move(rules));
}

void AutoProfileDialog::MoveSelected(int direction)
{
    const int row = SelectedRow();
    if (!session_ || row < 0)
        return;
    session::AutoProfileRules rules = session_->AutoProfile().Rules();
    if (!rules.Move(row, direction))
        return;
    Store(std::move(rules));
    Select(row + direction);
}

void AutoProfileDialog::SetAllEnabled(bool enabled)
{
    if (!session_)
        return;
    session::AutoProfileRules rules = session_->AutoProfile().Rules();
    rules.SetAllEnabled(enabled);
    Store(std::move(rules));
}

} // namespace vexlo::ui
