// The language of the user interface: the locale variables as glibc reads
// them, and the settings file's choice over them.
#include "temp_dir.h"

#include "tessane/platform.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::array<const char*, 4> kLocaleVariables{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale variables of one case (null: unset) and puts the old values
// back afterwards, so that no other test sees them.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const std::array<const char*, 4>& values) {
        for (size_t i = 0; i < kLocaleVariables.size(); ++i) {
            if (const char* old = std::getenv(kLocaleVariables[i]))
                saved_[i] = old;
            Set(kLocaleVariables[i], values[i]);
        }
    }
    ~LocaleEnvironment() {
        for (size_t i = 0; i < kLocaleVariables.size(); ++i)
            Set(kLocaleVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::array<std::optional<std::string>, 4> saved_;
};

struct LocaleCase {
    const char* language; // LANGUAGE
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    LANGID expected;
};

class UiLanguageFromLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(UiLanguageFromLocale, FollowsTheMessagesLocale) {
    const LocaleCase& c = GetParam();
    LocaleEnvironment environment({c.language, c.lcAll, c.lcMessages, c.lang});
    EXPECT_EQ(TsnUiLanguageFor(nullptr), c.expected);
}

constexpr LANGID ja = TSN_LANGID_JAPANESE;
constexpr LANGID en = TSN_LANGID_ENGLISH;

INSTANTIATE_TEST_SUITE_P(
    Cases, UiLanguageFromLocale,
    testing::Values(
        // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        LocaleCase{nullptr, nullptr, nullptr, nullptr, ja}, LocaleCase{nullptr, nullptr, nullptr, "C", ja},
        LocaleCase{nullptr, nullptr, nullptr, "POSIX", ja}, LocaleCase{nullptr, nullptr, nullptr, "C.UTF-8", ja},
        LocaleCase{nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja}, LocaleCase{nullptr, nullptr, nullptr, "ja_JP.eucJP", ja},
        LocaleCase{nullptr, nullptr, nullptr, "en_US.UTF-8", en}, LocaleCase{nullptr, nullptr, nullptr, "en_GB", en},
        LocaleCase{nullptr, nullptr, nullptr, "de_DE.UTF-8", en}, LocaleCase{nullptr, nullptr, nullptr, "", ja},
        // LC_ALL over LC_MESSAGES over LANG; empty counts as unset
        LocaleCase{nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ja},
        LocaleCase{nullptr, "", "en_US.UTF-8", "ja_JP.UTF-8", en},
        LocaleCase{nullptr, nullptr, "C", "en_US.UTF-8", ja},
        LocaleCase{nullptr, "C", nullptr, "en_US.UTF-8", ja},
        // LANGUAGE: first spoken language of the list, then the locale's own
        LocaleCase{"en:ja", nullptr, nullptr, "ja_JP.UTF-8", en},
        LocaleCase{"ja:en", nullptr, nullptr, "en_US.UTF-8", ja},
        LocaleCase{"fr:de", nullptr, nullptr, "ja_JP.UTF-8", ja},
        LocaleCase{"fr:de", nullptr, nullptr, "fr_FR.UTF-8", en},
        LocaleCase{"de:en_GB:ja", nullptr, nullptr, "de_DE.UTF-8", en},
        LocaleCase{"", nullptr, nullptr, "en_US.UTF-8", en},
        // the C locale ignores LANGUAGE, as glibc does
        LocaleCase{"en", nullptr, nullptr, "C", ja}, LocaleCase{"en", nullptr, nullptr, nullptr, ja}));

struct SettingCase {
    const char* file; // the settings file's text; null: no file
    const char* lang;
    LANGID expected;
};

class UiLanguageSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(UiLanguageSetting, OverridesTheLocale) {
    const SettingCase& c = GetParam();
    LocaleEnvironment environment({nullptr, nullptr, nullptr, c.lang});
    TempDir dir;
    if (c.file)
        dir.Write("tessane.ini", c.file);
    EXPECT_EQ(TsnUiLanguageFor(dir.File("tessane.ini").c_str()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiLanguageSetting,
    testing::Values(SettingCase{"[Option]\nLanguage=en\n", "ja_JP.UTF-8", en},
                    SettingCase{"[Option]\nLanguage=en\n", nullptr, en},
                    SettingCase{"[Option]\nLanguage=ja\n", "en_US.UTF-8", ja},
                    SettingCase{"[option]\nlanguage = EN \n", "C", en},
                    SettingCase{"[Option]\nLanguage=auto\n", "en_US.UTF-8", en},
                    SettingCase{"[Option]\nLanguage=auto\n", "ja_JP.UTF-8", ja},
                    SettingCase{"[Option]\nLanguage=fr\n", "en_US.UTF-8", en},
                    SettingCase{"[Option]\nLanguage=\n", "C", ja},
                    SettingCase{"[Option]\nBackup=1\n", "en_US.UTF-8", en},
                    SettingCase{nullptr, "en_US.UTF-8", en}, SettingCase{nullptr, nullptr, ja}));

TEST(UiLanguageFixed, AnswersEveryModuleUntilReleased) {
    LocaleEnvironment environment({nullptr, nullptr, nullptr, "C"});
    TsnSetUiLanguage(en);
    EXPECT_EQ(GetUserDefaultUILanguage(), en);
    TsnSetUiLanguage(0);
    // Back to the rule: the C locale, and no settings file beside the test program says otherwise.
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_JAPANESE);
}

} // namespace
