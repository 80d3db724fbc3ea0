// SPDX-License-Identifier: GPL-3.0-or-later
// The language menu and the window's texts in every language, used as a person does.
#include "BoundWindow.h"
#include "ProgramLook.h"

#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/autoprofile/AutoProfileRuleEditor.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/common/LanguageMenu.h"
#include "ui/keyeditor/CompositeControls.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/profiles/CVexlo_DlgProfile.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinCaptions.h"
#include "ui/tray/CTrayIcon.h"
#include "ui/widgets/FittedText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

namespace vexlo::ui {
namespace {

class LanguageWindow : public BoundWindow {
protected:
    LanguageWindow()
    {
        languageIndex_ = [this] { return language_ ? language_->GetLanguageIndex() : 0; };
        configureEnv_ = [this](MainWindowEnv& env) {
            env.chosenLanguage = [this] { return language_->ChosenLanguageId(); };
            env.chooseLanguage = [this](uint32_t id) { return language_->ChooseLanguage(id); };
            env.chooseLanguageError = [this] {
                return std::pair { language_->StoreFile(), language_->WriteError() };
            };
        };
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(key_.OpenOrCreate(
            std::filesystem::path(folder_.path().toStdString()) / "language.ini", settings::kProgramKeyPath));
        language_ = std::make_unique<settings::LanguageSettings>(key_, [this] { return desktop_; });
        BoundWindow::SetUp();
    }

    QStringList Items()
    {
        QStringList items;
        for (QAction* action : window_->languageMenu().actions())
            if (!action->isSeparator())
                items << action->text() + (action->isChecked() ? " *" : "");
        return items;
    }

    // Opens the language menu and clicks the item that reads `item`.
    void Choose(const QString& item)
    {
        LanguageMenu& menu = window_->languageMenu();
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions())
            if (action->text() == item)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << item.toStdString();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(chosen).center());
        QCoreApplication::processEvents();
    }

    QString TrayItem(int position) const
    {
        return window_->tray()->menu()->actions().value(position)->text();
    }

    settings::RegistryKey key_;
    std::unique_ptr<settings::LanguageSettings> language_;
    uint16_t desktop_ = 0x0409;
};

TEST_F(LanguageWindow, TheMenuListsEveryInstalledLanguageByItsOwnName)
{
    EXPECT_EQ(Items(),
        QStringList({ "System language *", "English", "Deutsch", "Français", "Español", "Italiano",
            "Português (Brasil)", "Polski", "Русский", "简体中文", "日本語", "한국어" }));
    EXPECT_EQ(window_->languageMenu().title(), "Language");
    EXPECT_TRUE(window_->tray()->menu()->actions().contains(window_->languageMenu().menuAction()));
}

