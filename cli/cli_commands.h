// The commands of tessane-cli. Each returns the process's exit status:
// 0 when every file succeeded, 1 when any failed.
#pragma once

#include <string>
#include <vector>

#include "file_walk.h"
#include "run_report.h"
#include "save_pipeline.h"
#include "tessane_data.h"

namespace tessane::cli {

enum ExitStatus : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// The host with every accepted plug-in of the program's directory, each
// pinned as it is accepted (a run over thousands of files then loads each
// once); reports message 50 on standard error when there is none.
bool LoadPlugins(CTessane& host);

// The files named, with folders walked when recursive; in a walk a file is
// taken when some plug-in's filter matches its name (byContent: every
// ordinary file, the plug-ins probe it).
std::vector<std::string> SelectFiles(const CTessane& host, std::vector<std::string> names, bool recursive,
                                     bool followLinks, bool byContent, std::vector<WalkProblem>& problems);

enum class ShowFormat { Text, Json, Csv };

int ListPlugins(CTessane& host, bool json);
// problems: what a folder walk could not read, reported first.
int ShowFiles(CTessane& host, const std::vector<std::string>& files, const std::vector<WalkProblem>& problems,
              bool byContent, ShowFormat format);
int GetComment(CTessane& host, const std::string& file, bool byContent);

// How the text given to set becomes the bytes written.
enum class TextEncodingMode {
    AsGiven,  // the bytes as given
    Utf8,     // the text is UTF-8 and written so
    ShiftJis, // the text is UTF-8 and written in Shift-JIS (code page 932)
    Keep,     // the text is UTF-8 and written in the encoding of the file's comment
};

struct CommentJob {
    std::string file;
    std::string comment;
    bool exactBytes = false; // bytes taken from a table's base64: never re-encoded
    bool fromTable = false;  // a table row: a file already showing this comment, even none, is left alone
};

struct SetOptions {
    SaveOptions save;
    TextEncodingMode encoding = TextEncodingMode::AsGiven;
    int encodingChoice = 0; // the editor's setting for Keep: 0 automatic, 1 Shift-JIS, 2 UTF-8
    bool byContent = false;
    Verbosity verbosity = Verbosity::Normal;
};

// Writes each job's comment into its file through the save pipeline (clear:
// an empty comment). A file that already shows the (non-empty) comment given
// is left alone, as is any file a table row does not change; an empty
// comment from the command line always goes through the save, which removes
// a comment the file holds but does not show. problems: what a folder walk could not read, reported first.
int SetComments(CTessane& host, const std::vector<CommentJob>& jobs, const std::vector<WalkProblem>& problems,
                const SetOptions& options);

// The comment bytes for a file whose current comment is current; false with
// reason when the text cannot be written in the encoding asked for.
bool EncodeComment(const CommentJob& job, const SetOptions& options, const std::string& current,
                   std::string& bytes, std::string& reason);

// Why file cannot be an image without even opening it (a folder, a pipe, a
// device), or "" for an ordinary file or a name that does not exist.
std::string NotAFileReason(const std::string& file);

// Reads a whole file or standard input ("-" is not special); false with
// reason on failure.
bool ReadAllBytes(const std::string& path, std::string& bytes, std::string& reason);
bool ReadAllStdin(std::string& bytes, std::string& reason);

} // namespace tessane::cli
