// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/NoKeyboardPanel.h"

#include "session/NoKeyboardText.h"
#include "settings/TextKeys.h"
#include "ui/tray/TrayIcons.h"
#include "ui/widgets/AccessibleWidgets.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace vexlo::ui {

namespace {
// Dims the main window and shows a centred card telling why no keyboard is attached. SetNotFound
// only stores the reason and path; ApplyTexts turns them into words, so it has to follow for the
// card to change. ShowOver shows or hides the cover and lifts the controls that stay usable, and
// FocusNextAbove keeps Tab among the list it is given while the cover is visible. The panel does
// not size itself, so its geometry must come from outside.
constexpr int kCardWidth = 520;
constexpr int kIconSide = 64;
constexpr int kSideMargin = 28;
// The alpha 0xd8 is 216 of 255, about 85 percent opaque, so the controls below stay faintly
// visible.
const QColor kVeil(0x0c, 0x0f, 0x14, 0xd8);
} // namespace

NoKeyboardPanel::NoKeyboardPanel(QWidget* parent)
    : QFrame(parent)
    , card_(new QFrame(this))
    , title_(new QLabel(card_))
    , body_(new QLabel(card_))
{
    setObjectName("NoKeyboardPanel");
    card_->setObjectName("NoKeyboardCard");
    // The rules select by object name, so a changed setObjectName here loses its style without an
    // error.
    card_->setStyleSheet(
        "#NoKeyboardCard { background: #171b22; border: 1px solid #3da5ff; border-radius: 10px; }"
        "#NoKeyboardCard QLabel { background: transparent; }"
        "#NoKeyboardTitle { color: #ffffff; font-size: 14pt; font-weight: bold; }"
        "#NoKeyboardBody { color: #d5dae3; font-size: 10pt; }");
    card_->setFixedWidth(kCardWidth);
    auto* icon = new QLabel(card_);
    icon->setPixmap(TrayIconFor(device::kTrayIconDisconnected).pixmap(kIconSide, kIconSide));
    title_->setObjectName("NoKeyboardTitle");
    body_->setObjectName("NoKeyboardBody");
    body_->setWordWrap(true);
    // The text can carry a device path and an interface name; as plain text, characters such as <
    // and & show as they are.
    body_->setTextFormat(Qt::PlainText);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(kSideMargin, 22, kSideMargin, 24);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(body_);
    auto* outer = new QVBoxLayout(this);
    // Equal stretches above and below keep the card in the vertical middle.
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // An explicit hide() keeps the panel hidden when the parent is shown; otherwise it would
    // appear with it.
    hide();
    SetAccessibleCover(*this);
}

void NoKeyboardPanel::ShowOver(bool keyboardPresent, const std::vector<QWidget*>& above)
{
    const bool wasVisible = isVisible();
    setVisible(!keyboardPresent);
    if (!keyboardPresent) {
        // The panel goes up first and the listed controls after it; the other way round it would
        // cover them. Where they overlap, the last in the list ends on top.
        raise();
        for (QWidget* w : above) {
            KeepAboveCover(*w);
            w->raise();
        }
    }
    // The parent's children for assistive tools change with the panel.
    if (wasVisible != isVisible() && parentWidget() && QAccessible::isActive()) {
        QAccessibleEvent changed(parentWidget(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

bool NoKeyboardPanel::FocusNextAbove(bool next, QWidget* focused, const std::vector<QWidget*>& above) const
{
    if (!isVisible())
        return false;
    std::vector<QWidget*> stops;
    std::copy_if(above.begin(), above.end(), std::back_inserter(stops),
        [](QWidget* w) { return w->isVisible() && w->isEnabled(); });
    if (stops.empty())
        return false;
    const auto at = std::find(stops.begin(), stops.end(), focused);
    const std::ptrdiff_t count = std::ssize(stops);
    // A focus outside the list starts so that Tab reaches the first stop and Shift+Tab the last.
    // With three stops, Tab from 2 gives 3 % 3 = 0. Shift+Tab from 0 gives -1, whose remainder is
    // still -1 in C++, and adding the count makes it 2.
    const std::ptrdiff_t from = at == stops.end() ? (next ? -1 : 0) : at - stops.begin();
    stops[std::size_t(((from + (next ? 1 : -1)) % count + count) % count)]->setFocus(
        next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NoKeyboardPanel::SetTexts(const QString& title, const QString& body)
{
    // The text has to be set before the height is measured, at the card's inner width of 520 - 2 *
    // 28 = 464.
    title_->setText(title);
    body_->setText(body);
    // A wrapped label's own size hint is for another width: a long text (a refused node's
    // fix, what an unexpected interface offers) would be cut at the card's foot.
    body_->setMinimumHeight(body_->heightForWidth(kCardWidth - 2 * kSideMargin));
}

void NoKeyboardPanel::SetNotFound(device::OpenFailure reason, const QString& path)
{
    reason_ = reason;
    path_ = path;
}

void NoKeyboardPanel::ApplyTexts(
    const settings::Texts& texts, const TextLookup& text, const std::string& found)
{
    SetTexts(text(settings::textkey::NO_KEYBOARD_TITLE),
        QString::fromStdString(session::NoKeyboardText(texts, reason_, path_.toStdString(), found)));
}

QString NoKeyboardPanel::title() const
{
    return title_->text();
}

QString NoKeyboardPanel::body() const
{
    return body_->text();
}

void NoKeyboardPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kVeil);
}

} // namespace vexlo::ui
