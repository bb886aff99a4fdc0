// tessane-cli over many files: folders, the save options, encodings, tables
// in, and what a run reports.
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "sample_images.h"

// Declared for posix_spawn, which hands the test's own environment to the child in the
// progress-line test.
extern char** environ;

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// Every file under directory (recursively) with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        // The symlink check is needed because is_regular_file follows links, so without it a
        // linked file would be read under a second name; the iterator itself does not enter linked
        // folders by default.
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = ReadFile(entry.path().string());
    }
    return files;
}

// Splits text at each line feed, and a last piece without a line feed is dropped: "a\n\nb\n" gives
// {"a", "", "b"}, and text with no line feed gives nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The files show lists, in its order.
std::vector<std::string> ShownNames(const std::string& out) {
    std::vector<std::string> names;
    for (const std::string& line : Lines(out)) {
        // A file heading is taken to be a line that does not start with a space and ends in a
        // colon, so "lib/m.gif:" gives "lib/m.gif"; lines starting with a space and empty lines
        // are skipped.
        if (!line.empty() && line[0] != ' ' && line.back() == ':')
            names.push_back(line.substr(0, line.size() - 1));
    }
    return names;
}

struct timespec ModifiedTime(const std::string& path) {
    // Uses EXPECT rather than ASSERT because ASSERT only works in functions returning void; if
    // stat fails, info stays zeroed and a zero time is returned.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

void SetModifiedTime(const std::string& path, time_t seconds) {
    // The first entry is the access time and the second the modification time; the odd nanosecond
    // part means a tool that kept only whole seconds would not reproduce the time exactly.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ---- Folders ----------------------------------------------------------------------

class RecursionTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* dir : {"lib", "lib/b", "lib/b/deep", "lib/a", "other"})
            fs::create_directory(File(dir));
        // Names ending in gif, in either letter case, get GIF bytes and all others JPEG bytes, so
        // every image's content matches its extension.
        for (const char* name : {"lib/z.jpg", "lib/b/deep/x.GIF", "lib/a/y.jpeg", "lib/m.gif", "other/o.jpg"})
            WriteFile(File(name), std::string(name).ends_with("gif") || std::string(name).ends_with("GIF")
                                      ? TinyGif()
                                      : TinyJpeg());
        WriteFile(File("lib/notes.txt"), "not an image");
        WriteFile(File("lib/a/y.jpe_"), TinyJpeg()); // a backup
        // JPEG bytes under a name with no image extension, found only when files are probed by
        // content.
        WriteFile(File("lib/b/jpeg-named.dat"), TinyJpeg());
        // Points from lib/b/deep back up to lib, a cycle that a walk following links has to
        // notice.
        fs::create_directory_symlink("..", File("lib/b/deep/loop"));
        // Leads out of lib into other, which no plain walk of lib enters; o.jpg is reachable from
        // lib only through this link.
        fs::create_directory_symlink("../other", File("lib/link-to-other"));
    }
};

TEST_F(RecursionTest, WalksFoldersInSortedOrderTakingImagesOnly) {
    Result r = Run({"show", "-r", "lib", "lib/notes.txt"});
    EXPECT_EQ(r.exitCode, 1) << "the text file named directly is no image";
    // Paths are sorted as whole strings, so lib/a/... comes before lib/m.gif. The walk skips
    // notes.txt, the y.jpe_ backup, the .dat file and both links without any message. The one
    // error line comes from notes.txt being named directly.
    EXPECT_EQ(ShownNames(r.out),
              (std::vector<std::string>{"lib/a/y.jpeg", "lib/b/deep/x.GIF", "lib/m.gif", "lib/z.jpg"}));
    EXPECT_EQ(CountLines(r.err), 1u) << r.err;
}

