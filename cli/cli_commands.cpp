#include "cli_commands.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "cli_messages.h"
#include "cli_settings.h"
#include "comment_text.h"
#include "csv_table.h"
#include "image_fetch.h"
#include "json_bytes.h"
#include "ordered_run.h"
#include "std_output.h"

namespace tessane::cli {

namespace {

using nlohmann::json;

// Message texts may hold line breaks; an error report is one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

std::string MessageLine(int messageId) {
    return OneLine(MessageText(messageId));
}

void ReportFailure(const std::string& file, const std::string& text, const std::string& reason) {
    std::fflush(stdout); // keep the order of what came before
    std::fprintf(stderr, "%s\n", FailureLine(file, text, reason).c_str());
}

// The host gives only a code; where the cause can be told, say it. The file
// is opened without waiting, should it have become a pipe meanwhile.
std::string OpenFailureReason(const std::string& file, int32_t code, bool byContent) {
    if (code == CPI_ERR_NOPLUGIN)
        return byContent ? "no plug-in recognises the contents"
                         : "no plug-in takes this file name's extension";
    if (code == CPI_ERR_FILEIO) {
        if (std::string reason = NotAFileReason(file); !reason.empty())
            return reason;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return std::strerror(errno);
        ::close(fd);
    }
    return {};
}

// Opens file as the current file: refused unopened when it is no ordinary
// file. On failure text and reason say why.
int32_t OpenImage(CTessane& host, const std::string& file, bool byContent, std::string& text,
                  std::string& reason) {
    if (std::string notAFile = NotAFileReason(file); !notAFile.empty()) {
        text = MessageLine(MessageForResult(CPI_ERR_FILEIO));
        reason = std::move(notAFile);
        return CPI_ERR_FILEIO;
    }
    const int32_t code = host.OpenFile(nullptr, file, byContent);
    if (code != CPI_OK) {
        text = MessageLine(MessageForResult(code));
        reason = OpenFailureReason(file, code, byContent);
    }
    return code;
}

// The same for a file read already (or left to the host).
int32_t OpenFetchedImage(CTessane& host, const std::string& file, bool byContent, const TFetchedImage& image,
                         std::string& text, std::string& reason) {
    if (!image.fetched)
        return OpenImage(host, file, byContent, text, reason);
    const int32_t code =
        image.code == CPI_OK ? host.OpenFileImage(nullptr, file, byContent, image.data.get(), image.size) : image.code;
    if (code != CPI_OK) {
        text = MessageLine(MessageForResult(code));
        reason = OpenFailureReason(file, code, byContent);
    }
    return code;
}

json FailureJson(const std::string& file, int32_t code, const std::string& message,
                 const std::string& reason) {
    json entry = json::object();
    PutBytes(entry, "file", file);
    entry["ok"] = false;
    entry["code"] = code;
    entry["message"] = message;
    if (!reason.empty())
        entry["reason"] = reason;
    return entry;
}

// Appends each line of text (lines separated by "\n") to out after label.
// underLabel: the lines after the first line up under its text (blanks in
// place of the label), and an empty line gets no blanks at its end.
void AppendLabelled(std::string_view text, std::string_view label, bool underLabel, std::string& out) {
    size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!underLabel)
            out += label;
        else if (line.empty() && first)
            out += label.substr(0, label.find_last_not_of(' ') + 1);
        else if (!line.empty())
            first ? out.append(label) : out.append(label.size(), ' ');
        out += line;
        out += '\n';
        start = end + 1;
    }
}

// What show prints for one file, in out (emptied first); scratch is room for
// the text being made visible.
void ShowText(const std::string& file, const std::string& info, const std::string& comment, std::string& out,
              std::string& scratch) {
    out.clear();
    AppendVisibleLine(file, out);
    out += ":\n";
    if (!info.empty()) {
        scratch.clear();
        AppendVisibleText(info, scratch);
        AppendLabelled(scratch, "  ", false, out);
    }
    // The comment's lines line up under its first one.
    scratch.clear();
    AppendVisibleText(comment, scratch);
    AppendLabelled(scratch, "  Comment    : ", true, out);
}

json ShowJson(CTessane& host, const std::string& file) {
    json entry = json::object();
    PutBytes(entry, "file", file);
    entry["ok"] = true;
    PutBytes(entry, "type", host.PluginTypeName(host.PluginIndex));
    PutBytes(entry, "description", host.FileInfo);
    PutComment(entry, host.Comment, host.HasComment);
    return entry;
}

