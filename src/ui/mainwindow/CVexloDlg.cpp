#include "ui/mainwindow/CVexloDlg.h"

#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "ui/app/WindowMessages.h"
#include "ui/mainwindow/MainSkinLayout.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/StatePicture.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/tray/CTrayIcon.h"
#include "ui/tray/TrayIcons.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/ImageSlider.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

namespace vexlo::ui {
namespace {

// Text colours of the text buttons (platform values 0x00BBGGRR).
const std::array<QColor, 5> kButtonTextColours = {ColourFromBgr(0xFFFFFF), ColourFromBgr(0x0082FF),
                                                  ColourFromBgr(0x049BFF), ColourFromBgr(0x7F7F7F),
                                                  ColourFromBgr(0xFFFFFF)};
constexpr const char* kButtonFace = "Arial Unicode MS";

struct TextOf {
    int controlId;
    const char* key;
};
constexpr TextOf kButtonTexts[] = {{IDC_PROFILE1, "PROFILE_1"}, {IDC_PROFILE1 + 1, "PROFILE_2"},
                                   {IDC_PROFILE1 + 2, "PROFILE_3"}, {IDC_MACRO, "PROFILE_MACRO"},
                                   {IDC_DEFAULT, "PROFILE_DEFAULT"}, {IDC_OK, "PROFILE_OK"},
                                   {IDC_CANCEL, "PROFILE_CANCLE"}, {IDC_APPLY, "PROFILE_APPLY"}};
constexpr TextOf kToolTips[] = {{IDC_MINIMIZE, "MAIN_MINIMIZE_PROMPT"}, {IDC_MENU, "MAIN_MENU_PROMPT"},
                                {IDC_CLOSE, "MAIN_CLOSE_PROMPT"}};
struct LightText {
    const char* skinKey;
    const char* textKey;
};
constexpr LightText kLightLabels[] = {
    {"CONTROL_UsbStatic", "Usb"},      {"CONTROL_DengStatic", "Deng"},    {"CONTROL_LightStatic", "Light"},
    {"CONTROL_BLFXStatic", "FX"},      {"CONTROL_SpeedStatic", "Speed"},  {"CONTROL_FYYSStatic", "Color"},
    {"CONTROL_HXysStatic", "Color"},   {"CONTROL_USERysStatic", "Color"}, {"CONTROL_USERjsStatic", "JColor"},
    {"CONTROL_HXsjsStatic", "DC"},     {"CONTROL_FYSJSStatic", "DC"},     {"CONTROL_USERgjStatic", "Tool"}};

// The seller's pages behind the web buttons 1219-1221.
struct WebButton {
    const char* skinKey;
    int controlId;
    const char* address;
};
constexpr WebButton kWebButtons[] = {{"CONTROL_Network", 1219, "https://vexlo.example.org/"},
                                     {"CONTROL_Facebook", 1220, "https://vexlo.example.org/community"},
                                     {"CONTROL_twitter", 1221, "https://vexlo.example.org/news"}};

} // namespace

CVexloDlg::CVexloDlg(MainWindowEnv env, QWidget* parent)
    : CBaseDialog(kDialogId, parent, env.mainSkinFile, env.skinFolder), env_(std::move(env)) {
    setObjectName("MainWindow");
    // Hidden tool window (no task-bar button) until the first Open.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    SetHelpHandler(env_.openHelp);
}

CVexloDlg::~CVexloDlg() {
    delete about_;
    delete noDevicePrompt_;
}

QString CVexloDlg::Text(const char* key, int index) const {
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, index)) : QString("#Error");
}

