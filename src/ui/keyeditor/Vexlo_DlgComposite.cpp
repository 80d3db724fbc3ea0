#include "ui/keyeditor/Vexlo_DlgComposite.h"

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "session/ConfigSession.h"
#include "session/KeyEditorPlacement.h"
#include "session/OnScreenKeyboard.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/common/SessionSignals.h"
#include "ui/keyeditor/KeyCaptureGrab.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/StatePicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace vexlo::ui {

namespace {

namespace id = composite;
using session::EditorPage;

constexpr const char* kButtonFace = "Arial Unicode MS";
constexpr int kButtonTextSize = 10;
constexpr const char* kLabelStyle = "color: rgb(228, 228, 228); background: transparent;";
// The check boxes sit on the page background; the lists scroll with dark bars.
constexpr const char* kDialogStyle = R"(
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5361; border-radius: 3px;
  background: #1f242d; }
QCheckBox::indicator:hover { border-color: #3da5ff; }
QCheckBox::indicator:checked { background: #3da5ff; border-color: #3da5ff; }
QCheckBox::indicator:disabled { border-color: #2c323c; background: #1a1d23; }
QScrollBar:vertical { background: #161a20; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #363d4a; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

// Text colours of the editor's buttons: normal, hover, pressed, disabled, fifth (the page shown).
const std::array<QColor, 5>& ButtonTextColours()
{
    static const std::array<QColor, 5> colours = { QColor(0xC9, 0xCE, 0xD8), QColor(0xFF, 0xFF, 0xFF),
        QColor(0xFF, 0xFF, 0xFF), QColor(0x5A, 0x60, 0x6B), QColor(0xFF, 0xFF, 0xFF) };
    return colours;
}

// The buttons the macro-only mode greys out with the macro2 pictures.
constexpr std::array kMacroOnlyGreyed
    = { id::kSingleKeyPage, id::kMediaPage, id::kFunctionPage, id::kTitle, id::kClear };

bool OnPage(PageOf page, EditorPage shown)
{
    switch (page) {
    case PageOf::Always:
        return true;
    case PageOf::SingleKey:
        return shown == EditorPage::SingleKey;
    case PageOf::Macro:
        return shown == EditorPage::Macro;
    case PageOf::Media:
        return shown == EditorPage::Media;
    case PageOf::Function:
        return shown == EditorPage::Function;
    }
    return false;
}

PictureSet BackgroundOf(EditorPage page)
{
    switch (page) {
    case EditorPage::SingleKey:
        return PictureSet::Key;
    case EditorPage::Macro:
        return PictureSet::Macro;
    case EditorPage::Media:
        return PictureSet::Media;
    case EditorPage::Function:
        return PictureSet::Function;
    }
    return PictureSet::Key;
}

int PageButtonOf(EditorPage page)
{
    switch (page) {
    case EditorPage::SingleKey:
        return id::kSingleKeyPage;
    case EditorPage::Macro:
        return id::kMacroPage;
    case EditorPage::Media:
        return id::kMediaPage;
    case EditorPage::Function:
        return id::kFunctionPage;
    }
    return id::kSingleKeyPage;
}

// The control a click on the page background focuses.
int MainControlOf(EditorPage page)
{
    switch (page) {
    case EditorPage::SingleKey:
        return id::kKeyName;
    case EditorPage::Macro:
        return id::kMacroList;
    case EditorPage::Media:
        return id::kMediaList;
    case EditorPage::Function:
        return id::kFunctionList;
    }
    return id::kKeyName;
}

void SetItems(QComboBox* list, const QStringList& items)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    const int current = list->currentIndex();
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(std::max(current, 0));
}

} // namespace

Vexlo_DlgComposite::Vexlo_DlgComposite(CompositeEnv env, SessionSignals& changes, QWidget* mainWindow)
    : CBaseDialog(kDialogId, mainWindow, env.skinFile, env.skinFolder)
    , env_(std::move(env))
    , macroPage_([this](int controlId) { return Control(controlId); }, env_.texts)
    , grab_(new KeyCaptureGrab(*this))
{
    setObjectName("KeyEditor");
    setStyleSheet(kDialogStyle);
    SetHelpHandler(env_.openHelp);
    connect(&changes, &SessionSignals::keyEditorChanged, this, &Vexlo_DlgComposite::Refresh);
    connect(grab_, &KeyCaptureGrab::captured, this, [this](keys::KeyCode code) {
        if (session_)
            session_->Editor().CaptureKey(code);
    });
}

Vexlo_DlgComposite::~Vexlo_DlgComposite()
{
    grab_->SetActive(false);
}

void Vexlo_DlgComposite::SetSession(session::ConfigSession* session)
{
    if (session != session_)
        CloseIfOpen();
    session_ = session;
}

CPngButton* Vexlo_DlgComposite::Button(int controlId) const
{
    return qobject_cast<CPngButton*>(controls_.value(controlId));
}

QWidget* Vexlo_DlgComposite::Control(int controlId) const
{
    return controls_.value(controlId);
}

QString Vexlo_DlgComposite::Text(std::string_view key, int index) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, index))
                      : QString(settings::kMissingText);
}

