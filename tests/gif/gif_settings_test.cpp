// The "87a" setting in bin/tessane.ini: the GIF87a rewrite, its warning, the
// settings dialog and the about box, with a scripted UI recording the boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "gif_fixtures.h"
#include "gif_module.h"
#include "scripted_ui.h"

using namespace giftest;
using tsntest::DialogAction;

namespace {

// Warning expected when a GIF87a save is refused under the Japanese interface; the Japanese
// counterpart of the English text below.
const char* const kWarningText = "GIF87aファイルには、コメントを保存出来ません。\n"
                                 "保存するには、設定でヘッダの書き換えを許可して下さい。";
// Never a real window; only passed to the plug-in and compared with the owner the scripted UI
// records.
HWND const kOwner = reinterpret_cast<HWND>(0x1234);

// Keeps bin/tessane.ini as it was found: saved at the start, put back at the end.
class GifSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gif = new GifModule(); }
    static void TearDownTestSuite() {
        delete gif;
        gif = nullptr;
    }

    // Runs before each test: fixes the interface language, checks that the module loaded, and
    // saves the current ini file.
    void SetUp() override {
        // The plug-in speaks the language of the user interface: these tests
        // hold it to Japanese whatever the machine's locale.
        TsnSetUiLanguage(TSN_LANGID_JAPANESE);
        ASSERT_TRUE(gif->Complete());
        // The settings file sits in the program directory under the name tessane.ini.
        path = ProgramDirectory() + "tessane.ini";
        // saved stays empty when no file existed, and TearDown then leaves no file behind.
        if (FileExists(path))
            saved = ReadFile(path);
    }
    // remove_all also clears the directory that ASettingThatCannotBeSavedIsReported creates under
    // the ini name. The saved bytes are then written back, and language 0 is restored.
    void TearDown() override {
        TsnSetUiLanguage(0);
        std::filesystem::remove_all(path);
        if (saved) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(saved->data()),
                      static_cast<std::streamsize>(saved->size()));
        }
    }

    // Sets the key, or removes it for null.
    void SetKey(const char* value) {
        // With no file there is no key to remove, so the call is skipped.
        if (value == nullptr && !FileExists(path))
            return;
        // Section "gif.cpi", key "87a". With a null value, WritePrivateProfileStringA deletes the
        // key.
        ASSERT_TRUE(WritePrivateProfileStringA("gif.cpi", "87a", value, path.c_str()));
    }
    std::string StoredKey() {
        char value[32];
        // Returns "<missing>" when the key is absent, which is how the dialog cases tell a deleted
        // key from a stored one.
        GetPrivateProfileStringA("gif.cpi", "87a", "<missing>", value, sizeof value, path.c_str());
        return value;
    }

    static GifModule* gif;
    // Full path of tessane.ini, set in SetUp.
    std::string path;
    // Ini bytes found at SetUp, or empty when there was no file.
    std::optional<Bytes> saved;
    // Stands in for the message boxes and dialogs the plug-in opens and records each one. A new
    // one is made for every test.
    tsntest::ScriptedUi ui;
};
GifModule* GifSettings::gif = nullptr;

// ---- Writing into a GIF87a file ------------------------------------------------

struct RewriteCase {
    // Case name, used as the gtest parameter name.
    const char* name;
    const char* key; // null: missing
    // Whether the GIF87a header may be rewritten for this key.
    bool allowed;
};

std::ostream& operator<<(std::ostream& out, const RewriteCase& c) {
    return out << c.name;
}

class GifRewrite87a : public GifSettings, public ::testing::WithParamInterface<RewriteCase> {};

