// The save pipeline's real system calls, not their test doubles. This program
// is linked with fsync, syncfs, rename and read wrapped, so the tests see in
// which order the flushes and renames reach the kernel, and can make a file
// change its length between being opened and being read.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "save_pipeline.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct Call {
    std::string name; // "fsync", "syncfs" or "rename"
    std::string path; // the file flushed, or the name renamed
    std::string to;   // for a rename: the new name
};

bool g_recording = false;
std::vector<Call> g_calls;

// Set by a test: the next read of this file first changes its length to
// g_newLength.
std::string g_resizePath;
off_t g_newLength = 0;

std::string Canonical(const std::string& path) {
    std::error_code ignored;
    return fs::weakly_canonical(path, ignored).string();
}

std::string PathOf(int fd) {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : path.string();
}

void Record(Call call) {
    if (g_recording)
        g_calls.push_back(std::move(call));
}

} // namespace

extern "C" {
int __real_fsync(int fd);
int __real_syncfs(int fd);
int __real_rename(const char* from, const char* to);
ssize_t __real_read(int fd, void* buffer, size_t n);

int __wrap_fsync(int fd) {
    Record({"fsync", PathOf(fd), {}});
    return __real_fsync(fd);
}

int __wrap_syncfs(int fd) {
    Record({"syncfs", PathOf(fd), {}});
    return __real_syncfs(fd);
}

int __wrap_rename(const char* from, const char* to) {
    Record({"rename", Canonical(from), Canonical(to)});
    return __real_rename(from, to);
}

ssize_t __wrap_read(int fd, void* buffer, size_t n) {
    if (!g_resizePath.empty() && PathOf(fd) == g_resizePath) {
        g_resizePath.clear();
        if (::truncate(PathOf(fd).c_str(), g_newLength) != 0)
            return -1;
    }
    return __real_read(fd, buffer, n);
}
}

namespace {

using clitest::ListDir;
using clitest::ReadFile;
using clitest::ScratchDir;
using clitest::WriteFile;
using tessane::SaveOutcome;

class DurabilityTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.LoadPlugins(std::string(TSN_CLI_FIXTURE_DIR) + "/", "*.cpi"));
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "one");
        fs::create_directories(root / "two");
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        for (const std::string& file : files)
            WriteFile(file, "FXT1old");
    }
    void TearDown() override {
        g_recording = false;
        g_calls.clear();
        g_resizePath.clear();
        ::unsetenv("TMPDIR");
    }

    // Saves "new" into every file as one batch, recording the calls.
    std::vector<SaveOutcome> SaveAll(tessane::FileSteps& steps, const tessane::SaveOptions& options) {
        std::vector<SaveOutcome> outcomes;
        tessane::SaveBatch batch(steps, [&](const std::string&, const SaveOutcome& o) { outcomes.push_back(o); });
        g_recording = true;
        for (const std::string& file : files) {
            EXPECT_EQ(host.OpenFile(nullptr, file, true), CPI_OK);
            batch.Add(host, nullptr, file, "new", options);
        }
        batch.Commit();
        g_recording = false;
        return outcomes;
    }

    ScratchDir root;
    std::vector<std::string> files{Canonical(root / "one/a.fxt"), Canonical(root / "one/b.fxt"),
                                   Canonical(root / "two/c.fxt")};
    CTessane host;
};

// Real steps that may pretend the temporary directory lies on another file
// system, so the new image is copied beside its target.
class Steps : public tessane::FileSteps {
public:
    bool allowMove = true;
    bool SameFileSystem(const std::string& file, const std::string& directory) override {
        return allowMove && FileSteps::SameFileSystem(file, directory);
    }
};

struct DurabilityCase {
    const char* name;
    bool move;
    bool backup;
    friend void PrintTo(const DurabilityCase& c, std::ostream* os) { *os << c.name; }
};

class FlushOrderTest : public DurabilityTest, public testing::WithParamInterface<DurabilityCase> {};