int Vexlo_DlgComposite::LanguageIndex() const
{
    return env_.languageIndex ? env_.languageIndex() : 0;
}

int Vexlo_DlgComposite::OpenForControl(int controlId, const QRect& anchor)
{
    if (!session_ || session_->Editor().IsOpen())
        return -1;
    const int index = session_->Editor().Open(controlId);
    if (index < 0)
        return -1;
    OnInitDialog();
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    const session::ScreenPoint at
        = session::PlaceKeyEditor({ anchor.x(), anchor.y(), anchor.width(), anchor.height() }, width(),
            height(), { area.x(), area.y(), area.width(), area.height() }, session_->Editor().MacroOnly());
    move(at.x, at.y);
    open();
    return index;
}

void Vexlo_DlgComposite::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    if (!picturesLoaded_)
        LoadPictures();
    if (!built_)
        BuildControls();
    const bool macroOnly = session_ && session_->Editor().MacroOnly();
    SkinForMode(macroOnly);
    onScreenKeyboard_ = env_.store
        ? session::FindOnScreenKeyboard(*env_.store)
        : session::FindProgram(session::SplitProgramList(session::kDefaultOnScreenKeyboards),
            std::getenv("PATH") ? std::getenv("PATH") : "");
    if (CPngButton* osk = Button(id::kOnScreenKeyboard))
        osk->setEnabled(onScreenKeyboard_.has_value());
    OnLanguageChanged(LanguageIndex());
}

void Vexlo_DlgComposite::LoadPictures()
{
    // A picture that cannot be read leaves the looks cut from it empty; the editor still works.
    const QDir skins(QDir(env_.programFolder).filePath("Skins"));
    const QSize client = background().isNull() ? size() : background().size();
    for (int s = 0; s < kPictureSetCount; ++s) {
        const auto files = PictureSetFiles(PictureSet(s));
        for (std::size_t look = 0; look < files.size(); ++look)
            pictures_[std::size_t(s)][look] = LoadStatePicture(skins.filePath(files[look]), client);
    }
    picturesLoaded_ = true;
}

StateImages Vexlo_DlgComposite::ImagesOf(PictureSet set) const
{
    const PictureSetImages& p = pictures_[std::size_t(set)];
    // The fifth look (a page button of the page shown) is the pressed one; the page
    // backgrounds of the multimedia and function pages are never selected.
    return { p[0], p[1], p[2], p[3], p[2] };
}

void Vexlo_DlgComposite::SkinButton(int controlId, PictureSet set)
{
    for (const CompositeControl& c : CompositeControls())
        if (c.controlId == controlId)
            if (CPngButton* button = Button(controlId))
                PlaceSkinButton(*button, skinFile(), "BUTTONINFO", c.skinKey, ImagesOf(set));
}

void Vexlo_DlgComposite::BuildControls()
{
    for (const CompositeControl& c : CompositeControls()) {
        QWidget* w = MakeControl(c);
        w->setObjectName(c.skinKey);
        if (auto* button = qobject_cast<CPngButton*>(w))
            PlaceSkinButton(*button, skinFile(), "BUTTONINFO", c.skinKey, ImagesOf(c.set));
        else
            PlaceSkinControl(*w, skinFile(), "BUTTONINFO", c.skinKey);
        // The skin gives a drop-down list the height of its open list.
        if (qobject_cast<QComboBox*>(w))
            w->resize(w->width(), std::min(w->height(), w->sizeHint().height()));
        controls_.insert(c.controlId, w);
    }
    for (int disabled : { id::kTitle, id::kPageMask })
        Button(disabled)->setEnabled(false);
    macroPage_.Build();
    built_ = true;
}

