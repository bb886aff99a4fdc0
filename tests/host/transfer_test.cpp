// CTessane comment transfer: the choice of plug-in, opening, saving,
// configuring and closing, with the state left alone on every failure.
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_test_support.h"
#include "tessane_data.h"

using namespace hosttest;

namespace {

// The registry every test here starts from, in this order.
enum FixtureIndex { kAlpha, kJpegish, kNoGetComment, kWriteFails, kBadBlock };

// Each test gets a fresh host and temporary directory. Five fixture plug-ins are registered in
// FixtureIndex order, so each enum value equals the index a lookup returns.
class Transfer : public testing::Test {
protected:
    void SetUp() override {
        // An ASSERT failure here ends SetUp, and gtest then skips the test body.
        for (const char* name : {"alpha", "jpegish", "no_getcomment", "write_fails", "bad_block"})
            ASSERT_TRUE(host.AddPlugin(FixturePath(name))) << name;
        // Unloading here means every test starts with no module loaded. Later checks of
        // Dll.IsLoaded() therefore reflect only the call under test.
        host.Dll.Unload(); // the last accepted plug-in is not part of any test
    }

    // Writes name with bytes into the temporary directory; returns its path.
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = dir / name;
        WriteFile(path, bytes);
        return path;
    }

    // A sparse file one byte too large for a plug-in.
    std::string tooLargeFile(const std::string& name) {
        std::string path = file(name, "AAA:");
        // Truncate extends the file sparsely, so the test uses no disk space for it. The head
        // stays "AAA:", so only the size can make a plug-in call fail. EXPECT is used because
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(CTessane::MaxImageSize) + 1), 0);
        return path;
    }

    // Opens a good file so that failures have a current file to keep.
    void openFirstFile() {
        // "AAA:" plus the 13-byte comment makes 17 bytes, the size that FileInfo and WriteComment
        // report later.
        firstFile = file("first.aaa", "AAA:first comment");
        // An ASSERT failure returns only from this helper, and the calling test goes on.
        ASSERT_EQ(host.OpenFile(nullptr, firstFile, false), CPI_OK);
    }

    // These are the four fields a failed open or save must leave exactly as openFirstFile set
    // them.
    void expectFirstFileCurrent() {
        EXPECT_EQ(host.FileName, firstFile);
        EXPECT_EQ(host.Comment, "first comment");
        EXPECT_EQ(host.FileInfo, "Fixture image\r\n17 bytes");
        EXPECT_EQ(host.PluginIndex, kAlpha);
    }

    TempDir dir;
    // Members are destroyed in reverse order, so host goes before dir is removed.
    CTessane host;
    std::string firstFile;
};

} // namespace

// ---- Choice by extension ------------------------------------------------------

struct ExtensionCase {
    const char* fileName;
    int32_t expected;
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.fileName; }
};

class TransferByExtension : public Transfer, public testing::WithParamInterface<ExtensionCase> {};

// The expected value is either a registry index or CPI_ERR_NOPLUGIN.
TEST_P(TransferByExtension, ChoosesTheFirstFilterHoldingThePattern) {
    EXPECT_EQ(host.FindPluginByExtension(GetParam().fileName), GetParam().expected);
}

// The first filter that matches wins. Alpha is at index 0, so it takes names with no extension,
// and the last extension decides a name with two.
INSTANTIATE_TEST_SUITE_P(
    Names, TransferByExtension,
    testing::Values(ExtensionCase{"/pics/photo.JPEG", kJpegish}, // capitals
                    ExtensionCase{"/pics/photo.jp", kJpegish},    // a substring of "*.jpg"
                    ExtensionCase{"/pics/photo.aaa", kAlpha},
                    ExtensionCase{"/pics/noext", kAlpha},         // "*" is in every filter
                    ExtensionCase{"/pics/dir.jpg/noext", kAlpha}, // the dot is in a directory name
                    ExtensionCase{"/pics/archive.jpg.aaa", kAlpha},
                    ExtensionCase{"/pics/\xe5\x86\x99\xe7\x9c\x9f.JPG", kJpegish}, // UTF-8 name
                    ExtensionCase{"/pics/x.nogc", kNoGetComment},
                    ExtensionCase{"/pics/photo.png", CPI_ERR_NOPLUGIN}));

