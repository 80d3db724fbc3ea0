// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/QtTextsLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace vexlo::ui {

namespace {

constexpr uint16_t kEnglish = 0x0409;

// Qt's name of each language with texts of its own here.
QLocale LocaleOf(uint16_t languageId)
{
    switch (languageId) {
    case 0x0407:
        return QLocale(QLocale::German, QLocale::Germany);
    case 0x040C:
        return QLocale(QLocale::French, QLocale::France);
    case 0x0C0A:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case 0x0410:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case 0x0416:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 0x0415:
        return QLocale(QLocale::Polish, QLocale::Poland);
    case 0x0419:
        return QLocale(QLocale::Russian, QLocale::Russia);
    case 0x0804:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case 0x0411:
        return QLocale(QLocale::Japanese, QLocale::Japan);
    case 0x0412:
        return QLocale(QLocale::Korean, QLocale::SouthKorea);
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

} // namespace

QtTextsLanguage::~QtTextsLanguage()
{
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
}

bool QtTextsLanguage::Follow(uint16_t languageId)
{
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
    }
    if (languageId == kEnglish)
        return true;
    if (!translator_.load(LocaleOf(languageId), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

} // namespace vexlo::ui
