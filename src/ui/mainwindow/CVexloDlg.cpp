#include "ui/mainwindow/CVexloDlg.h"

#include "session/ConfigSession.h"
#include "session/FirmwareCheck.h"
#include "settings/SettingsStore.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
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
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace vexlo::ui {
namespace {

// Text colours of the text buttons (platform values 0x00BBGGRR).
const std::array<QColor, 5> kButtonTextColours = { ColourFromBgr(0xFFFFFF), ColourFromBgr(0x0082FF),
    ColourFromBgr(0x049BFF), ColourFromBgr(0x7F7F7F), ColourFromBgr(0xFFFFFF) };
constexpr const char* kButtonFace = "Arial Unicode MS";

struct TextOf {
    int controlId;
    const char* key;
};
constexpr TextOf kButtonTexts[] = { { IDC_PROFILE1, "PROFILE_1" }, { IDC_PROFILE1 + 1, "PROFILE_2" },
    { IDC_PROFILE1 + 2, "PROFILE_3" }, { IDC_MACRO, "PROFILE_MACRO" }, { IDC_DEFAULT, "PROFILE_DEFAULT" },
    { IDC_OK, "PROFILE_OK" }, { IDC_CANCEL, "PROFILE_CANCLE" }, { IDC_APPLY, "PROFILE_APPLY" } };
constexpr TextOf kToolTips[] = { { IDC_MINIMIZE, "MAIN_MINIMIZE_PROMPT" }, { IDC_MENU, "MAIN_MENU_PROMPT" },
    { IDC_CLOSE, "MAIN_CLOSE_PROMPT" } };
struct LightText {
    const char* skinKey;
    const char* textKey;
};
constexpr LightText kLightLabels[] = { { "CONTROL_UsbStatic", "Usb" }, { "CONTROL_DengStatic", "Deng" },
    { "CONTROL_LightStatic", "Light" }, { "CONTROL_BLFXStatic", "FX" }, { "CONTROL_BLFXStatic2", "FX" },
    { "CONTROL_BLFXStatic3", "FX" }, { "CONTROL_SpeedStatic", "Speed" }, { "CONTROL_FYYSStatic", "Color" },
    { "CONTROL_HXysStatic", "Color" }, { "CONTROL_USERysStatic", "Color" },
    { "CONTROL_USERjsStatic", "JColor" }, { "CONTROL_HXsjsStatic", "DC" }, { "CONTROL_FYSJSStatic", "DC" },
    { "CONTROL_USERgjStatic", "Tool" } };

// The seller's pages behind the web buttons 1219-1221.
struct WebButton {
    const char* skinKey;
    int controlId;
    const char* address;
};
constexpr WebButton kWebButtons[] = { { "CONTROL_Network", 1219, "https://vexlo.example.org/" },
    { "CONTROL_Facebook", 1220, "https://vexlo.example.org/community" },
    { "CONTROL_twitter", 1221, "https://vexlo.example.org/news" } };

// Control ids of the lighting panel and the user-mode controls, by skin key. The direction
// images carry the same id in all three layouts.
struct ControlOf {
    const char* skinKey;
    int controlId;
};
constexpr ControlOf kControlIds[] = { { "CONTROL_DengStaPic", 1167 }, { "CONTROL_XGcombox", 1146 },
    { "CONTROL_LightSlider", 1178 }, { "CONTROL_SpeedSlider", 1179 }, { "CONTROL_BLFXLStaPic", 1149 },
    { "CONTROL_BLFXRStaPic", 1150 }, { "CONTROL_BLFXLStaPic2", 1149 }, { "CONTROL_BLFXRStaPic2", 1150 },
    { "CONTROL_BLFXLStaPic3", 1149 }, { "CONTROL_BLFXRStaPic3", 1150 }, { "CONTROL_FYYSButton", 1152 },
    { "CONTROL_FYSJSStaPic", 1175 }, { "CONTROL_HXysButton", 1155 }, { "CONTROL_HXsjsStaPic", 1156 },
    { "CONTROL_HONGPIC", 1194 }, { "CONTROL_HUANGPIC", 1195 }, { "CONTROL_LVPIC", 1196 },
    { "CONTROL_LANPIC", 1197 }, { "CONTROL_umCombo", 1198 }, { "CONTROL_USERysButton", 1160 },
    { "CONTROL_USERjsButton", 1162 }, { "CONTROL_USERgjStaPic1", 1164 }, { "CONTROL_USERgjStaPic2", 1165 },
    { "CONTROL_JDTStatic", 1177 } };

int ControlIdOf(const QString& skinKey)
{
    for (const ControlOf& c : kControlIds)
        if (skinKey == c.skinKey)
            return c.controlId;
    return 0;
}

constexpr int kFirstReportButton[] = { IDC_REPORT1, 1168, 1169, 1170 };

QColor ToQColor(session::Colour c)
{
    return QColor(lighting::RedOf(c), lighting::GreenOf(c), lighting::BlueOf(c));
}

session::Colour FromQColor(const QColor& c)
{
    return lighting::MakeColour(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// "(*.vxl)|*.vxl|(*.*)|*.*||" -> "(*.vxl) (*.vxl);;(*.*) (*.*)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty() && !parts[i + 1].isEmpty())
            out << QString("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    return out.join(";;");
}

} // namespace

CVexloDlg::CVexloDlg(MainWindowEnv env, QWidget* parent)
    : CBaseDialog(kDialogId, parent, env.mainSkinFile, env.skinFolder)
    , env_(std::move(env))
{
    setObjectName("MainWindow");
    // Hidden tool window (no task-bar button) until the first Open.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    SetHelpHandler(env_.openHelp);
    previewTimer_.setInterval(kPreviewIntervalMs);
    connect(&previewTimer_, &QTimer::timeout, this, &CVexloDlg::OnPreviewTimer);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &CVexloDlg::NextProgressFrame);
}

CVexloDlg::~CVexloDlg()
{
    delete about_;
    delete noDevicePrompt_;
}

QString CVexloDlg::Text(const char* key, int index) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, index)) : QString("#Error");
}