// ---- Choice by content -----------------------------------------------------------

struct ContentCase {
    const char* name;
    std::string bytes;
    int32_t expected;
    friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
};

class TransferByContent : public Transfer, public testing::WithParamInterface<ContentCase> {};

// When a plug-in accepts, the plug-ins before it plus that one were asked, which is index + 1.
// When none accepts, all five were asked. For example, long_jpegish (5004 bytes) logs "IsSupported
// 2048" twice.
TEST_P(TransferByContent, AsksEachPluginInOrderWithTheFileHead) {
    const ContentCase& c = GetParam();
    FixtureLog log;
    // The .jpg name is irrelevant here, because only the bytes pick the plug-in.
    std::string path = file("probe.jpg", c.bytes);
    EXPECT_EQ(host.FindPluginByContent(path), c.expected);
    // The search must not leave any probed module loaded.
    EXPECT_FALSE(host.Dll.IsLoaded());
    // Each plug-in asked saw the file's true length, at most 2048 bytes.
    std::string expectedLine = "IsSupported " + std::to_string(std::min<size_t>(c.bytes.size(), 2048));
    auto asked = log.LinesStartingWith("IsSupported ");
    size_t expectedAsked = c.expected >= 0 ? static_cast<size_t>(c.expected) + 1 : 5;
    EXPECT_EQ(asked, std::vector<std::string>(expectedAsked, expectedLine));
}