QWidget* Vexlo_DlgComposite::MakeControl(const CompositeControl& c)
{
    switch (c.kind) {
    case CompositeKind::ImageButton: {
        auto* button = new CPngButton(this, c.controlId);
        if (!c.textKey.empty())
            button->SetText(true, kButtonTextSize, kButtonFace, ButtonTextColours(), Qt::AlignCenter);
        connect(button, &QAbstractButton::clicked, this,
            [this, controlId = c.controlId] { OnButton(controlId); });
        return button;
    }
    case CompositeKind::Label: {
        auto* label = new QLabel(this);
        label->setStyleSheet(kLabelStyle);
        label->setWordWrap(true);
        return label;
    }
    case CompositeKind::KeyName: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
    case CompositeKind::CheckBox: {
        auto* box = new QCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, controlId = c.controlId] { OnButton(controlId); });
        return box;
    }
    case CompositeKind::List:
    case CompositeKind::MacroList: {
        auto* list = new QComboBox(this);
        list->setEditable(c.kind == CompositeKind::MacroList);
        connect(list, &QComboBox::activated, this,
            [this, controlId = c.controlId](int index) { OnListChosen(controlId, index); });
        return list;
    }
    case CompositeKind::ActionList:
        return new QTreeWidget(this);
    case CompositeKind::NumberEdit: {
        auto* edit = new QLineEdit(this);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    }
    return new QWidget(this);
}

void Vexlo_DlgComposite::SkinForMode(bool macroOnly)
{
    for (int controlId : kMacroOnlyGreyed) {
        SkinButton(controlId, macroOnly ? PictureSet::Macro2 : PictureSet::Key);
        Button(controlId)->setEnabled(!macroOnly && controlId != id::kTitle);
    }
    SkinButton(id::kPageMask, maskSet_);
}

void Vexlo_DlgComposite::FillLists(int index)
{
    QStringList mouse, media, functions;
    for (const keys::MouseFunction& f : keys::MouseList)
        mouse << Text(f.nameKey, index);
    if (env_.texts)
        for (const keys::MediaFunction& f : keys::MediaList)
            media << QString::fromStdString(keys::KeyName(f.code, *env_.texts));
    for (const char* key : keys::FunctionList)
        functions << Text(key, index);
    SetItems(qobject_cast<QComboBox*>(Control(id::kMouseList)), mouse);
    SetItems(qobject_cast<QComboBox*>(Control(id::kMediaList)), media);
    SetItems(qobject_cast<QComboBox*>(Control(id::kFunctionList)), functions);
}

void Vexlo_DlgComposite::OnLanguageChanged(int index)
{
    if (!built_)
        return;
    ApplyTexts(index);
    Refresh();
}

void Vexlo_DlgComposite::ApplyTexts(int index)
{
    const bool macroOnly = session_ && session_->Editor().MacroOnly();
    for (const CompositeControl& c : CompositeControls()) {
        QWidget* w = Control(c.controlId);
        std::string_view key = c.textKey;
        if (c.controlId == id::kHeading && macroOnly)
            key = settings::textkey::MACRO_EDIT_TISHI;
        if (!key.empty()) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(Text(key, index));
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(Text(key, index));
        }
        if (!c.toolTipKey.empty())
            if (auto* button = qobject_cast<CPngButton*>(w))
                button->SetToolTip(Text(c.toolTipKey, index), true);
    }
    if (!onScreenKeyboard_)
        Button(id::kOnScreenKeyboard)
            ->SetToolTip(Text(settings::textkey::COMPOSITE_PROMPT_NO_OSK, index), true);
    setWindowTitle(
        Text(macroOnly ? settings::textkey::MACRO_EDIT_TISHI : settings::textkey::KEY_SETTING_TISHI, index));
    FillLists(index);
    macroPage_.ApplyTexts(index);
}

void Vexlo_DlgComposite::Refresh()
{
    if (!built_ || !session_ || !session_->Editor().IsOpen()) {
        UpdateCapture();
        return;
    }
    const session::KeyEditor& editor = session_->Editor();
    const EditorPage page = editor.Page();
    for (const CompositeControl& c : CompositeControls()) {
        const bool hint = c.controlId == id::kSingleKeyHint || c.controlId == id::kMediaHint
            || c.controlId == id::kFunctionHint;
        Control(c.controlId)->setVisible(OnPage(c.page, page) && !(hint && editor.MacroOnly()));
    }
    for (EditorPage p : { EditorPage::SingleKey, EditorPage::Macro, EditorPage::Media, EditorPage::Function })
        Button(PageButtonOf(p))->SetSelected(p == page);
    if (BackgroundOf(page) != maskSet_) {
        maskSet_ = BackgroundOf(page);
        SkinButton(id::kPageMask, maskSet_);
    }

    const bool keyboardMode = editor.Mode() == session::CaptureMode::Keyboard;
    auto* keyName = qobject_cast<QLineEdit*>(Control(id::kKeyName));
    keyName->setEnabled(keyboardMode);
    keyName->setText(keyboardMode && editor.CapturedCode() != 0 && env_.texts
            ? QString::fromStdString(keys::KeyName(editor.CapturedCode(), *env_.texts))
            : QString());
    qobject_cast<QCheckBox*>(Control(id::kKeyboardMode))->setChecked(keyboardMode);
    qobject_cast<QCheckBox*>(Control(id::kMouseMode))->setChecked(!keyboardMode);
    const struct {
        int controlId;
        int index;
    } lists[] = { { id::kMouseList, editor.MouseIndex() }, { id::kMediaList, editor.MediaIndex() },
        { id::kFunctionList, editor.FunctionIndex() } };
    for (const auto& l : lists) {
        auto* list = qobject_cast<QComboBox*>(Control(l.controlId));
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(l.index);
    }
    Control(id::kMouseList)->setEnabled(!keyboardMode);
    Button(id::kApply)->setEnabled(editor.Dirty());
    macroPage_.Show(editor);
    UpdateCapture();
}

