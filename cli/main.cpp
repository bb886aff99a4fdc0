// tessane-cli: reads and writes the comments of image files through the same
// host and comment plug-ins as the editor.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_commands.h"
#include "cli_settings.h"
#include "comment_table.h"
#include "comment_text.h"
#include "std_output.h"
#include "terminal_ui.h"

namespace {

using namespace tessane::cli;

struct Arguments {
    std::vector<std::string> files;
    bool json = false;
    bool csv = false;
    bool byContent = false;
    bool recursive = false;
    bool followLinks = false;
    bool backup = true;
    bool keepBackup = false;
    bool keepTime = false;
    bool dryRun = false;
    bool quiet = false;
    bool verbose = false;
    std::string encoding;
    std::string text;
    std::string textFile;
    bool fromStdin = false;
    std::string fromJson;
    std::string fromCsv;
};

// The options of one command that the settings file gives defaults for.
struct DefaultedOptions {
    CLI::App* command = nullptr;
    CLI::Option* byContent = nullptr;
    CLI::Option* backup = nullptr;
    CLI::Option* keepTime = nullptr;
};

CLI::Option* AddByContent(CLI::App& command, Arguments& args) {
    return command.add_flag("--by-content,!--by-extension", args.byContent,
                            "Choose the plug-in by probing the contents (--by-extension: by the file name)");
}

void AddWalk(CLI::App& command, Arguments& args) {
    command.add_flag("-r,--recursive", args.recursive,
                     "Walk the folders given: every file some plug-in's filter matches (with --by-content: "
                     "every file), in sorted order");
    command.add_flag("--follow-links", args.followLinks,
                     "With -r, also walk symbolic links to folders (each folder once)");
}

// The options set and clear share.
DefaultedOptions AddSaveOptions(CLI::App& command, Arguments& args) {
    DefaultedOptions options{&command};
    options.byContent = AddByContent(command, args);
    AddWalk(command, args);
    options.backup = command.add_flag("--backup,!--no-backup", args.backup,
                                      "Keep the old file under its backup name (last character replaced by _)");
    command.add_flag("--keep-backup", args.keepBackup,
                     "Leave an existing backup as it is, so that it keeps the oldest version");
    options.keepTime = command.add_flag("-P,--preserve-mtime,!--no-preserve-mtime", args.keepTime,
                                        "The saved file keeps its old modification time");
    command.add_flag("-n,--dry-run", args.dryRun,
                     "Make and check each new file, tell what would change, replace nothing");
    auto* quiet = command.add_flag("-q,--quiet", args.quiet, "Print nothing but errors");
    auto* verbose = command.add_flag("-v,--verbose", args.verbose, "Print a line for every file");
    quiet->excludes(verbose);
    return options;
}

void AddCommentSources(CLI::App& set, Arguments& args) {
    std::vector<CLI::Option*> sources{
        set.add_option("--text", args.text, "The new comment")->type_name("TEXT"),
        set.add_option("--text-file", args.textFile, "Take the new comment from this file's bytes")
            ->type_name("PATH"),
        set.add_flag("--stdin", args.fromStdin, "Take the new comment from standard input"),
        set.add_option("--from-json", args.fromJson,
                       "Take each file and its comment from a table in the form of show --json")
            ->type_name("PATH"),
        set.add_option("--from-csv", args.fromCsv,
                       "Take each file and its comment from a table in the form of show --csv")
            ->type_name("PATH"),
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        for (size_t j = i + 1; j < sources.size(); ++j)
            sources[i]->excludes(sources[j]);
    }
    set.add_option("--encoding", args.encoding,
                   "Write the text (taken as UTF-8) in utf-8, shift-jis, or keep (the encoding of the "
                   "file's comment, as the editor decides it); default: the bytes as given")
        ->check(CLI::IsMember({"utf-8", "shift-jis", "keep"}))
        ->type_name("ENCODING");
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "tessane-cli: %s\n", text.c_str());
    return ExitUsage;
}

// The comment for set from --text, --text-file or --stdin. Returns an exit
// status when it cannot be had.
int ReadNewComment(const Arguments& args, const CLI::App& set, std::string& comment) {
    std::string reason;
    if (set.count("--text") > 0) {
        comment = args.text;
    } else if (set.count("--text-file") > 0) {
        if (!ReadAllBytes(args.textFile, comment, reason)) {
            std::fprintf(stderr, "tessane-cli: %s: cannot read the text file (%s)\n",
                         VisibleLine(args.textFile).c_str(), reason.c_str());
            return ExitFailed;
        }
    } else if (args.fromStdin) {
        if (!ReadAllStdin(comment, reason)) {
            std::fprintf(stderr, "tessane-cli: cannot read standard input (%s)\n", reason.c_str());
            return ExitFailed;
        }
    } else {
        return UsageError("set needs one of --text, --text-file, --stdin, --from-json or --from-csv");
    }
    // Comments cross the plug-in interface as zero-terminated text: a zero
    // byte would silently cut the comment short.
    if (comment.find('\0') != std::string::npos)
        return UsageError("the new comment holds a zero byte, which a comment cannot carry");
    if (!args.encoding.empty() && !IsValidUtf8(comment))
        return UsageError("--encoding takes the text given as UTF-8, and it is not");
    return ExitOk;
}