std::string ShowCsv(CTessane& host, const std::string& file) {
    const std::string& comment = host.Comment;
    return FormatCsvRecord({file, host.PluginTypeName(host.PluginIndex), ShownComment(comment),
                            IsValidUtf8(comment) ? std::string() : EncodeBase64(comment)});
}

// How one file of a run ended.
struct FileResult {
    enum Kind { Updated, Unchanged, Failed } kind = Updated;
    std::string text;
    std::string reason;
};

// Hands the results of a run to the report in the order of the files, though
// a batched save ends only when its batch is committed, after later files
// may have failed to open.
class OrderedResults {
public:
    OrderedResults(const std::vector<CommentJob>& jobs, RunReport& report)
        : jobs_(jobs), report_(report), results_(jobs.size()) {}

    void Set(size_t index, FileResult result) {
        results_[index] = std::move(result);
        for (; next_ < results_.size() && results_[next_]; ++next_) {
            const std::string& file = jobs_[next_].file;
            const FileResult& done = *results_[next_];
            if (done.kind == FileResult::Failed)
                report_.Failed(file, done.text, done.reason);
            else if (done.kind == FileResult::Unchanged)
                report_.Unchanged(file);
            else
                report_.Updated(file);
        }
    }

private:
    const std::vector<CommentJob>& jobs_;
    RunReport& report_;
    std::vector<std::optional<FileResult>> results_;
    size_t next_ = 0;
};

// Opens a job's file and adds its save to batch. No value: the save is in
// the batch; else how the file ended already.
std::optional<FileResult> AddSave(CTessane& host, SaveBatch& batch, const CommentJob& job,
                                  const SetOptions& options) {
    FileResult result{FileResult::Failed, {}, {}};
    if (OpenImage(host, job.file, options.byContent, result.text, result.reason) != CPI_OK)
        return result;
    std::string comment;
    const bool encoded = EncodeComment(job, options, host.Comment, comment, result.reason);
    if (!encoded || (comment == host.Comment && (!comment.empty() || job.fromTable))) {
        host.CloseFile();
        if (!encoded)
            result.text = MessageLine(MsgSaveFailed);
        else
            result.kind = FileResult::Unchanged;
        return result;
    }
    // The new image must carry the whole comment before it replaces anything.
    batch.Add(host, nullptr, job.file, comment, options.save, CommentKeptCheck(host, nullptr, comment));
    host.CloseFile();
    return std::nullopt;
}

bool ReadAllFromFd(int fd, std::string& bytes, std::string& reason) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// Whether the editor would write a comment now holding current in Shift-JIS.
bool KeepsShiftJis(const std::string& current, int encodingChoice) {
    if (encodingChoice == 1 || encodingChoice == 2)
        return encodingChoice == 1;
    return !IsValidUtf8(current);
}

// Plug-ins are run by one thread at a time. Waiting for a lock put to sleep
// costs milliseconds on a virtual machine whose other processor went idle
// meanwhile, many times a plug-in call, so a thread that finds this one taken
// watches it instead, and after a while lets other threads run (the holder
// may share its processor).
class SpinningPluginGuard final : public IPluginGuard {
public:
    void Enter() override {
        for (unsigned tries = 0; taken_.test_and_set(std::memory_order_acquire);) {
            while (taken_.test(std::memory_order_relaxed)) {
                if (++tries % 4096 == 0)
                    std::this_thread::yield();
                PauseBriefly();
            }
        }
    }
    void Leave() override { taken_.clear(std::memory_order_release); }

private:
    std::atomic_flag taken_;
};

// What show makes of one file: its text (or JSON entry), or why it failed.
struct ShownFile {
    int32_t code = CPI_OK;
    std::string message;
    std::string reason;
    std::string text;
    json entry;
};

ShownFile ShowFile(CTessane& host, const std::string& file, bool byContent, ShowFormat format,
                   const TFetchedImage& image, std::string& scratch) {
    ShownFile shown;
    shown.code = OpenFetchedImage(host, file, byContent, image, shown.message, shown.reason);
    if (shown.code != CPI_OK)
        return shown;
    if (format == ShowFormat::Json)
        shown.entry = ShowJson(host, file);
    else if (format == ShowFormat::Csv)
        shown.text = ShowCsv(host, file);
    else
        ShowText(file, host.FileInfo, host.Comment, shown.text, scratch);
    host.CloseFile();
    return shown;
}

