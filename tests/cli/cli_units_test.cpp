// The command-line tool's building blocks in process: terminal-safe text,
// the CSV reader and writer, comment tables, base64, file-name filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comment_table.h"
#include "comment_text.h"
#include "csv_table.h"
#include "file_walk.h"
#include "json_bytes.h"

namespace {

using namespace tessane::cli;

// ---- Terminal-safe text ----------------------------------------------------

struct VisibleCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

// VisibleText's result must match exactly. It must also hold no C0 control but tab and newline, no
// DEL, and no C1 control.
TEST_P(VisibleTextTest, SendsNoControlCharacter) {
    const std::string shown = VisibleText(GetParam().bytes);
    EXPECT_EQ(shown, GetParam().shown);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        EXPECT_FALSE((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) << "byte " << i;
        // C1 controls U+0080 to U+009F are encoded in UTF-8 as 0xC2 followed by 0x80 to 0x9F, so
        // such a pair would reach the terminal as a control.
        EXPECT_FALSE(c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0)
            << "C1 at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, VisibleTextTest,
    testing::Values(VisibleCase{"plain", "caf\xC3\xA9\tok", "caf\xC3\xA9\tok"},
                    VisibleCase{"title_sequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                    VisibleCase{"clear_screen", "a\x1b[2Jb", "a\\x1b[2Jb"},
                    VisibleCase{"line_breaks_kept", "one\r\ntwo\nthree", "one\ntwo\nthree"},
                    VisibleCase{"lone_carriage_return", "fake\rreal", "fake\\x0dreal"},
                    VisibleCase{"delete", "a\x7f", "a\\x7f"},
                    VisibleCase{"c1_csi_in_utf8", "x\xC2\x9B" "2J", "x\\u009b2J"},
                    VisibleCase{"c1_next_line", "\xC2\x85", "\\u0085"},
                    VisibleCase{"no_break_space_stays", "\xC2\xA0", "\xC2\xA0"},
                    VisibleCase{"shift_jis_decoded", "\x8D\xF7\x1b", "\xE6\xA1\x9C\\x1b"},
                    VisibleCase{"bytes_of_no_encoding", "\x1b\x80\xFF", "\\x1b\\x80\\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- CSV ------------------------------------------------------------------------

struct CsvCase {
    const char* name;
    std::string text;
    std::vector<CsvRecord> records;
};

class CsvReadTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReadTest, ReadsEveryRecord) {
    std::vector<CsvRecord> records;
    std::string reason;
    // ParseCsv fills the records and returns true. On failure it returns false and reason holds
    // the explanation.
    ASSERT_TRUE(ParseCsv(GetParam().text, records, reason)) << reason;
    EXPECT_EQ(records, GetParam().records);
}

// CR LF and bare LF both end a record, and a missing final break still yields the last record. A
// quoted field keeps commas and line breaks and turns a doubled quote into one. Bytes are never
// decoded.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReadTest,
    testing::Values(CsvCase{"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                    CsvCase{"bare_lf_no_last_break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
                    CsvCase{"empty_fields", ",\r\n", {{"", ""}}},
                    CsvCase{"quoted_comma_quote_breaks", "\"x,\"\"y\"\"\r\nz\",w\r\n", {{"x,\"y\"\r\nz", "w"}}},
                    CsvCase{"quoted_empty", "\"\",a\r\n", {{"", "a"}}},
                    CsvCase{"bytes_kept", "\x82\xA0,\xFF\r\n", {{"\x82\xA0", "\xFF"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class CsvRefusalTest : public testing::TestWithParam<std::string> {};

TEST_P(CsvRefusalTest, SaysWhichLine) {
    std::vector<CsvRecord> records;
    std::string reason;
    EXPECT_FALSE(ParseCsv(GetParam(), records, reason));
    EXPECT_NE(reason.find("line 2"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvRefusalTest,
                         testing::Values("a\r\nb\"c\r\n", "a\r\n\"open,end\n", "a\r\n\"x\"y,z\r\n",
                                         "a\r\nb\rc\r\n"));

TEST(CsvWrite, EveryFieldReadsBackAsWritten) {
    const CsvRecord fields{"plain", "", "a,b", "say \"hi\"", "one\r\ntwo", "\n", "\xFF\x1b"};
    std::vector<CsvRecord> records;
    std::string reason;
    // A second record after the fields shows that the first record's end is found correctly after
    // its quoted line breaks.
    ASSERT_TRUE(ParseCsv(FormatCsvRecord(fields) + FormatCsvRecord({"x"}), records, reason)) << reason;
    EXPECT_EQ(records, (std::vector<CsvRecord>{fields, {"x"}}));
    // Fields holding no comma, quote or line break are written bare, and every record ends with CR
    // LF.
    EXPECT_EQ(FormatCsvRecord({"a", "b c"}), "a,b c\r\n") << "no quotes where none are needed";
}

// ---- Base64 ------------------------------------------------------------------------

TEST(Base64, DecodesWhatItEncodesAndRefusesTheRest) {
    // Lengths zero to three cover every base64 padding case. The last two samples add NUL, high
    // bytes and the Shift-JIS text used elsewhere.
    const std::vector<std::string> samples{"", "a", "ab", "abc", std::string("\xFF\x00\x80", 3),
                                           "\x8D\xF7\x82\xCC\x89\xD4"};
    for (const std::string& bytes : samples) {
        std::string back;
        ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), back)) << bytes;
        EXPECT_EQ(back, bytes);
    }
    // out starts as "kept": a refused decode must leave the output untouched.
    std::string out = "kept";
    // The refused inputs are a length that is not a multiple of four, a character outside the
    // alphabet, padding in the middle, too much padding and an embedded NUL.
    for (const std::string& bad : {std::string("a"), std::string("ab!c"), std::string("YQ==YQ=="),
                                  std::string("YQ==="), std::string("YW\0J", 4)})
        EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
}

// ---- Comment tables ------------------------------------------------------------------

struct TableRowCase {
    const char* name;
    std::string json; // one entry
    std::string comment;
    // exactBytes tells whether the job writes the decoded base64 bytes as they are, rather than
    // the comment text.
    bool exactBytes;
};

class JsonTableRowTest : public testing::TestWithParam<TableRowCase> {};

// The exact bytes count while the text still shows them; an edited text wins.
TEST_P(JsonTableRowTest, TakesBytesOrTheEditedText) {
    std::vector<CommentJob> jobs;
    std::string reason;
    // The entry is wrapped in a bare JSON array, and the test below uses a {"files": [...]}
    // object, so both shapes are read.
    ASSERT_TRUE(ReadJsonTable("[" + GetParam().json + "]", jobs, reason)) << reason;
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].file, "a.jpg");
    EXPECT_EQ(jobs[0].comment, GetParam().comment);
    EXPECT_EQ(jobs[0].exactBytes, GetParam().exactBytes);
}

// When "comment" still equals the decoded bytes, even shown with replacement characters, those
// bytes are used. A changed text is taken as UTF-8 instead. Null with empty base64 means an empty
// comment, and fileBase64 supplies the name over "file".
INSTANTIATE_TEST_SUITE_P(
    Entries, JsonTableRowTest,
    testing::Values(
        // "桜" in Shift-JIS, shown decoded
        TableRowCase{"shift_jis_unedited", R"({"file":"a.jpg","comment":"桜","commentBase64":"jfc="})", "\x8D\xF7", true},
        TableRowCase{"shift_jis_edited", R"({"file":"a.jpg","comment":"花","commentBase64":"jfc="})", "\xE8\x8A\xB1", false},
        TableRowCase{"binary_shown_with_replacement",
                     R"({"file":"a.jpg","comment":"\ufffd\ufffd","commentBase64":"/4A="})", "\xFF\x80", true},
        TableRowCase{"no_comment", R"({"file":"a.jpg","comment":null,"hasComment":false,"commentBase64":""})", "", true},
        TableRowCase{"text_only", R"({"file":"a.jpg","comment":"new"})", "new", false},
        TableRowCase{"bytes_only", R"({"file":"a.jpg","commentBase64":"eA=="})", "x", true},
        TableRowCase{"file_name_as_bytes", R"({"file":"?","fileBase64":"YS5qcGc=","comment":"x"})", "x", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonTable, LeavesOutFilesShowCouldNotRead) {
    std::vector<CommentJob> jobs;
    std::string reason;
    // An entry with "ok": false is one show could not read. It must be dropped, not become a job.
    ASSERT_TRUE(ReadJsonTable(R"({"files":[{"file":"gone.jpg","ok":false,"code":-5},{"file":"a.jpg","comment":"x"}]})",
                              jobs, reason))
        << reason;
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].file, "a.jpg");
}

class BadTableTest : public testing::TestWithParam<std::pair<bool, std::string>> {};

TEST_P(BadTableTest, IsRefusedWithAReason) {
    std::vector<CommentJob> jobs;
    std::string reason;
    const auto& [json, text] = GetParam();
    // The first element of the pair picks the JSON or the CSV reader. Either way a refusal must
    // come with a reason.
    EXPECT_FALSE(json ? ReadJsonTable(text, jobs, reason) : ReadCsvTable(text, jobs, reason));
    EXPECT_FALSE(reason.empty());
}

// For JSON the refusals are: broken syntax, no files array, no file, no comment, bad base64, and
// values of the wrong kind. For CSV they are: an empty text, a header missing the file or comment
// column, a short row and an empty file name.
INSTANTIATE_TEST_SUITE_P(
    Tables, BadTableTest,
    testing::Values(std::pair{true, std::string("{")}, std::pair{true, std::string(R"({"list":[]})")},
                    std::pair{true, std::string(R"([{"comment":"x"}])")},
                    std::pair{true, std::string(R"([{"file":"a.jpg"}])")},
                    std::pair{true, std::string(R"([{"file":"a.jpg","commentBase64":"!!"}])")},
                    // a value of the wrong kind is no reason to throw
                    std::pair{true, std::string(R"([{"file":"a.jpg","ok":1}])")},
                    std::pair{true, std::string(R"([{"file":7,"comment":"x"}])")},
                    std::pair{false, std::string("")}, std::pair{false, std::string("name,text\r\na,b\r\n")},
                    std::pair{false, std::string("file,comment\r\na.jpg\r\n")},
                    std::pair{false, std::string("file,comment\r\n,x\r\n")}));

TEST(CsvTable, ColumnsGoByTheirNames) {
    std::vector<CommentJob> jobs;
    std::string reason;
    // Columns are found by header name in any order, an unknown column is ignored and a blank line
    // adds no job. In the second row the text matches the base64 bytes, so the bytes are taken.
    ASSERT_TRUE(ReadCsvTable("comment,extra,file,commentBase64\r\nhi,?,a.jpg,\r\n\r\n\xE6\xA1\x9C,,b.jpg,jfc=\r\n",
                             jobs, reason))
        << reason;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].file, "a.jpg");
    EXPECT_EQ(jobs[0].comment, "hi");
    EXPECT_EQ(jobs[1].comment, "\x8D\xF7");
    EXPECT_TRUE(jobs[1].exactBytes);
}

// ---- Shift-JIS out -----------------------------------------------------------------

TEST(ShiftJisOut, EncodesOrNamesTheCharacterItCannot) {
    std::string bytes;
    std::string unencodable;
    // Utf8ToShiftJis converts the whole text, including a half-width character that becomes one
    // byte.
    ASSERT_TRUE(Utf8ToShiftJis("a\xE6\xA1\x9C\xEF\xBD\xB1", bytes, unencodable)); // "a桜ｱ"
    EXPECT_EQ(bytes, "a\x8D\xF7\xB1");
    bytes = "kept";
    // On a character Shift-JIS lacks it returns false, names that character in unencodable and
    // leaves bytes as it was.
    EXPECT_FALSE(Utf8ToShiftJis("ok \xF0\x9F\x98\x80 no", bytes, unencodable)); // an emoji
    EXPECT_EQ(unencodable, "\xF0\x9F\x98\x80");
    EXPECT_EQ(bytes, "kept");
}

// ---- File-name filters ---------------------------------------------------------------

struct FilterCase {
    const char* name;
    const char* filter;
    bool matches;
};

class FilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, MatchesAnyPatternIgnoringCase) {
    // The filter is a ';'-separated list of patterns matched against the whole name regardless of
    // case. A match with any one pattern is enough.
    EXPECT_EQ(MatchesFilter(GetParam().name, GetParam().filter), GetParam().matches);
}

// A backup extension, an extra suffix or an appended tail after the extension all fail to match.
// An empty filter matches no name.
INSTANTIATE_TEST_SUITE_P(Names, FilterTest,
                         testing::Values(FilterCase{"a.jpg", "*.jpg;*.jpeg", true},
                                         FilterCase{"A.JPEG", "*.jpg;*.jpeg", true},
                                         FilterCase{"a.jp_", "*.jpg;*.jpeg", false},
                                         FilterCase{"a.jpg.txt", "*.jpg;*.jpeg", false},
                                         FilterCase{".a.jpg.TSN1x2y3z", "*.jpg", false},
                                         FilterCase{"x", "", false}));

} // namespace