INSTANTIATE_TEST_SUITE_P(Files, TransferByContent,
                         testing::Values(ContentCase{"empty", "", CPI_ERR_NOPLUGIN},
                                         ContentCase{"short_unknown", "GIF8", CPI_ERR_NOPLUGIN},
                                         ContentCase{"alpha", "AAA:hello", kAlpha},
                                         ContentCase{"jpegish", "JPX:hello", kJpegish},
                                         ContentCase{"long_jpegish", "JPX:" + std::string(5000, 'x'), kJpegish}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plug-in that fails to load, or that has no IsSupported, ends the search with CPI_ERR_NOPLUGIN.
// Jpegish comes after it and would accept the bytes, but it is never asked.
TEST_F(Transfer, APluginThatCannotBeLoadedOrProbedEndsTheContentSearch) {
    // A copy of alpha, recorded and then removed, ahead of jpegish.
    std::string vanishing = dir / "vanishing.cpi";
    // AddPlugin sees a valid file; the copy is removed only after registration, so the failure
    // happens at search time.
    WriteFile(vanishing, ReadFile(FixturePath("alpha")));
    for (const std::string& first : {vanishing, FixturePath("no_issupported")}) {
        SCOPED_TRACE(first);
        CTessane probing;
        ASSERT_TRUE(probing.AddPlugin(first));
        ASSERT_TRUE(probing.AddPlugin(FixturePath("jpegish")));
        if (first == vanishing)
            fs::remove(vanishing);
        FixtureLog log;
        EXPECT_EQ(probing.FindPluginByContent(file("x.jpg", "JPX:taken by the second")), CPI_ERR_NOPLUGIN);
        // Zero lines in both cases: the removed copy never loads, and the other copy loads but
        // cannot be asked.
        EXPECT_TRUE(log.LinesStartingWith("IsSupported").empty());
        EXPECT_FALSE(probing.Dll.IsLoaded());
    }
}

// ---- Opening -------------------------------------------------------------------------

TEST_F(Transfer, OpenFileMakesTheFileCurrentAndReleasesEverything) {
    FixtureLog log;
    std::string path = file("pic.aaa", "AAA:hello world");
    // False selects the plug-in by extension.
    ASSERT_EQ(host.OpenFile(nullptr, path, false), CPI_OK);
    EXPECT_EQ(host.FileName, path);
    EXPECT_EQ(host.Comment, "hello world");
    // The byte count is the whole file, "AAA:" plus 11 bytes, which is 15.
    EXPECT_EQ(host.FileInfo, "Fixture image\r\n15 bytes");
    EXPECT_EQ(host.PluginIndex, kAlpha);
    EXPECT_FALSE(host.Dll.IsLoaded());
    EXPECT_FALSE(IsModuleLoaded(FixturePath("alpha")));
    // The handles are taken from the log, and a null lock is taken as proof that the host freed
    // each block.
    BlockHandles blocks = LastBlocks(log);
    EXPECT_EQ(LocalLock(blocks.comment), nullptr) << "comment block not freed";
    EXPECT_EQ(LocalLock(blocks.info), nullptr) << "info block not freed";
}

// A comment block without a zero byte is copied up to its end and no further.
TEST_F(Transfer, CommentBlockWithoutZeroByteIsCopiedToItsEndOnly) {
    // The unterminated fixture returns a comment block without a zero byte. Comment must still
    // equal the text exactly, including when the text is 1000 bytes or empty.
    CTessane own;
    ASSERT_TRUE(own.AddPlugin(FixturePath("unterminated")));
    for (const std::string& text : {std::string("no zero byte"), std::string(1000, 'z'), std::string()}) {
        // Reusing the same name overwrites the file, so each open reads the new text.
        ASSERT_EQ(own.OpenFile(nullptr, file("pic.unt", "AAA:" + text), false), CPI_OK);
        EXPECT_EQ(own.Comment, text);
    }
}

TEST_F(Transfer, ByContentTheBytesOutweighTheExtension) {
    std::string path = file("really_jpegish.aaa", "JPX:x");
    // True selects by content. Alpha rejects "JPX:", so jpegish wins despite the .aaa name.
    ASSERT_EQ(host.OpenFile(nullptr, path, true), CPI_OK);
    EXPECT_EQ(host.PluginIndex, kJpegish);
    EXPECT_EQ(host.Comment, "x");
}

// By extension, alpha is chosen without probing, so an empty file reaches GetComment with size 0,
// which alpha refuses. By content, the same file finds no plug-in.
TEST_F(Transfer, AnEmptyFileByExtensionReachesGetCommentWithSizeZero) {
    FixtureLog log;
    EXPECT_EQ(host.OpenFile(nullptr, file("empty.aaa", ""), false), CPI_ERR_FORMAT);
    EXPECT_EQ(log.LinesStartingWith("GetComment"), std::vector<std::string>{"GetComment 0"});
}

TEST_F(Transfer, AnotherSuccessfulOpenReplacesTheCurrentFile) {
    openFirstFile();
    std::string second = file("second.jpeg", "JPX:second");
    ASSERT_EQ(host.OpenFile(nullptr, second, false), CPI_OK);
    EXPECT_EQ(host.FileName, second);
    EXPECT_EQ(host.Comment, "second");
    EXPECT_EQ(host.PluginIndex, kJpegish);
    // After closing, every field is empty and the index is -1, the no-file state.
    host.CloseFile();
    EXPECT_EQ(host.FileName, "");
    EXPECT_EQ(host.Comment, "");
    EXPECT_EQ(host.FileInfo, "");
    EXPECT_EQ(host.PluginIndex, -1);
}

// Kind selects how the test prepares the path it then opens.
enum class Kind { Missing, Text, Directory, NamedPipe, TooLarge, LockedByAnother };

struct FailureCase {
    const char* name;
    const char* fileName;
    Kind kind;
    const char* bytes;
    bool byContent;
    int32_t expected;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class TransferOpenFailure : public Transfer, public testing::WithParamInterface<FailureCase> {};

// A good file is opened first, so each failure is checked against a current file it must keep.
TEST_P(TransferOpenFailure, LeavesTheCurrentFileAndNoModuleLoaded) {
    const FailureCase& c = GetParam();
    openFirstFile();
    std::string path = dir / c.fileName;
    int lockHolder = -1;
    switch (c.kind) {
    case Kind::Missing:
        break;
    case Kind::Text:
        WriteFile(path, c.bytes);
        break;
    case Kind::Directory:
        fs::create_directory(path);
        break;
    case Kind::NamedPipe: // reading it would wait for a writer forever
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::TooLarge:
        // The path keeps the same name but points to the sparse oversized file.
        path = tooLargeFile(c.fileName);
        break;
    case Kind::LockedByAnother: // a writer holding the file exclusively
        WriteFile(path, c.bytes);
        // A flock lock belongs to its open file description. This separate open therefore
        // conflicts with any lock the host requests, even from the same process.
        lockHolder = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(flock(lockHolder, LOCK_EX), 0);
        break;
    }
    EXPECT_EQ(host.OpenFile(nullptr, path, c.byContent), c.expected);
    expectFirstFileCurrent();
    EXPECT_FALSE(host.Dll.IsLoaded());
    if (lockHolder >= 0)
        close(lockHolder);
}

// The two GIF cases differ only in mode. By content, no plug-in accepts the bytes. By extension,
// alpha is chosen and its GetComment refuses them with CPI_ERR_FORMAT.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferOpenFailure,
    testing::Values(
        FailureCase{"no_plugin_for_extension", "x.png", Kind::Text, "AAA:x", false, CPI_ERR_NOPLUGIN},
        FailureCase{"no_plugin_for_content", "x.aaa", Kind::Text, "GIF89a", true, CPI_ERR_NOPLUGIN},
        FailureCase{"not_the_plugins_format", "x.aaa", Kind::Text, "GIF89a", false, CPI_ERR_FORMAT},
        FailureCase{"block_cannot_be_locked", "x.bad", Kind::Text, "AAA:x", false, CPI_ERR_MEMORY},
        FailureCase{"missing_file", "missing.aaa", Kind::Missing, "", false, CPI_ERR_FILEIO},
        FailureCase{"missing_file_by_content", "missing.aaa", Kind::Missing, "", true, CPI_ERR_FILEIO},
        FailureCase{"directory", "folder.aaa", Kind::Directory, "", false, CPI_ERR_FILEIO},
        FailureCase{"directory_by_content", "folder.aaa", Kind::Directory, "", true, CPI_ERR_FILEIO},
        FailureCase{"named_pipe", "pipe.aaa", Kind::NamedPipe, "", false, CPI_ERR_FILEIO},
        FailureCase{"named_pipe_by_content", "pipe.aaa", Kind::NamedPipe, "", true, CPI_ERR_FILEIO},
        FailureCase{"file_of_2_gib", "big.aaa", Kind::TooLarge, "", false, CPI_ERR_FILEIO},
        FailureCase{"locked_by_a_writer", "locked.aaa", Kind::LockedByAnother, "AAA:x", false, CPI_ERR_FILEIO},
        FailureCase{"plugin_lacks_getcomment", "x.nogc", Kind::Text, "AAA:x", false, CPI_ERR_PLUGIN}),
    [](const auto& info) { return std::string(info.param.name); });

// The plug-in path is recorded at registration. Once the file is gone, each later load fails, and
// the open, the save and the configure calls all report failure with the current file unchanged.
TEST_F(Transfer, APluginFileRemovedSinceStartUpFailsOpenAndSave) {
    std::string copy = dir / "copy.cpi";
    WriteFile(copy, ReadFile(FixturePath("alpha")));
    CTessane local;
    ASSERT_TRUE(local.AddPlugin(copy));
    std::string path = file("pic.aaa", "AAA:kept");
    ASSERT_EQ(local.OpenFile(nullptr, path, false), CPI_OK);
    fs::remove(copy);
    // The other file exists; only the plug-in is missing, so the code is CPI_ERR_PLUGIN.
    EXPECT_EQ(local.OpenFile(nullptr, file("other.aaa", "AAA:other"), false), CPI_ERR_PLUGIN);
    EXPECT_EQ(local.SaveFile(nullptr, dir / "out.aaa", "new"), CPI_ERR_PLUGIN);
    EXPECT_FALSE(local.ConfigurePlugin(nullptr, 0, CPI_CONFIG_ABOUT));
    EXPECT_EQ(local.FileName, path);
    EXPECT_EQ(local.Comment, "kept");
    EXPECT_FALSE(local.Dll.IsLoaded());
}

// ---- Saving ----------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    std::string comment;
    std::string passed; // the text WriteComment receives
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class TransferSave : public Transfer, public testing::WithParamInterface<SaveCase> {};

// The log shows the current image size, the text length in bytes, and whether the text ends in a
// zero. For "plain", the line is "WriteComment 17 8 terminated [new text]".
TEST_P(TransferSave, PassesTheTextAndItsLengthInBytes) {
    const SaveCase& c = GetParam();
    openFirstFile();
    FixtureLog log;
    std::string target = dir / "target.aaa";
    ASSERT_EQ(host.SaveFile(nullptr, target, c.comment), CPI_OK);
    std::string expectedCall = "WriteComment 17 " + std::to_string(c.passed.size()) + " terminated [" + c.passed + "]";
    EXPECT_EQ(log.LinesStartingWith("WriteComment"), std::vector<std::string>{expectedCall});
    // The fixture writes "AAA:" and the text to the target.
    EXPECT_EQ(ReadFile(target), "AAA:" + c.passed);
    // Saving to another path changes none of the current file's fields.
    expectFirstFileCurrent();
    EXPECT_FALSE(host.Dll.IsLoaded());
}

// The embedded zero cuts "ab\0cd" (5 bytes) to "ab", so 2 is passed as the length.
INSTANTIATE_TEST_SUITE_P(
    Comments, TransferSave,
    testing::Values(SaveCase{"plain", "new text", "new text"}, SaveCase{"empty", "", ""},
                    SaveCase{"utf8", "\xe3\x82\xb3\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88", // four kana, 12 bytes
                             "\xe3\x82\xb3\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88"},
                    SaveCase{"zero_byte_ends_the_text", std::string("ab\0cd", 5), "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 25 in the log shows the image was read from disk again, not the 17 bytes held since opening.
TEST_F(Transfer, SaveReadsTheCurrentFileAsItIsOnDiskNow) {
    openFirstFile();
    WriteFile(firstFile, "AAA:changed since opening"); // 25 bytes
    FixtureLog log;
    ASSERT_EQ(host.SaveFile(nullptr, dir / "target.aaa", "x"), CPI_OK);
    EXPECT_EQ(log.LinesStartingWith("WriteComment"), std::vector<std::string>{"WriteComment 25 1 terminated [x]"});
}

// The image read when the file was opened stands in for the file only while
// the file is unchanged: new bytes of the same length are read again (here
// without the marker, so the plug-in refuses them).
TEST_F(Transfer, SaveSeesNewBytesOfTheSameLength) {
    openFirstFile();
    WriteFile(firstFile, "BBB:first comment");
    // The plug-in refuses the unmarked bytes, and no target file is created.
    EXPECT_EQ(host.SaveFile(nullptr, dir / "target.aaa", "x"), CPI_ERR_WRITE);
    EXPECT_FALSE(fs::exists(dir / "target.aaa"));
}

// Large images are mapped rather than read: the comment and the saved copy
// are the same, and no lease outlives the call that read the image.
TEST_F(Transfer, ALargeImageIsReadInPlaceOnlyWhileThePluginUsesIt) {
    const std::string comment(static_cast<size_t>(CTessane::MappedImageSize), 'x');
    const std::string big = file("big.aaa", "AAA:" + comment);
    // With a read lease held on the file, a non-blocking open for writing fails with EWOULDBLOCK
    // instead of waiting. Success therefore shows that no lease remains.
    const auto writerMayOpen = [&big] {
        const int fd = ::open(big.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    };
    ASSERT_EQ(host.OpenFile(nullptr, big, false), CPI_OK);
    EXPECT_EQ(host.Comment.size(), comment.size());
    EXPECT_TRUE(writerMayOpen());
    ASSERT_EQ(host.SaveFile(nullptr, dir / "target.aaa", "new"), CPI_OK);
    EXPECT_EQ(ReadFile(dir / "target.aaa"), "AAA:new");
    EXPECT_TRUE(writerMayOpen());
    // The source file keeps its size after a save to another path.
    EXPECT_EQ(ReadFile(big).size(), comment.size() + 4);

    // Open for writing elsewhere: no lease, so the file is read as usual.
    const int writer = ::open(big.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Closing first makes the next call a fresh open, not a repeat.
    host.CloseFile();
    EXPECT_EQ(host.OpenFile(nullptr, big, false), CPI_OK);
    EXPECT_EQ(host.Comment.size(), comment.size());
    ::close(writer);

    // Saving over the file read (written anew, so that the image read at
    // open is not used again): it is read, not mapped, or the plug-in would
    // wait for the lease on the file it writes (for many seconds: the alarm
    // ends the test long before that).
    WriteFile(big, "AAA:" + comment);
    ::alarm(20);
    // If the plug-in blocks, SIGALRM's default action ends the process, which fails the run
    // instead of hanging it. alarm(0) cancels the alarm once the call returns.
    ASSERT_EQ(host.SaveFile(nullptr, big, "in place"), CPI_OK);
    ::alarm(0);
    EXPECT_EQ(ReadFile(big), "AAA:in place");
}

// All cases share one host, so each arrange builds on the state the previous case left.
TEST_F(Transfer, SaveFailuresReportTheirCodeAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t expected;
    };
    const Case cases[] = {
        {"plugin_refuses_write",
         [&] { ASSERT_EQ(host.OpenFile(nullptr, file("x.wfail", "AAA:x"), false), CPI_OK); }, CPI_ERR_WRITE},
        {"current_file_removed",
         [&] {
             openFirstFile();
             fs::remove(firstFile);
         },
         CPI_ERR_FILEIO},
        {"current_file_grew_to_2_gib",
         [&] {
             openFirstFile();
             // The file is extended in place at firstFile's own path.
             tooLargeFile("first.aaa");
         },
         CPI_ERR_FILEIO},
        {"no_current_file", [&] { host.CloseFile(); }, CPI_ERR_NOPLUGIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The state after arrange is what the failed save must leave unchanged.
        std::string fileName = host.FileName, comment = host.Comment;
        int32_t index = host.PluginIndex;
        FixtureLog log;
        std::string target = dir / (std::string(c.name) + ".out");
        EXPECT_EQ(host.SaveFile(nullptr, target, "new"), c.expected);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(host.FileName, fileName);
        EXPECT_EQ(host.Comment, comment);
        EXPECT_EQ(host.PluginIndex, index);
        EXPECT_FALSE(host.Dll.IsLoaded());
        // Only the refusing fixture reaches WriteComment; every other failure must stop before the
        // plug-in is called.
        if (c.expected != CPI_ERR_WRITE) {
            EXPECT_TRUE(log.LinesStartingWith("WriteComment").empty());
        }
    }
}

// ---- Configuring ------------------------------------------------------------------------

TEST_F(Transfer, ConfigurePluginAsksFlagsThenCallsAndKeepsTheModule) {
    FixtureLog log;
    int ownerWindow = 0;
    // The flags are asked first with a null owner, then the dialog is called with the owner. After
    // success the module stays loaded.
    EXPECT_TRUE(host.ConfigurePlugin(&ownerWindow, kAlpha, CPI_CONFIG_SETTINGS));
    EXPECT_EQ(log.LinesStartingWith("ConfigurationDlg"),
              (std::vector<std::string>{"ConfigurationDlg null 2", "ConfigurationDlg owner 1"}));
    EXPECT_TRUE(host.Dll.IsLoaded());
    EXPECT_TRUE(IsModuleLoaded(FixturePath("alpha")));

    // Jpegish does not offer settings. Loading it to ask the flags frees the module kept from
    // alpha.
    EXPECT_FALSE(host.ConfigurePlugin(&ownerWindow, kJpegish, CPI_CONFIG_SETTINGS)) << "not offered";
    EXPECT_FALSE(IsModuleLoaded(FixturePath("alpha"))) << "the next load frees the module kept";
}

TEST_F(Transfer, ConfigurePluginRefusesAnInvalidIndexWithoutLoading) {
    // The cases are -1, 5 (one past the last of five) and INT32_MIN. Each is refused before any
    // load.
    for (int32_t index : {-1, 5, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(host.ConfigurePlugin(nullptr, index, CPI_CONFIG_ABOUT));
        EXPECT_FALSE(host.Dll.IsLoaded());
    }
}
