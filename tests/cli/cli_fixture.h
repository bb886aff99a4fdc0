// tessane-cli as a user runs it: a child process in a private copy of the
// program directory (its own plug-ins and settings file), with its own
// temporary directory so that a stray temporary file shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"

namespace clitest {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How a run is made beyond its arguments.
struct RunSetup {
    std::string input;        // standard input
    std::string stdoutFile;   // standard output goes to this file instead of being captured
    int timeoutMs = 300000;   // a run that takes longer fails the test
};

// The text of message id from the editor's table.
std::string Message(int id);
size_t CountLines(const std::string& text);

class CliTest : public testing::Test {
protected:
    void SetUp() override;

    Result Run(const std::vector<std::string>& args, const std::string& input = {});
    Result Run(const std::vector<std::string>& args, const RunSetup& setup);

    std::string File(const std::string& name) const { return filesDir + "/" + name; }
    void Settings(const std::string& ini);
    // The comment of name as get gives it.
    std::string CommentOf(const std::string& name);

    // The locale the tool runs in (it speaks the locale's language): each
    // test names its own.
    std::map<std::string, std::string> locale{{"LANG", "C"}};
    ScratchDir root;
    std::string programDir = root / "bin";
    std::string filesDir = root / "files";
    std::string tempDir = root / "tmp";
};

} // namespace clitest
