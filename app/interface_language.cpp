#include "interface_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "message_table.h"

namespace tessane {

namespace {

bool IsEnglish(LANGID language) { return PRIMARYLANGID(language) == LANG_ENGLISH; }

// Installed for the life of the process; a new choice replaces the old one.
QTranslator& FormsTranslator() {
    static QTranslator translator;
    return translator;
}

QTranslator& QtTranslator() {
    static QTranslator translator;
    return translator;
}

// The forms are written in Japanese: only English needs a translation of them.
void InstallFormsTranslation(bool english) {
    QTranslator& translator = FormsTranslator();
    QCoreApplication::removeTranslator(&translator);
    if (english && translator.load(QStringLiteral("tessane_en"), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(&translator);
}

// Qt's own texts are English: only Japanese needs Qt's translation. Without
// it they stay English.
void InstallQtTranslation(bool english) {
    QTranslator& translator = QtTranslator();
    QCoreApplication::removeTranslator(&translator);
    if (!english &&
        translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

LanguageChoice LanguageChoiceFromSetting(const std::string& value) {
    const QString choice = QString::fromStdString(value).trimmed().toLower();
    if (choice == QLatin1String("ja"))
        return LanguageChoice::Japanese;
    if (choice == QLatin1String("en"))
        return LanguageChoice::English;
    return LanguageChoice::Automatic;
}

const char* LanguageSettingValue(LanguageChoice choice) {
    switch (choice) {
    case LanguageChoice::Japanese:
        return "ja";
    case LanguageChoice::English:
        return "en";
    case LanguageChoice::Automatic:
        break;
    }
    return "auto";
}

LANGID ChooseUiLanguage(const std::string& settingsFile) { return TsnUiLanguageFor(settingsFile.c_str()); }

void ApplyUiLanguage(LANGID language) {
    const bool english = IsEnglish(language);
    TsnSetUiLanguage(english ? TSN_LANGID_ENGLISH : TSN_LANGID_JAPANESE);
    SetMessageLanguage(english ? MessageLanguage::English : MessageLanguage::Japanese);
    InstallFormsTranslation(english);
    InstallQtTranslation(english);
}

} // namespace tessane
