// What tessane-cli prints: nothing from a file reaches the terminal as a
// control sequence, no name blocks the tool, a failed write to standard
// output fails the run, and the JSON and CSV tables tell everything.
#include <filesystem>
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "sample_images.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

QJsonArray ShownFiles(const std::string& out) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(out))["files"].toArray();
}

// True when text holds a C0 control other than tab and line feed, DEL, or a
// C1 control in UTF-8.
bool HoldsControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

// ---- Control sequences -------------------------------------------------------

// A comment that would retitle and clear the terminal is shown visibly by
// show, while get and JSON still give it exactly.
TEST_F(CliTest, ShowSendsNoControlSequenceOfAComment) {
    const std::string comment = "\x1b]0;owned\x07\x1b[2J\xC2\x9B" "31mred\x7f\rcover";
    WriteFile(File("evil.fxt"), "FXT1" + comment);
    WriteFile(File("\x1b[2Jname.fxt"), "FXT1plain");

    Result shown = Run({"show", "evil.fxt", "\x1b[2Jname.fxt"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_FALSE(HoldsControl(shown.out)) << shown.out;
    EXPECT_NE(shown.out.find("Comment    : \\x1b]0;owned\\x07\\x1b[2J\\u009b31mred\\x7f\\x0dcover\n"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("\\x1b[2Jname.fxt:\n"), std::string::npos) << shown.out;

    EXPECT_EQ(CommentOf("evil.fxt"), comment);
    const QJsonObject entry = ShownFiles(Run({"show", "--json", "evil.fxt"}).out)[0].toObject();
    EXPECT_EQ(entry["comment"].toString().toStdString(), comment);
}

// ---- Names that are no files ----------------------------------------------------------

struct NotAFileCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the special file
};

class NotAFileTest : public CliTest, public testing::WithParamInterface<NotAFileCase> {};

// A pipe named like an image would block a reader for ever; a device is no
// image either. Each is refused at once, and the other files are done.
TEST_P(NotAFileTest, IsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(File("pipe.jpg").c_str(), 0600), 0);
    fs::create_directory(File("folder.jpg"));
    WriteFile(File("a.jpg"), TinyJpeg());
    for (const char* special : {"pipe.jpg", "folder.jpg", "/dev/zero"}) {
        std::vector<std::string> args = GetParam().args;
        std::replace(args.begin(), args.end(), std::string("@"), std::string(special));
        RunSetup setup;
        setup.timeoutMs = 20000;
        Result r = Run(args, setup);
        EXPECT_EQ(r.exitCode, 1) << special;
        EXPECT_EQ(CountLines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(std::string(special) + ": " + Message(44)), std::string::npos) << r.err;
    }
    EXPECT_TRUE(ListDir(tempDir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NotAFileTest,
    testing::Values(NotAFileCase{"show", {"show", "@", "a.jpg"}}, NotAFileCase{"get", {"get", "@"}},
                    NotAFileCase{"show_by_content", {"show", "--by-content", "@"}},
                    NotAFileCase{"set", {"set", "a.jpg", "@", "--text", "x", "--no-backup", "-q"}},
                    NotAFileCase{"clear", {"clear", "@", "--no-backup"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Standard output that cannot be written --------------------------------------------

class FullOutputTest : public CliTest, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FullOutputTest, FailsWithOneLine) {
    WriteFile(File("a.jpg"), TinyJpegWith(JpegComment("some words")));
    RunSetup setup;
    setup.stdoutFile = "/dev/full";
    Result r = Run(GetParam(), setup);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(CountLines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, FullOutputTest,
                         testing::Values(std::vector<std::string>{"show", "a.jpg"},
                                         std::vector<std::string>{"show", "--json", "a.jpg"},
                                         std::vector<std::string>{"show", "--csv", "a.jpg"},
                                         std::vector<std::string>{"get", "a.jpg"},
                                         std::vector<std::string>{"plugins"},
                                         std::vector<std::string>{"plugins", "--json"},
                                         std::vector<std::string>{"--help"}));

// ---- Tables out ------------------------------------------------------------------

// A missing comment is null, an empty one "", and the bytes are always there.
TEST_F(CliTest, ShowJsonTellsAMissingCommentFromAnEmptyOne) {
    WriteFile(File("none.jpg"), TinyJpeg());
    WriteFile(File("empty.jpg"), TinyJpegWith(JpegComment("")));
    WriteFile(File("text.jpg"), TinyJpegWith(JpegComment("hi")));
    Result r = Run({"show", "--json", "none.jpg", "empty.jpg", "text.jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray files = ShownFiles(r.out);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0]["comment"].isNull());
    EXPECT_FALSE(files[0]["hasComment"].toBool(true));
    EXPECT_EQ(files[0]["commentBase64"].toString(), "");
    EXPECT_EQ(files[1]["comment"].toString(""), "");
    EXPECT_FALSE(files[1]["comment"].isNull());
    EXPECT_TRUE(files[1]["hasComment"].toBool(false));
    EXPECT_EQ(files[1]["commentBase64"].toString(), "");
    EXPECT_EQ(files[2]["comment"].toString(), "hi");
    EXPECT_TRUE(files[2]["hasComment"].toBool(false));
    EXPECT_EQ(files[2]["commentBase64"].toString(), "aGk=");
}

TEST_F(CliTest, ShowCsvIsOneQuotedRecordPerFile) {
    WriteFile(File("a.fxt"), "FXT1say \"hi\",\r\nbye");
    WriteFile(File("b.fxt"), "FXT1\x8D\xF7");      // Shift-JIS
    WriteFile(File("c.fxt"), "FXT1\xFF");          // no encoding
    Result r = Run({"show", "--csv", "a.fxt", "b.fxt", "c.fxt", "gone.fxt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "file,type,comment,commentBase64\r\n"
                     "a.fxt,Fixture Image,\"say \"\"hi\"\",\r\nbye\",\r\n"
                     "b.fxt,Fixture Image,\xE6\xA1\x9C,jfc=\r\n"
                     "c.fxt,Fixture Image,\xEF\xBF\xBD,/w==\r\n");
    EXPECT_EQ(CountLines(r.err), 1u) << r.err;
}

} // namespace
