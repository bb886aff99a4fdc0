// The language of the user interface: Japanese, the program's own, or English,
// its one translation. The setting in the settings file overrides the locale.
#include "tessane/platform.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kSettingsFileName = "tessane.ini";
constexpr DWORD kPathCapacity = 4096; // a cut path would name the wrong file

std::atomic<LANGID> fixedLanguage{0};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = AsciiLower(c);
    return lowered;
}

// A variable's value, or an empty text when it is unset: glibc treats an
// empty value as unset.
std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// The language part of a locale name: "ja" of "ja_JP.UTF-8@euro".
std::string LanguagePart(std::string_view locale) {
    const size_t end = locale.find_first_of("_.@");
    return Lowered(locale.substr(0, end));
}

// The language a locale name asks for, when it is one the interface speaks.
std::optional<LANGID> SpokenLanguage(std::string_view locale) {
    const std::string language = LanguagePart(locale);
    if (language == "ja")
        return TSN_LANGID_JAPANESE;
    if (language == "en")
        return TSN_LANGID_ENGLISH;
    return std::nullopt;
}

// The locale of the messages category, as setlocale(LC_MESSAGES, "") finds it.
std::string_view MessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string_view value = Variable(name);
        if (!value.empty())
            return value;
    }
    return {};
}

bool IsCLocale(std::string_view locale) {
    const std::string language = LanguagePart(locale);
    return language.empty() || language == "c" || language == "posix";
}

LANGID LanguageFromLocale() {
    const std::string_view locale = MessagesLocale();
    if (IsCLocale(locale))
        return TSN_LANGID_JAPANESE;
    std::string_view preferences = Variable("LANGUAGE");
    while (!preferences.empty()) {
        const size_t colon = preferences.find(':');
        if (auto spoken = SpokenLanguage(preferences.substr(0, colon)))
            return *spoken;
        preferences = colon == std::string_view::npos ? std::string_view() : preferences.substr(colon + 1);
    }
    // A language without a translation of its own gets the one there is.
    return SpokenLanguage(locale).value_or(TSN_LANGID_ENGLISH);
}

std::optional<LANGID> LanguageFromSetting(const char* settingsFile) {
    if (settingsFile == nullptr || *settingsFile == '\0')
        return std::nullopt;
    char value[16] = {};
    GetPrivateProfileStringA("Option", "Language", "auto", value, sizeof value, settingsFile);
    const std::string choice = Lowered(value);
    if (choice == "ja")
        return TSN_LANGID_JAPANESE;
    if (choice == "en")
        return TSN_LANGID_ENGLISH;
    return std::nullopt;
}

// "tessane.ini" beside the running program; empty when its path is unknown.
std::string ProgramSettingsFile() {
    char path[kPathCapacity];
    const DWORD length = GetModuleFileNameA(nullptr, path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity)
        return {};
    std::string directory(path, length);
    const size_t slash = directory.find_last_of('/');
    directory.erase(slash == std::string::npos ? 0 : slash + 1);
    return directory + kSettingsFileName;
}

} // namespace

extern "C" {

LANGID TsnUiLanguageFor(const char* settingsFile) {
    try {
        return LanguageFromSetting(settingsFile).value_or(LanguageFromLocale());
    } catch (...) {
        return TSN_LANGID_JAPANESE;
    }
}

void TsnSetUiLanguage(LANGID language) { fixedLanguage.store(language); }

LANGID GetUserDefaultUILanguage(void) {
    const LANGID fixed = fixedLanguage.load();
    if (fixed != 0)
        return fixed;
    try {
        return TsnUiLanguageFor(ProgramSettingsFile().c_str());
    } catch (...) {
        return TSN_LANGID_JAPANESE;
    }
}

} // extern "C"