TEST_F(LanguageWindow, AChosenLanguageShowsAtOnceIsKeptAndSystemLanguageFollowsTheDesktopAgain)
{
    Attach();
    Choose("Deutsch");
    EXPECT_EQ(key_.QueryDword(settings::kLanguageIdValue), 0x0407u);
    EXPECT_EQ(window_->windowTitle(), "Vexlo"); // one program name in every language
    EXPECT_EQ(window_->Button(IDC_APPLY)->text(), "Anwenden");
    EXPECT_EQ(TrayItem(0), "Öffnen");
    EXPECT_EQ(window_->languageMenu().title(), "Sprache");
    EXPECT_TRUE(Items().contains("Deutsch *"));
    auto* modes = qobject_cast<QComboBox*>(window_->Control("CONTROL_XGcombox"));
    ASSERT_NE(modes, nullptr);
    EXPECT_NE(modes->findText("Statisch"), -1) << "the session's mode names follow";
    EXPECT_EQ(modes->findText("Static"), -1);
    // Names read out by screen readers follow too.
    EXPECT_EQ(window_->Button(IDC_HELP)->accessibleName(), "Hilfe");
    EXPECT_EQ(window_->Button(1058)->accessibleName(), "A, Werksfunktion"); // the A key
    EXPECT_EQ(modes->accessibleName(), "Beleuchtungsmodus");
    // The cards' names are texts of the language, not of the pictures.
    ASSERT_NE(window_->captions(), nullptr);
    EXPECT_EQ(window_->captions()->Caption("CARD_KEYBOARD")->text(), "TASTATUR");
    EXPECT_EQ(window_->captions()->Caption("CARD_LIGHTING")->text(), "BELEUCHTUNG");
    EXPECT_EQ(window_->autoProfile().TrayAction().text(), "Automatischer Profilwechsel");
    // Qt's own texts (the buttons of the window's questions) follow too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Ja");
    window_->autoProfile().OpenRules();
    ASSERT_NE(window_->autoProfile().Dialog(), nullptr);
    EXPECT_EQ(window_->autoProfile().Dialog()->windowTitle(), "Automatischer Profilwechsel");
    EXPECT_EQ(window_->autoProfile().Dialog()->SwitchingBox().text(),
        "Profil der Tastatur je nach Anwendung im Fokus wechseln");

    desktop_ = 0x0419;
    Choose("Systemsprache");
    EXPECT_EQ(key_.QueryDword(settings::kLanguageIdValue), 0u);
    EXPECT_EQ(window_->windowTitle(), "Vexlo");
    EXPECT_EQ(TrayItem(0), "Открыть");
    EXPECT_TRUE(Items().contains("Язык системы *"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
}

// A choice that cannot be stored says why, with the settings file's path, and changes nothing.
TEST_F(LanguageWindow, AChoiceThatCannotBeStoredSaysItsCause)
{
    const std::filesystem::path store = std::filesystem::path(folder_.path().toStdString()) / "language.ini";
    std::filesystem::remove(store);
    std::filesystem::create_directory(store);
    QString said;
    int answered = 0;
    AnswerNextModal(
        [&said](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            ClickBoxButton(w, QMessageBox::Ok);
        },
        &answered);
    Choose("Deutsch");
    EXPECT_EQ(answered, 1) << "the menu did nothing at all";
    EXPECT_EQ(said.toStdString().rfind("The setting was not saved: There is a folder where the file ", 0), 0u)
        << said.toStdString();
    EXPECT_EQ(window_->Button(IDC_APPLY)->text(), "Apply");
}

// Room a title bar keeps for the window's icon and its buttons.
constexpr int kTitleBarControls = 130;

// The texts of `root` that do not fit where they are shown: skinned texts cut at the
// smallest readable type, Qt labels and buttons narrower than their text, column titles
// narrower than their section, and a window title longer than a title bar shows.
QStringList UnfitTexts(QWidget& root)
{
    QStringList unfit;
    if (root.isWindow()) {
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        titleFont.setPointSize(10);
        if (QFontMetrics(titleFont).horizontalAdvance(root.windowTitle()) > root.width() - kTitleBarControls)
            unfit << "title: " + root.windowTitle();
    }
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->width() <= 1 || !w->isVisibleTo(&root) || w->window() != &root)
            continue;
        auto* button = qobject_cast<CPngButton*>(w);
        auto* fitted = qobject_cast<FittedLabel*>(w);
        auto* box = qobject_cast<FittedCheckBox*>(w);
        if (button || fitted || box) {
            w->grab();
            if (button && button->textElided())
                unfit << "cut: " + button->text();
            if (fitted && fitted->elided())
                unfit << "cut: " + fitted->text();
            if (box && box->elided())
                unfit << "cut: " + box->text();
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty()
            && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text())
            && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            unfit << "label: " + label->text();
        if (auto* plain = qobject_cast<QAbstractButton*>(w);
            plain && !plain->text().isEmpty() && plain->sizeHint().width() > plain->width())
            unfit << "button: " + plain->text();
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal)
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
                    unfit << "column: " + header->model()->headerData(i, Qt::Horizontal).toString();
    }
    return unfit;
}

