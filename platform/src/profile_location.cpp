/*
 * Decides which file stands for a file named in the program's directory. LocateProfile redirects
 * only the settings file, and only when that directory cannot be written: it returns the user's
 * copy to write and read first, with the original as defaults, and maps every other name to
 * itself. TsnLocateProgramFile applies a looser rule to any file name there. Both rest on
 * ProgramDirectory, resolved once from the running executable's path, and on
 * UserSettingsDirectory, which prefers an absolute XDG_CONFIG_HOME over the home directory.
 */
#include "profile_location.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tessane/platform.h"
#include "path_out.h"

namespace tsn {

namespace {

constexpr const char* kSettingsFileName = "tessane.ini";
constexpr const char* kFolderName = "tessane";

std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string FindProgramDirectory() {
    char path[PATH_MAX];
    // GetModuleFileNameA returns the buffer size itself when the path was cut, so the check below
    // rejects a truncated path rather than resolving the wrong directory.
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    return RealPath(DirectoryPart(std::string(path, length)));
}

// The program's folder, resolved once: every settings call asks for it.
const std::string& ProgramDirectory() {
    // A function-local static is initialised once, on the first call, even under concurrent calls;
    // an empty result is cached too, and InProgramDirectory then answers false for every name.
    static const std::string directory = FindProgramDirectory();
    return directory;
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // sysconf returns -1 when the system sets no limit, and 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

// Creating a file in a directory needs both write and search permission, so both are checked.
bool DirectoryWritable(const std::string& directory) { return access(directory.c_str(), W_OK | X_OK) == 0; }

} // namespace

std::string NamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UserSettingsDirectory() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return std::string(configHome) + "/" + kFolderName;
    const std::string home = HomeDirectory();
    if (home.empty())
        return {};
    return home + "/.config/" + kFolderName;
}

bool InProgramDirectory(const std::string& fileName) {
    const std::string& program = ProgramDirectory();
    if (program.empty())
        return false;
    // The name the program itself builds is already resolved.
    const std::string directory = DirectoryPart(fileName);
    // The plain comparison spares a realpath call; a directory that does not exist resolves to an
    // empty string and so never matches.
    return directory == program || RealPath(directory) == program;
}

ProfileFiles LocateProfile(const std::string& fileName) {
    if (NamePart(fileName) != kSettingsFileName || !InProgramDirectory(fileName) ||
        DirectoryWritable(DirectoryPart(fileName)))
        return {fileName, {}};
    const std::string folder = UserSettingsDirectory();
    if (folder.empty())
        return {fileName, {}};
    return {folder + "/" + kSettingsFileName, fileName};
}

bool MakeDirectories(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::string parent = DirectoryPart(directory);
    // The parent != directory test stops the recursion at "/", whose parent is itself; a relative
    // path ends at ".", which stat finds.
    if (parent != directory && !MakeDirectories(parent))
        return false;
    // EEXIST covers another process creating the same directory between the stat and the mkdir.
    return mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace tsn

extern "C" {

DWORD TsnLocateProgramFile(const char* fileName, char* buffer, DWORD size) {
    if (fileName == nullptr || buffer == nullptr || size == 0)
        return 0;
    std::string path = fileName;
    try {
        const std::string folder = tsn::UserSettingsDirectory();
        // Unlike LocateProfile, this redirects any file name in the program's directory, but only
        // when the user's copy already exists; whether the program's directory can be written is
        // not checked.
        if (!folder.empty() && tsn::InProgramDirectory(path)) {
            const std::string own = folder + "/" + tsn::NamePart(path);
            if (access(own.c_str(), F_OK) == 0)
                path = own;
        }
    } catch (...) {
        // Out of memory: the file beside the program still answers.
    }
    return tsn::CopyPathOut(path, buffer, size);
}

} // extern "C"
