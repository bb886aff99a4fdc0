// The program's settings file and template in an installed system: a copy of
// the program directory (a stand-in program, the platform library, the gif
// plug-in) run as an ordinary user, its directory writable or not.
#include "temp_dir.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The user the stand-in program runs as when the tests run as root, who
// writes everywhere: "nobody".
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

const char* const kProgramSettings = "[Option]\nBackup=0\nNotExt=1\n[Author]\nName=Admin\n[gif.cpi]\n87a=1\n";

struct ProbeRun {
    int status;
    std::string out; // standard output without its last line break
};

class InstalledProgram {
public:
    explicit InstalledProgram(bool programDirWritable) : writable_(programDirWritable) {
        fs::permissions(root_.Path(), fs::perms(0755));
        fs::create_directories(program_);
        fs::create_directories(configHome_);
        for (const char* file : {TSN_PROFILE_PROBE, TSN_PLATFORM_LIBRARY, TSN_GIF_PLUGIN})
            fs::copy_file(file, program_ / fs::path(file).filename());
        Write(program_ / "tessane.ini", kProgramSettings);
        if (geteuid() == 0) {
            for (const fs::path& path : {program_, configHome_})
                EXPECT_EQ(chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
        }
        fs::permissions(program_, fs::perms(writable_ ? 0755 : 0555));
    }
    ~InstalledProgram() { fs::permissions(program_, fs::perms(0755)); }

    const fs::path& Program() const { return program_; }
    fs::path UserFolder() const { return configHome_ / "tessane"; }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    static std::string Read(const fs::path& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return "<missing>";
        std::string bytes;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.append(chunk, n);
        std::fclose(file);
        return bytes;
    }

    // Runs the stand-in program with args, as an ordinary user, with
    // XDG_CONFIG_HOME pointing into the test's folder.
    ProbeRun Probe(std::vector<std::string> args) const {
        const std::string probe = (program_ / fs::path(TSN_PROFILE_PROBE).filename()).string();
        args.insert(args.begin(), probe);
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return {-1, "pipe"};
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
            setenv("HOME", root_.Path().c_str(), 1);
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(kOrdinaryGroup) != 0 || setuid(kOrdinaryUser) != 0))
                _exit(120);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(probe.c_str(), argv.data());
            _exit(121);
        }
        close(pipeFds[1]);
        std::string out;
        char chunk[256];
        for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

private:
    bool writable_;
    TempDir root_;
    fs::path program_ = root_.Path() / "lib" / "tessane";
    fs::path configHome_ = root_.Path() / "config";
};

// A program directory the user can write (a build tree, an install in the
// home): the file beside the program is read and written as named.
TEST(ProfileRedirect, WritableProgramDirectoryKeepsItsFile) {
    InstalledProgram install(true);
    EXPECT_EQ(install.Probe({"set", "Option", "Backup", "1"}).status, 0);
    EXPECT_EQ(install.Probe({"get", "Option", "Backup"}).out, "1");
    EXPECT_EQ(InstalledProgram::Read(install.Program() / "tessane.ini"),
              "[Option]\nBackup=1\nNotExt=1\n[Author]\nName=Admin\n[gif.cpi]\n87a=1\n");
    EXPECT_FALSE(fs::exists(install.UserFolder()));
}

// A system install: the user's values go to the user's file and win over
// the program's, which stays the source of the others and is never changed.
TEST(ProfileRedirect, ReadOnlyProgramDirectoryUsesTheUsersFile) {
    InstalledProgram install(false);
    EXPECT_EQ(install.Probe({"get", "Option", "Backup"}).out, "0");
    EXPECT_FALSE(fs::exists(install.UserFolder())) << "reading makes nothing";

    EXPECT_EQ(install.Probe({"set", "Option", "Backup", "1"}).status, 0);
    EXPECT_EQ(install.Probe({"set", "Author", "Name", ""}).status, 0);
    EXPECT_EQ(install.Probe({"get", "Option", "Backup"}).out, "1");
    EXPECT_EQ(install.Probe({"get", "Option", "NotExt"}).out, "1");
    EXPECT_EQ(install.Probe({"get", "Author", "Name"}).out, "") << "the user's empty name wins";
    EXPECT_EQ(install.Probe({"get", "Edit", "Wrap"}).out, "<default>");

    EXPECT_EQ(InstalledProgram::Read(install.UserFolder() / "tessane.ini"), "[Option]\nBackup=1\n\n[Author]\nName=\n");
    EXPECT_EQ(InstalledProgram::Read(install.Program() / "tessane.ini"), kProgramSettings);
    struct stat folder {};
    ASSERT_EQ(stat(install.UserFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// The gif plug-in asks for the program's file by the running program's name
// and gets the same redirection: its dialog shows the user's setting.
TEST(ProfileRedirect, GifPluginSettingFollows) {
    InstalledProgram install(false);
    const ProbeRun first = install.Probe({"gif", "0"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "1") << "the program's default shown";
    EXPECT_EQ(InstalledProgram::Read(install.UserFolder() / "tessane.ini"), "[gif.cpi]\n87a=0\n");
    const ProbeRun second = install.Probe({"gif", "1"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "0") << "the user's setting shown after a restart";
    EXPECT_EQ(InstalledProgram::Read(install.Program() / "tessane.ini"), kProgramSettings);
}

struct TemplateCase {
    const char* name;
    bool inUserFolder;
    bool besideProgram;
    bool expectUsers; // else the file beside the program
};

class TemplateLookup : public testing::TestWithParam<TemplateCase> {};

// The user's template first, then the program's; the program's name when
// neither exists, so that the caller's own check finds nothing.
TEST_P(TemplateLookup, UsersCopyFirst) {
    const TemplateCase& c = GetParam();
    InstalledProgram install(true);
    if (c.inUserFolder) {
        fs::create_directories(install.UserFolder());
        InstalledProgram::Write(install.UserFolder() / "template.txt", "mine\n");
    }
    if (c.besideProgram)
        InstalledProgram::Write(install.Program() / "template.txt", "shipped\n");
    const ProbeRun run = install.Probe({"locate", "template.txt"});
    EXPECT_EQ(run.status, 0);
    const fs::path expected = c.expectUsers ? install.UserFolder() / "template.txt" : install.Program() / "template.txt";
    EXPECT_EQ(fs::path(run.out), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateLookup,
                         testing::Values(TemplateCase{"Both", true, true, true},
                                         TemplateCase{"OnlyUsers", true, false, true},
                                         TemplateCase{"OnlyPrograms", false, true, false},
                                         TemplateCase{"Neither", false, false, false}),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

} // namespace