// A host over the plug-ins host accepted, each pinned as there, that runs
// plug-in code under guard.
std::unique_ptr<CTessane> SecondHost(const CTessane& host, IPluginGuard& guard) {
    auto second = std::make_unique<CTessane>();
    second->Dll.SetGuard(&guard);
    second->Plugins = host.Plugins;
    for (const TPluginList& plugin : second->Plugins)
        second->Dll.Pin(plugin.Path);
    return second;
}

// Files from this length on are left to the host, which maps them under a
// lease rather than copying them.
constexpr size_t kLargestFetched = static_cast<size_t>(CTessane::MappedImageSize) - 1;

// What one thread of show keeps from file to file.
struct ShowThread {
    CTessane* host = nullptr;
    std::unique_ptr<CTessane> ownHost; // the second thread's, made when it shows its first file
    std::unique_ptr<unsigned char[]> buffer;
    size_t capacity = 0;
    std::string scratch;
};

} // namespace

bool LoadPlugins(CTessane& host) {
    if (host.LoadPlugins(ProgramDirectory(), "*.cpi", [&host](const TPluginList& plugin) { host.Dll.Pin(plugin.Path); }))
        return true;
    std::fprintf(stderr, "tessane-cli: %s\n", MessageLine(MsgNoPluginsFound).c_str());
    return false;
}

std::vector<std::string> SelectFiles(const CTessane& host, std::vector<std::string> names, bool recursive,
                                     bool followLinks, bool byContent, std::vector<WalkProblem>& problems) {
    WalkOptions walk;
    walk.recursive = recursive;
    walk.followLinks = followLinks;
    walk.take = [&host, byContent](const std::string& name) {
        if (byContent)
            return true;
        for (const TPluginList& plugin : host.Plugins) {
            if (MatchesFilter(name, plugin.Filter))
                return true;
        }
        return false;
    };
    return ExpandFiles(std::move(names), walk, problems);
}

int ListPlugins(CTessane& host, bool json) {
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (int32_t i = 0; i < host.PluginCount(); ++i) {
            nlohmann::json entry = nlohmann::json::object();
            PutBytes(entry, "path", host.Plugins[static_cast<size_t>(i)].Path);
            PutBytes(entry, "description", host.PluginDescription(i));
            PutBytes(entry, "type", host.PluginTypeName(i));
            PutBytes(entry, "filter", host.PluginFilter(i));
            entry["flags"] = host.PluginFlags(i);
            list.push_back(std::move(entry));
        }
        return WriteStdout(DumpJson(nlohmann::json{{"plugins", std::move(list)}})) ? ExitOk : ExitFailed;
    }
    for (int32_t i = 0; i < host.PluginCount(); ++i) {
        const int32_t flags = host.PluginFlags(i);
        std::string out = VisibleLine(host.Plugins[static_cast<size_t>(i)].Path) + ":\n";
        out += "  Description: " + VisibleLine(host.PluginDescription(i)) + "\n";
        out += "  Type       : " + VisibleLine(host.PluginTypeName(i)) + "\n";
        out += "  Filter     : " + VisibleLine(host.PluginFilter(i)) + "\n";
        out += "  Flags      : " + std::to_string(flags);
        if (flags & CPI_FLAG_ABOUT)
            out += " about";
        if (flags & CPI_FLAG_SETTINGS)
            out += " settings";
        out += "\n";
        if (!WriteStdout(out))
            return ExitFailed;
    }
    return ExitOk;
}

