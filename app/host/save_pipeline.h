// The save pipeline: writes the current file of a CTessane again with a new
// comment, without any user interface, so that the editor and the
// command-line tool share one safe road to the disk.
//
// The plug-in never writes the target. It writes a complete new image into a
// "TSN" temporary file in the system's temporary directory; only then is the
// backup made (a second name for the old file where the file system allows
// hard links, else a copy), and the new image is put in place by copying it to a new file
// beside the target, flushing that to disk and renaming it over the target.
// When the temporary file already lies on the target's file system, it is
// flushed and renamed over the target itself, which saves copying the image.
// At every moment the target is either the old file or the new one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <sys/types.h>

#include "file_releaser.h"
#include "tessane_data.h"

namespace tessane {

struct SaveOutcome {
    int32_t code = 0;   // CPI_OK; a host/plug-in code (-3..-7); CPI_ERR_FILEIO for a failed file step
    int messageId = 0;  // 0 on success, else the message-table id to show (42 saving failed, 44 file I/O
                        // error, or 40..46 for the code)
    std::string reason; // the cause in plain English words (e.g. strerror text and which step), may be empty
    // The same cause for the user's eyes: a message-table id (0: none), the
    // texts its "%s" marks stand for, in order (file names as the host's
    // bytes), and the errno value behind it (0: none), whose system text
    // follows the reason.
    int reasonId = 0;
    std::vector<std::string> reasonArgs;
    int systemError = 0;
    // On success: true when the new image differs from the target's bytes (or
    // there was no target), so the save replaced it (a dry run: would replace
    // it). False: the target already held exactly these bytes and nothing was
    // written, not even a backup.
    bool changed = false;
};

// How a save treats the old file.
struct SaveOptions {
    bool makeBackup = true;  // first put the old file under its backup name
    bool keepBackup = false; // an existing backup is left as it is, so it keeps the oldest version
    bool keepTime = false;   // the new file keeps the old file's access and modification times
    bool dryRun = false;     // write and check the new image in the temporary file, then replace nothing
};

// Message-table ids of the reasons a save fails for.
enum SaveReasonId : int {
    kReasonTempFile = 53,          // "%s": the temporary directory
    kReasonBackupCopy = 54,        // "%s": the file being copied or made
    kReasonBackupSync = 55,        //
    kReasonBackupPermissions = 56, //
    kReasonBackupRename = 57,      // "%s": the backup's name
    kReasonTargetCopy = 58,        //
    kReasonTargetSync = 59,        //
    kReasonTargetPermissions = 60, //
    kReasonTargetRename = 61,      // "%s": the target
    kReasonNotRegularFile = 62,    // "%s": the target
    kReasonNotReadBack = 63,       // "%s": the plug-in's type name
    kReasonCommentLost = 64,       // "%s": the number of bytes given
    kReasonCommentCut = 65,        // "%s", "%s": bytes given, bytes read back
    kReasonCommentHidden = 66,     // "%s", "%s": bytes given, bytes read back
};

// The file steps of a save after the plug-in has written. Each step is one
// virtual call so that tests can make any of them fail.
enum class FileStep {
    TempFile,          // making the "TSN" temporary file
    BackupCopy,        // copying the target's bytes into the new backup
    BackupSync,        // flushing the new backup to disk
    BackupPermissions, // giving it the target's permission bits
    BackupRename,      // renaming the new backup over the backup name
    TargetCopy,        // copying the new image beside the target (not when it is moved)
    TargetSync,        // flushing it to disk
    TargetPermissions, // giving it the target's permission bits
    TargetTimes,       // giving it the target's access and modification times
    TargetRename,      // renaming it over the target
};

// The name of a step as it appears in a failure's reason.
const char* FileStepName(FileStep step);
// The message-table id of a failed step's reason.
SaveReasonId FileStepReason(FileStep step);

// The real operations. Every call returns 0 or an errno value.
class FileSteps {
public:
    virtual ~FileSteps() = default;