void CVexloDlg::OnInitDialog() {
    CBaseDialog::OnInitDialog();
    setWindowIcon(TrayIconFor(device::kTrayIconDisconnected));
    LoadPictures();
    link_ = QUrl(QString::fromStdString(skinFile().GetString("SCREEN", "Link", "https://vexlo.example.org/", 260)));
    if (env_.store)
        flipSetting_ = env_.store->GetProfileInt(settings::kProfilesSection, "Flip", 0) ? 1 : 0;
    PlaceButtons();
    PlaceControls();
    ApplyFlip();
    const int index = env_.languageIndex ? env_.languageIndex() : 0;
    setWindowTitle(Text("MAIN_CAPTION", index));
    if (CPngButton* help = Button(IDC_HELP))
        help->SetToolTip(Text("MAIN_HELP_PROMPT", index), true);
    tray_ = new CTrayIcon(this);
    connect(tray_, &CTrayIcon::command, this, &CVexloDlg::OnCommand);
    tray_->Create(env_.texts ? QString::fromStdString(env_.texts->GetText("KEYBOARD_TRAY_DESC", index)) : QString(),
                  device::kTrayIconDisconnected);
    shownTrayIcon_ = device::kTrayIconDisconnected;
    PostMessage(WM_INIT_DONE, kTagInit);
    SendMessage(WM_LANGUAGE_CHANGED, kTagLang, index);
}

void CVexloDlg::LoadPictures() {
    const QDir folder(env_.programFolder);
    const QSize client = background().isNull() ? size() : background().size();
    for (int i = 0; i < kMainPictureCount; ++i)
        pictures_[size_t(i)] = LoadStatePicture(folder.filePath(kMainPictureFiles[size_t(i)]), client);
    arrowPicture_ = LoadStatePicture(folder.filePath("Skins/Arrow.jpg"), client);
}

void CVexloDlg::PlaceButtons() {
    for (const MainButtonSpec& spec : MainButtons()) {
        auto* button = new CPngButton(this, spec.controlId);
        button->setObjectName(QString::fromStdString(spec.key));
        const auto& l = spec.looks;
        PlaceSkinButton(*button, skinFile(), "BUTTONINFO", spec.key,
                        {pictures_[l[0]], pictures_[l[1]], pictures_[l[2]], pictures_[l[3]], pictures_[l[4]]});
        if (spec.textButton)
            button->SetText(true, 10, kButtonFace, kButtonTextColours, Qt::AlignCenter);
        connect(button, &QAbstractButton::clicked, this, [this, id = spec.controlId] { OnCommand(id); });
        buttons_.insert(spec.controlId, button);
    }
    if (CPngButton* version = Button(IDC_VERSION)) {
        version->SetText(true, 8, "Verdana Unicode MS", kButtonTextColours, Qt::AlignLeft | Qt::AlignVCenter);
        version->setText(QString());
        version->setEnabled(false);
    }
    for (int id : {IDC_FLIP0, 1125, 1126, 1127, 1128})
        if (CPngButton* b = Button(id))
            b->setEnabled(false);
    if (CPngButton* sw = Button(IDC_SWITCH))
        sw->hide();
    for (const ArrowSpec& arrow : kFlipArrows) {
        auto* button = new CPngButton(this, arrow.controlId);
        button->setObjectName(arrow.key);
        PlaceSkinButtonOffset(*button, skinFile(), "BUTTONINFO", arrow.key, "BUTTONINFO2",
                              flipSetting_ ? arrow.upOffsetKey : arrow.downOffsetKey, arrowPicture_);
        button->setEnabled(false);
        buttons_.insert(arrow.controlId, button);
    }
    // The flip buttons place the arrows again whenever they paint in their normal look.
    for (int id : {IDC_FLIP1, IDC_FLIP2})
        if (CPngButton* flip = Button(id))
            flip->SetDrawCallback([this](CPngButton&, bool normalDrawn) {
                if (normalDrawn)
                    PlaceArrows();
            });
}

void CVexloDlg::PlaceArrows() {
    for (const ArrowSpec& arrow : kFlipArrows)
        if (CPngButton* button = Button(arrow.controlId)) {
            const settings::ButtonPlacement p = settings::ReadButtonOffsetPlacement(
                skinFile(), "BUTTONINFO", arrow.key, "BUTTONINFO2",
                flipSetting_ ? arrow.upOffsetKey : arrow.downOffsetKey);
            const QPoint offset(p.cut.x + 1, p.cut.y + 1);
            if (button->imageOffset() != offset)
                button->SetImageOffset(offset.x(), offset.y());
        }
}