// The jobs of a table given with --from-json or --from-csv.
int ReadTable(const Arguments& args, std::vector<CommentJob>& jobs) {
    const bool json = !args.fromJson.empty();
    const std::string& path = json ? args.fromJson : args.fromCsv;
    std::string text;
    std::string reason;
    if (!ReadAllBytes(path, text, reason)) {
        std::fprintf(stderr, "tessane-cli: %s: cannot read the table (%s)\n", VisibleLine(path).c_str(),
                     reason.c_str());
        return ExitFailed;
    }
    if (!(json ? ReadJsonTable(text, jobs, reason) : ReadCsvTable(text, jobs, reason)))
        return UsageError(VisibleLine(path) + ": " + VisibleLine(reason));
    for (const CommentJob& job : jobs) {
        if (job.comment.find('\0') != std::string::npos)
            return UsageError(VisibleLine(path) + ": the comment for " + VisibleLine(job.file) +
                              " holds a zero byte, which a comment cannot carry");
    }
    return ExitOk;
}

TextEncodingMode EncodingMode(const std::string& name) {
    if (name == "utf-8")
        return TextEncodingMode::Utf8;
    if (name == "shift-jis")
        return TextEncodingMode::ShiftJis;
    if (name == "keep")
        return TextEncodingMode::Keep;
    return TextEncodingMode::AsGiven;
}

// Every byte of help and version text must reach standard output too.
int FinishParseExit(CLI::App& app, const CLI::ParseError& error) {
    const int code = app.exit(error);
    std::cout.flush();
    if (!FinishStdout() || !std::cout)
        return ExitFailed;
    return code == 0 ? ExitOk : ExitUsage;
}

// Blocks of many kilobytes come and go for every file (show's read
// buffers, comment texts, the plug-ins' own work). Keeping freed large blocks
// in the heap lets the next one reuse pages already mapped instead of
// faulting in new ones, which costs more than filling them.
void KeepLargeBuffersForReuse() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// A batch of saves keeps each staged file open until the batch is flushed
// together, and may hold twice as many files as may be open at once: the
// common soft limit of 1,024 is raised as far as the hard limit allows.
void AllowOpenFilesForBatches() {
    constexpr rlim_t kWanted = 4096;
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_cur >= kWanted)
        return;
    open.rlim_cur = open.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, open.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &open);
}