int ShowFiles(CTessane& host, const std::vector<std::string>& files, const std::vector<WalkProblem>& problems,
              bool byContent, ShowFormat format) {
    int status = problems.empty() ? ExitOk : ExitFailed;
    for (const WalkProblem& problem : problems)
        ReportFailure(problem.path, problem.reason, {});
    nlohmann::json list = nlohmann::json::array();
    if (format == ShowFormat::Csv && !WriteStdout(FormatCsvRecord({"file", "type", "comment", "commentBase64"})))
        return ExitFailed;
    // Each file is read and shown on whichever of two threads claims it; the
    // second thread has a host of its own over the same plug-ins. Output
    // and error reports still come in the order of the files.
    SpinningPluginGuard guard;
    host.Dll.SetGuard(&guard);
    struct GuardReset {
        CTessane& host;
        ~GuardReset() { host.Dll.SetGuard(nullptr); }
    } guardReset{host};
    ShowThread threads[2];
    threads[0].host = &host;
    COrderedResults<ShownFile> shown(files.size());
    auto work = [&](size_t index, int thread) {
        ShowThread& own = threads[thread];
        if (own.host == nullptr) {
            own.ownHost = SecondHost(host, guard);
            own.host = own.ownHost.get();
        }
        const std::string& file = files[index];
        // A file no plug-in takes by its name is not read at all.
        TFetchedImage image;
        if (byContent || own.host->FindPluginByExtension(file) >= 0)
            image = FetchImage(file, kLargestFetched, std::move(own.buffer), own.capacity);
        shown[index] = ShowFile(*own.host, file, byContent, format, image, own.scratch);
        if (image.data != nullptr) {
            own.buffer = std::move(image.data);
            own.capacity = image.capacity;
        }
    };
    auto take = [&](size_t index) {
        ShownFile& done = shown[index];
        const std::string& file = files[index];
        if (done.code != CPI_OK) {
            ReportFailure(file, done.message, done.reason);
            if (format == ShowFormat::Json)
                list.push_back(FailureJson(file, done.code, done.message, done.reason));
            status = ExitFailed;
        } else if (format == ShowFormat::Json) {
            list.push_back(std::move(done.entry));
        } else if (!WriteStdout(done.text)) {
            return false;
        }
        done = ShownFile{};
        return true;
    };
    if (!COrderedRun::Run(files.size(), work, take))
        return ExitFailed;
    if (format == ShowFormat::Json && !WriteStdout(DumpJson(nlohmann::json{{"files", std::move(list)}})))
        return ExitFailed;
    return status;
}

int GetComment(CTessane& host, const std::string& file, bool byContent) {
    std::string message;
    std::string reason;
    if (OpenImage(host, file, byContent, message, reason) != CPI_OK) {
        ReportFailure(file, message, reason);
        return ExitFailed;
    }
    const std::string comment = host.Comment;
    host.CloseFile();
    return WriteStdout(comment) ? ExitOk : ExitFailed;
}

int SetComments(CTessane& host, const std::vector<CommentJob>& jobs, const std::vector<WalkProblem>& problems,
                const SetOptions& options) {
    RunReport report(options.verbosity, jobs.size(), options.save.dryRun);
    for (const WalkProblem& problem : problems)
        report.Problem(problem.path, problem.reason);
    OrderedResults results(jobs, report);
    // The files' new data goes to disk together; a batched file's outcome
    // comes, in the order added, when its batch is committed.
    std::deque<size_t> batched;
    FileSteps steps;
    SaveBatch batch(steps, [&](const std::string&, const SaveOutcome& outcome) {
        const size_t index = batched.front();
        batched.pop_front();
        if (outcome.code != CPI_OK)
            results.Set(index, {FileResult::Failed, MessageLine(outcome.messageId), outcome.reason});
        else
            results.Set(index, {outcome.changed ? FileResult::Updated : FileResult::Unchanged, {}, {}});
    });
    for (size_t i = 0; i < jobs.size(); ++i) {
        report.Starting(jobs[i].file);
        batched.push_back(i);
        if (std::optional<FileResult> ended = AddSave(host, batch, jobs[i], options)) {
            batched.pop_back();
            results.Set(i, std::move(*ended));
        }
    }
    batch.Commit();
    report.Finish();
    return report.FailedCount() == 0 ? ExitOk : ExitFailed;
}

bool EncodeComment(const CommentJob& job, const SetOptions& options, const std::string& current,
                   std::string& bytes, std::string& reason) {
    if (job.exactBytes || options.encoding == TextEncodingMode::AsGiven) {
        bytes = job.comment;
        return true;
    }
    if (!IsValidUtf8(job.comment)) {
        reason = "the text given is not UTF-8";
        return false;
    }
    const bool shiftJis = options.encoding == TextEncodingMode::ShiftJis ||
                          (options.encoding == TextEncodingMode::Keep && KeepsShiftJis(current, options.encodingChoice));
    if (!shiftJis) {
        bytes = job.comment;
        return true;
    }
    std::string unencodable;
    if (!Utf8ToShiftJis(job.comment, bytes, unencodable)) {
        reason = "Shift-JIS cannot encode \"" + unencodable + "\" of the text given";
        return false;
    }
    return true;
}

std::string NotAFileReason(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return "a folder, not a file (-r walks folders)";
    if (S_ISFIFO(info.st_mode))
        return "a pipe, not a file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device, not a file";
    return "not an ordinary file";
}

bool ReadAllBytes(const std::string& path, std::string& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = ReadAllFromFd(fd, bytes, reason);
    ::close(fd);
    return ok;
}

bool ReadAllStdin(std::string& bytes, std::string& reason) {
    return ReadAllFromFd(STDIN_FILENO, bytes, reason);
}

} // namespace tessane::cli