// When allowed, the header becomes GIF89a and the new comment goes before the trailer, with no box
// shown. Otherwise the save returns CPI_ERR_CANCEL, no file is made, and exactly one warning box
// is shown with the given owner.
TEST_P(GifRewrite87a, RewritesTheHeaderOnlyWhenAllowed) {
    const RewriteCase& c = GetParam();
    SetKey(c.key);
    // A GIF87a file that already holds a comment extension: it is copied as it is.
    Bytes body = Cat({kScreenTable2, CommentExtension("old"), kImage});
    TempFile out;
    int32_t result = WriteWith(*gif, out.Path(), Cat({kHeader87a, body, kTrailer}), "new", kOwner);
    if (c.allowed) {
        EXPECT_EQ(result, CPI_OK);
        EXPECT_TRUE(ui.MessageBoxes().empty());
        // The old comment stays and the new one is added: a GIF87a comment is never read, so it is
        // not replaced.
        EXPECT_EQ(ReadFile(out.Path()), Cat({kHeader89a, body, CommentExtension("new"), kTrailer}));
        return;
    }
    EXPECT_EQ(result, CPI_ERR_CANCEL);
    EXPECT_FALSE(FileExists(out.Path()));
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    const tsntest::MessageBoxRecord& box = ui.MessageBoxes()[0];
    EXPECT_EQ(box.owner, kOwner);
    EXPECT_EQ(box.caption, "警告");
    EXPECT_EQ(box.text, kWarningText);
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
}