// Before a new image is renamed over its target its data has reached the
// disk (its own flush, or a flush of its whole file system), and after the
// last rename into a directory that directory is flushed.
TEST_P(FlushOrderTest, DataIsOnDiskBeforeTheRenameAndTheDirectoryAfter) {
    Steps steps;
    steps.allowMove = GetParam().move;
    tessane::SaveOptions options;
    options.makeBackup = GetParam().backup;
    for (const SaveOutcome& outcome : SaveAll(steps, options))
        ASSERT_EQ(outcome.code, CPI_OK) << outcome.reason;

    std::map<std::string, size_t> lastRenameInto; // directory -> index of its last rename
    for (size_t i = 0; i < g_calls.size(); ++i) {
        const Call& call = g_calls[i];
        if (call.name != "rename" || std::find(files.begin(), files.end(), call.to) == files.end()) {
            continue;
        }
        SCOPED_TRACE(call.to);
        bool flushed = false;
        for (size_t j = 0; j < i; ++j)
            flushed |= g_calls[j].name == "syncfs" || (g_calls[j].name == "fsync" && g_calls[j].path == call.path);
        EXPECT_TRUE(flushed) << "renamed before its data was flushed: " << call.path;
        lastRenameInto[fs::path(call.to).parent_path().string()] = i;
    }
    ASSERT_EQ(lastRenameInto.size(), 2u);
    for (const auto& [directory, index] : lastRenameInto) {
        bool flushedAfter = false;
        for (size_t j = index + 1; j < g_calls.size(); ++j)
            flushedAfter |= g_calls[j].name == "fsync" && g_calls[j].path == directory;
        EXPECT_TRUE(flushedAfter) << "directory not flushed after its renames: " << directory;
    }
    for (const std::string& file : files)
        EXPECT_EQ(ReadFile(file), "FXT1new");
}

