// The language the editor speaks: Japanese, its own, or English, its one
// translation. Chosen once at start-up by the platform's rule (the settings
// file's [Option] Language over the locale); a change in the Options menu is
// stored and takes effect at the next start.
#pragma once

#include <string>

#include <tessane/platform.h>

namespace tessane {

// The choice the Options menu shows and stores as [Option] Language.
enum class LanguageChoice { Automatic, Japanese, English };

LanguageChoice LanguageChoiceFromSetting(const std::string& value);
const char* LanguageSettingValue(LanguageChoice choice); // "auto", "ja", "en"

// The language for the settings file settingsFile and the environment.
LANGID ChooseUiLanguage(const std::string& settingsFile);

// Makes the whole process speak language: the plug-ins (GetUserDefaultUILanguage),
// the message table, the forms (tessane_en.qm beside the program) and Qt's own
// buttons and dialogs. Forms made before the call keep their texts.
void ApplyUiLanguage(LANGID language);

} // namespace tessane