QString CVexloDlg::Text(std::string_view key) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, LanguageIndex())) : QString("#Error");
}

int CVexloDlg::LanguageIndex() const
{
    return env_.languageIndex ? env_.languageIndex() : 0;
}

void CVexloDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    setWindowIcon(TrayIconFor(device::kTrayIconDisconnected));
    LoadPictures();
    link_ = QUrl(
        QString::fromStdString(skinFile().GetString("SCREEN", "Link", "https://vexlo.example.org/", 260)));
    if (env_.store)
        flipSetting_ = env_.store->GetProfileInt(settings::kProfilesSection, "Flip", 0) ? 1 : 0;
    PlaceButtons();
    PlaceControls();
    BindLightingControls();
    ApplyFlip();
    const int index = env_.languageIndex ? env_.languageIndex() : 0;
    setWindowTitle(Text("MAIN_CAPTION", index));
    if (CPngButton* help = Button(IDC_HELP))
        help->SetToolTip(Text("MAIN_HELP_PROMPT", index), true);
    tray_ = new CTrayIcon(this);
    connect(tray_, &CTrayIcon::command, this, &CVexloDlg::OnCommand);
    tray_->Create(
        env_.texts ? QString::fromStdString(env_.texts->GetText("KEYBOARD_TRAY_DESC", index)) : QString(),
        device::kTrayIconDisconnected);
    shownTrayIcon_ = device::kTrayIconDisconnected;
    PostMessage(WM_INIT_DONE, kTagInit);
    SendMessage(WM_LANGUAGE_CHANGED, kTagLang, index);
    previewTimer_.start();
}

void CVexloDlg::LoadPictures()
{
    const QDir folder(env_.programFolder);
    const QSize client = background().isNull() ? size() : background().size();
    for (int i = 0; i < kMainPictureCount; ++i)
        pictures_[size_t(i)] = LoadStatePicture(folder.filePath(kMainPictureFiles[size_t(i)]), client);
    arrowPicture_ = LoadStatePicture(folder.filePath("Skins/Arrow.jpg"), client);
}