INSTANTIATE_TEST_SUITE_P(Cases, FlushOrderTest,
                         testing::Values(DurabilityCase{"moved", true, false}, DurabilityCase{"copied", false, false},
                                         DurabilityCase{"moved_with_backup", true, true},
                                         DurabilityCase{"copied_with_backup", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single save is flushed on its own: without a batch to share it, no
// flush of a whole file system is made for it.
TEST_F(DurabilityTest, SingleSaveFlushesItsOwnFileOnly) {
    Steps steps;
    ASSERT_EQ(host.OpenFile(nullptr, files[0], true), CPI_OK);
    g_recording = true;
    SaveOutcome outcome = tessane::SaveImageFile(host, nullptr, files[0], "new", false, steps);
    g_recording = false;
    ASSERT_EQ(outcome.code, CPI_OK) << outcome.reason;
    size_t fileFlushes = 0;
    for (const Call& call : g_calls) {
        EXPECT_NE(call.name, "syncfs");
        fileFlushes += call.name == "fsync" && call.path.find("/tmp/TSN") != std::string::npos;
    }
    EXPECT_EQ(fileFlushes, 1u);
}

// ---- A file that changes its length while it is read -------------------------

struct ResizeCase {
    const char* name;
    off_t newLength; // the file is "FXT1old", 7 bytes
    bool onSave;     // during the save's read rather than the open's
    friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
};

class ResizeTest : public DurabilityTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, FileChangingItsLengthIsRefused) {
    const std::string& file = files[0];
    ASSERT_EQ(host.OpenFile(nullptr, files[1], true), CPI_OK); // a current file to keep
    if (GetParam().onSave) {
        ASSERT_EQ(host.OpenFile(nullptr, file, true), CPI_OK);
        WriteFile(file, "FXT1new"); // changed since opened, so the save reads it again
    }
    const std::string fileName = host.FileName;
    const std::string comment = host.Comment;
    g_resizePath = file;
    g_newLength = GetParam().newLength;

    if (GetParam().onSave) {
        tessane::FileSteps steps;
        SaveOutcome outcome = tessane::SaveImageFile(host, nullptr, file, "new", true, steps);
        EXPECT_EQ(outcome.code, CPI_ERR_FILEIO);
        EXPECT_EQ(ListDir(fs::path(file).parent_path()), (std::set<std::string>{"a.fxt", "b.fxt"}));
        EXPECT_TRUE(ListDir(root / "tmp").empty());
    } else {
        EXPECT_EQ(host.OpenFile(nullptr, file, false), CPI_ERR_FILEIO);
    }
    EXPECT_TRUE(g_resizePath.empty()) << "the file was not read";
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(GetParam().newLength)); // not replaced
    EXPECT_EQ(host.FileName, fileName);
    EXPECT_EQ(host.Comment, comment);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeTest,
                         testing::Values(ResizeCase{"shrinks_on_open", 5, false}, ResizeCase{"grows_on_open", 9, false},
                                         ResizeCase{"shrinks_on_save", 5, true}, ResizeCase{"grows_on_save", 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A process killed in the middle of a batch -------------------------------

// Real steps that kill the process at their n-th call, before doing it.
class KillingSteps : public Steps {
public:
    int killAt = 0;
    int calls = 0;
    int MakeUniqueFile(tessane::FileStep step, const std::string& directory, const std::string& prefix,
                       std::string& name, int& fd) override {
        Tick();
        return FileSteps::MakeUniqueFile(step, directory, prefix, name, fd);
    }
    int CopyData(tessane::FileStep step, int fromFd, int toFd) override {
        Tick();
        return FileSteps::CopyData(step, fromFd, toFd);
    }
    int SyncFile(tessane::FileStep step, int fd) override {
        Tick();
        return FileSteps::SyncFile(step, fd);
    }
    int SyncFileSystem(int fd) override {
        Tick();
        return FileSteps::SyncFileSystem(fd);
    }
    int SetMode(tessane::FileStep step, int fd, mode_t mode) override {
        Tick();
        return FileSteps::SetMode(step, fd, mode);
    }
    int Rename(tessane::FileStep step, const std::string& from, const std::string& to) override {
        Tick();
        return FileSteps::Rename(step, from, to);
    }
    int Link(tessane::FileStep step, const std::string& from, const std::string& to) override {
        Tick();
        return FileSteps::Link(step, from, to);
    }

private:
    void Tick() {
        if (++calls == killAt)
            ::kill(::getpid(), SIGKILL);
    }
};

// Killed before any one step of a batch, every file is either wholly old or
// wholly new, and so is its backup.
TEST_F(DurabilityTest, KilledAtAnyStepLeavesEachFileOldOrNew) {
    for (bool move : {true, false}) {
        bool finished = false;
        for (int killAt = 1; !finished && killAt < 200; ++killAt) {
            SCOPED_TRACE(std::string(move ? "moved" : "copied") + ", killed at step " + std::to_string(killAt));
            for (const std::string& file : files) {
                WriteFile(file, "FXT1old");
                fs::remove(tessane::BackupName(file));
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KillingSteps steps;
                steps.allowMove = move;
                steps.killAt = killAt;
                tessane::SaveBatch batch(steps, {});
                for (const std::string& file : files) {
                    if (host.OpenFile(nullptr, file, true) == CPI_OK)
                        batch.Add(host, nullptr, file, "new", {});
                }
                batch.Commit();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            finished = WIFEXITED(status);
            if (!finished) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            }
            for (const std::string& file : files) {
                const std::string bytes = ReadFile(file);
                EXPECT_TRUE(bytes == "FXT1old" || bytes == "FXT1new") << file << ": " << bytes;
                if (fs::exists(tessane::BackupName(file))) {
                    EXPECT_EQ(ReadFile(tessane::BackupName(file)), "FXT1old") << file;
                }
                if (finished) {
                    EXPECT_EQ(bytes, "FXT1new") << file;
                }
            }
        }
        EXPECT_TRUE(finished);
    }
}

} // namespace
