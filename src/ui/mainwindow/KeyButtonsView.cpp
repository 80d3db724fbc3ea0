#include "ui/mainwindow/KeyButtonsView.h"

#include "session/ConfigSession.h"
#include "ui/common/SessionSignals.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"

namespace vexlo::ui {

KeyButtonsView::KeyButtonsView(MainWidgets& widgets, SessionSignals& changes, QObject* parent)
    : QObject(parent)
    , widgets_(widgets)
{
    connect(&changes, &SessionSignals::keyButtonsChanged, this, &KeyButtonsView::Refresh);
    previewTimer_.setInterval(kPreviewIntervalMs);
    connect(&previewTimer_, &QTimer::timeout, this, &KeyButtonsView::OnPreviewTimer);
}

void KeyButtonsView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    shown_.clear();
    Refresh();
}

bool KeyButtonsView::OnCommand(int controlId)
{
    if (!session_ || session_->Keys().Button(controlId) == nullptr)
        return false;
    // OpenEditor: the composite key editor belongs to a later step.
    session_->OnKeyButtonClicked(controlId);
    return true;
}

void KeyButtonsView::OnPreviewTimer()
{
    if (session_)
        session_->Lighting().PreviewTick();
}

void KeyButtonsView::Refresh()
{
    if (!session_)
        return;
    const auto& keys = session_->Keys().All();
    if (shown_.size() != keys.size()) {
        session::KeyButtonView unknown;
        unknown.controlId = -1; // nothing shown yet: every field is set on the first pass
        shown_.assign(keys.size(), unknown);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const session::KeyButtonView& k = keys[i];
        session::KeyButtonView& shown = shown_[i];
        CPngButton* b = widgets_.Button(k.controlId);
        if (!b)
            continue;
        if (shown.controlId != k.controlId || shown.overlayOn != k.overlayOn
            || shown.overlayColour != k.overlayColour || shown.overlayBlend != k.overlayBlend)
            b->SetBorderMode(QColor(lighting::RedOf(k.overlayColour), lighting::GreenOf(k.overlayColour),
                                 lighting::BlueOf(k.overlayColour)),
                k.overlayBlend, k.overlayOn);
        if (shown.controlId != k.controlId || shown.checked != k.checked)
            b->SetSelected(k.checked);
        if (shown.controlId != k.controlId || shown.toolTip != k.toolTip)
            b->SetToolTip(QString::fromStdString(k.toolTip), !k.toolTip.empty());
        shown = k;
    }
}

} // namespace vexlo::ui
