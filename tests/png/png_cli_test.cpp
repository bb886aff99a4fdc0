// The png plug-in through tessane-cli, run as a user runs it: a child process
// in a private program directory holding only the program, the platform
// library and png.cpi, with its own temporary directory so that a stray
// temporary file shows.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "external_tools.h"
#include "libpng_codec.h"
#include "loaded_plugin.h"
#include "png_fixtures.h"

using namespace pngtest;
namespace fs = std::filesystem;

namespace {

const std::string kJapanese = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"; // こんにちは

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen); for example it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A file that cannot be opened yields an empty vector.
Bytes Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spill(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test builds under root a bin directory holding only the three copied files, a files
// directory used as working directory and a tmp directory given as TMPDIR. root carries the
// process id so parallel runs do not collide, and TearDown removes all of it.
class PngCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& dir : {programDir, filesDir, tempDir})
            fs::create_directories(dir);
        // The name is appended directly, so ProgramDirectory must end with a separator.
        const std::string bin = tsntest::ProgramDirectory();
        for (const char* name : {"tessane-cli", "libtessane_platform.so", "png.cpi"})
            fs::copy_file(bin + name, programDir / name);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs tessane-cli with args in the files directory; standard output only.
    ToolOutput Run(const std::vector<std::string>& args) {
        // The program runs inside the files directory, so arguments are plain file names. Standard
        // error goes to a file inside the subshell, so RunTool's added 2>&1 captures standard
        // output only; Errors reads that file back.
        std::string command = "cd " + Quoted(filesDir) + " && TMPDIR=" + Quoted(tempDir) + " " +
                              Quoted(programDir / "tessane-cli");
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        return RunTool("(" + command + " 2>" + Quoted(root / "stderr.txt") + ")");
    }
    std::string Errors() const {
        Bytes bytes = Slurp(root / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    std::string File(const std::string& name) const { return filesDir / name; }

    const fs::path root = fs::temp_directory_path() / ("tessane_png_cli_" + std::to_string(getpid()));
    const fs::path programDir = root / "bin";
    const fs::path filesDir = root / "files";
    const fs::path tempDir = root / "tmp";
};

struct RoundTripCase {
    const char* name;
    Bytes image;
    std::string text;
    // Differs from text only where the tools decode the stored bytes as Latin-1, as in the latin1
    // row.
    std::string utf8; // the text as the other tools show it
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class PngCliRoundTrip : public PngCliTest, public ::testing::WithParamInterface<RoundTripCase> {};

// set, get and clear: the comment comes back byte for byte, the other tools
// read the same text and the same pixels, and clearing gives back the file.
TEST_P(PngCliRoundTrip, SetGetClear) {
    const RoundTripCase& c = GetParam();
    Spill(File("x.png"), c.image);

    // --no-backup so that after clear only x.png remains in the files directory.
    ToolOutput set = Run({"set", "x.png", "--no-backup", "--text", c.text});
    ASSERT_EQ(set.exitCode, 0) << Errors();
    ToolOutput get = Run({"get", "x.png"});
    ASSERT_EQ(get.exitCode, 0) << Errors();
    EXPECT_EQ(get.out, c.text);

    EXPECT_EQ(PillowComment(File("x.png")).out, c.utf8);
    EXPECT_EQ(ExiftoolComment(File("x.png")).out, c.utf8);
    ToolOutput check = Pngcheck(File("x.png"));
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // The original and the changed file must decode to the same pixels in libpng, and libpng must
    // read the changed file without error.
    LibpngRead before = ReadWithLibpng(c.image);
    LibpngRead after = ReadWithLibpng(Slurp(File("x.png")));
    EXPECT_EQ(after.error, "");
    EXPECT_EQ(after.pixels, before.pixels);
    auto comment = std::find_if(after.texts.begin(), after.texts.end(),
                                [](const LibpngText& t) { return t.keyword == "Comment"; });
    ASSERT_NE(comment, after.texts.end());
    EXPECT_EQ(comment->text, c.text);

    ToolOutput clear = Run({"clear", "x.png", "--no-backup"});
    ASSERT_EQ(clear.exitCode, 0) << Errors();
    // Clearing must restore the exact original bytes, so set may not touch any other chunk,
    // including the libpng file's zTXt Title.
    EXPECT_EQ(Slurp(File("x.png")), c.image);
    // No temporary file may be left in TMPDIR, and only x.png may remain in the files directory.
    EXPECT_TRUE(fs::is_empty(tempDir));
    EXPECT_EQ(std::distance(fs::directory_iterator(filesDir), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PngCliRoundTrip,
    ::testing::Values(RoundTripCase{"japanese", TinyPng(), kJapanese, kJapanese},
                      RoundTripCase{"ascii_lines", TinyPng(), "Kyoto, 2024\r\nsecond line",
                                    "Kyoto, 2024\r\nsecond line"},
                      RoundTripCase{"latin1", TinyPng(), "caf\xE9", "caf\xC3\xA9"},
                      RoundTripCase{"libpng_file_with_title",
                                    WriteWithLibpng({{"Title", "t", PNG_TEXT_COMPRESSION_zTXt, false}}),
                                    kJapanese, kJapanese}),
    [](const auto& info) { return std::string(info.param.name); });

// The plugins listing must name the plug-in, its format and its pattern; show must report the size
// from Head's IHDR, the file size in bytes and the iTXt comment.
TEST_F(PngCliTest, PluginsAndShowNameTheFormat) {
    ToolOutput plugins = Run({"plugins"});
    ASSERT_EQ(plugins.exitCode, 0) << Errors();
    for (const char* text : {"PNG Comment Plug-In ver.1.00", "PNG Image", "*.png"})
        EXPECT_NE(plugins.out.find(text), std::string::npos) << text << " in " << plugins.out;

    Bytes image = Join({Head(), Itxt("Comment", kJapanese, true), Body()});
    Spill(File("a.png"), image);
    ToolOutput show = Run({"show", "a.png"});
    ASSERT_EQ(show.exitCode, 0) << Errors();
    for (const std::string& text : {std::string("Pixel Size : 2 x 2 (RGB, 8 bit)"),
                                    "File Size  : " + std::to_string(image.size()) + " byte", kJapanese})
        EXPECT_NE(show.out.find(text), std::string::npos) << text << " in " << show.out;
}

// Judged by content, a PNG file under another name is found by its signature.
TEST_F(PngCliTest, ByContentFindsAPngUnderAnotherName) {
    Spill(File("scan.dat"), Join({Head(), Text("Comment", "found"), Body()}));
    ToolOutput get = Run({"get", "scan.dat", "--by-content"});
    ASSERT_EQ(get.exitCode, 0) << Errors();
    EXPECT_EQ(get.out, "found");
}

// A hostile or broken file is a failed file with a message, never a crash, and
// stays as it was.
TEST_F(PngCliTest, BrokenFilesFailCleanly) {
    // A zTXt Comment whose text inflates to 1 << 24 = 16777216 bytes of 'z' while its deflated
    // form is small. get must still succeed but print nothing, as the message below states.
    const Bytes bomb = Join(
        {Head(), Chunk("zTXt", Join({FromText("Comment"), {0, 0}, Deflate(Bytes(1 << 24, 'z'))})), Body()});
    Spill(File("bomb.png"), bomb);
    ToolOutput get = Run({"get", "bomb.png"});
    EXPECT_EQ(get.exitCode, 0) << Errors();
    EXPECT_EQ(get.out, "") << "a text inflating beyond 1 MiB is not the comment";

    const Bytes whole = TinyPng();
    // Keeps the 8-byte signature, the IHDR length and type and 4 bytes of its data, so the file
    // ends inside IHDR. Both get and set must exit with 1 and name the file on standard error.
    const Bytes cut(whole.begin(), whole.begin() + 20);
    Spill(File("cut.png"), cut);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"get", "cut.png"},
                                                 std::vector<std::string>{"set", "cut.png", "--text", "x"}}) {
        ToolOutput r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(Errors().find("cut.png"), std::string::npos) << Errors();
    }
    // The failed set must leave the cut file unchanged and no temporary file behind.
    EXPECT_EQ(Slurp(File("cut.png")), cut);
    EXPECT_TRUE(fs::is_empty(tempDir));
}

} // namespace
