// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/WindowPrompts.h"

#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace vexlo::ui {

namespace {

// Longest decimal argument read as an integer; more digits would not fit a long long.
constexpr std::size_t kMaxIntegerDigits = 18;

} // namespace

// Answers the session's requests with modal boxes, file dialogs and started programs, and passes
// exit, progress and dialog closing to handlers the window sets. Box texts given by key go through
// Text or TextWith, which ask for the language on each call, so a language switch shows in the
// next box. Every box is set to plain text before it runs. ChooseFile turns the session's filter
// into Qt's form here and remembers the chosen folder for the next dialog.
QString QtFileFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Parts are read in pairs; a last part without a partner is dropped. "Profiles|*.vxl||" splits
    // into "Profiles", "*.vxl" and two empty parts, and the empty pair is skipped below.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() || parts[i + 1].isEmpty())
            continue;
        // Qt separates the patterns of one filter with spaces: "*.a;*.b" becomes "*.a *.b".
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        // The description is compared with the converted patterns, so one that ends in "(*.a;*.b)"
        // still gets "(*.a *.b)" appended. Both arguments go into one arg call, which keeps a "%2"
        // within the description from being replaced.
        out << (parts[i].endsWith('(' + patterns + ')') ? parts[i]
                                                        : QString("%1 (%2)").arg(parts[i], patterns));
    }
    return out.join(";;");
}

WindowPrompts::WindowPrompts(QWidget* owner, const settings::Texts* texts, std::function<int()> languageIndex)
    : owner_(owner)
    , texts_(texts)
    , languageIndex_(std::move(languageIndex))
{
}

int WindowPrompts::LanguageIndex() const
{
    // Without a callback the first language, index 0, is used.
    return languageIndex_ ? languageIndex_() : 0;
}

QString WindowPrompts::Text(std::string_view key) const
{
    return texts_ ? QString::fromStdString(texts_->GetText(key, LanguageIndex())) : QString("#Error");
}

bool AskYesNoOver(QWidget* owner, const QString& question)
{
    // Without an owner the box has no title and no parent.
    QMessageBox box(QMessageBox::Question, owner ? owner->windowTitle() : QString(), question,
        QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    // Any result other than Yes, closing the box included, counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

bool WindowPrompts::AskYesNo(std::string_view textKey, std::string_view argument)
{
    return AskYesNoOver(owner_, TextWith(textKey, argument));
}

ExitChoice WindowPrompts::AskApplyBeforeExit()
{
    QMessageBox box(QMessageBox::Question, owner_ ? owner_->windowTitle() : QString(),
        Text(settings::textkey::EXIT_PENDING_PROMPT),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Cancel);
    // Only an explicit Yes or No lets the exit go on; Cancel and closing the box both land in the
    // default case, so the program stays.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return ExitChoice::ApplyFirst;
    case QMessageBox::No:
        return ExitChoice::Discard;
    default:
        return ExitChoice::Stay;
    }
}

// Tries the argument as a string first and as a number only when the text had no place for a
// string. With "12" and a text holding "%d", the first attempt leaves filled false and the second
// inserts 12.
QString WindowPrompts::TextWith(std::string_view textKey, std::string_view argument) const
{
    // An empty argument leaves the text as it is, conversions included; with no texts, Text
    // supplies the error mark.
    if (argument.empty() || !texts_)
        return Text(textKey);
    const std::string format = texts_->GetText(textKey, LanguageIndex());
    bool filled = false;
    // If neither attempt applies, this result is what the caller gets.
    std::string formatted = settings::FormatWithString(format, argument, &filled);
    // A number (a limit) fills a text that takes an integer.
    if (!filled && argument.size() <= kMaxIntegerDigits
        && argument.find_first_not_of("0123456789") == std::string_view::npos)
        formatted = settings::FormatWithInteger(format, std::stoll(std::string(argument)));
    return QString::fromStdString(formatted);
}

void WindowPrompts::ShowMessage(std::string_view textKey, std::string_view argument, bool topmost)
{
    const QString text = TextWith(textKey, argument);
    QMessageBox box(
        QMessageBox::NoIcon, owner_ ? owner_->windowTitle() : QString(), text, QMessageBox::Ok, owner_);
    // The argument (a file path) and the texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Set before exec because changing window flags hides a widget that is already shown.
    if (topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

QString WindowPrompts::StartFolder(const QString& lastFolder)
{
    // Checked at each use, since the remembered folder may have been deleted or unmounted since
    // the last choice.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        return lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<std::filesystem::path> WindowPrompts::ChooseFile(const session::FileChoice& choice)
{
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(
        choice.kind == session::FileChoice::Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening accepts only an existing one.
    dialog.setFileMode(
        choice.kind == session::FileChoice::Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFileFilter(choice.filter));
    dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExtension));
    // Qt's option is the negative of the session's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.overwritePrompt);
    // The folder of the last file chosen, else the user's documents (or home) folder: never
    // the folder the program happened to be started in.
    dialog.setDirectory(StartFolder(lastFolder_));
    const QString initial = QString::fromStdString(choice.initialName);
    // A name such as "*.vxl" is a pattern and not a file name, so it is not preselected.
    if (!initial.isEmpty() && !initial.startsWith('*'))
        dialog.selectFile(initial);
    // A cancelled dialog leaves lastFolder_ as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return std::filesystem::path(chosen.toStdString());
}

bool WindowPrompts::AskOkCancel(std::string_view text, std::string_view caption)
{
    // The text and caption arrive ready to show, not as keys. The box has no owner, so it stands
    // alone on the desktop.
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(std::string(caption)),
        QString::fromStdString(std::string(text)), QMessageBox::Ok | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

void WindowPrompts::StartProgram(const session::ProgramStart& program)
{
    // Started directly, never through a shell: each argument reaches the program as it is.
    QStringList arguments;
    for (const std::string& argument : program.arguments)
        arguments << QString::fromStdString(argument);
    // The started program is detached and keeps running after this one ends.
    QProcess::startDetached(QString::fromStdString(program.file.string()), arguments,
        QString::fromStdString(program.workingFolder.string()));
}

void WindowPrompts::ExitProgram(int exitCode)
{
    // A handler that was not set makes the request do nothing; the two requests below follow the
    // same rule.
    if (handlers_.exitProgram)
        handlers_.exitProgram(exitCode);
}

void WindowPrompts::ShowProgress(bool shown)
{
    if (handlers_.showProgress)
        handlers_.showProgress(shown);
}

void WindowPrompts::CloseEditingDialogs()
{
    if (handlers_.closeEditingDialogs)
        handlers_.closeEditingDialogs();
}

void WindowPrompts::ShowDefaultMatrixNote()
{
    // Shown without owner or title.
    QMessageBox box(
        QMessageBox::NoIcon, QString(), Text(settings::textkey::MAIN_DEFAULT_MATRIX_PROMPT), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace vexlo::ui
