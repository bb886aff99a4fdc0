#include "save_pipeline.h"

#include "file_attributes.h"
#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessane {

namespace {

constexpr int kMsgSaveFailed = 42;
constexpr int kMsgFileIoError = 44;
constexpr size_t kCopyChunk = size_t{1} << 20;
// Room left in a 255-byte file name for "." + base + ".TSN" + six unique characters.
constexpr size_t kMaxSiblingBase = 240;

// A file descriptor that is closed on every path out of its scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int* Out() { return &fd_; }
    // Gives the file to the caller.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; 0 or the errno value of a failed close.
    int Close() {
        if (fd_ < 0)
            return 0;
        int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;
};

// Removes a file when the scope ends, unless it was released.
class FileRemover {
public:
    explicit FileRemover(std::string name) : name_(std::move(name)) {}
    ~FileRemover() {
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void Release() { name_.clear(); }
    // Removes the file named now (if any) and looks after name instead.
    void Reset(std::string name = {}) {
        if (!name_.empty())
            ::unlink(name_.c_str());
        name_ = std::move(name);
    }

private:
    std::string name_;
};

// The steps of writing one file (the backup or the target) in place.
struct ReplacementSteps {
    FileStep copy;
    FileStep sync;
    FileStep permissions;
    FileStep rename;
};
constexpr ReplacementSteps kBackupSteps{FileStep::BackupCopy, FileStep::BackupSync,
                                        FileStep::BackupPermissions, FileStep::BackupRename};
constexpr ReplacementSteps kTargetSteps{FileStep::TargetCopy, FileStep::TargetSync,
                                        FileStep::TargetPermissions, FileStep::TargetRename};

SaveOutcome Failure(int messageId, FileStep step, const std::string& name, int error) {
    SaveOutcome outcome;
    outcome.code = CPI_ERR_FILEIO;
    outcome.messageId = messageId;
    outcome.reason = std::string(FileStepName(step)) + " (" + name + "): " + std::strerror(error);
    outcome.reasonId = FileStepReason(step);
    outcome.reasonArgs = {name};
    outcome.systemError = error;
    return outcome;
}

// A target that is a directory, a device or a pipe is never replaced.
SaveOutcome NotRegularFile(const std::string& name) {
    SaveOutcome outcome = Failure(kMsgSaveFailed, FileStep::TargetRename, name, EINVAL);
    outcome.reasonId = kReasonNotRegularFile;
    outcome.systemError = 0;
    return outcome;
}

int MessageForCode(int32_t code) {
    return code <= CPI_ERR_NOPLUGIN && code >= CPI_ERR_CANCEL ? 39 - code : kMsgSaveFailed;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of a hidden temporary name beside path: "." + its name + ".TSN".
std::string SiblingPrefix(const std::string& path) {
    std::string prefix = ".";
    prefix.append(BaseNameOf(path), 0, kMaxSiblingBase);
    prefix.append(".TSN");
    return prefix;
}

mode_t DefaultNewFileMode() {
    // The process's umask can only be read by setting it; set it straight back.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int ReadWriteCopy(int fromFd, int toFd) {
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        ssize_t got = ::read(fromFd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            ssize_t put = ::write(toFd, buffer.data() + done, static_cast<size_t>(got) - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += static_cast<size_t>(put);
        }
    }
}

// Flushes a directory so that a rename inside it survives a crash. A failure
// here cannot be undone (the rename has happened), so it is not reported.
void SyncDirectory(const std::string& directory) {
    UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

// Writes every byte of sourceFd into a new file beside destination, flushes
// it, gives it the owner and attributes of the original file (when there is
// one) and mode, and renames it over destination. On failure destination is
// as it was and the new file is gone. With times, it also gets their access
// and modification times.
SaveOutcome ReplaceAtomically(FileSteps& steps, const ReplacementSteps& names, int sourceFd,
                              const std::string& destination, mode_t mode, const std::string& original,
                              const struct stat* originalStat, const struct stat* times = nullptr) {
    const std::string directory = DirectoryOf(destination);
    std::string sibling;
    UniqueFd out;
    if (int error =
            steps.MakeUniqueFile(names.copy, directory, SiblingPrefix(destination), sibling, *out.Out()))
        return Failure(kMsgSaveFailed, names.copy, directory, error);
    FileRemover removeSibling(sibling);

    if (int error = steps.CopyData(names.copy, sourceFd, out.Get()))
        return Failure(kMsgSaveFailed, names.copy, sibling, error);
    if (int error = steps.SyncFile(names.sync, out.Get()))
        return Failure(kMsgSaveFailed, names.sync, sibling, error);
    if (originalStat != nullptr) {
        if (int error = CopyFileAttributes(original, *originalStat, out.Get()))
            return Failure(kMsgSaveFailed, names.permissions, sibling, error);
    }
    if (int error = steps.SetMode(names.permissions, out.Get(), mode))
        return Failure(kMsgSaveFailed, names.permissions, sibling, error);
    if (times != nullptr)
        if (int error = steps.SetTimes(FileStep::TargetTimes, out.Get(), *times))
            return Failure(kMsgSaveFailed, FileStep::TargetTimes, sibling, error);
    if (int error = out.Close())
        return Failure(kMsgSaveFailed, names.sync, sibling, error);
    if (int error = steps.Rename(names.rename, sibling, destination))
        return Failure(kMsgSaveFailed, names.rename, destination, error);
    removeSibling.Release();
    SyncDirectory(directory);
    return {};
}

// Errors of link() that say the file system cannot give this file a second
// name here; the backup is then copied instead.
bool LinksNotPossible(int error) {
    return error == EXDEV || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
           error == ENOSYS;
}

// Gives the target's file, as it is now, the backup name as a second name:
// linked to a fresh sibling name, then renamed over the backup name. The
// target itself is only ever replaced by a rename, never rewritten, so the
// backup keeps the old bytes, permissions and times without a copy. No value:
// the file system has no hard links for this file, copy instead.
// Its directory goes into changedDirectories, to be flushed later.
std::optional<SaveOutcome> LinkBackup(FileSteps& steps, const std::string& realTarget,
                                      const std::string& backupPath, std::set<std::string>& changedDirectories) {
    const std::string directory = DirectoryOf(backupPath);
    std::string sibling;
    UniqueFd reserved;
    if (int error = steps.MakeUniqueFile(FileStep::BackupCopy, directory, SiblingPrefix(backupPath), sibling,
                                         *reserved.Out()))
        return Failure(kMsgSaveFailed, FileStep::BackupCopy, directory, error);
    reserved.Close();
    ::unlink(sibling.c_str()); // only the unique name is wanted
    if (int error = steps.Link(FileStep::BackupCopy, realTarget, sibling)) {
        if (LinksNotPossible(error))
            return std::nullopt;
        return Failure(kMsgSaveFailed, FileStep::BackupCopy, sibling, error);
    }
    FileRemover removeSibling(sibling);
    if (int error = steps.Rename(FileStep::BackupRename, sibling, backupPath))
        return Failure(kMsgSaveFailed, FileStep::BackupRename, backupPath, error);
    // The remover stays armed: when the backup name already was a name of the
    // target's file, the rename succeeds without doing anything and the
    // sibling name would otherwise be left behind.
    changedDirectories.insert(directory);
    return SaveOutcome{};
}

// Puts the target, as it is now, under its backup name. The old backup stays
// as it was when this fails.
SaveOutcome MakeBackup(FileSteps& steps, const std::string& realTarget, const struct stat& targetStat,
                       const std::string& backupName, std::set<std::string>& changedDirectories) {
    const std::string backupPath = ResolveSaveTarget(backupName);
    if (std::optional<SaveOutcome> linked = LinkBackup(steps, realTarget, backupPath, changedDirectories))
        return *linked;
    UniqueFd source(::open(realTarget.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0)
        return Failure(kMsgSaveFailed, FileStep::BackupCopy, realTarget, errno);
    return ReplaceAtomically(steps, kBackupSteps, source.Get(), backupPath, targetStat.st_mode & 0777,
                             realTarget, &targetStat);
}

// Whether the files hold the same bytes, the second being secondSize bytes
// long. Files of different lengths are told apart by their lengths alone;
// anything unreadable counts as different.
bool SameBytes(const std::string& first, const std::string& second, off_t secondSize) {
    struct stat aStat {};
    if (::stat(first.c_str(), &aStat) != 0 || aStat.st_size != secondSize)
        return false;
    UniqueFd a(::open(first.c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd b(::open(second.c_str(), O_RDONLY | O_CLOEXEC));
    if (a.Get() < 0 || b.Get() < 0)
        return false;
    constexpr size_t kChunk = size_t{1} << 16;
    std::vector<char> left(kChunk);
    std::vector<char> right(kChunk);
    for (off_t offset = 0;; offset += static_cast<off_t>(kChunk)) {
        const int64_t n = ReadAt(a.Get(), left.data(), kChunk, offset);
        if (n < 0 || ReadAt(b.Get(), right.data(), kChunk, offset) != n)
            return false;
        if (std::memcmp(left.data(), right.data(), static_cast<size_t>(n)) != 0)
            return false;
        if (static_cast<size_t>(n) < kChunk)
            return true;
    }
}

// Whether a backup should be made now: asked for, there is an old file, the
// name is not its own backup name (a name ending in "_"), and no backup is to
// be kept that already exists.
bool WantsBackup(const SaveOptions& options, bool targetExists, const std::string& targetName,
                 const std::string& backupName) {
    if (!options.makeBackup || !targetExists || backupName == targetName)
        return false;
    struct stat existing {};
    return !(options.keepBackup && ::stat(ResolveSaveTarget(backupName).c_str(), &existing) == 0);
}

} // namespace

const char* FileStepName(FileStep step) {
    switch (step) {
    case FileStep::TempFile:
        return "making the temporary file";
    case FileStep::BackupCopy:
        return "copying the backup";
    case FileStep::BackupSync:
        return "flushing the backup to disk";
    case FileStep::BackupPermissions:
        return "setting the backup's permissions";
    case FileStep::BackupRename:
        return "renaming the backup into place";
    case FileStep::TargetCopy:
        return "copying the new file";
    case FileStep::TargetSync:
        return "flushing the new file to disk";
    case FileStep::TargetPermissions:
        return "setting the new file's permissions";
    case FileStep::TargetTimes:
        return "setting the new file's times";
    case FileStep::TargetRename:
        return "renaming the new file into place";
    }
    return "file step";
}

SaveReasonId FileStepReason(FileStep step) {
    switch (step) {
    case FileStep::TempFile:
        return kReasonTempFile;
    case FileStep::BackupCopy:
        return kReasonBackupCopy;
    case FileStep::BackupSync:
        return kReasonBackupSync;
    case FileStep::BackupPermissions:
        return kReasonBackupPermissions;
    case FileStep::BackupRename:
        return kReasonBackupRename;
    case FileStep::TargetCopy:
        return kReasonTargetCopy;
    case FileStep::TargetSync:
        return kReasonTargetSync;
    case FileStep::TargetPermissions:
    case FileStep::TargetTimes: // the times are attributes of the new file as its mode is
        return kReasonTargetPermissions;
    case FileStep::TargetRename:
        return kReasonTargetRename;
    }
    return kReasonTargetRename;
}

std::string FileSteps::TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string result = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

int FileSteps::MakeUniqueFile(FileStep, const std::string& directory, const std::string& prefix,
                              std::string& name, int& fd) {
    std::string pattern = directory + "/" + prefix + "XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    name = pattern;
    return 0;
}

int FileSteps::CopyData(FileStep, int fromFd, int toFd) {
    if (::lseek(fromFd, 0, SEEK_SET) < 0)
        return errno;
    // The kernel copies without a trip through user memory where it can; a
    // file system that cannot falls back to reading and writing.
    bool copiedAny = false;
    for (;;) {
        ssize_t n = ::copy_file_range(fromFd, nullptr, toFd, nullptr, size_t{1} << 30, 0);
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (!copiedAny && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                           errno == EPERM || errno == ETXTBSY))
            return ReadWriteCopy(fromFd, toFd);
        return errno;
    }
}

int FileSteps::SyncFile(FileStep, int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

int FileSteps::SetMode(FileStep, int fd, mode_t mode) {
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int FileSteps::SetTimes(FileStep, int fd, const struct stat& times) {
    const struct timespec both[2] = {times.st_atim, times.st_mtim};
    return ::futimens(fd, both) == 0 ? 0 : errno;
}

int FileSteps::SyncFileSystem(int fd) {
    return ::syncfs(fd) == 0 ? 0 : errno;
}

int FileSteps::Rename(FileStep, const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSteps::Link(FileStep, const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool FileSteps::SameFileSystem(const std::string& file, const std::string& directory) {
    struct stat fileStat {};
    struct stat directoryStat {};
    return ::stat(file.c_str(), &fileStat) == 0 && ::stat(directory.c_str(), &directoryStat) == 0 &&
           fileStat.st_dev == directoryStat.st_dev;
}

std::string BackupName(const std::string& targetName) {
    const size_t n = targetName.size();
    if (n == 0)
        return "_";
    // Step back over the continuation bytes of the last character to its lead byte.
    size_t start = n - 1;
    size_t continuation = 0;
    while (start > 0 && continuation < 3 && (static_cast<unsigned char>(targetName[start]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    const auto lead = static_cast<unsigned char>(targetName[start]);
    size_t expected = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : 4;
    if (expected != continuation)
        start = n - 1; // not a whole UTF-8 character: only the last byte goes
    return targetName.substr(0, start) + "_";
}

std::string ResolveSaveTarget(const std::string& name) {
    std::string current = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t len = ::readlink(current.c_str(), link.data(), link.size());
        if (len < 0 || static_cast<size_t>(len) >= link.size())
            return current; // changed under us or unreadable: the rename reports it
        std::string target(link.data(), static_cast<size_t>(len));
        current = target.front() == '/' ? target : DirectoryOf(current) + "/" + target;
    }
    return current; // a loop of links: the rename fails with ELOOP-like errors
}

SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, bool makeBackup) {
    FileSteps steps;
    return SaveImageFile(host, owner, targetName, comment, makeBackup, steps);
}

SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, bool makeBackup, FileSteps& steps,
                          const NewImageCheck& check) {
    SaveOptions options;
    options.makeBackup = makeBackup;
    return SaveImageFile(host, owner, targetName, comment, options, steps, check);
}

SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, const SaveOptions& options, FileSteps& steps,
                          const NewImageCheck& check) {
    SaveOutcome result;
    {
        SaveBatch batch(steps, [&result](const std::string&, const SaveOutcome& outcome) { result = outcome; });
        batch.Add(host, owner, targetName, comment, options, check);
    }
    return result;
}

// ---- Batches ----------------------------------------------------------------

struct SaveBatch::Pending {
    std::string targetName;
    SaveOptions options;
    std::string realTarget;
    struct stat targetStat {};
    bool targetExists = false;
    std::optional<SaveOutcome> outcome; // set once the save has ended

    // The "TSN" temporary file the plug-in wrote, removed on every path.
    FileRemover removeTemp{{}};
    // The new image waiting to be renamed over the target: the temporary
    // file itself when it lies on the target's file system, else a copy
    // beside the target. Open while it waits; removed unless it got there.
    std::string staged;
    bool stagedIsTemp = false;
    UniqueFd stagedFd;
    FileRemover removeStaged{{}};
    dev_t device = 0;
    uint64_t size = 0;
};

namespace {

SaveOutcome PluginFailure(int32_t code) {
    SaveOutcome outcome;
    outcome.code = code;
    outcome.messageId = MessageForCode(code);
    return outcome;
}

// Gives the staged image what the target has besides its bytes: owner and
// attributes, mode and, when asked, times. The target's own name is used to
// read its attributes.
std::optional<SaveOutcome> DressStagedImage(FileSteps& steps, SaveBatch::Pending& save) {
    const int fd = save.stagedFd.Get();
    struct stat staged {};
    if (::fstat(fd, &staged) != 0)
        return Failure(kMsgSaveFailed, FileStep::TargetCopy, save.staged, errno);
    save.device = staged.st_dev;
    save.size = static_cast<uint64_t>(staged.st_size);
    if (save.targetExists) {
        if (int error = CopyFileAttributes(save.realTarget, save.targetStat, fd, &staged))
            return Failure(kMsgSaveFailed, FileStep::TargetPermissions, save.staged, error);
    }
    const mode_t mode = save.targetExists ? (save.targetStat.st_mode & 0777) : DefaultNewFileMode();
    if (int error = steps.SetMode(FileStep::TargetPermissions, fd, mode))
        return Failure(kMsgSaveFailed, FileStep::TargetPermissions, save.staged, error);
    if (save.options.keepTime && save.targetExists) {
        if (int error = steps.SetTimes(FileStep::TargetTimes, fd, save.targetStat))
            return Failure(kMsgSaveFailed, FileStep::TargetTimes, save.staged, error);
    }
    return std::nullopt;
}

// Puts the checked new image where it can be renamed over the target: the
// temporary file itself when it lies on the target's file system, else a copy
// of it in a new hidden file beside the target.
std::optional<SaveOutcome> StageNewImage(FileSteps& steps, const std::string& tempName,
                                         SaveBatch::Pending& save) {
    const std::string directory = DirectoryOf(save.realTarget);
    if (steps.SameFileSystem(tempName, directory)) {
        *save.stagedFd.Out() = ::open(tempName.c_str(), O_RDONLY | O_CLOEXEC);
        if (save.stagedFd.Get() < 0)
            return Failure(kMsgSaveFailed, FileStep::TargetSync, tempName, errno);
        save.staged = tempName;
        save.stagedIsTemp = true;
    } else {
        int fd = -1;
        if (int error = steps.MakeUniqueFile(FileStep::TargetCopy, directory, SiblingPrefix(save.realTarget),
                                             save.staged, fd))
            return Failure(kMsgSaveFailed, FileStep::TargetCopy, directory, error);
        *save.stagedFd.Out() = fd;
        save.removeStaged.Reset(save.staged);
        UniqueFd source(::open(tempName.c_str(), O_RDONLY | O_CLOEXEC));
        if (source.Get() < 0)
            return Failure(kMsgSaveFailed, FileStep::TargetCopy, tempName, errno);
        if (int error = steps.CopyData(FileStep::TargetCopy, source.Get(), save.stagedFd.Get()))
            return Failure(kMsgSaveFailed, FileStep::TargetCopy, save.staged, error);
        save.removeTemp.Reset(); // the copy holds the image now
    }
    return DressStagedImage(steps, save);
}

// Everything up to the staged new image; a value when the save ends here.
std::optional<SaveOutcome> PrepareSave(FileSteps& steps, CTessane& host, HWND owner, const std::string& comment,
                                       const NewImageCheck& check, SaveBatch::Pending& save) {
    std::string tempName;
    {
        const std::string tempDir = steps.TempDirectory();
        UniqueFd tempFd;
        if (int error = steps.MakeUniqueFile(FileStep::TempFile, tempDir, "TSN", tempName, *tempFd.Out()))
            return Failure(kMsgFileIoError, FileStep::TempFile, tempDir, error);
    }
    save.removeTemp.Reset(tempName);

    save.targetExists = ::stat(save.realTarget.c_str(), &save.targetStat) == 0;
    if (save.targetExists && !S_ISREG(save.targetStat.st_mode))
        return NotRegularFile(save.targetName);

    if (int32_t code = host.SaveFile(owner, tempName, comment); code != CPI_OK)
        return PluginFailure(code);
    if (check) {
        SaveOutcome checked = check(tempName);
        if (checked.code != CPI_OK)
            return checked;
    }

    // A target that already holds the new image is left alone: no backup, no
    // new file, its times as they were.
    SaveOutcome unchanged;
    unchanged.changed = !save.targetExists || !SameBytes(tempName, save.realTarget, save.targetStat.st_size);
    if (save.options.dryRun || !unchanged.changed)
        return unchanged;
    return StageNewImage(steps, tempName, save);
}

// Flushes every staged image. Where several lie on one file system, one
// flush of that file system writes them all; it reports a failed write of
// any file there, and only then is each file flushed on its own to find
// which. A file alone on its file system is flushed on its own.
void MakeStagedImagesDurable(FileSteps& steps, std::vector<SaveBatch::Pending*>& staged) {
    std::map<dev_t, std::vector<SaveBatch::Pending*>> byDevice;
    for (SaveBatch::Pending* save : staged)
        byDevice[save->device].push_back(save);
    for (auto& [device, saves] : byDevice) {
        const bool allFlushed = saves.size() > 1 && steps.SyncFileSystem(saves.front()->stagedFd.Get()) == 0;
        for (SaveBatch::Pending* save : saves) {
            int error = allFlushed ? 0 : steps.SyncFile(FileStep::TargetSync, save->stagedFd.Get());
            if (int closeError = save->stagedFd.Close(); error == 0)
                error = closeError;
            if (error != 0)
                save->outcome = Failure(kMsgSaveFailed, FileStep::TargetSync, save->staged, error);
        }
    }
}

// The old file a rename is about to replace, open so that the rename does
// not free it: its last close, which may wait for the disk, is left to the
// batch's releaser. -1 when it cannot be opened, or is no longer the file
// looked at (the rename then frees it as usual).
int OpenReplacedFile(const SaveBatch::Pending& save) {
    const int fd = ::open(save.realTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_dev != save.targetStat.st_dev ||
                    info.st_ino != save.targetStat.st_ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Renames the durable staged image over the target. One file system mounted
// twice refuses the rename of the temporary file across the mounts: the image
// is then copied beside the target instead (flushed and renamed there).
SaveOutcome RenameIntoPlace(FileSteps& steps, SaveBatch::Pending& save, std::set<std::string>& changedDirectories,
                            CFileReleaser& released) {
    UniqueFd old(save.targetExists ? OpenReplacedFile(save) : -1);
    const int error = steps.Rename(FileStep::TargetRename, save.staged, save.realTarget);
    if (error == 0) {
        released.Close(old.Release());
        (save.stagedIsTemp ? save.removeTemp : save.removeStaged).Release();
        changedDirectories.insert(DirectoryOf(save.realTarget));
        SaveOutcome done;
        done.changed = true;
        return done;
    }
    if (error != EXDEV || !save.stagedIsTemp)
        return Failure(kMsgSaveFailed, FileStep::TargetRename, save.realTarget, error);
    UniqueFd source(::open(save.staged.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0)
        return Failure(kMsgSaveFailed, FileStep::TargetCopy, save.staged, errno);
    const mode_t mode = save.targetExists ? (save.targetStat.st_mode & 0777) : DefaultNewFileMode();
    const struct stat* original = save.targetExists ? &save.targetStat : nullptr;
    const struct stat* times = save.options.keepTime ? original : nullptr;
    SaveOutcome copied = ReplaceAtomically(steps, kTargetSteps, source.Get(), save.realTarget, mode,
                                           save.realTarget, original, times);
    copied.changed = copied.code == CPI_OK;
    return copied;
}

// Makes the backup the options ask for, then puts the new image in place.
SaveOutcome ReplaceTarget(FileSteps& steps, SaveBatch::Pending& save, std::set<std::string>& changedDirectories,
                          CFileReleaser& released) {
    // A name that already ends in "_" is its own backup name: copying it onto
    // itself would make nothing, so no separate backup results.
    const std::string backupName = BackupName(save.targetName);
    if (WantsBackup(save.options, save.targetExists, save.targetName, backupName)) {
        SaveOutcome backup = MakeBackup(steps, save.realTarget, save.targetStat, backupName, changedDirectories);
        if (backup.code != CPI_OK)
            return backup;
    }
    return RenameIntoPlace(steps, save, changedDirectories, released);
}

} // namespace

SaveBatch::SaveBatch(FileSteps& steps, Done done) : SaveBatch(steps, std::move(done), Limits{}) {}

SaveBatch::SaveBatch(FileSteps& steps, Done done, Limits limits)
    : steps_(steps), done_(std::move(done)), limits_(limits) {
    // Each staged image keeps a file open: leave at least half of what the
    // process may open to everything else.
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY)
        limits_.files = std::clamp<size_t>(static_cast<size_t>(open.rlim_cur / 2), 1, limits_.files);
}

SaveBatch::~SaveBatch() {
    Commit();
}

void SaveBatch::Add(CTessane& host, HWND owner, const std::string& targetName, const std::string& comment,
                    const SaveOptions& options, const NewImageCheck& check) {
    // A file already waiting is put in place first, so that this save starts
    // from it and its backup is not made of the first save's result.
    const std::string realTarget = ResolveSaveTarget(targetName);
    for (const auto& waiting : pending_) {
        if (!waiting->outcome && waiting->realTarget == realTarget) {
            Commit();
            break;
        }
    }
    auto save = std::make_unique<Pending>();
    save->targetName = targetName;
    save->realTarget = realTarget;
    save->options = options;
    save->outcome = PrepareSave(steps_, host, owner, comment, check, *save);
    if (save->outcome)
        save->removeTemp.Reset(); // nothing waits for it
    else
        stagedBytes_ += save->size;
    pending_.push_back(std::move(save));
    if (pending_.size() >= limits_.files || stagedBytes_ >= limits_.bytes)
        Commit();
}

void SaveBatch::Commit() {
    std::vector<Pending*> staged;
    for (const auto& save : pending_) {
        if (!save->outcome)
            staged.push_back(save.get());
    }
    MakeStagedImagesDurable(steps_, staged);
    std::set<std::string> changedDirectories;
    for (Pending* save : staged) {
        if (!save->outcome)
            save->outcome = ReplaceTarget(steps_, *save, changedDirectories, released_);
    }
    for (const std::string& directory : changedDirectories)
        SyncDirectory(directory);

    std::vector<std::unique_ptr<Pending>> ended;
    ended.swap(pending_);
    stagedBytes_ = 0;
    for (const auto& save : ended) {
        if (done_)
            done_(save->targetName, *save->outcome);
    }
}

namespace {

// Fills outcome with what the comment read back from a new image says about
// it; false when it is what the save meant to write. An empty text asks only
// that no comment be left that was the user's to remove; whichever earlier
// comment the file then shows is the file's own.
bool DescribeMismatch(const std::string& written, const std::string& readBack, SaveOutcome& outcome) {
    if (written.empty() || readBack == written)
        return false;
    const std::string given = std::to_string(written.size());
    const std::string got = std::to_string(readBack.size());
    if (readBack.empty()) {
        outcome.reason = "the new file shows no comment: the " + given +
                         " bytes given went where the file is not read, such as after its end";
        outcome.reasonId = kReasonCommentLost;
        outcome.reasonArgs = {given};
    } else if (readBack.size() < written.size() && written.compare(0, readBack.size(), readBack) == 0) {
        outcome.reason =
            "the comment in the new file is cut to its first " + got + " of the " + given + " bytes given";
        outcome.reasonId = kReasonCommentCut;
        outcome.reasonArgs = {given, got};
    } else {
        outcome.reason = "the new file shows another comment of " + got + " bytes instead of the " + given +
                         " bytes given: an earlier or later part of the file hides it";
        outcome.reasonId = kReasonCommentHidden;
        outcome.reasonArgs = {given, got};
    }
    return true;
}

} // namespace

NewImageCheck CommentKeptCheck(CTessane& host, HWND owner, const std::string& comment) {
    return [&host, owner, comment](const std::string& newImageName) {
        // ReadComment makes the file it reads the current one; put the
        // document back afterwards, whatever the answer.
        const std::string fileName = host.FileName;
        const int32_t pluginIndex = host.PluginIndex;
        const std::string oldComment = host.Comment;
        const std::string fileInfo = host.FileInfo;
        const bool hasComment = host.HasComment;
        const int32_t code = host.ReadComment(owner, newImageName, pluginIndex);
        const std::string stored = host.Comment;
        host.FileName = fileName;
        host.PluginIndex = pluginIndex;
        host.Comment = oldComment;
        host.FileInfo = fileInfo;
        host.HasComment = hasComment;

        SaveOutcome outcome;
        if (code != CPI_OK) {
            outcome.code = code;
            outcome.messageId = kMsgSaveFailed;
            outcome.reason = "the new file does not read back as a " + host.PluginTypeName(pluginIndex) +
                             " file (code " + std::to_string(code) + ")";
            outcome.reasonId = kReasonNotReadBack;
            outcome.reasonArgs = {host.PluginTypeName(pluginIndex)};
        } else if (DescribeMismatch(comment, stored, outcome)) {
            outcome.code = CPI_ERR_WRITE;
            outcome.messageId = kMsgSaveFailed;
        }
        return outcome;
    };
}

} // namespace tessane