    // The system's temporary directory: $TMPDIR when set, else "/tmp".
    virtual std::string TempDirectory();
    // Creates an empty file named directory + "/" + prefix + a unique part,
    // open for reading and writing; name and fd receive it.
    virtual int MakeUniqueFile(FileStep step, const std::string& directory, const std::string& prefix,
                               std::string& name, int& fd);
    // Copies every byte of fromFd (from its start) to toFd.
    virtual int CopyData(FileStep step, int fromFd, int toFd);
    virtual int SyncFile(FileStep step, int fd);
    virtual int SetMode(FileStep step, int fd, mode_t mode);
    // Sets the access and modification times of fd to those in times.
    virtual int SetTimes(FileStep step, int fd, const struct stat& times);
    // Flushes everything written to the file system fd lies on (one call
    // for many files). Not 0 when the data of any file there failed to be
    // written since fd was opened (Linux reports this from 5.8 on).
    virtual int SyncFileSystem(int fd);
    virtual int Rename(FileStep step, const std::string& from, const std::string& to);
    // Gives the file from a second name to (a hard link).
    virtual int Link(FileStep step, const std::string& from, const std::string& to);
    // Whether file can be renamed into directory (both on one file system).
    virtual bool SameFileSystem(const std::string& file, const std::string& directory);
};

// Saves host's current file with comment into targetName: "TSN" temporary file in the
// system temp dir, host.SaveFile into it, backup (when makeBackup and the target exists),
// atomic replacement of the target, temporary files removed on every path.
SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, bool makeBackup);

// Looks at the complete new image (by its file name) after the plug-in wrote
// it and before anything else is touched. An outcome with a non-zero code
// stops the save there: the target and the backup stay as they were.
using NewImageCheck = std::function<SaveOutcome(const std::string& newImageName)>;

// The same with the file steps given (tests pass steps that fail) and an
// optional check of the new image.
SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, bool makeBackup, FileSteps& steps,
                          const NewImageCheck& check = {});

// The same with every option. A dry run stops after the check: the outcome
// says whether the save would change the target, and the temporary file is gone.
SaveOutcome SaveImageFile(CTessane& host, HWND owner, const std::string& targetName,
                          const std::string& comment, const SaveOptions& options, FileSteps& steps,
                          const NewImageCheck& check = {});

// Saves many files, each as SaveImageFile would, but makes their new data
// durable together. Add writes and checks a file's new image and stages it
// (beside the target, or as the temporary file on the target's file system)
// with the target's owner, attributes, mode and, when asked, times. Commit
// flushes each file system with staged images once (each image on its own
// when that reports a failure, or when it is alone there), then makes each
// backup and renames each image over its target,
// and last flushes each directory that changed, once. So every file is still
// replaced in one step, and only after its new data is on disk; a failure in
// one file ends that file's save only.
class SaveBatch {
public:
    // Bounds of what waits to be committed: the staged images need at most
    // this much extra disk, and this many files stay open.
    struct Limits {
        size_t files = 1024;
        uint64_t bytes = uint64_t{256} << 20;
    };
    // Called once for each file added, in the order added, when its save has
    // ended: at the Commit that follows, which Add makes itself when the
    // batch is full.
    using Done = std::function<void(const std::string& targetName, const SaveOutcome& outcome)>;

    SaveBatch(FileSteps& steps, Done done);
    SaveBatch(FileSteps& steps, Done done, Limits limits);
    // Commits whatever is still pending.
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Saves host's current file with comment into targetName as far as the
    // staged new image; check, as in SaveImageFile, comes before anything is
    // staged. A dry run, a save that changes no byte and a failure end here
    // (and are reported at the next Commit, in order).
    void Add(CTessane& host, HWND owner, const std::string& targetName, const std::string& comment,
             const SaveOptions& options, const NewImageCheck& check = {});
    // Puts every staged image in place and reports every file added since
    // the last Commit.
    void Commit();

    struct Pending; // one added file, defined where the batch is made

private:
    FileSteps& steps_;
    Done done_;
    Limits limits_;
    std::vector<std::unique_ptr<Pending>> pending_;
    uint64_t stagedBytes_ = 0;
    // The files replaced, closed last (here they are freed) while the batch goes on.
    CFileReleaser released_;
};

// A check that reads the new image back through the plug-in of the current
// file. It must read back as a file of its kind, and a non-empty comment must
// come back exactly: a format that cannot hold the whole text (the plug-in
// cuts it), or a comment written where the file is not read, fails the save
// with CPI_ERR_WRITE and message 42 instead of losing text without a word.
// An empty comment asks for no particular text: after removing the last of
// several comments the file shows the one before it. The host's document
// state is left as it was.
NewImageCheck CommentKeptCheck(CTessane& host, HWND owner, const std::string& comment);

// The backup name: targetName with its last whole (UTF-8) character replaced by "_".
std::string BackupName(const std::string& targetName);

// The file a save to name replaces: name itself, or for a symbolic link the
// file it finally points to (which need not exist yet).
std::string ResolveSaveTarget(const std::string& name);

} // namespace tessane