void Vexlo_DlgComposite::UpdateCapture()
{
    grab_->SetActive(isVisible() && session_ && session_->Editor().CapturesKeys());
}

void Vexlo_DlgComposite::OnButton(int controlId)
{
    if (!session_ || !session_->Editor().IsOpen())
        return;
    session::KeyEditor& editor = session_->Editor();
    switch (controlId) {
    case id::kSingleKeyPage:
        editor.ShowPage(EditorPage::SingleKey);
        break;
    case id::kMacroPage:
        editor.ShowPage(EditorPage::Macro);
        break;
    case id::kMediaPage:
        editor.ShowPage(EditorPage::Media);
        break;
    case id::kFunctionPage:
        editor.ShowPage(EditorPage::Function);
        break;
    case id::kClear:
        editor.Clear();
        break;
    case id::kKeyboardMode:
        editor.SetCaptureMode(session::CaptureMode::Keyboard);
        break;
    case id::kMouseMode:
        editor.SetCaptureMode(session::CaptureMode::Mouse);
        break;
    case id::kOnScreenKeyboard:
        StartOnScreenKeyboard();
        break;
    case id::kApply:
        editor.Apply();
        break;
    case id::kOk:
        OnOK();
        return;
    case id::kCancel:
        OnCancel();
        return;
    default:
        break;
    }
    // A check box clicked while already ticked must show ticked again, whatever changed.
    Refresh();
}

void Vexlo_DlgComposite::OnListChosen(int controlId, int index)
{
    if (!session_ || !session_->Editor().IsOpen())
        return;
    session::KeyEditor& editor = session_->Editor();
    if (controlId == id::kMouseList)
        editor.SelectMouse(index);
    else if (controlId == id::kMediaList)
        editor.SelectMedia(index);
    else if (controlId == id::kFunctionList)
        editor.SelectFunction(index);
}

void Vexlo_DlgComposite::StartOnScreenKeyboard()
{
    // Started as a program of its own with no arguments; no shell reads its name.
    if (onScreenKeyboard_ && session_)
        session_->Context().Prompts().StartProgram({ "open", *onScreenKeyboard_, {}, {} });
}

void Vexlo_DlgComposite::OnOK()
{
    if (session_ && session_->Editor().IsOpen())
        session_->Editor().Apply();
    Finish(true);
}

void Vexlo_DlgComposite::OnCancel()
{
    Finish(false);
}

void Vexlo_DlgComposite::Finish(bool accepted)
{
    grab_->SetActive(false);
    if (session_ && session_->Editor().IsOpen())
        session_->Editor().Close();
    if (accepted)
        CBaseDialog::OnOK();
    else
        CBaseDialog::OnCancel();
}

void Vexlo_DlgComposite::CloseIfOpen()
{
    if (isVisible() || (session_ && session_->Editor().IsOpen()))
        OnCancel();
}

void Vexlo_DlgComposite::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        CBaseDialog::keyPressEvent(event);
    }
}

void Vexlo_DlgComposite::mousePressEvent(QMouseEvent* event)
{
    // The page background is a disabled button: its clicks arrive here.
    const QWidget* mask = Control(id::kPageMask);
    if (mask && session_ && session_->Editor().IsOpen()
        && mask->geometry().contains(event->position().toPoint()))
        if (QWidget* main = Control(MainControlOf(session_->Editor().Page())))
            main->setFocus(Qt::MouseFocusReason);
    CBaseDialog::mousePressEvent(event);
}

void Vexlo_DlgComposite::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    UpdateCapture();
}

void Vexlo_DlgComposite::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        grab_->Regrab();
    CBaseDialog::changeEvent(event);
}

void Vexlo_DlgComposite::hideEvent(QHideEvent* event)
{
    grab_->SetActive(false);
    CBaseDialog::hideEvent(event);
}

} // namespace vexlo::ui
