#include "ui/autoprofile/AutoProfileDialog.h"

#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vexlo::ui {

namespace {

enum Column { kMatchColumn, kPatternColumn, kProfileColumn, kColumnCount };

QString WindowName(const session::FocusedWindow& w)
{
    for (const std::string* text : { &w.appId, &w.instance, &w.executable, &w.title })
        if (!text->empty())
            return "\"" + QString::fromStdString(*text) + "\"";
    return "no window";
}

} // namespace

AutoProfileDialog::AutoProfileDialog(
    AutoProfileController& controller, SessionSignals& changes, QWidget* parent)
    : QDialog(parent)
    , controller_(controller)
    , switching_(new QCheckBox("Switch the keyboard's profile by the application in focus", this))
    , list_(new QTreeWidget(this))
    , fallback_(new QComboBox(this))
    , source_(new QLabel(this))
    , status_(new QLabel(this))
    , pick_(new QPushButton("Pick a window", this))
{
    setObjectName("AutoProfileDialog");
    setWindowTitle("Automatic profile switching");
    list_->setColumnCount(kColumnCount);
    list_->setHeaderLabels({ "Match", "Pattern", "Profile" });
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(kPatternColumn, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    fallback_->addItem("Leave the profile as it is", session::kLeaveProfile);
    for (int p = 0; p < device::kProfileCount; ++p)
        fallback_->addItem(QString("Profile %1").arg(p + 1), p);
    for (QLabel* label : { source_, status_ }) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](const char* text, auto slot) {
        auto* button = new QPushButton(text, this);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    addButton("Add…", [this] { Add(); });
    buttons->addWidget(pick_);
    connect(pick_, &QPushButton::clicked, this, [this] { PickWindow(); });
    addButton("Edit…", [this] { EditSelected(); });
    addButton("Delete", [this] { DeleteSelected(); });
    addButton("Move up", [this] { MoveSelected(-1); });
    addButton("Move down", [this] { MoveSelected(+1); });
    addButton("Enable all", [this] { SetAllEnabled(true); });
    addButton("Disable all", [this] { SetAllEnabled(false); });
    buttons->addStretch();

    auto* rows = new QHBoxLayout;
    rows->addWidget(list_, 1);
    rows->addLayout(buttons);
    auto* fallbackRow = new QHBoxLayout;
    fallbackRow->addWidget(new QLabel("Windows no rule matches:", this));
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
            storeError_
                = session_->AutoProfile().SetEnabled(on) ? QString() : "The settings could not be saved.";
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
        if (rules.Replace(row, rule, nullptr))
            Store(std::move(rules));
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(&controller_, &AutoProfileController::windowPicked, this, &AutoProfileDialog::OnWindowPicked);
    connect(&changes, &SessionSignals::profilesChanged, this, &AutoProfileDialog::Refresh);
}

void AutoProfileDialog::SetSession(session::ConfigSession* session)
{
    session_ = session;
    Refresh();
}

void AutoProfileDialog::Refresh()
{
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
                item->setText(kMatchColumn, QString::fromUtf8(session::FocusMatchName(stored.rule.match)));
                item->setText(kPatternColumn, QString::fromStdString(stored.rule.pattern));
                item->setText(kProfileColumn, QString::number(stored.rule.profile + 1));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(kMatchColumn, stored.rule.enabled ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(kMatchColumn, "not used");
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
        status << OutcomeText(automatic.Status());
        status_->setText(status.join('\n'));
    }
    source_->setText(QStringLiteral("Focus source: %1\n%2")
                         .arg(FocusSourceName(controller_.SourceKind()), controller_.SourceText()));
    pick_->setText(controller_.Picking() ? "Focus a window…" : "Pick a window");
    refreshing_ = false;
}

QString AutoProfileDialog::OutcomeText(const session::AutoSwitchStatus& status)
{
    using session::AutoSwitchOutcome;
    const QString window = WindowName(status.window);
    const QString profile = QString::number(status.choice.profile + 1);
    switch (status.outcome) {
    case AutoSwitchOutcome::None:
        return "No focus change seen yet.";
    case AutoSwitchOutcome::Off:
        return "Automatic switching is off.";
    case AutoSwitchOutcome::Switched:
        return QString("Switched to profile %1 for %2.").arg(profile, window);
    case AutoSwitchOutcome::AlreadyActive:
        return QString("Profile %1 was already active for %2.").arg(profile, window);
    case AutoSwitchOutcome::LeftAsIs:
        return QString("No rule matches %1: the profile was left as it is.").arg(window);
    case AutoSwitchOutcome::NoKeyboard:
        return QString("Not switched for %1: no keyboard is attached.").arg(window);
    case AutoSwitchOutcome::SkippedPendingEdits:
        return QString("Not switched for %1: changes are not applied yet. Apply or discard them first.")
            .arg(window);
    case AutoSwitchOutcome::SkippedEditorOpen:
        return QString("Not switched for %1: the key editor is open.").arg(window);
    case AutoSwitchOutcome::SkippedManagerOpen:
        return QString("Not switched for %1: the profile manager is open.").arg(window);
    case AutoSwitchOutcome::SkippedBusy:
        return QString("Not switched for %1: the program was busy with another operation.").arg(window);
    case AutoSwitchOutcome::Failed:
        return QString("The keyboard did not take profile %1 for %2.").arg(profile, window);
    }
    return {};
}

void AutoProfileDialog::Store(session::AutoProfileRules rules)
{
    storeError_
        = session_->AutoProfile().SetRules(std::move(rules)) ? QString() : "The settings could not be saved.";
    Refresh();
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
    editor_ = new AutoProfileRuleEditor(rule, this);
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