TEST_F(RecursionTest, FollowsLinksOnlyWhenAskedAndEachFolderOnce) {
    // The trailing slash must not show up doubled in the listed paths.
    Result r = Run({"show", "-r", "--follow-links", "lib/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // o.jpg is listed under the link's path. The loop link adds nothing, because every folder it
    // leads to was read already, so no file appears twice.
    EXPECT_EQ(ShownNames(r.out), (std::vector<std::string>{"lib/a/y.jpeg", "lib/b/deep/x.GIF",
                                                           "lib/link-to-other/o.jpg", "lib/m.gif", "lib/z.jpg"}));
}

TEST_F(RecursionTest, ByContentProbesEveryFile) {
    Result r = Run({"show", "-r", "--by-content", "lib/b"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With --by-content the extension no longer decides, so the .dat file holding JPEG bytes is
    // listed, and the upper-case GIF is found too.
    EXPECT_EQ(ShownNames(r.out), (std::vector<std::string>{"lib/b/deep/x.GIF", "lib/b/jpeg-named.dat"}));
}

TEST_F(RecursionTest, SetWalksTooAndABrokenEntryIsReportedWhileTheRunGoesOn) {
    // A link to a file that does not exist, named like an image, so the walk picks it up.
    fs::create_symlink("nowhere.jpg", File("lib/b/broken.jpg"));
    Result r = Run({"set", "-r", "lib", "--text", "walked", "--no-backup"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("lib/b/broken.jpg"), std::string::npos) << r.err;
    // Of the five entries the walk finds, the dangling link is the single failure; it is named on
    // standard error, and the run still writes the four real images.
    EXPECT_NE(r.err.find("4 files updated, 0 unchanged, 1 failed"), std::string::npos) << r.err;
    for (const char* name : {"lib/z.jpg", "lib/b/deep/x.GIF", "lib/a/y.jpeg", "lib/m.gif"})
        EXPECT_EQ(CommentOf(name), "walked") << name;
    // o.jpg is only reachable through the unfollowed link, so set must leave its bytes untouched.
    EXPECT_EQ(ReadFile(File("other/o.jpg")), TinyJpeg());
}

TEST_F(RecursionTest, AFolderWithoutRecursionIsRefusedClearly) {
    Result r = Run({"show", "lib"});
    EXPECT_EQ(r.exitCode, 1);
    // The refusal has to mention -r, so the user learns how to include the folder.
    EXPECT_NE(r.err.find("-r"), std::string::npos) << r.err;
}

// ---- Save options -------------------------------------------------------------------

struct KeepTimeCase {
    const char* name;
    std::string ini;
    std::vector<std::string> flags;
    // Whether the modification time after set equals the one set before it, to the nanosecond.
    bool kept;
};

class PreserveMtimeTest : public CliTest, public testing::WithParamInterface<KeepTimeCase> {};

TEST_P(PreserveMtimeTest, DecidesTheNewFilesModificationTime) {
    Settings(GetParam().ini);
    WriteFile(File("a.jpg"), TinyJpeg());
    // A fixed time far in the past, so a fresh write is certain to give a different time.
    SetModifiedTime(File("a.jpg"), 1000000000);
    const struct timespec before = ModifiedTime(File("a.jpg"));
    std::vector<std::string> args{"set", "a.jpg", "--text", "x", "--no-backup"};
    args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
    Result r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(CommentOf("a.jpg"), "x");
    const struct timespec after = ModifiedTime(File("a.jpg"));
    // Both parts are compared, so a time kept only to the second counts as changed.
    const bool same = after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec;
    EXPECT_EQ(same, GetParam().kept);
}

// KeepTime=1 in the [Option] section turns preserving on, and --no-preserve-mtime on the command
// line overrides that setting; the name lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Flags, PreserveMtimeTest,
                         testing::Values(KeepTimeCase{"default", "", {}, false},
                                         KeepTimeCase{"short_flag", "", {"-P"}, true},
                                         KeepTimeCase{"long_flag", "", {"--preserve-mtime"}, true},
                                         KeepTimeCase{"setting", "[Option]\nKeepTime=1\n", {}, true},
                                         KeepTimeCase{"flag_overrides_setting", "[Option]\nKeepTime=1\n",
                                                      {"--no-preserve-mtime"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, KeepBackupLeavesTheOldestVersionInTheBackup) {
    WriteFile(File("a.jpg"), TinyJpeg());
    ASSERT_EQ(Run({"set", "a.jpg", "--text", "first"}).exitCode, 0);
    // The backup's name replaces the last character of the extension with an underscore: a.jpg
    // gives a.jp_.
    ASSERT_EQ(ReadFile(File("a.jp_")), TinyJpeg());
    // --keep-backup leaves an existing backup as it is, so a.jp_ still holds the file without a
    // comment rather than the version holding "first".
    Result kept = Run({"set", "a.jpg", "--text", "second", "--keep-backup"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(CommentOf("a.jpg"), "second");
    EXPECT_EQ(ReadFile(File("a.jp_")), TinyJpeg());
    ASSERT_EQ(Run({"set", "a.jpg", "--text", "third"}).exitCode, 0);
    // Without the flag the backup becomes the file as it was just before this set, which holds
    // "second".
    EXPECT_EQ(ReadFile(File("a.jp_")), TinyJpegWith(JpegComment("second"))) << "by default the backup is replaced";
}

TEST_F(CliTest, DryRunTellsWhatWouldChangeAndChangesNoFile) {
    WriteFile(File("a.jpg"), TinyJpeg());
    WriteFile(File("b.gif"), TinyGifWith(GifComment("same")));
    WriteFile(File("c.fxt"), "FXT1old");
    WriteFile(File("d.jpg"), "not a JPEG");
    // d.jpg has a JPEG name but no JPEG bytes, so both commands fail on it and exit 1. b.gif
    // already holds "same", so set leaves it unchanged while clear would change it.
    const auto before = Snapshot(filesDir);
    for (const char* command : {"set", "clear"}) {
        std::vector<std::string> args{command, "a.jpg", "b.gif", "c.fxt", "d.jpg", "-n", "-v"};
        if (std::string(command) == "set")
            args.insert(args.end(), {"--text", "same"});
        Result r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(Snapshot(filesDir), before) << command;
        // A dry run must not leave temporary files behind either.
        EXPECT_TRUE(ListDir(tempDir).empty());
        EXPECT_NE(r.err.find("c.fxt: would be updated"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
    }
    // Without the broken file the run shows the dry-run summary: a.jpg would change, and b.gif
    // already holds the text.
    EXPECT_NE(Run({"set", "a.jpg", "b.gif", "-n", "--text", "same"}).err.find(
                  "dry run: 1 files would be updated, 1 unchanged, 0 failed"),
              std::string::npos);
}

// ---- Encodings ---------------------------------------------------------------------

struct EncodingCase {
    const char* name;
    std::string ini;
    // The fixture file is "FXT1" followed by these comment bytes, and get returns exactly those
    // bytes.
    std::string current; // the file's comment before
    std::string encoding;
    std::string written; // the bytes of the new comment; empty: refused
};

class EncodingTest : public CliTest, public testing::WithParamInterface<EncodingCase> {};

// The text "桜 ok" given as UTF-8, written as asked.
TEST_P(EncodingTest, WritesTheTextInTheEncodingAskedFor) {
    Settings(GetParam().ini);
    const std::string before = "FXT1" + GetParam().current;
    WriteFile(File("a.fxt"), before);
    Result r = Run({"set", "a.fxt", "--no-backup", "--encoding", GetParam().encoding, "--text", "\xE6\xA1\x9C ok"});
    // An empty expected value means set must fail and leave the file's bytes exactly as they were.
    if (GetParam().written.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(ReadFile(File("a.fxt")), before);
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CommentOf("a.fxt"), GetParam().written);
}

// With keep, the current comment decides the encoding: a Shift-JIS comment keeps the new text in
// Shift-JIS, while a UTF-8 or empty one gives UTF-8. A plain comment could be either, so it
// follows the Encoding setting instead. An explicit utf-8 overrides a Shift-JIS comment.
INSTANTIATE_TEST_SUITE_P(
    Choices, EncodingTest,
    testing::Values(EncodingCase{"utf8", "", "\x8D\xF7", "utf-8", "\xE6\xA1\x9C ok"},
                    EncodingCase{"shift_jis", "", "", "shift-jis", "\x8D\xF7 ok"},
                    EncodingCase{"keep_shift_jis", "", "\x82\xA0", "keep", "\x8D\xF7 ok"},
                    EncodingCase{"keep_utf8", "", "\xE3\x81\x82", "keep", "\xE6\xA1\x9C ok"},
                    EncodingCase{"keep_empty_is_utf8", "", "", "keep", "\xE6\xA1\x9C ok"},
                    EncodingCase{"keep_follows_the_editors_choice", "[Option]\nEncoding=1\n", "plain", "keep",
                                 "\x8D\xF7 ok"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, TextShiftJisCannotHoldIsRefusedForThatFile) {
    WriteFile(File("a.fxt"), "FXT1old");
    Result r = Run({"set", "a.fxt", "--encoding", "shift-jis", "--text", "smile \xF0\x9F\x98\x80"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("a.fxt"), std::string::npos);
    // The failure names the file and quotes the character that cannot be encoded, as it was given,
    // and the file keeps its old bytes.
    EXPECT_NE(r.err.find("Shift-JIS cannot encode \"\xF0\x9F\x98\x80\""), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(File("a.fxt")), "FXT1old");
    // The text comes from standard input here; bytes that are not UTF-8 cannot be converted to
    // another encoding, so the run stops with the usage exit code 2.
    EXPECT_EQ(Run({"set", "a.fxt", "--encoding", "utf-8", "--stdin"}, "\x8D\xF7").exitCode, 2)
        << "text that is not UTF-8 cannot be re-encoded";
}

// ---- Tables in ------------------------------------------------------------------------

class TableRoundTripTest : public CliTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteFile(File("none.jpg"), TinyJpeg());
        WriteFile(File("empty.jpg"), TinyJpegWith(JpegComment("")));
        WriteFile(File("utf8.gif"), TinyGifWith(GifComment("caf\xC3\xA9, \"quoted\"\r\nline")));
        WriteFile(File("sjis.jpg"), TinyJpegWith(JpegComment("\x8D\xF7\x82\xCC\x89\xD4")));
        WriteFile(File("binary.jpg"), TinyJpegWith(JpegComment("\xFF\x80\x01 raw")));
        WriteFile(File("old87a.gif"), TinyGifWith(GifComment("unread"), "87a"));
        // Two comment segments in one file; the round trip must neither merge them nor drop one.
        WriteFile(File("two.jpg"), TinyJpegWith(JpegComment("first") + JpegComment("second")));
        WriteFile(File("ctrl.fxt"), "FXT1\x1b[2J");
    }
    // The eight files SetUp writes, in the order show lists them; the set run must count every one
    // of them as unchanged.
    const std::vector<std::string> names{"none.jpg", "empty.jpg", "utf8.gif", "sjis.jpg",
                                         "binary.jpg", "old87a.gif", "two.jpg", "ctrl.fxt"};
};

// show's table read back by set changes no byte of any file.
TEST_P(TableRoundTripTest, ChangesNoByte) {
    const std::string format = GetParam();
    std::vector<std::string> show{"show", "--" + format};
    show.insert(show.end(), names.begin(), names.end());
    Result shown = Run(show);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The table lies in the files folder, so it is part of the snapshot taken next and must stay
    // unchanged too.
    WriteFile(File("table"), shown.out);
    const auto before = Snapshot(filesDir);

    Result set = Run({"set", "--from-" + format, "table"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Each comment read back from the table matches its file's comment, so nothing counts as
    // updated.
    EXPECT_NE(set.err.find("0 files updated, 8 unchanged, 0 failed"), std::string::npos) << set.err;
    EXPECT_EQ(Snapshot(filesDir), before);
    EXPECT_TRUE(ListDir(tempDir).empty());
}

// An edited table writes what was edited and leaves the other files alone.
TEST_P(TableRoundTripTest, WritesEditedCommentsOnly) {
    const std::string format = GetParam();
    std::string table = Run({"show", "--" + format, "sjis.jpg", "none.jpg", "binary.jpg"}).out;
    const std::string sjisShown = "\xE6\xA1\x9C\xE3\x81\xAE\xE8\x8A\xB1"; // 桜の花
    // show gives the Shift-JIS comment as UTF-8 text, so it is found here in its UTF-8 form.
    const size_t at = table.find(sjisShown);
    ASSERT_NE(at, std::string::npos) << table;
    table.replace(at, sjisShown.size(), "\xE6\xA1\x9C"); // now only 桜
    if (format == "json") {
        // find takes the first null in the table, which has to be none.jpg's missing comment,
        // because the other two files have comments.
        const size_t null = table.find("null");
        ASSERT_NE(null, std::string::npos);
        table.replace(null, 4, "\"new one\"");
    } else {
        const size_t row = table.find("none.jpg,JPEG Image,,");
        ASSERT_NE(row, std::string::npos) << table;
        // "none.jpg,JPEG Image,," is 8 + 1 + 10 + 2 = 21 characters, the whole row prefix up to
        // the empty comment field, which gets the new text.
        table.replace(row, 21, "none.jpg,JPEG Image,new one,");
    }
    WriteFile(File("table"), table);
    const std::string binaryBefore = ReadFile(File("binary.jpg"));

    // keep writes the shortened sjis.jpg text back in Shift-JIS, the encoding the file used.
    // binary.jpg's row was not edited, so that file must stay byte for byte as it was.
    Result set = Run({"set", "--from-" + format, "table", "--encoding", "keep", "--no-backup"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(CommentOf("sjis.jpg"), "\x8D\xF7") << "kept in Shift-JIS";
    EXPECT_EQ(CommentOf("none.jpg"), "new one");
    EXPECT_EQ(ReadFile(File("binary.jpg")), binaryBefore);
}

INSTANTIATE_TEST_SUITE_P(Formats, TableRoundTripTest, testing::Values("json", "csv"));

TEST_F(CliTest, ATableAndFileNamesTogetherAreAUsageError) {
    WriteFile(File("t.csv"), "file,comment\r\na.jpg,x\r\n");
    WriteFile(File("a.jpg"), TinyJpeg());
    EXPECT_EQ(Run({"set", "--from-csv", "t.csv", "a.jpg"}).exitCode, 2);
    // A table cannot be combined with file names or with --text; either combination is a usage
    // error.
    EXPECT_EQ(Run({"set", "--from-csv", "t.csv", "--text", "y"}).exitCode, 2);
    WriteFile(File("bad.csv"), "file,comment\r\na.jpg,\"open\r\n");
    Result bad = Run({"set", "--from-csv", "bad.csv"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
    EXPECT_EQ(ReadFile(File("a.jpg")), TinyJpeg());
}

// ---- What a run reports ----------------------------------------------------------------

struct ReportCase {
    const char* name;
    std::vector<std::string> flags;
    std::vector<std::string> expectedLines; // every line on standard error, in order
};

// Stands for the line of the failed file in the expected lines.
const char* const kFailedLine = "(b.fxt failed)";

class RunReportTest : public CliTest, public testing::WithParamInterface<ReportCase> {};

// One file in the middle fails: the others are saved, it stays as it was.
TEST_P(RunReportTest, TellsAsMuchAsAsked) {
    WriteFile(File("a.jpg"), TinyJpeg());
    WriteFile(File("b.fxt"), "FXT1old");
    WriteFile(File("c.jpg"), TinyJpegWith(JpegComment("refuse")));
    std::vector<std::string> args{"set", "a.jpg", "b.fxt", "c.jpg", "--text", "refuse", "--no-backup"};
    args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
    // c.jpg already holds "refuse" and so is unchanged, while b.fxt in the middle fails; the run
    // still goes on to c.jpg.
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> expected = GetParam().expectedLines;
    std::replace(expected.begin(), expected.end(), std::string(kFailedLine),
                 "tessane-cli: b.fxt: " + Message(42));
    // All of standard error is compared line by line and in order, so any extra or missing line
    // fails the case.
    EXPECT_EQ(Lines(r.err), expected) << r.err;
    EXPECT_EQ(CommentOf("a.jpg"), "refuse");
    EXPECT_EQ(ReadFile(File("b.fxt")), "FXT1old");
    EXPECT_TRUE(ListDir(tempDir).empty());
}


// quiet keeps only the failure; verbose adds one line per file, in the order the files were given,
// before the summary.
INSTANTIATE_TEST_SUITE_P(
    Verbosity, RunReportTest,
    testing::Values(ReportCase{"normal", {}, {kFailedLine, "1 files updated, 1 unchanged, 1 failed"}},
                    ReportCase{"quiet", {"-q"}, {kFailedLine}},
                    ReportCase{"verbose",
                               {"--verbose"},
                               {"a.jpg: updated", kFailedLine, "c.jpg: unchanged",
                                "1 files updated, 1 unchanged, 1 failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, OneFileGetsNoSummary) {
    WriteFile(File("a.jpg"), TinyJpeg());
    Result r = Run({"set", "a.jpg", "--text", "x"});
    ASSERT_EQ(r.exitCode, 0);
    // With a single file, a successful set prints nothing at all on standard error.
    EXPECT_EQ(r.err, "");
}

// Standard error on a terminal shows a progress line that is gone at the end.
TEST_F(CliTest, ProgressLineOnATerminal) {
    // Spawned directly instead of through Run, because Run's QProcess gives the child pipes and
    // the progress line needs standard error to be a terminal. The paths are absolute because the
    // child does not start in the files folder.
    std::vector<std::string> args{programDir + "/tessane-cli", "set", "--text", "p", "--no-backup"};
    for (int i = 0; i < 5; ++i) {
        WriteFile(File("f" + std::to_string(i) + ".jpg"), TinyJpeg());
        args.push_back(File("f" + std::to_string(i) + ".jpg"));
    }
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 500; // wide enough for the whole line
    size.ws_row = 24;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard error goes to the terminal; standard output goes to /dev/null, so everything
    // read from the master comes from standard error.
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // posix_spawn takes a null-terminated array of mutable char pointers; args lives until the
    // spawn is done, so these pointers stay valid.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    std::string err;
    char buffer[4096];
    for (;;) {
        pollfd poll{master, POLLIN, 0};
        // A minute without output, or a poll error, also ends the reading.
        if (::poll(&poll, 1, 60000) <= 0)
            break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the child has closed the terminal
        err.append(buffer, static_cast<size_t>(got));
    }
    ::close(master);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    // Each progress step starts with a carriage return, so it overwrites the one before; the first
    // step is [1/5] followed by the first file's path as given.
    EXPECT_NE(err.find("\r[1/5] " + File("f0.jpg")), std::string::npos) << err;
    // The summary goes back to the line start and erases the line with ESC [ K first, so no
    // progress text is left in front of it.
    EXPECT_NE(err.find("\r\x1b[K5 files updated, 0 unchanged, 0 failed"), std::string::npos) << err;
}

} // namespace
