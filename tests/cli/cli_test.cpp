// tessane-cli as a user runs it: commands, round trips through the real
// plug-ins, failures and settings.
#include <filesystem>
#include <map>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "cli_messages.h"
#include "cpi.h"
#include "comment_text.h"
#include "json_bytes.h"
#include "message_table.h"
#include "sample_images.h"
#include "test_files.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// ---- Usage ----------------------------------------------------------------

class UsageErrorTest : public CliTest, public testing::WithParamInterface<std::vector<std::string>> {};

// Each argument list is a usage mistake. The run must exit with 2, say why on stderr, print
// nothing on stdout and leave a.jpg exactly as written, even for cases that name it.
TEST_P(UsageErrorTest, ExitsWithTwoAndTouchesNothing) {
    WriteFile(File("a.jpg"), TinyJpeg());
    // The length argument keeps the NUL byte between the two letters, which a plain C-string
    // constructor would cut off. The --text-file case below therefore reads a file holding a NUL,
    // and that must be refused as a usage error too.
    WriteFile(File("zero.txt"), std::string("a\0b", 3));
    Result r = Run(GetParam());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(ReadFile(File("a.jpg")), TinyJpeg());
}

// The cases are: no arguments, an unknown command, show without files, an unknown option, get with
// two files, set with no comment source, set with two sources, set with no file, and a text file
// holding a NUL.
INSTANTIATE_TEST_SUITE_P(
    Commands, UsageErrorTest,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"frobnicate"},
                    std::vector<std::string>{"show"}, std::vector<std::string>{"show", "--bogus", "a.jpg"},
                    std::vector<std::string>{"get", "a.jpg", "a.jpg"},
                    std::vector<std::string>{"set", "a.jpg"},
                    std::vector<std::string>{"set", "a.jpg", "--text", "x", "--stdin"},
                    std::vector<std::string>{"set", "--text", "x"},
                    std::vector<std::string>{"set", "a.jpg", "--text-file", "zero.txt"}));

// The program's help must name all five commands. Each command's help must then name one option
// that only that command has, so a shared help text would not pass.
TEST_F(CliTest, HelpAndVersion) {
    Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"plugins", "show", "get", "set", "clear"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    // Each command's help names its own options, also after an option of the program's.
    const std::pair<const char*, const char*> ownOption[] = {
        {"plugins", "--json"}, {"show", "--csv"}, {"get", "--by-content"}, {"set", "--from-json"}, {"clear", "--dry-run"}};
    // The two loops try each command both as "command --help" and as "--help command". Both orders
    // must give the command's own help with exit 0.
    for (const auto& [command, option] : ownOption) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"--help", command}}) {
            Result commandHelp = Run(args);
            EXPECT_EQ(commandHelp.exitCode, 0) << command;
            EXPECT_NE(commandHelp.out.find(option), std::string::npos) << command << ": " << commandHelp.out;
        }
    }
    Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // TSN_VERSION is pasted into the literal, so the whole output must be exactly the program
    // name, the build's version and one newline.
    EXPECT_EQ(version.out, "tessane-cli " TSN_VERSION "\n");
}