void CVexloDlg::PlaceButtons()
{
    for (const MainButtonSpec& entry : MainButtons()) {
        auto* button = new CPngButton(this, entry.controlId);
        button->setObjectName(QString::fromStdString(entry.key));
        const auto& l = entry.looks;
        PlaceSkinButton(*button, skinFile(), "BUTTONINFO", entry.key,
            { pictures_[l[0]], pictures_[l[1]], pictures_[l[2]], pictures_[l[3]], pictures_[l[4]] });
        if (entry.textButton)
            button->SetText(true, 10, kButtonFace, kButtonTextColours, Qt::AlignCenter);
        connect(button, &QAbstractButton::clicked, this, [this, id = entry.controlId] { OnCommand(id); });
        buttons_.insert(entry.controlId, button);
    }
    // The profile manager button shows the active profile's name on one line at its bottom.
    if (CPngButton* profiles = Button(IDC_PROFILES)) {
        profiles->SetText(true, 10, kButtonFace, kButtonTextColours, Qt::AlignLeft | Qt::AlignBottom);
        profiles->SetTextMargins(10, 0, 10, 6);
    }
    if (CPngButton* version = Button(IDC_VERSION)) {
        version->SetText(true, 8, "Verdana Unicode MS", kButtonTextColours, Qt::AlignLeft | Qt::AlignVCenter);
        version->setText(QString());
        version->setEnabled(false);
    }
    for (int id : { IDC_FLIP0, 1125, 1126, 1127, 1128 })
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
    for (int id : { IDC_FLIP1, IDC_FLIP2 })
        if (CPngButton* flip = Button(id))
            flip->SetDrawCallback([this](CPngButton&, bool normalDrawn) {
                if (normalDrawn)
                    PlaceArrows();
            });
}

void CVexloDlg::PlaceArrows()
{
    for (const ArrowSpec& arrow : kFlipArrows)
        if (CPngButton* button = Button(arrow.controlId)) {
            const settings::ButtonPlacement p = settings::ReadButtonOffsetPlacement(skinFile(), "BUTTONINFO",
                arrow.key, "BUTTONINFO2", flipSetting_ ? arrow.upOffsetKey : arrow.downOffsetKey);
            const QPoint offset(p.cut.x + 1, p.cut.y + 1);
            if (button->imageOffset() != offset)
                button->SetImageOffset(offset.x(), offset.y());
        }
}

void CVexloDlg::PlaceControls()
{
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
            auto* slider = new ImageSlider(this, ControlIdOf(name));
            slider->SetThumbImage(QImage(skins.filePath(name.contains("Light") ? "0.bmp" : "6.bmp")));
            w = slider;
        } else if (name.endsWith("combox") || name.endsWith("Combo")) {
            auto* combo = new QComboBox(this);
            combo->setEditable(name.endsWith("Combo"));
            w = combo;
        } else if (name.endsWith("Button")) {
            w = new ColourButton(this, ControlIdOf(name));
        } else if (name.startsWith("COLOR_")) {
            // Digits only; a value above 255 is rewritten as 255, a text without a number is
            // left alone. Nothing else reads these boxes.
            auto* edit = new QLineEdit(this);
            edit->setAlignment(Qt::AlignCenter);
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
                static const QRegularExpression digits("^0*([0-9]+)$");
                // By value, not by length: "0001" is 1 and stays as typed.
                const QRegularExpressionMatch number = digits.match(text);
                const QString significant = number.captured(1);
                if (number.hasMatch() && (significant.size() > 3 || significant.toInt() > 255))
                    edit->setText("255");
            });
            w = edit;
        } else {
            auto* label = new QLabel(this);
            if (name == "CONTROL_DengStaPic")
                label->setPixmap(QPixmap(skins.filePath("dengup.bmp")));
            // Picture controls act on a click, as their control id says.
            if (const int id = ControlIdOf(name); id != 0 && id != 1177) {
                label->setProperty("controlId", id);
                label->installEventFilter(this);
            }
            w = label;
        }
        w->setObjectName(name);
        if (name.startsWith("CONTROL_BLFX") && (name.endsWith('2') || name.endsWith('3'))) {
            // The direction controls of the other layouts are the same controls moved: they
            // keep the size of the first layout.
            const SkinRect base
                = settings::ReadControlPlacement(skinFile(), "BUTTONINFO", key.substr(0, key.size() - 1));
            w->resize(base.w, base.h);
            MoveSkinControl(*w, skinFile(), "BUTTONINFO", key);
        } else if (auto* button = qobject_cast<CPngButton*>(w)) {
            const SkinRect r = PlaceSkinControl(*w, skinFile(), "BUTTONINFO", key);
            button->SetImageOffset(r.x, r.y);
        } else {
            PlaceSkinControl(*w, skinFile(), "BUTTONINFO", key);
        }
        // The lighting panel starts off: only its switch and label show.
        w->setVisible(web || name == "CONTROL_DengStaPic" || name == "CONTROL_DengStatic"
            || name == "CONTROL_UsbStatic");
        controls_.insert(name, w);
    }
}