void CVexloDlg::PlaceControls() {
    const QDir skins(env_.skinFolder);
    for (const std::string& key : MainControlKeys()) {
        const QString name = QString::fromStdString(key);
        QWidget* w = nullptr;
        const WebButton* web = nullptr;
        for (const WebButton& b : kWebButtons)
            if (name == b.skinKey)
                web = &b;
        if (web) {
            auto* button = new CPngButton(this, web->controlId);
            button->SetStateImages(pictures_[kPicNormal], pictures_[kPicOver], pictures_[kPicDown],
                                   pictures_[kPicDisable], pictures_[kPicNormal]);
            connect(button, &QAbstractButton::clicked, this, [this, url = QUrl(web->address)] {
                if (env_.openUrl)
                    env_.openUrl(url);
            });
            buttons_.insert(web->controlId, button);
            w = button;
        } else if (name.endsWith("Slider")) {
            auto* slider = new ImageSlider(this, name.contains("Light") ? 1178 : 1179);
            slider->SetThumbImage(QImage(skins.filePath(name.contains("Light") ? "0.bmp" : "6.bmp")));
            w = slider;
        } else if (name.endsWith("combox") || name.endsWith("Combo")) {
            auto* combo = new QComboBox(this);
            combo->setEditable(name.endsWith("Combo"));
            w = combo;
        } else if (name.endsWith("Button")) {
            w = new ColourButton(this);
        } else if (name.startsWith("COLOR_")) {
            auto* edit = new QLineEdit(this);
            edit->setAlignment(Qt::AlignCenter);
            edit->setValidator(nullptr);
            w = edit;
        } else {
            auto* label = new QLabel(this);
            if (name == "CONTROL_DengStaPic")
                label->setPixmap(QPixmap(skins.filePath("dengup.bmp")));
            w = label;
        }
        w->setObjectName(name);
        if (name.startsWith("CONTROL_BLFX") && (name.endsWith('2') || name.endsWith('3')))
            MoveSkinControl(*w, skinFile(), "BUTTONINFO", key);
        else if (auto* button = qobject_cast<CPngButton*>(w)) {
            const SkinRect r = PlaceSkinControl(*w, skinFile(), "BUTTONINFO", key);
            button->SetImageOffset(r.x, r.y);
        } else {
            PlaceSkinControl(*w, skinFile(), "BUTTONINFO", key);
        }
        // The lighting panel starts off: only its switch and label show.
        w->setVisible(web || name == "CONTROL_DengStaPic" || name == "CONTROL_DengStatic" ||
                      name == "CONTROL_UsbStatic");
        controls_.insert(name, w);
    }
}

void CVexloDlg::ApplyFlip() {
    for (int id = 1010; id <= 1013; ++id)
        if (CPngButton* b = Button(id))
            b->setEnabled(flipSetting_ == 0);
    for (int id = IDC_D1; id < IDC_D1 + 6; ++id)
        if (CPngButton* b = Button(id))
            b->setEnabled(flipSetting_ == 1);
    if (CPngButton* flip0 = Button(IDC_FLIP0)) {
        const QImage& p = pictures_[flipSetting_ ? kPicOver : kPicNormal];
        flip0->SetStateImages(p, p, p, p, p);
    }
    update();
}

void CVexloDlg::OnLanguageChanged(int index) {
    if (about_)
        about_->OnLanguageChanged(index);
    for (const TextOf& t : kButtonTexts)
        if (CPngButton* b = Button(t.controlId))
            b->setText(Text(t.key, index));
    for (const TextOf& t : kToolTips)
        if (CPngButton* b = Button(t.controlId))
            b->SetToolTip(Text(t.key, index), true);
    for (const LightText& t : kLightLabels)
        if (auto* label = qobject_cast<QLabel*>(controls_.value(t.skinKey)))
            label->setText(env_.texts ? QString::fromStdString(env_.texts->GetLightText(t.textKey, index))
                                      : QString("#Error"));
    if (auto* rgb = qobject_cast<QLabel*>(controls_.value("CONTROL_RGBStatic"))) {
        rgb->setText("RGB");
        rgb->hide();
    }
}

bool CVexloDlg::SendMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
    switch (message) {
    case WM_INIT_DONE:
        if (wParam != kTagInit)
            return false;
        initialised_ = true;
        hide();
        return true;
    case WM_SHOW_MAIN:
        if (wParam != kTagOpen)
            return false;
        OpenMain();
        return true;
    case WM_EXIT_APP:
        if (wParam != kTagKill)
            return false;
        ExitSequence();
        return true;
    case WM_LANGUAGE_CHANGED:
        if (wParam != kTagLang)
            return false;
        OnLanguageChanged(lParam >= 2 || lParam < 0 ? 0 : int(lParam));
        return true;
    case WM_KEYBOARD_REMOVED:
        ReportKeyboardPresence(false);
        return true;
    case WM_PROFILE_SYNC:
        if (wParam != kTagProf)
            return false;
        ReportKeyboardPresence(true);
        return true;
    default:
        return false;
    }
}