// Only a missing key or "1" allows the rewrite; "0", "2" and "yes" do not.
INSTANTIATE_TEST_SUITE_P(Keys, GifRewrite87a,
                         ::testing::Values(RewriteCase{"Missing", nullptr, true},
                                           RewriteCase{"One", "1", true}, RewriteCase{"Zero", "0", false},
                                           RewriteCase{"Two", "2", false},
                                           RewriteCase{"NotANumber", "yes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The warning speaks the language of the user interface; every language but
// English gets the Japanese text.
struct WarningLanguageCase {
    // Interface language set for this case.
    LANGID language;
    // Expected warning caption.
    const char* caption;
    // Expected warning text.
    const char* text;
};

class GifWarningLanguage : public GifSettings, public ::testing::WithParamInterface<WarningLanguageCase> {};

TEST_P(GifWarningLanguage, WarningIsInTheInterfaceLanguage) {
    const WarningLanguageCase& c = GetParam();
    // "0" forbids the rewrite, so every case ends in the warning box.
    SetKey("0");
    // Set after SetUp has chosen Japanese, so it overrides that choice for this test.
    TsnSetUiLanguage(c.language);
    TempFile out;
    EXPECT_EQ(WriteWith(*gif, out.Path(), Cat({kHeader87a, kScreenNoTable, kImage, kTrailer}), "x", kOwner),
              CPI_ERR_CANCEL);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].caption, c.caption);
    EXPECT_EQ(ui.MessageBoxes()[0].text, c.text);
}

// Any English sublanguage, such as 0x02, gets the English text. A different primary language,
// 0x07, falls back to Japanese.
INSTANTIATE_TEST_SUITE_P(
    Languages, GifWarningLanguage,
    ::testing::Values(WarningLanguageCase{TSN_LANGID_JAPANESE, "警告", kWarningText},
                      WarningLanguageCase{TSN_LANGID_ENGLISH, "Warning",
                                          "Comments cannot be saved in GIF87a files.\n"
                                          "To save one, allow the header to be rewritten in the settings."},
                      WarningLanguageCase{MAKELANGID(LANG_ENGLISH, 0x02), "Warning",
                                          "Comments cannot be saved in GIF87a files.\n"
                                          "To save one, allow the header to be rewritten in the settings."},
                      WarningLanguageCase{MAKELANGID(0x07, 0x01), "警告", kWarningText}));

// A GIF87a stream is walked for its trailer: the new comment goes before it
// and whatever follows it stays; only without a trailer found does the comment
// go before the last byte.
TEST_F(GifSettings, Gif87aCommentGoesBeforeTheTrailer) {
    SetKey("1");
    const Bytes body = Cat({kScreenTable2, CommentExtension("old"), kImage});
    // 103 trailer bytes after the first trailer; they must stay after it unread.
    const Bytes tail(103, 0x3B);
    const Bytes unknown = {0x21, 0x02, 0x00};
    // With a trailer, the comment goes right before it. With no trailer and only whole blocks, it
    // is appended at the end. After an unknown extension the walk finds no trailer, so the comment
    // goes before the last byte, 0x0A, which here lies past a trailer.
    const std::vector<std::pair<Bytes, Bytes>> cases = {
        {Cat({kHeader87a, body, kTrailer, tail}), Cat({kHeader89a, body, CommentExtension("new"), kTrailer, tail})},
        {Cat({kHeader87a, body}), Cat({kHeader89a, body, CommentExtension("new")})},
        {Cat({kHeader87a, body, unknown, kTrailer, {0x0A}}),
         Cat({kHeader89a, body, unknown, kTrailer, CommentExtension("new"), {0x0A}})},
    };
    for (const auto& [image, expected] : cases) {
        TempFile out;
        ASSERT_EQ(WriteWith(*gif, out.Path(), image, "new", kOwner), CPI_OK);
        EXPECT_EQ(ReadFile(out.Path()), expected);
    }
}

// A GIF89a save ignores the "87a" key and shows no box even when the key is "0".
TEST_F(GifSettings, Gif89aIsWrittenWhateverTheSetting) {
    SetKey("0");
    TempFile out;
    EXPECT_EQ(WriteWith(*gif, out.Path(), Minimal89a(), "x", kOwner), CPI_OK);
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

// ---- The settings dialog -------------------------------------------------------

struct DialogCase {
    // Case name, used as the gtest parameter name.
    const char* name;
    const char* key; // before
    // Actions the scripted UI applies to the dialog: checking, unchecking or pressing controls by
    // id.
    std::vector<DialogAction> script;
    // Expected state of checkbox 1000 right after the dialog is set up.
    bool shownChecked;
    // Value the dialog is expected to end with.
    intptr_t result;
    const char* stored; // after
};

std::ostream& operator<<(std::ostream& out, const DialogCase& c) {
    return out << c.name;
}

class GifOptionDialog : public GifSettings, public ::testing::WithParamInterface<DialogCase> {};

// The dialog has the caption "GIF Option" and items 1000, -1, IDOK and IDCANCEL. Its checkbox
// shows the stored setting. Only OK stores the box's state as "1" or "0".
TEST_P(GifOptionDialog, ShowsAndStoresTheSetting) {
    const DialogCase& c = GetParam();
    SetKey(c.key);
    ui.ScriptNextDialog(c.script);
    // ConfigurationDlg returns 0 whether the dialog ended with OK or with cancel.
    EXPECT_EQ(gif->ConfigurationDlg(kOwner, CPI_CONFIG_SETTINGS), 0);
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    const tsntest::DialogRecord& dialog = ui.Dialogs()[0];
    EXPECT_EQ(dialog.owner, kOwner);
    EXPECT_EQ(dialog.caption, "GIF Option");
    EXPECT_EQ(dialog.itemIds, (std::vector<int>{1000, -1, IDOK, IDCANCEL}));
    EXPECT_EQ(dialog.checkedAfterInit.at(1000), c.shownChecked);
    EXPECT_EQ(dialog.result, c.result);
    EXPECT_EQ(StoredKey(), c.stored);
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

// "2" shows unchecked, because only "1" counts as allowed, and OK then stores "0". A missing key
// shows checked and OK stores "1". Cancel, or closing with no button, ends with IDCANCEL and
// leaves the key as it was.
INSTANTIATE_TEST_SUITE_P(
    Scripts, GifOptionDialog,
    ::testing::Values(
        DialogCase{"TwoShownUncheckedOkWritesZero", "2", {{DialogAction::Press, IDOK}}, false, IDOK, "0"},
        DialogCase{"MissingShownCheckedOkWritesOne", nullptr, {{DialogAction::Press, IDOK}}, true, IDOK, "1"},
        DialogCase{"UncheckThenOk",
                   "1",
                   {{DialogAction::Uncheck, 1000}, {DialogAction::Press, IDOK}},
                   true,
                   IDOK,
                   "0"},
        DialogCase{
            "CheckThenOk", "0", {{DialogAction::Check, 1000}, {DialogAction::Press, IDOK}}, false, IDOK, "1"},
        DialogCase{"CheckThenCancelSavesNothing",
                   "0",
                   {{DialogAction::Check, 1000}, {DialogAction::Press, IDCANCEL}},
                   false,
                   IDCANCEL,
                   "0"},
        DialogCase{"ClosedWithoutAButton", "1", {}, true, IDCANCEL, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The setting is read at the next save: after the dialog stores "0", a GIF87a save is cancelled
// right away.
TEST_F(GifSettings, DialogChangeTakesEffectAtTheNextSave) {
    SetKey("1");
    ui.ScriptNextDialog({{DialogAction::Uncheck, 1000}, {DialogAction::Press, IDOK}});
    ASSERT_EQ(gif->ConfigurationDlg(kOwner, CPI_CONFIG_SETTINGS), 0);
    TempFile out;
    EXPECT_EQ(WriteWith(*gif, out.Path(), Cat({kHeader87a, kScreenNoTable, kImage, kTrailer}), "x", kOwner),
              CPI_ERR_CANCEL);
}

// A directory under the ini name makes the save fail. The dialog still ends with IDOK and
// ConfigurationDlg returns 0, but one warning box names the ini path.
TEST_F(GifSettings, ASettingThatCannotBeSavedIsReported) {
    SetKey(nullptr);
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path); // no file can be written under this name
    ui.ScriptNextDialog({{DialogAction::Uncheck, 1000}, {DialogAction::Press, IDOK}});
    EXPECT_EQ(gif->ConfigurationDlg(kOwner, CPI_CONFIG_SETTINGS), 0);
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].result, IDOK);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].caption, "警告");
    EXPECT_NE(ui.MessageBoxes()[0].text.find(path), std::string::npos);
}

// ---- About box and flags ---------------------------------------------------------

TEST_F(GifSettings, AboutBoxBeginsWithTheDescription) {
    // Fetched first so the about text can be checked against the plug-in's own description.
    char description[CPI_INFO_CAPACITY + 1];
    gif->GetPluginInfo(CPI_INFO_DESCRIPTION, description, CPI_INFO_CAPACITY);
    EXPECT_EQ(gif->ConfigurationDlg(kOwner, CPI_CONFIG_ABOUT), 0);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    const tsntest::MessageBoxRecord& box = ui.MessageBoxes()[0];
    EXPECT_EQ(box.owner, kOwner);
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.style, MB_OK | MB_ICONINFORMATION);
    // The about text must start with the description followed by a newline.
    EXPECT_EQ(box.text.rfind(std::string(description) + "\n", 0), 0u) << box.text;
}

TEST_F(GifSettings, FlagsAndUnknownFunctionsShowNothing) {
    // CPI_CONFIG_FLAGS needs no owner and reports that both the about box and settings exist.
    // Function values 3, -1 and 100 give CPI_ERR_PLUGIN, and none of these calls opens a box or a
    // dialog.
    EXPECT_EQ(gif->ConfigurationDlg(nullptr, CPI_CONFIG_FLAGS), CPI_FLAG_ABOUT | CPI_FLAG_SETTINGS);
    for (int32_t function : {3, -1, 100})
        EXPECT_EQ(gif->ConfigurationDlg(kOwner, function), CPI_ERR_PLUGIN) << function;
    EXPECT_TRUE(ui.MessageBoxes().empty());
    EXPECT_TRUE(ui.Dialogs().empty());
}

} // namespace