// The command a command line names: its first word that is no option (the
// program's own options take no values). Empty when there is none.
std::string NamedCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            return argv[i];
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    KeepLargeBuffersForReuse();
    AllowOpenFilesForBatches();
    CLI::App app{"Reads and writes the comments of image files (GIF, JPEG, PNG and any format a comment "
                 "plug-in beside this program knows).",
                 "tessane-cli"};
    app.set_version_flag("--version", "tessane-cli " TESSANE_VERSION);
    app.require_subcommand(1);
    app.footer("Exit status: 0 when every file succeeded, 1 when any failed (or standard output could not be "
               "written), 2 for a usage error.\n"
               "Defaults for --backup, --by-content, --preserve-mtime and --encoding keep come from section "
               "Option of tessane.ini (Backup, NotExt, KeepTime, Encoding): the file beside the program, or the "
               "user's ~/.config/tessane/tessane.ini where the program's folder cannot be written.\n"
               "set and clear leave a file whose comment already is the one given untouched, and end a run "
               "over several files with a summary on standard error.");

    Arguments args;
    // Only the named command's options are made (all of them when no known
    // command is named, for the help and the error messages): making the
    // options of every command took longer than a run over a few hundred
    // small files spends on its own work.
    const std::string named = NamedCommand(argc, argv);
    const bool knownCommand =
        named == "plugins" || named == "show" || named == "get" || named == "set" || named == "clear";
    auto building = [&](const char* command) { return !knownCommand || named == command; };

    auto* plugins = app.add_subcommand("plugins", "List the accepted comment plug-ins");
    if (building("plugins"))
        plugins->add_flag("--json", args.json, "Print JSON");

    auto* show = app.add_subcommand("show", "Print each file's description and comment");
    CLI::Option* showByContent = nullptr;
    if (building("show")) {
        show->add_option("FILE", args.files, "Image files (folders with -r)")->required()->type_name("");
        auto* showJson = show->add_flag("--json", args.json,
                                        "Print JSON: comment (null when there is none), hasComment, "
                                        "commentEncoding, and the exact bytes in commentBase64");
        show->add_flag("--csv", args.csv,
                       "Print a CSV table (RFC 4180): file, type, comment, and commentBase64 for a comment "
                       "that is not UTF-8")
            ->excludes(showJson);
        showByContent = AddByContent(*show, args);
        AddWalk(*show, args);
    }

    auto* get = app.add_subcommand("get", "Write the file's comment, byte for byte, to standard output");
    CLI::Option* getByContent = nullptr;
    if (building("get")) {
        get->add_option("FILE", args.files, "Image file")->required()->expected(1)->type_name("");
        getByContent = AddByContent(*get, args);
    }

    auto* set = app.add_subcommand("set", "Replace the comment of each file");
    DefaultedOptions setOptions{set};
    if (building("set")) {
        set->add_option("FILE", args.files, "Image files (folders with -r)")->type_name("");
        AddCommentSources(*set, args);
        setOptions = AddSaveOptions(*set, args);
    }

    auto* clear = app.add_subcommand("clear", "Remove the comment of each file");
    DefaultedOptions clearOptions{clear};
    if (building("clear")) {
        clear->add_option("FILE", args.files, "Image files (folders with -r)")->required()->type_name("");
        clearOptions = AddSaveOptions(*clear, args);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return FinishParseExit(app, e);
    }

    // Flags not given fall back to the settings file.
    const SaveDefaults defaults = ReadSaveDefaults();
    for (auto [command, option] : {std::pair{show, showByContent}, std::pair{get, getByContent},
                                   std::pair{set, setOptions.byContent}, std::pair{clear, clearOptions.byContent}}) {
        if (command->parsed() && option->count() == 0)
            args.byContent = defaults.byContent;
    }
    for (const DefaultedOptions& options : {setOptions, clearOptions}) {
        if (!options.command->parsed())
            continue;
        if (options.backup->count() == 0)
            args.backup = defaults.backup;
        if (options.keepTime->count() == 0)
            args.keepTime = defaults.keepTime;
    }

    const bool fromTable = !args.fromJson.empty() || !args.fromCsv.empty();
    std::vector<CommentJob> jobs;
    std::string comment;
    if (set->parsed()) {
        if (fromTable && !args.files.empty())
            return UsageError("a table names its own files: give no FILE with --from-json or --from-csv");
        if (!fromTable && args.files.empty())
            return UsageError("set needs at least one FILE");
        const int status = fromTable ? ReadTable(args, jobs) : ReadNewComment(args, *set, comment);
        if (status != ExitOk)
            return status;
    }

    InstallTerminalUi();
    CTessane host;
    if (!LoadPlugins(host))
        return ExitFailed;

    int status = ExitOk;
    std::vector<WalkProblem> problems;
    if (!get->parsed() && !plugins->parsed())
        args.files = SelectFiles(host, std::move(args.files), args.recursive, args.followLinks, args.byContent,
                                 problems);
    if (plugins->parsed()) {
        status = ListPlugins(host, args.json);
    } else if (show->parsed()) {
        status = ShowFiles(host, args.files, problems, args.byContent,
                           args.json ? ShowFormat::Json : args.csv ? ShowFormat::Csv : ShowFormat::Text);
    } else if (get->parsed()) {
        status = GetComment(host, args.files.front(), args.byContent);
    } else {
        if (!fromTable) {
            for (const std::string& file : args.files)
                jobs.push_back({file, comment, false});
        }
        SetOptions options;
        options.save.makeBackup = args.backup;
        options.save.keepBackup = args.keepBackup;
        options.save.keepTime = args.keepTime;
        options.save.dryRun = args.dryRun;
        options.encoding = EncodingMode(args.encoding);
        options.encodingChoice = defaults.encodingChoice;
        options.byContent = args.byContent;
        options.verbosity = args.quiet ? Verbosity::Quiet : args.verbose ? Verbosity::Verbose : Verbosity::Normal;
        status = SetComments(host, jobs, problems, options);
    }
    if (!FinishStdout())
        return ExitFailed;
#if !defined(__SANITIZE_ADDRESS__)
    // Every file is done and the output is out. What is left (the file
    // names, the host, the plug-in modules, the heap) is the process's own
    // and goes with it at once; freeing it piece by piece first only delays
    // the exit status. Under AddressSanitizer the run ends normally, so that
    // its leak check still sees everything freed.
    std::fflush(stderr);
    std::_Exit(status);
#endif
    return status;
}