void CVexloDlg::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

void CVexloDlg::OnCommand(int id) {
    switch (id) {
    case ID_TRAY_OPEN: OpenMain(); break;
    case ID_TRAY_ABOUT:
    case IDM_ABOUTBOX: OpenAbout(); break;
    case ID_TRAY_EXIT:
    case IDC_CLOSE: ExitSequence(); break;
    case IDC_OK: OnOK(); break;
    case IDC_CANCEL: OnCancel(); break;
    case IDC_MINIMIZE: showMinimized(); break;
    case IDC_HELP:
        if (env_.openHelp)
            env_.openHelp();
        break;
    case IDC_LINK:
        if (env_.openUrl)
            env_.openUrl(link_);
        break;
    case IDC_FLIP1:
    case IDC_FLIP2:
        flipSetting_ = flipSetting_ ? 0 : 1;
        if (env_.store)
            env_.store->WriteProfileInt(settings::kProfilesSection, "Flip", flipSetting_);
        ApplyFlip();
        break;
    default: break;
    }
}

void CVexloDlg::OpenMain() {
    if (!keyboardPresent_.load()) {
        // No owner, empty caption, OK; the window stays hidden.
        if (!noDevicePrompt_) {
            noDevicePrompt_ = new QMessageBox(QMessageBox::NoIcon, QString(),
                                              Text("MAIN_NO_DEVICE_PROMPT", env_.languageIndex ? env_.languageIndex() : 0),
                                              QMessageBox::Ok);
            noDevicePrompt_->setAttribute(Qt::WA_DeleteOnClose);
        }
        noDevicePrompt_->show();
        noDevicePrompt_->raise();
        return;
    }
    if (windowType() == Qt::Tool)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    showNormal();
    raise();
    activateWindow();
}

void CVexloDlg::OpenAbout() {
    if (about_) {
        about_->show();
        about_->raise();
        return;
    }
    about_ = new CAboutDlg(*env_.texts, link_);
    about_->SetHelpHandler(env_.openHelp);
    about_->show();
    about_->OnLanguageChanged(env_.languageIndex ? env_.languageIndex() : 0);
}

void CVexloDlg::ExitSequence() {
    if (exiting_)
        return;
    exiting_ = true;
    hide();
    if (about_)
        delete about_;
    if (noDevicePrompt_)
        noDevicePrompt_->close();
    if (env_.closeInstance)
        env_.closeInstance();
    if (tray_)
        tray_->Remove();
    emit exitRequested();
}

void CVexloDlg::ReportKeyboardPresence(bool attached) {
    keyboardPresent_.store(attached);
    if (!attached)
        hide();
}

void CVexloDlg::RequestTrayIcon(int iconId) {
    SetTrayIcon(iconId);
}

void CVexloDlg::OnKeyboardTimer(int timerId) {
    // The lighting and profile re-reads belong to the configuration session.
    (void)timerId;
}

void CVexloDlg::AskDefaultMatrix() {
    QMessageBox box(QMessageBox::NoIcon, QString(),
                    Text("MAIN_DEFAULT_MATRIX_PROMPT", env_.languageIndex ? env_.languageIndex() : 0),
                    QMessageBox::Ok);
    box.exec();
}

void CVexloDlg::SetTrayIcon(int iconId) {
    if (iconId == shownTrayIcon_)
        return;
    shownTrayIcon_ = iconId;
    if (tray_)
        tray_->SetIcon(iconId);
}

void CVexloDlg::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the system close request hide the window; the program stays in the tray.
    event->ignore();
    if (!exiting_)
        hide();
}

void CVexloDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CBaseDialog::keyPressEvent(event);
    }
}

void CVexloDlg::OnOK() {
    hide();
}

void CVexloDlg::OnCancel() {
    hide();
}

} // namespace vexlo::ui
