// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/KeyButtonsView.h"

#include "session/ConfigSession.h"
#include "ui/common/SessionSignals.h"
#include "ui/mainwindow/KeyColourLayer.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace vexlo::ui {

namespace {

// While its editor is open a key shows hover, hover, pressed, normal, hover.
constexpr std::array<MainPicture, 5> kEditedKeyLooks { kPicOver, kPicOver, kPicDown, kPicNormal, kPicOver };

} // namespace

// Keeps only a reference to pictures, so the caller's array must outlive the view. No key is
// painted here: the first look comes with SetSession.
KeyButtonsView::KeyButtonsView(MainWidgets& widgets, SessionSignals& changes,
    const std::array<QImage, kMainPictureCount>& pictures, QObject* parent)
    : QObject(parent)
    , widgets_(widgets)
    , pictures_(pictures)
{
    connect(&changes, &SessionSignals::keyButtonsChanged, this, &KeyButtonsView::Refresh);
    connect(&changes, &SessionSignals::keyEditorChanged, this, &KeyButtonsView::OnKeyEditorChanged);
    previewTimer_.setInterval(kPreviewIntervalMs);
    connect(&previewTimer_, &QTimer::timeout, this, [this] {
        // Counted here and in the queued restart rather than in OnPreviewTimer, so a step that
        // other code asks for directly is not counted.
        ++previewFrames_;
        OnPreviewTimer();
    });
    // The lighting panel being on is one of the timer's conditions, and it can change with any
    // lighting change.
    connect(&changes, &SessionSignals::lightingChanged, this, &KeyButtonsView::UpdatePreviewTimer);
}

void KeyButtonsView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    // An empty record no longer matches the number of keys, so Refresh sets every field of every
    // button instead of comparing with the former session's keys.
    shown_.clear();
    Refresh();
    UpdatePreviewTimer();
}

// True means the id is a key button, whether the session handled the click itself or asked for the
// editor.
bool KeyButtonsView::OnCommand(int controlId)
{
    if (!session_ || session_->Keys().Button(controlId) == nullptr)
        return false;
    if (session_->OnKeyButtonClicked(controlId) != session::KeyClickResult::OpenEditor)
        return true;
    // The key is lit before the signal, so it already shows as edited while the editor is being
    // opened.
    ShowEditedKey(controlId);
    emit editorRequested(controlId);
    OnKeyEditorChanged(); // the editor may not have opened
    return true;
}

// Gives the key lit so far its own looks back and lights the new one; 0 only puts the old one
// back. With A lit and B clicked, the first pass restores A and the second lights B. If both are
// the same key, both passes light it.
void KeyButtonsView::ShowEditedKey(int controlId)
{
    const auto& controls = MainControls();
    for (int id : { editedKey_, controlId }) {
        CPngButton* b = widgets_.Button(id);
        const auto entry = std::find_if(
            controls.begin(), controls.end(), [id](const MainControl& c) { return c.controlId == id; });
        if (!b || entry == controls.end())
            continue;
        const auto& l = id == controlId ? kEditedKeyLooks : entry->looks;
        b->SetStateImages(
            pictures_[l[0]], pictures_[l[1]], pictures_[l[2]], pictures_[l[3]], pictures_[l[4]]);
        // The layer shows a copy of the window, so the new pictures would stay hidden beneath it
        // until that area is copied again.
        if (colourLayer_)
            colourLayer_->RefreshUnder(b->geometry());
    }
    editedKey_ = controlId;
}

// Only ever turns the light off; lighting a key is left to OnCommand.
void KeyButtonsView::OnKeyEditorChanged()
{
    if (editedKey_ != 0 && (!session_ || !session_->Editor().IsOpen()))
        ShowEditedKey(0);
}

void KeyButtonsView::OnPreviewTimer()
{
    if (session_)
        session_->Lighting().PreviewTick();
}

void KeyButtonsView::SetWindowShown(bool shown)
{
    windowShown_ = shown;
    UpdatePreviewTimer();
}

// Neither pointer may be null. The closing SetWindowShown takes over the present state, since a
// window that is already visible sends no further Show event.
void KeyButtonsView::Watch(QWidget* window, QWidget* cover)
{
    window_ = window;
    cover_ = cover;
    window->installEventFilter(this);
    cover->installEventFilter(this);
    SetWindowShown(window->isVisible() && !window->isMinimized());
}

// Only listens: the events go on to their widgets.
bool KeyButtonsView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window_
        && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange))
        SetWindowShown(window_->isVisible() && !window_->isMinimized());
    else if (watched == cover_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent))
        UpdatePreviewTimer();
    return QObject::eventFilter(watched, event);
}

void KeyButtonsView::UpdatePreviewTimer()
{
    // isVisibleTo asks whether the cover would show within its parent, apart from whether the
    // window itself is on screen, which windowShown_ tells.
    const bool seen = windowShown_ && !(cover_ && cover_->isVisibleTo(cover_->parentWidget())) && session_
        && session_->Lighting().PanelOn();
    // A running timer is left alone: start() would begin its period anew, and signals arriving
    // every 20 ms would keep putting off the 50 ms tick.
    if (seen == previewTimer_.isActive())
        return;
    if (!seen) {
        previewTimer_.stop();
        return;
    }
    previewTimer_.start();
    // What was shown when it stopped is old (the keyboard's return clears the colours): the
    // next frame shows once the event that started it has been handled, not a period later.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The timer may have been stopped again between the queueing and this call.
            if (previewTimer_.isActive()) {
                ++previewFrames_;
                OnPreviewTimer();
            }
        },
        Qt::QueuedConnection);
}

// shown_ runs parallel to the session's keys: entry i holds what button i was last given, and each
// setter runs only when its field differs.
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
        // The record stays as it was, so a button that is missing now is tried again at the next
        // Refresh.
        if (!b)
            continue;
        if (shown.controlId != k.controlId || shown.overlayOn != k.overlayOn
            || shown.overlayColour != k.overlayColour || shown.overlayBlend != k.overlayBlend) {
            const QColor colour(lighting::RedOf(k.overlayColour), lighting::GreenOf(k.overlayColour),
                lighting::BlueOf(k.overlayColour));
            // The button repaints itself only when its colour is switched on or off; a new
            // colour is the layer's to show.
            const bool redraw = shown.controlId != k.controlId || shown.overlayOn != k.overlayOn;
            b->SetOverlay(colour, k.overlayBlend, k.overlayOn, redraw);
            if (!colourLayer_ && b->parentWidget())
                colourLayer_ = new KeyColourLayer(b->parentWidget());
            // The blend is read back from the button, so SetOverlay has to come first for the
            // layer and the button to use the same value.
            if (colourLayer_)
                colourLayer_->SetKey(i, b, colour, b->overlayBlend(), k.overlayOn);
        }
        if (shown.controlId != k.controlId || shown.checked != k.checked)
            b->SetSelected(k.checked);
        if (shown.controlId != k.controlId || shown.toolTip != k.toolTip)
            b->SetToolTip(QString::fromStdString(k.toolTip), !k.toolTip.empty());
        // An empty name leaves the button the name it already has.
        if (shown.controlId != k.controlId || shown.accessibleName != k.accessibleName)
            if (!k.accessibleName.empty())
                b->setAccessibleName(QString::fromStdString(k.accessibleName));
        shown = k;
    }
    // SetKey only notes changes; committing once after the loop shows all keys of a frame
    // together.
    if (colourLayer_)
        colourLayer_->Commit();
}

} // namespace vexlo::ui