TEST_F(CliTest, PluginsJsonListsEveryAcceptedPlugin) {
    Result r = Run({"plugins", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The "plugins" array of the JSON output is indexed by each plug-in's type name, recording its
    // filter and flags.
    const QJsonArray plugins = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["plugins"].toArray();
    // std::map::operator[] inserts an empty filter and zero flags for a type that was never
    // listed. A missing plug-in therefore fails its comparison instead of crashing the test.
    std::map<std::string, std::pair<std::string, int>> byType;
    for (const QJsonValue& plugin : plugins)
        byType[plugin["type"].toString().toStdString()] = {plugin["filter"].toString().toStdString(),
                                                           plugin["flags"].toInt()};
    EXPECT_EQ(byType["GIF Image"], std::make_pair(std::string("*.gif"), 17));
    EXPECT_EQ(byType["JPEG Image"], std::make_pair(std::string("*.jpg;*.jpeg"), 1));
    EXPECT_EQ(byType["Fixture Image"], std::make_pair(std::string("*.fxt"), 1));
}

TEST_F(CliTest, NoPluginIsMessageFifty) {
    // Deleting all three plug-in files from the program directory leaves the tool with nothing to
    // load.
    for (const char* name : {"gif.cpi", "jpeg.cpi", "fixture.cpi"})
        fs::remove(programDir + "/" + name);
    Result r = Run({"plugins"});
    EXPECT_EQ(r.exitCode, 1);
    // Only the part of message 50 up to its first newline is searched for, so the check does not
    // depend on how any further lines of it are printed.
    EXPECT_NE(r.err.find(Message(50).substr(0, Message(50).find('\n'))), std::string::npos) << r.err;
}

// ---- Round trips through the real plug-ins ---------------------------------

struct RoundTripCase {
    const char* name;
    std::string extension;
    std::string image;
    std::string source; // --text, --text-file or --stdin
    // PrintTo lets gtest show the case name, not raw bytes, when a parameter is printed in a
    // failure.
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class RoundTripTest : public CliTest, public testing::WithParamInterface<RoundTripCase> {};

// The comment comes back byte for byte, and clearing it gives back the file
// the plug-in started from: nothing else in the file was changed.
TEST_P(RoundTripTest, SetThenGetGivesTheBytesSetAndClearRestoresTheFile) {
    // The extension alone picks the plug-in here, so the same image bytes can be run through each
    // source.
    const std::string name = "photo" + GetParam().extension;
    WriteFile(File(name), GetParam().image);
    const std::string source = GetParam().source;
    // --text passes the comment as a command-line argument. The file and stdin sources carry raw
    // bytes with CR LF breaks, so they also prove that nothing converts line ends or encodings on
    // the way in.
    const std::string comment = source == "--text" ? "Gr\xC3\xBC\xC3\x9F"
                                                     "e, \xE5\x86\x99\xE7\x9C\x9F"
                                                   : "caf\xE9\r\nline two\r\n\x82\xA0 end";
    // --no-backup keeps a backup copy out of the directory, so the only file left to compare is
    // the photo itself.
    std::vector<std::string> args{"set", name, "--no-backup", source};
    std::string input;
    if (source == "--text") {
        args.push_back(comment);
    } else if (source == "--text-file") {
        WriteFile(File("comment.txt"), comment);
        args.push_back("comment.txt");
    } else {
        // For --stdin the comment is handed to Run as the process's standard input instead of
        // being added as an argument.
        input = comment;
    }

    Result set = Run(args, input);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // The comment read back must equal the input byte for byte, including any CR LF and high
    // bytes.
    EXPECT_EQ(CommentOf(name), comment);

    Result clear = Run({"clear", name, "--no-backup"});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    // Clearing must give back the exact starting bytes. That proves set added a comment and
    // changed nothing else in the image.
    EXPECT_EQ(ReadFile(File(name)), GetParam().image);
    // An empty temporary directory shows that neither set nor clear left a working file behind.
    EXPECT_TRUE(ListDir(tempDir).empty());
}

// The six cases are both formats crossed with all three sources. The name generator turns each
// case into a readable test name such as gif_stdin.
INSTANTIATE_TEST_SUITE_P(FormatsAndSources, RoundTripTest,
                         testing::Values(RoundTripCase{"gif_text", ".gif", TinyGif(), "--text"},
                                         RoundTripCase{"gif_file", ".gif", TinyGif(), "--text-file"},
                                         RoundTripCase{"gif_stdin", ".gif", TinyGif(), "--stdin"},
                                         RoundTripCase{"jpeg_text", ".jpg", TinyJpeg(), "--text"},
                                         RoundTripCase{"jpeg_file", ".jpg", TinyJpeg(), "--text-file"},
                                         RoundTripCase{"jpeg_stdin", ".jpg", TinyJpeg(), "--stdin"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClearCase {
    const char* name;
    std::string extension;
    std::string image;
    // cleared and shown are built with the same helpers as the image, so each case only states
    // which comment blocks remain.
    std::string cleared; // the whole file afterwards
    std::string shown;   // the comment it then shows
    friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }
};

class ClearTest : public CliTest, public testing::WithParamInterface<ClearCase> {};

// A file with several comments can always be cleared: the last goes, the one
// before it then shows, and every other byte stays.
TEST_P(ClearTest, RemovesTheLastCommentAndTheEarlierOneShows) {
    const std::string name = "photo" + GetParam().extension;
    WriteFile(File(name), GetParam().image);
    // clear must drop just the last comment block: "second" of two, or "c" of three.
    Result clear = Run({"clear", name, "--no-backup"});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    EXPECT_EQ(ReadFile(File(name)), GetParam().cleared);
    EXPECT_EQ(CommentOf(name), GetParam().shown);
    EXPECT_TRUE(ListDir(tempDir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    SeveralComments, ClearTest,
    testing::Values(
        ClearCase{"jpeg_two", ".jpg", TinyJpegWith(JpegComment("first") + JpegComment("second")),
                  TinyJpegWith(JpegComment("first")), "first"},
        ClearCase{"gif_three", ".gif", TinyGifWith(GifComment("a") + GifComment("b") + GifComment("c")),
                  TinyGifWith(GifComment("a") + GifComment("b")), "b"},
        // never read as GIF87a; written back as GIF89a, its comment then shows
        ClearCase{"gif87a_with_comment", ".gif", TinyGifWith(GifComment("old"), "87a"),
                  TinyGifWith(GifComment("old")), "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// The JPEG gets raw bytes through stdin, and the GIF gets plain text.
TEST_F(CliTest, ShowJsonCarriesACommentThatIsNotUtf8Losslessly) {
    const std::string comment = "caf\xE9 \x82\xA0";
    WriteFile(File("a.jpg"), TinyJpeg());
    ASSERT_EQ(Run({"set", "a.jpg", "--stdin"}, comment).exitCode, 0);
    WriteFile(File("b.gif"), TinyGif());
    ASSERT_EQ(Run({"set", "b.gif", "--text", "plain"}).exitCode, 0);

    // Entries in the "files" array must follow the order of the file arguments.
    Result r = Run({"show", "--json", "a.jpg", "b.gif"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["file"].toString(), "a.jpg");
    EXPECT_EQ(files[0]["type"].toString(), "JPEG Image");
    // Decoding commentBase64 must give back the exact stored bytes, whatever the "comment" text
    // shows.
    EXPECT_EQ(QByteArray::fromBase64(files[0]["commentBase64"].toString().toLatin1()).toStdString(), comment);
    // The plug-in's description is passed through with its own CR LF line breaks.
    EXPECT_TRUE(files[0]["description"].toString().startsWith("JPEG(JFIF) Image\r\n"));
    EXPECT_EQ(files[1]["comment"].toString(), "plain");
    // show gives commentBase64 even for a UTF-8 comment, while PutBytes on its own leaves it out
    // for UTF-8.
    EXPECT_EQ(files[1]["commentBase64"].toString(), QByteArray("plain").toBase64());
}

// The text layout is checked in full: the file name with a colon, then two-space indented lines,
// and the stored CR LF turned into separate output lines.
TEST_F(CliTest, ShowTextListsTheDescriptionAndEveryCommentLine) {
    WriteFile(File("a.gif"), TinyGif());
    ASSERT_EQ(Run({"set", "a.gif", "--stdin"}, "one\r\ntwo").exitCode, 0);
    Result r = Run({"show", "a.gif"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // "  Comment    : " is 15 characters wide, so the continuation line "two" is indented 15
    // spaces to line up under "one".
    EXPECT_EQ(r.out, "a.gif:\n"
                     "  GIF89a Image\n"
                     "  Pixel Size : 1 x 1 (2 color)\n"
                     "  File Size  : 47 byte\n" // 35 bytes and a 12-byte comment extension
                     "  Comment    : one\n"
                     "               two\n");
}

// A Shift-JIS comment is shown as readable text, and get still gives its bytes.
TEST_F(CliTest, ShowDecodesAShiftJisCommentAndGetKeepsItsBytes) {
    const std::string sjis = "\x8D\xF7\x82\xCC\x89\xD4"; // "桜の花" in Shift-JIS
    WriteFile(File("a.jpg"), TinyJpeg());
    ASSERT_EQ(Run({"set", "a.jpg", "--stdin"}, sjis).exitCode, 0);
    // show prints the decoded characters, while get writes the stored bytes to stdout unchanged.
    EXPECT_NE(Run({"show", "a.jpg"}).out.find("  Comment    : \u685C\u306E\u82B1\n"), std::string::npos);
    EXPECT_EQ(Run({"get", "a.jpg"}).out, sjis);
    const QJsonObject entry =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"show", "--json", "a.jpg"}).out))["files"][0]
            .toObject();
    EXPECT_EQ(entry["comment"].toString(), QString::fromUtf8("\u685C\u306E\u82B1"));
    // commentEncoding names the encoding that produced "comment", so a reader knows the text was
    // converted from other bytes.
    EXPECT_EQ(entry["commentEncoding"].toString(), "Shift_JIS");
    EXPECT_EQ(QByteArray::fromBase64(entry["commentBase64"].toString().toLatin1()).toStdString(), sjis);
}

struct CommentTextCase {
    const char* name;
    std::string bytes;
    // utf8 is the expected text and encoding the expected encoding name. An empty encoding means
    // the bytes fit neither encoding and are returned as they came.
    std::string utf8;
    std::string encoding;
};

class CommentTextTest : public testing::TestWithParam<CommentTextCase> {};

TEST_P(CommentTextTest, DecodesLikeTheEditor) {
    // CommentAsUtf8 returns both the text and the encoding it chose.
    const tessane::cli::CommentText text = tessane::cli::CommentAsUtf8(GetParam().bytes);
    EXPECT_EQ(text.utf8, GetParam().utf8);
    EXPECT_EQ(text.encoding, GetParam().encoding);
    // IsValidUtf8 must agree exactly with CommentAsUtf8 choosing "UTF-8", so the two checks can
    // never disagree.
    EXPECT_EQ(tessane::cli::IsValidUtf8(GetParam().bytes), GetParam().encoding == "UTF-8");
}

// An empty input counts as UTF-8. A UTF-8-encoded surrogate or a cut-off lead byte is returned
// unchanged with no encoding. An overlong UTF-8 pair is not UTF-8 and is read as two Shift-JIS
// half-width characters.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CommentTextTest,
    testing::Values(CommentTextCase{"empty", "", "", "UTF-8"},
                    CommentTextCase{"utf8", "\xE6\xA1\x9C", "\xE6\xA1\x9C", "UTF-8"},
                    CommentTextCase{"shift_jis", "\x8D\xF7", "\xE6\xA1\x9C", "Shift_JIS"},
                    CommentTextCase{"half_width_katakana", "\xB1", "\xEF\xBD\xB1", "Shift_JIS"},
                    CommentTextCase{"utf8_surrogate_is_not_utf8", "\xED\xA0\x80", "\xED\xA0\x80", ""},
                    CommentTextCase{"cut_lead_byte", "a\x82", "a\x82", ""},
                    CommentTextCase{"overlong_utf8_is_katakana", "\xC0\xAF", "\xEF\xBE\x80\xEF\xBD\xAF", "Shift_JIS"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failures -----------------------------------------------------------------

TEST_F(CliTest, EachFailedFileGetsOneErrorLineAndTheOthersAreDone) {
    WriteFile(File("good.jpg"), TinyJpeg());
    WriteFile(File("notes.txt"), "text");
    // The three files are one good image, one path that does not exist and one file no plug-in
    // accepts.
    Result r = Run({"set", "good.jpg", "missing.jpg", "notes.txt", "--text", "hi"});
    EXPECT_EQ(r.exitCode, 1);
    // Exactly three stderr lines are expected: one per failed file plus the summary line.
    EXPECT_EQ(CountLines(r.err), 3u) << r.err;
    EXPECT_NE(r.err.find("missing.jpg: " + Message(44)), std::string::npos) << r.err;
    // The summary counts every file, and the failures before and after good.jpg did not stop it
    // from being updated.
    EXPECT_NE(r.err.find("\n1 files updated, 0 unchanged, 2 failed\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("notes.txt: " + Message(40)), std::string::npos) << r.err;
    EXPECT_EQ(CommentOf("good.jpg"), "hi");

    // show behaves the same way: the readable file goes to stdout, the missing one costs one
    // stderr line, and the exit code is 1.
    Result show = Run({"show", "good.jpg", "missing.jpg"});
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_NE(show.out.find("good.jpg:"), std::string::npos);
    EXPECT_EQ(CountLines(show.err), 1u) << show.err;
}

// The message-table texts follow the locale, and [Option] Language over it;
// the gif plug-in's warning follows the same choice. JSON keeps its code.
struct LanguageCase {
    const char* name;
    // These environment variables are given to the run. An empty map runs with no locale variables
    // at all.
    std::map<std::string, std::string> locale;
    const char* setting; // [Option] Language; null: none
    tessane::MessageLanguage expected;
    // gifWarning is the exact text the gif plug-in must print in the chosen language.
    const char* gifWarning;
};

class CliLanguageTest : public CliTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(CliLanguageTest, ErrorLinesSpeakTheChosenLanguage) {
    const LanguageCase& c = GetParam();
    // The case's environment replaces the fixture's locale before any Run call in this test.
    locale = c.locale;
    // 87a=0 makes the gif plug-in refuse the GIF87a file below. Its warning then appears next to
    // the message-table texts.
    std::string settings = "[gif.cpi]\n87a=0\n";
    if (c.setting)
        settings += std::string("[Option]\nLanguage=") + c.setting + "\n";
    Settings(settings);
    WriteFile(File("notes.txt"), "text");
    WriteFile(File("old.gif"), TinyGif("87a"));
    // Each expected line is taken from the table of the case's expected language. The same
    // assertions therefore serve every locale.
    auto text = [&](int id) { return tessane::MessageText(id, c.expected).toStdString(); };

    // One run hits three different failures (messages 44, 40 and 46), so all three texts are
    // checked in one language choice.
    Result r = Run({"set", "missing.jpg", "notes.txt", "old.gif", "--text", "hi"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.jpg: " + text(44)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("notes.txt: " + text(40)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("old.gif: " + text(46)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.gifWarning), std::string::npos) << r.err;

    Result show = Run({"show", "--json", "missing.jpg"});
    const QJsonObject failure =
        QJsonDocument::fromJson(QByteArray::fromStdString(show.out))["files"][0].toObject();
    // In JSON the numeric code stays CPI_ERR_FILEIO in every language, and only the message text
    // is translated.
    EXPECT_EQ(failure["code"].toInt(), CPI_ERR_FILEIO);
    EXPECT_EQ(failure["message"].toString().toStdString(), text(44));
}

// The tool's compiled-in tables are the editor's, text for text, in both languages.
TEST(CliMessageTables, MatchTheEditorsInEachLanguage) {
    for (const auto language : {tessane::MessageLanguage::Japanese, tessane::MessageLanguage::English}) {
        const bool english = language == tessane::MessageLanguage::English;
        // The Japanese table's ids are the set checked. Every one of them must have an equal text
        // in the tool's own table, for both languages.
        for (int id : tessane::MessageIds(tessane::MessageLanguage::Japanese))
            EXPECT_EQ(tessane::cli::MessageText(id, english), tessane::MessageText(id, language).toStdString())
                << id;
    }
}

constexpr const char* kGifWarningJa = "GIF87aファイルには、コメントを保存出来ません。";
constexpr const char* kGifWarningEn = "Comments cannot be saved in GIF87a files.";

// With no LANG or with "C" the texts stay Japanese, and any other non-Japanese LANG gives English.
// LANGUAGE listing en first beats a Japanese LANG, and [Option] Language beats both.
INSTANTIATE_TEST_SUITE_P(
    Locales, CliLanguageTest,
    testing::Values(
        LanguageCase{"ja_JP", {{"LANG", "ja_JP.UTF-8"}}, nullptr, tessane::MessageLanguage::Japanese, kGifWarningJa},
        LanguageCase{"C", {{"LANG", "C"}}, nullptr, tessane::MessageLanguage::Japanese, kGifWarningJa},
        LanguageCase{"unset", {}, nullptr, tessane::MessageLanguage::Japanese, kGifWarningJa},
        LanguageCase{"en_US", {{"LANG", "en_US.UTF-8"}}, nullptr, tessane::MessageLanguage::English, kGifWarningEn},
        LanguageCase{"de_DE", {{"LANG", "de_DE.UTF-8"}}, nullptr, tessane::MessageLanguage::English, kGifWarningEn},
        LanguageCase{"LANGUAGE_en_first",
                     {{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en:ja"}},
                     nullptr,
                     tessane::MessageLanguage::English,
                     kGifWarningEn},
        LanguageCase{"setting_ja_over_en_US",
                     {{"LANG", "en_US.UTF-8"}},
                     "ja",
                     tessane::MessageLanguage::Japanese,
                     kGifWarningJa},
        LanguageCase{"setting_en_over_C", {{"LANG", "C"}}, "en", tessane::MessageLanguage::English, kGifWarningEn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, Gif87aRefusalShowsThePluginsWarningAndFails) {
    // 87a=0 in the gif.cpi section makes the plug-in refuse to write a GIF87a file.
    Settings("[gif.cpi]\n87a=0\n");
    WriteFile(File("old.gif"), TinyGif("87a"));
    Result r = Run({"set", "old.gif", "--text", "x"});
    EXPECT_EQ(r.exitCode, 1);
    // The plug-in's own warning, which mentions GIF87a, must reach stderr next to message 46.
    EXPECT_NE(r.err.find("GIF87a"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("old.gif: " + Message(46)), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(File("old.gif")), TinyGif("87a"));
    // Only old.gif remains in the files directory, so a refused write also makes no backup.
    EXPECT_EQ(ListDir(filesDir).size(), 1u);
    EXPECT_TRUE(ListDir(tempDir).empty());
}

TEST_F(CliTest, CommentLongerThanTheFormatHoldsFailsAndLeavesTheFile) {
    WriteFile(File("a.jpg"), TinyJpeg());
    // A JPEG comment segment has a 16-bit length field, so 70000 bytes cannot fit in one segment.
    WriteFile(File("long.txt"), std::string(70000, 'x'));
    Result r = Run({"set", "a.jpg", "--text-file", "long.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("a.jpg: " + Message(42)), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(File("a.jpg")), TinyJpeg());
    // No a.jp_ backup may exist, because the comment is refused before anything is written.
    EXPECT_FALSE(fs::exists(File("a.jp_")));
}

struct RefusalCase {
    const char* comment;
    int messageId;
    // alsoShown is further text that must appear on stderr next to the message line.
    const char* alsoShown;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.comment; }
};

class FixtureRefusalTest : public CliTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(FixtureRefusalTest, IsAFailedFileWithItsMessage) {
    // The fixture plug-in is steered by the comment text itself, so the same file can produce
    // either refusal.
    WriteFile(File("doc.fxt"), "FXT1old");
    Result r = Run({"set", "doc.fxt", "--text", GetParam().comment});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("doc.fxt: " + Message(GetParam().messageId)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().alsoShown), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(File("doc.fxt")), "FXT1old");
    // After a refusal the file is unchanged, no backup sits beside it and no temporary file is
    // left.
    EXPECT_EQ(ListDir(filesDir).size(), 1u);
    EXPECT_TRUE(ListDir(tempDir).empty());
}

// "refuse" must give message 42 with the file named. "cancel" must give message 46 plus the
// plug-in's own explanation.
INSTANTIATE_TEST_SUITE_P(Codes, FixtureRefusalTest,
                         testing::Values(RefusalCase{"refuse", 42, "doc.fxt"},
                                         RefusalCase{"cancel", 46,
                                                     "Fixture: The fixture declines to write."}));

// ---- Settings ---------------------------------------------------------------

struct SettingsCase {
    const char* name;
    std::string ini;
    std::vector<std::string> flags;
    bool backupExpected; // for the by-content cases: whether the file opens
    friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class BackupSettingTest : public CliTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(BackupSettingTest, DecidesWhetherABackupIsMade) {
    // Settings writes the case's settings text before the run. An empty string stands for having
    // no settings.
    Settings(GetParam().ini);
    WriteFile(File("a.jpg"), TinyJpeg());
    std::vector<std::string> args{"set", "a.jpg", "--text", "new"};
    args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
    Result r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // a.jp_ is the backup name for a.jpg, so its presence alone tells whether a backup was made.
    EXPECT_EQ(fs::exists(File("a.jp_")), GetParam().backupExpected);
}

// Backup defaults to on. 0 and hexadecimal $0 turn it off, any other number leaves it on, and a
// word falls back to the default. Section and key names match regardless of case, and the two
// flags override whatever the settings say.
INSTANTIATE_TEST_SUITE_P(Values, BackupSettingTest,
                         testing::Values(SettingsCase{"no_file", "", {}, true},
                                         SettingsCase{"zero", "[Option]\nBackup=0\n", {}, false},
                                         SettingsCase{"two", "[Option]\nBackup=2\n", {}, true},
                                         SettingsCase{"word", "[Option]\nBackup=yes\n", {}, true},
                                         SettingsCase{"hex_zero", "[Option]\nBackup=$0\n", {}, false},
                                         SettingsCase{"hex_0x10", "[option]\nbackup=0x10\n", {}, true},
                                         // a signed hexadecimal value is no number: the default
                                         SettingsCase{"minus_hex_zero", "[Option]\nBackup=-0x0\n", {}, true},
                                         SettingsCase{"flag_on", "[Option]\nBackup=0\n", {"--backup"}, true},
                                         SettingsCase{"flag_off", "", {"--no-backup"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ByContentSettingTest : public CliTest, public testing::WithParamInterface<SettingsCase> {};

// A JPEG file named .gif opens only when its contents decide.
TEST_P(ByContentSettingTest, DecidesHowThePluginIsChosen) {
    Settings(GetParam().ini);
    // JPEG bytes under a .gif name: chosen by extension the gif plug-in fails on them, while
    // chosen by content the JPEG plug-in opens them.
    WriteFile(File("pic.gif"), TinyJpeg());
    std::vector<std::string> args{"show", "pic.gif"};
    args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
    Result r = Run(args);
    // backupExpected here means "the file opens", so 0 is expected only when the plug-in is chosen
    // by content.
    EXPECT_EQ(r.exitCode, GetParam().backupExpected ? 0 : 1) << r.err;
}

// The default is by extension. NotExt=1 switches to by content, --by-extension overrides that
// setting, and --by-content works with no settings.
INSTANTIATE_TEST_SUITE_P(
    Values, ByContentSettingTest,
    testing::Values(SettingsCase{"default", "", {}, false},
                    SettingsCase{"setting_on", "[Option]\nNotExt=1\n", {}, true},
                    SettingsCase{"flag_overrides", "[Option]\nNotExt=1\n", {"--by-extension"}, false},
                    SettingsCase{"flag_on", "", {"--by-content"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- JSON byte strings ----------------------------------------------------------

class JsonBytesTest : public testing::TestWithParam<std::string> {};

// Text that is UTF-8 stays text; anything else also comes as base64 of its bytes.
TEST_P(JsonBytesTest, InvalidUtf8AlsoComesAsBase64) {
    const std::string bytes = GetParam();
    nlohmann::json object = nlohmann::json::object();
    tessane::cli::PutBytes(object, "comment", bytes);
    const QByteArray raw = QByteArray::fromStdString(bytes);
    // Qt's own UTF-8 check is the reference for which inputs PutBytes must keep as plain text.
    if (raw.isValidUtf8()) {
        EXPECT_EQ(object["comment"], bytes);
        EXPECT_FALSE(object.contains("commentBase64"));
    } else {
        // For non-UTF-8 input only commentBase64 is checked. It must hold the standard base64 of
        // the exact bytes.
        EXPECT_EQ(object["commentBase64"], raw.toBase64().toStdString());
    }
    // nlohmann::json's dump throws on a string that is not valid UTF-8 by default. Not throwing
    // shows that PutBytes never leaves raw invalid bytes in a string value.
    EXPECT_NO_THROW((void)tessane::cli::DumpJson(object));
}

// The lone 0xFF after zero to three letters gives base64 inputs of every remainder modulo three.
// The length argument keeps the embedded NUL. A cut-off lead byte and an encoded surrogate must
// count as invalid.
INSTANTIATE_TEST_SUITE_P(Bytes, JsonBytesTest,
                         testing::Values("", "plain", "\xE5\x86\x99", "\xFF", "a\xFF", "ab\xFF", "abc\xFF",
                                         std::string("nul\0inside", 10), "\xC3", "\xED\xA0\x80"));

// ---- Many files -----------------------------------------------------------------

// show reads files on two threads, but never runs a plug-in on both at once
// (the fixture fails a call that meets another thread inside it).
TEST_F(CliTest, ShowRunsAPluginOnOneThreadAtATime) {
    std::vector<std::string> args{"show"};
    // Many files give the two reading threads many chances to overlap inside the fixture plug-in.
    // Any overlap fails that call and would show up on stderr.
    for (int i = 0; i < 64; ++i) {
        args.push_back("linger" + std::to_string(i) + ".fxt");
        WriteFile(File(args.back()), "FXT1linger " + std::to_string(i));
    }
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    // An empty stderr is the real check: one overlapping call would add an error line even if the
    // exit code were somehow 0.
    EXPECT_TRUE(r.err.empty());
}

// A thousand files in one run, read on two threads: each file's own comment
// is shown under its own name, in the order given, and the files that fail
// are reported in that order too, in text and in JSON; the run ends cleanly
// (under the sanitizers a leak would make the exit status non-zero).
TEST_F(CliTest, ShowsAThousandFilesInOrderWithTheirOwnComments) {
    std::vector<std::string> args{"show"};
    std::string expectedErrors;
    // Odd i makes a JPEG and even i a GIF, each holding "comment i". Only good files have names
    // starting with "f", which is how failures are told apart later.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = std::to_string(i);
        std::string name = "f" + id + (i % 2 ? ".jpg" : ".gif");
        // The missing rule is tested first, so it wins where both rules hit. For example, i=5
        // gives missing5.jpg and i=7 gives notes7.txt, a text file that no plug-in accepts.
        if (i % 97 == 5) {
            name = "missing" + id + ".jpg";
        } else if (i % 101 == 7) {
            name = "notes" + id + ".txt";
            WriteFile(File(name), "text");
        } else {
            WriteFile(File(name), i % 2 ? TinyJpegWith(JpegComment("comment " + id))
                                        : TinyGifWith(GifComment("comment " + id)));
        }
        args.push_back(name);
    }
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> run = args;
        if (json)
            run.insert(run.begin() + 1, "--json");
        Result r = Run(run);
        // The run must still end with 1, because some files fail while all the others are shown.
        ASSERT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
        std::vector<std::string> failed;
        // Each stderr line is taken to start with the 13-character "tessane-cli: " prefix followed
        // by the file name up to the next colon. The names are collected in the order printed.
        for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
            failed.push_back(r.err.substr(at + 13, r.err.find(':', at + 13) - at - 13)); // after "tessane-cli: "
        std::vector<std::string> failing;
        // The expected failures are the arguments not starting with "f", kept in argument order.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i].rfind("f", 0) != 0)
                failing.push_back(args[i]);
        }
        // Each shown file with its own comment, in order (the failing ones too in JSON).
        std::vector<std::pair<std::string, std::string>> shown;
        if (json) {
            const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["files"].toArray();
            for (const QJsonValue& file : files)
                shown.emplace_back(file["file"].toString().toStdString(), file["comment"].toString().toStdString());
        } else {
            // In text output an unindented line is a file name with a trailing colon, which is
            // stripped here. A Comment line attaches its text to the latest file.
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line[0] != ' ')
                    shown.emplace_back(line.substr(0, line.size() - 1), "");
                else if (line.rfind("  Comment    : ", 0) == 0 && !shown.empty())
                    shown.back().second = line.substr(15);
            }
        }
        size_t next = 0;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& name = args[i];
            const bool fails = name.rfind("f", 0) != 0;
            // Text output has no stdout entry for a failed file, so failures are skipped. JSON
            // lists them, so there they take a slot without a comment check.
            if (fails && !json)
                continue;
            ASSERT_LT(next, shown.size()) << name;
            EXPECT_EQ(shown[next].first, name);
            if (!fails) {
                // The comment is rebuilt from the name; for example f123.jpg must show "comment
                // 123".
                EXPECT_EQ(shown[next].second, "comment " + name.substr(1, name.find('.') - 1));
            }
            ++next;
        }
        // Every entry must be used, so output for a file never given would also fail the test.
        EXPECT_EQ(next, shown.size());
        EXPECT_EQ(failed, failing);
    }
}

} // namespace