void CVexloDlg::ApplyFlip()
{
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

void CVexloDlg::OnLanguageChanged(int index)
{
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

bool CVexloDlg::SendMessage(uint32_t message, uint32_t wParam, int64_t lParam)
{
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
        if (keyboardPresent_.load() && !firmwareChecked_) {
            firmwareChecked_ = true;
            RunFirmwareCheck();
        }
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
        if (session_) {
            session_->OnKeyboardRemoved();
            RefreshFromSession();
        }
        return true;
    case WM_PROFILE_SYNC:
        if (wParam != kTagProf)
            return false;
        ReportKeyboardPresence(true);
        if (session_) {
            session_->OnProfileSync();
            RefreshFromSession();
        }
        return true;
    default:
        return false;
    }
}

void CVexloDlg::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void CVexloDlg::OnCommand(int id)
{
    switch (id) {
    case ID_TRAY_OPEN:
        OpenMain();
        break;
    case ID_TRAY_ABOUT:
    case IDM_ABOUTBOX:
        OpenAbout();
        break;
    case ID_TRAY_EXIT:
    case IDC_CLOSE:
        ExitSequence();
        break;
    case IDC_OK:
        OnOK();
        break;
    case IDC_CANCEL:
        OnCancel();
        break;
    case IDC_MINIMIZE:
        showMinimized();
        break;
    case IDC_HELP:
        if (env_.openHelp)
            env_.openHelp();
        break;
    case IDC_LINK:
        if (env_.openUrl)
            env_.openUrl(link_);
        break;
    case IDC_PROFILE1:
    case IDC_PROFILE1 + 1:
    case IDC_PROFILE1 + 2:
        if (session_) {
            session_->OnProfileButton(id - IDC_PROFILE1);
            RefreshFromSession();
        }
        break;
    case IDC_APPLY:
        if (session_) {
            session_->ApplyChanges();
            RefreshFromSession();
        }
        break;
    case IDC_DEFAULT:
        if (session_) {
            session_->ResetProfileToDefault();
            RefreshFromSession();
        }
        break;
    case IDC_MENU:
        OpenButtonMenu();
        break;
    case ID_MENU_BACKUP:
        if (session_ && session_->Backup() == session::BackupResult::WriteFailed)
            ShowMessage(settings::textkey::MAIN_PROMPT_BACKUP_FAILED);
        break;
    case ID_MENU_RESTORE:
        if (session_) {
            const session::RestoreResult restored = session_->Restore();
            RefreshFromSession();
            if (restored == session::RestoreResult::KeyboardFailed
                || restored == session::RestoreResult::MacrosTooLong)
                ShowMessage(settings::textkey::MAIN_PROMPT_RESTORE_PENDING);
        }
        break;
    case IDC_FLIP1:
    case IDC_FLIP2:
        flipSetting_ = flipSetting_ ? 0 : 1;
        if (env_.store)
            env_.store->WriteProfileInt(settings::kProfilesSection, "Flip", flipSetting_);
        ApplyFlip();
        break;
    default:
        for (int k = 0; k < 4; ++k)
            if (id == kFirstReportButton[k] && session_) {
                session_->OnReportRateButton(k);
                RefreshFromSession();
                return;
            }
        OnLightingCommand(id);
        break;
    }
}

void CVexloDlg::OpenMain()
{
    if (!keyboardPresent_.load()) {
        // No owner, empty caption, OK; the window stays hidden.
        if (!noDevicePrompt_) {
            noDevicePrompt_ = new QMessageBox(QMessageBox::NoIcon, QString(),
                Text("MAIN_NO_DEVICE_PROMPT", env_.languageIndex ? env_.languageIndex() : 0),
                QMessageBox::Ok);
            noDevicePrompt_->setTextFormat(Qt::PlainText);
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

void CVexloDlg::OpenAbout()
{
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

void CVexloDlg::ExitSequence()
{
    if (exiting_)
        return;
    exiting_ = true;
    hide();
    if (about_)
        delete about_;
    if (noDevicePrompt_)
        noDevicePrompt_->close();
    previewTimer_.stop();
    progressTimer_.stop();
    if (env_.closeInstance)
        env_.closeInstance();
    if (tray_)
        tray_->Remove();
    emit exitRequested();
}

void CVexloDlg::ReportKeyboardPresence(bool attached)
{
    keyboardPresent_.store(attached);
    if (!attached)
        hide();
}

void CVexloDlg::RequestTrayIcon(int iconId)
{
    SetTrayIcon(iconId);
}

void CVexloDlg::OnKeyboardTimer(int timerId)
{
    if (!session_)
        return;
    if (timerId == device::kTimerLightingChanged)
        session_->OnKeyboardLightingChanged();
    else if (timerId == device::kTimerProfileChanged)
        session_->OnKeyboardProfileChanged();
    else
        return;
    RefreshFromSession();
}

void CVexloDlg::AskDefaultMatrix()
{
    QMessageBox box(QMessageBox::NoIcon, QString(),
        Text("MAIN_DEFAULT_MATRIX_PROMPT", env_.languageIndex ? env_.languageIndex() : 0), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CVexloDlg::SetTrayIcon(int iconId)
{
    if (iconId == shownTrayIcon_)
        return;
    shownTrayIcon_ = iconId;
    if (tray_)
        tray_->SetIcon(iconId);
}

bool CVexloDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant id = watched->property("controlId");
        if (id.isValid()) {
            OnCommand(id.toInt());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == Control("CONTROL_XGcombox")) {
        // The arrow keys do not change the lighting mode while its list has the focus.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            break;
        }
    }
    return CBaseDialog::eventFilter(watched, event);
}

void CVexloDlg::closeEvent(QCloseEvent* event)
{
    // Alt+F4 and the system close request hide the window; the program stays in the tray.
    event->ignore();
    if (!exiting_)
        hide();
}

void CVexloDlg::keyPressEvent(QKeyEvent* event)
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

void CVexloDlg::OnOK()
{
    if (session_) {
        session_->ApplyChanges();
        RefreshFromSession();
    }
    hide();
}

void CVexloDlg::OnCancel()
{
    hide();
}

// --- Session bindings -----------------------------------------------------------------------

void CVexloDlg::AttachSession(session::ConfigSession* session, device::DeviceLink* link)
{
    session_ = session;
    deviceLink_ = link;
    shownKeys_.clear();
    if (session_)
        RefreshFromSession();
}

void CVexloDlg::BindLightingControls()
{
    if (auto* modes = qobject_cast<QComboBox*>(Control("CONTROL_XGcombox"))) {
        modes->installEventFilter(this);
        connect(modes, &QComboBox::activated, this, [this](int index) {
            if (!session_)
                return;
            session_->OnModeSelected(index);
            RefreshFromSession();
        });
    }
    for (const char* key : { "CONTROL_LightSlider", "CONTROL_SpeedSlider" })
        if (auto* slider = qobject_cast<ImageSlider*>(Control(key)))
            connect(slider, &ImageSlider::sliderPosition, this, [this](uint32_t id, int position) {
                if (!session_)
                    return;
                session_->OnSliderPosition(int(id), position);
                RefreshFromSession();
            });
    for (const char* key :
        { "CONTROL_FYYSButton", "CONTROL_HXysButton", "CONTROL_USERysButton", "CONTROL_USERjsButton" })
        if (auto* button = qobject_cast<ColourButton*>(Control(key)))
            connect(button, &ColourButton::colourChosen, this, [this](int id, const QColor& colour) {
                if (!session_)
                    return;
                if (id == 1160)
                    session_->OnPaintColourChosen(FromQColor(colour));
                else if (id == 1162)
                    session_->OnBaseColourChosen(FromQColor(colour));
                else
                    session_->OnColourChosen(FromQColor(colour));
                RefreshFromSession();
            });
    if (auto* userModes = qobject_cast<QComboBox*>(Control("CONTROL_umCombo"))) {
        connect(userModes, &QComboBox::activated, this, [this](int index) {
            if (!session_)
                return;
            session_->OnUserModeSelected(index);
            RefreshFromSession();
        });
        if (QLineEdit* edit = userModes->lineEdit())
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                if (!session_)
                    return;
                session_->OnUserModeRenamed(edit->text().toStdString());
                RefreshFromSession();
            });
    }
}

void CVexloDlg::OnLightingCommand(int id)
{
    if (!session_)
        return;
    switch (id) {
    case 1167:
        session_->OnLightingPanelSwitch();
        break;
    case 1149:
        session_->OnDirectionClicked(lighting::kDirectionForward);
        break;
    case 1150:
        session_->OnDirectionClicked(lighting::kDirectionBackward);
        break;
    case 1156:
    case 1175:
        session_->OnMulticolourToggled();
        break;
    case 1194:
    case 1195:
    case 1196:
    case 1197:
        session_->OnFourColourChosen(id - 1194);
        break;
    case 1164:
        session_->OnToolChosen(0);
        break;
    case 1165:
        session_->OnToolChosen(1);
        break;
    default:
        if (session_->KeyButton(id) == nullptr)
            return;
        // OpenEditor: the composite key editor belongs to a later step.
        session_->OnKeyButtonClicked(id);
        break;
    }
    RefreshFromSession();
}

void CVexloDlg::RefreshFromSession()
{
    if (!session_)
        return;
    const int pressed = session_->PressedProfileButton();
    for (int n = 0; n < 3; ++n)
        if (CPngButton* b = Button(IDC_PROFILE1 + n))
            b->SetSelected(pressed == n);
    if (CPngButton* apply = Button(IDC_APPLY))
        apply->setEnabled(session_->ApplyEnabled());
    if (CPngButton* profiles = Button(IDC_PROFILES)) {
        profiles->setText(QString::fromStdString(session_->ProfileButtonCaption()));
        profiles->SetToolTip(QString::fromStdString(session_->ProfileButtonToolTip()),
            !session_->ProfileButtonToolTip().empty());
    }
    const int rate = session_->Lighting().reportRateButton;
    for (int k = 0; k < 4; ++k)
        if (CPngButton* b = Button(kFirstReportButton[k]))
            b->SetSelected(rate == k);
    RefreshLighting();
    RefreshKeyButtons();
}

void CVexloDlg::SetPicture(const char* skinKey, const std::string& file)
{
    auto* label = qobject_cast<QLabel*>(Control(skinKey));
    if (!label)
        return;
    const QString name = QString::fromStdString(file);
    auto it = skinPictures_.find(name);
    if (it == skinPictures_.end())
        it = skinPictures_.insert(name, QPixmap(QDir(env_.skinFolder).filePath(name)));
    if (label->pixmap().cacheKey() != it->cacheKey())
        label->setPixmap(*it);
}

void CVexloDlg::SetVisible(const QString& skinKey, bool visible)
{
    if (QWidget* w = Control(skinKey))
        w->setVisible(visible);
}

void CVexloDlg::RefreshLighting()
{
    const session::LightingView& v = session_->Lighting();
    const session::LightingControlsVisible& on = v.visible;
    SetPicture("CONTROL_DengStaPic", v.panelImage);

    if (auto* modes = qobject_cast<QComboBox*>(Control("CONTROL_XGcombox"))) {
        QStringList items;
        for (const std::string& item : v.modeItems)
            items << QString::fromStdString(item);
        QStringList shown;
        for (int i = 0; i < modes->count(); ++i)
            shown << modes->itemText(i);
        const QSignalBlocker block(modes);
        if (shown != items) {
            modes->clear();
            modes->addItems(items);
        }
        modes->setCurrentIndex(v.modeSelection);
    }
    SetVisible("CONTROL_XGcombox", on.modeList);

    for (const char* key : { "CONTROL_LightStatic", "CONTROL_LightSlider" })
        SetVisible(key, on.brightness);
    for (const char* key : { "CONTROL_SpeedStatic", "CONTROL_SpeedSlider" })
        SetVisible(key, on.speed);
    const QDir skins(env_.skinFolder);
    if (auto* slider = qobject_cast<ImageSlider*>(Control("CONTROL_LightSlider"))) {
        slider->SetPosition(v.brightnessPosition);
        slider->SetThumbImage(QImage(skins.filePath(QString::fromStdString(v.brightnessThumb))));
    }
    if (auto* slider = qobject_cast<ImageSlider*>(Control("CONTROL_SpeedSlider"))) {
        slider->SetPosition(v.speedPosition);
        slider->SetThumbImage(QImage(skins.filePath(QString::fromStdString(v.speedThumb))));
    }

    // Direction: the variant of the layout shows, the other two hide.
    for (const char* suffix : { "", "2", "3" }) {
        const bool shown = on.direction && v.directionLayoutSuffix == suffix;
        const QString s(suffix);
        SetVisible("CONTROL_BLFXStatic" + s, shown);
        SetVisible("CONTROL_BLFXLStaPic" + s, shown);
        SetVisible("CONTROL_BLFXRStaPic" + s, shown);
        if (shown) {
            SetPicture(("CONTROL_BLFXLStaPic" + std::string(suffix)).c_str(), v.directionImage255);
            SetPicture(("CONTROL_BLFXRStaPic" + std::string(suffix)).c_str(), v.directionImage0);
        }
    }

    const QColor colour = ToQColor(v.colour);
    for (const char* key :
        { "CONTROL_FYYSStatic", "CONTROL_FYYSButton", "CONTROL_FYSJSStaPic", "CONTROL_FYSJSStatic" })
        SetVisible(key, on.colourGroupA);
    for (const char* key :
        { "CONTROL_HXysStatic", "CONTROL_HXysButton", "CONTROL_HXsjsStaPic", "CONTROL_HXsjsStatic" })
        SetVisible(key, on.colourGroupB);
    for (const char* key : { "CONTROL_FYYSButton", "CONTROL_HXysButton" })
        if (auto* button = qobject_cast<ColourButton*>(Control(key)))
            button->SetColour(colour);
    SetPicture("CONTROL_FYSJSStaPic", v.multicolourImage);
    SetPicture("CONTROL_HXsjsStaPic", v.multicolourImage);

    const char* fourKeys[] = { "CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC", "CONTROL_LANPIC" };
    for (size_t i = 0; i < 4; ++i) {
        SetVisible(fourKeys[i], on.fourColour);
        SetPicture(fourKeys[i], v.fourColourImages[i]);
    }

    for (const char* key : { "CONTROL_umCombo", "CONTROL_USERysStatic", "CONTROL_USERysButton",
             "CONTROL_USERjsStatic", "CONTROL_USERjsButton", "CONTROL_USERgjStatic", "CONTROL_USERgjStaPic1",
             "CONTROL_USERgjStaPic2" })
        SetVisible(key, on.userMode);
    if (auto* userModes = qobject_cast<QComboBox*>(Control("CONTROL_umCombo"))) {
        const QSignalBlocker block(userModes);
        QStringList names;
        for (const std::string& name : v.userModeNames)
            names << QString::fromStdString(name);
        QStringList shown;
        for (int i = 0; i < userModes->count(); ++i)
            shown << userModes->itemText(i);
        if (shown != names) {
            userModes->clear();
            userModes->addItems(names);
        }
        userModes->setCurrentIndex(v.userModeIndex);
    }
    if (auto* paint = qobject_cast<ColourButton*>(Control("CONTROL_USERysButton")))
        paint->SetColour(ToQColor(v.paintColour));
    if (auto* base = qobject_cast<ColourButton*>(Control("CONTROL_USERjsButton")))
        base->SetColour(ToQColor(v.baseColour));
    SetPicture("CONTROL_USERgjStaPic1", v.tool0Image);
    SetPicture("CONTROL_USERgjStaPic2", v.tool1Image);
}

void CVexloDlg::RefreshKeyButtons()
{
    if (!session_)
        return;
    const auto& keys = session_->KeyButtons();
    if (shownKeys_.size() != keys.size()) {
        session::KeyButtonView unknown;
        unknown.controlId = -1; // nothing shown yet: every field is set on the first pass
        shownKeys_.assign(keys.size(), unknown);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const session::KeyButtonView& k = keys[i];
        session::KeyButtonView& shown = shownKeys_[i];
        CPngButton* b = Button(k.controlId);
        if (!b)
            continue;
        if (shown.controlId != k.controlId || shown.overlayOn != k.overlayOn
            || shown.overlayColour != k.overlayColour || shown.overlayBlend != k.overlayBlend)
            b->SetBorderMode(ToQColor(k.overlayColour), k.overlayBlend, k.overlayOn);
        if (shown.controlId != k.controlId || shown.checked != k.checked)
            b->SetSelected(k.checked);
        if (shown.controlId != k.controlId || shown.toolTip != k.toolTip)
            b->SetToolTip(QString::fromStdString(k.toolTip), !k.toolTip.empty());
        shown = k;
    }
}

void CVexloDlg::OpenButtonMenu()
{
    QMenu menu(this);
    menu.addAction(Text("MENU_1"), this, [this] { OnCommand(ID_MENU_RESTORE); });
    menu.addAction(Text("MENU_2"), this, [this] { OnCommand(ID_MENU_BACKUP); });
    menu.exec(QCursor::pos());
}

void CVexloDlg::RunFirmwareCheck()
{
    if (!deviceLink_)
        return;
    session::FirmwareCheckSettings settings;
    settings.updaterFolder = env_.helpFolder.toStdString();
    session::CheckFirmwareVersion(*deviceLink_, *this, settings);
}

void CVexloDlg::OnPreviewTimer()
{
    if (!session_)
        return;
    session_->PreviewTick();
    RefreshKeyButtons();
}

void CVexloDlg::NextProgressFrame()
{
    SetPicture("CONTROL_JDTStatic", "jdt" + std::to_string(progressFrame_ + 1) + ".bmp");
    progressFrame_ = (progressFrame_ + 1) % 10;
}

// --- SessionPrompts -------------------------------------------------------------------------

bool CVexloDlg::AskYesNo(std::string_view textKey)
{
    QMessageBox box(
        QMessageBox::Question, windowTitle(), Text(textKey), QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CVexloDlg::ShowMessage(std::string_view textKey, std::string_view argument, bool topmost)
{
    QString text = Text(textKey);
    if (!argument.empty() && env_.texts)
        text = QString::fromStdString(
            settings::FormatWithString(env_.texts->GetText(textKey, LanguageIndex()), argument));
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    // The argument (a file path) and the texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

std::optional<std::filesystem::path> CVexloDlg::ChooseFile(const session::FileChoice& choice)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(
        choice.kind == session::FileChoice::Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(
        choice.kind == session::FileChoice::Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(choice.filter));
    dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.overwritePrompt);
    const QString initial = QString::fromStdString(choice.initialName);
    if (!initial.isEmpty() && !initial.startsWith('*'))
        dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

bool CVexloDlg::AskOkCancel(std::string_view text, std::string_view caption)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(std::string(caption)),
        QString::fromStdString(std::string(text)), QMessageBox::Ok | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

void CVexloDlg::StartProgram(const session::ProgramStart& program)
{
    // The program and its parameters go to the system as separate arguments: nothing in
    // them is read by a shell.
    QProcess::startDetached(QString::fromStdString(program.file.string()),
        QProcess::splitCommand(QString::fromStdString(program.parameters)),
        QString::fromStdString(program.workingFolder.string()));
}

void CVexloDlg::ExitProgram(int exitCode)
{
    exitCode_ = exitCode;
    ExitSequence();
}

void CVexloDlg::ShowProgress(bool shown)
{
    SetVisible("CONTROL_JDTStatic", shown);
    if (shown) {
        progressFrame_ = 0;
        NextProgressFrame();
        progressTimer_.start();
        if (QWidget* w = Control("CONTROL_JDTStatic"))
            w->repaint();
    } else {
        progressTimer_.stop();
    }
}

void CVexloDlg::CloseEditingDialogs()
{
    if (about_)
        about_->close();
}

} // namespace vexlo::ui
