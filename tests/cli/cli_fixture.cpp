/*
 * Runs tessane-cli as a child process from a private program folder. SetUp creates the program,
 * files and temporary folders, then links or copies the binary, the platform library and the
 * plug-ins into the program folder. Each Run then starts the tool in the files folder, with TMPDIR
 * set to the private temporary folder and the locale variables replaced by the fixture's locale
 * map. It feeds the tool standard input and collects the exit code and both outputs. Settings
 * writes the settings file next to the tool, and CommentOf reads a comment back through get.
 */
#include "cli_fixture.h"

#include <algorithm>
#include <filesystem>

#include <QProcess>
#include <QStringList>

#include "message_table.h"

namespace clitest {

namespace fs = std::filesystem;

namespace {

void LinkOrCopy(const std::string& from, const std::string& to) {
    std::error_code error;
    // A hard link is tried first to avoid copying; if that fails, for example across file systems,
    // the file is copied instead, and copy_file throws if the copy fails too.
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to);
}

} // namespace

std::string Message(int id) {
    return tessane::MessageText(id).toStdString();
}

size_t CountLines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

void CliTest::SetUp() {
    for (const std::string& dir : {programDir, filesDir, tempDir})
        fs::create_directory(dir);
    const std::string bin = BinDir();
    for (const char* name : {"tessane-cli", "libtessane_platform.so", "gif.cpi", "jpeg.cpi"})
        LinkOrCopy(bin + "/" + name, programDir + "/" + name);
    LinkOrCopy(std::string(TSN_CLI_FIXTURE_DIR) + "/fixture.cpi", programDir + "/fixture.cpi");
}

Result CliTest::Run(const std::vector<std::string>& args, const std::string& input) {
    RunSetup setup;
    setup.input = input;
    return Run(args, setup);
}

Result CliTest::Run(const std::vector<std::string>& args, const RunSetup& setup) {
    QProcess process;
    process.setProgram(QString::fromStdString(programDir + "/tessane-cli"));
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    process.setArguments(arguments);
    process.setWorkingDirectory(QString::fromStdString(filesDir));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(tempDir));
    // The inherited language variables are removed before the fixture's locale map is applied, so
    // the user's own locale cannot change the tool's messages.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(name);
    for (const auto& [name, value] : locale)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(environment);
    if (!setup.stdoutFile.empty())
        process.setStandardOutputFile(QString::fromStdString(setup.stdoutFile));
    process.start();
    EXPECT_TRUE(process.waitForStarted());
    process.write(setup.input.data(), static_cast<qint64>(setup.input.size()));
    // Closing standard input gives the tool end of file, so a run that reads standard input ends
    // even when the input is empty.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(setup.timeoutMs);
    EXPECT_TRUE(finished) << "tessane-cli did not end in time";
    // A run past its timeout is killed and waited for, so no child process outlives the test.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

void CliTest::Settings(const std::string& ini) {
    WriteFile(programDir + "/tessane.ini", ini);
}

std::string CliTest::CommentOf(const std::string& name) {
    Result r = Run({"get", name});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

} // namespace clitest