TEST_F(LanguageWindow, EveryTextFitsInEveryDialogInEveryLanguage)
{
    const ProgramLook look;
    Attach();
    window_->show();
    // Every dialog is made and shown once; the language then changes under them all.
    window_->OnCommand(IDC_PROFILES);
    CVexlo_DlgProfile& manager = window_->profileManager().Dialog();
    ASSERT_TRUE(manager.isVisible());
    window_->OnCommand(ID_TRAY_ABOUT);
    ASSERT_NE(window_->aboutBox(), nullptr);
    window_->autoProfile().OpenRules();
    AutoProfileDialog* rules = window_->autoProfile().Dialog();
    ASSERT_NE(rules, nullptr);
    rules->show();
    constexpr int kKeyAButton = 1058;
    QTest::mouseClick(window_->Button(kKeyAButton), Qt::LeftButton);
    Vexlo_DlgComposite* keyEditor = window_->keyEditor();
    ASSERT_TRUE(keyEditor->isVisible());
    const std::vector<std::pair<QWidget*, const char*>> dialogs
        = { { window_.get(), "main window" }, { keyEditor, "key editor" }, { &manager, "profile manager" },
              { window_->aboutBox(), "about" }, { rules, "automatic switching" } };

    QStringList failures;
    for (int index = 0; index < settings::kSupportedLanguageCount; ++index) {
        ASSERT_TRUE(language_->ChooseLanguage(settings::kSupportedLanguages[index]));
        ASSERT_TRUE(window_->SendMessage(WM_LANGUAGE_CHANGED, kTagLang, index));
        // The toolkit's own texts change with the language change event, the layouts after.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        const QString language = QString::fromStdString(texts_->LanguageFile(index).stem().string());
        // The key editor's pages one by one: a page's controls are shown only on it.
        for (const int page : { composite::kSingleKeyPage, composite::kMouseMode, composite::kKeyboardMode,
                 composite::kMediaPage, composite::kFunctionPage, composite::kMacroPage }) {
            QWidget* control = keyEditor->Control(page);
            ASSERT_NE(control, nullptr) << page;
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
            for (const QString& text : UnfitTexts(*keyEditor))
                failures << language + " key editor: " + text;
        }
        // The rule editor takes the language it was opened in.
        rules->Add();
        AutoProfileRuleEditor* editor = rules->Editor();
        ASSERT_NE(editor, nullptr);
        editor->show();
        QCoreApplication::processEvents();
        for (const QString& text : UnfitTexts(*editor))
            failures << language + " rule editor: " + text;
        editor->reject();
        for (const auto& [dialog, name] : dialogs)
            if (dialog != keyEditor)
                for (const QString& text : UnfitTexts(*dialog))
                    failures << language + " " + name + ": " + text;
    }
    failures.removeDuplicates();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

TEST(FittedText, ShrinksToTheFloorThenCutsWithAToolTipOfTheWholeText)
{
    TestApp();
    QFont font("DejaVu Sans");
    font.setPointSize(10);
    const QString text = "Geschwindigkeit";
    const int full = QFontMetrics(font).horizontalAdvance(text);

    FittedText fit = FitText(text, font, QSize(full + 2, 40), false);
    EXPECT_EQ(fit.font.pointSizeF(), 10.0);
    EXPECT_EQ(fit.text, text);

    fit = FitText(text, font, QSize(full * 85 / 100, 40), false);
    EXPECT_LT(fit.font.pointSizeF(), 10.0);
    EXPECT_GE(fit.font.pointSizeF(), kMinFittedPointSize);
    EXPECT_EQ(fit.text, text) << "a smaller type, the whole word";
    EXPECT_FALSE(fit.elided);

    fit = FitText(text, font, QSize(full / 3, 40), false);
    EXPECT_EQ(fit.font.pointSizeF(), kMinFittedPointSize);
    EXPECT_TRUE(fit.elided);
    EXPECT_TRUE(fit.text.endsWith(QChar(0x2026))) << fit.text.toStdString();

    FittedLabel label;
    label.setFont(font);
    label.setText(text);
    label.resize(full / 3, 30);
    label.grab();
    EXPECT_TRUE(label.elided());
    EXPECT_EQ(label.toolTip(), text);
    label.resize(full + 10, 30);
    label.grab();
    EXPECT_FALSE(label.elided());
    EXPECT_EQ(label.toolTip(), "") << "the tool tip it set goes with the cut";

    CPngButton button;
    button.SetText(true, 10, "DejaVu Sans", { Qt::white, Qt::white, Qt::white, Qt::gray, Qt::white });
    button.setText(text);
    button.SetToolTip("Speed of the effect", true);
    button.resize(full / 3, 30);
    button.grab();
    EXPECT_TRUE(button.textElided());
    EXPECT_EQ(button.ShownToolTip(), text + "\nSpeed of the effect");
}

TEST(FittedText, WrappedTextShrinksBeforeItIsCut)
{
    TestApp();
    QFont font("DejaVu Sans");
    font.setPointSize(10);
    const QString text = "Drücken Sie die Taste, die diese Taste senden soll.";
    const QSize box(160, QFontMetrics(font).lineSpacing() * 2);
    FittedText fit = FitText(text, font, box, true);
    EXPECT_LT(fit.font.pointSizeF(), 10.0);
    EXPECT_FALSE(fit.elided);
    fit = FitText(text, font, QSize(60, QFontMetrics(font).lineSpacing()), true);
    EXPECT_TRUE(fit.elided);
    EXPECT_TRUE(fit.text.endsWith(QChar(0x2026)));
}

} // namespace
} // namespace vexlo::ui
