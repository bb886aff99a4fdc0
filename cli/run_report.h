// What a run of set or clear tells on standard error besides failures: a
// line per file with -v, a progress line while many files go by on a
// terminal, and the closing summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tessane::cli {

enum class Verbosity { Quiet, Normal, Verbose };

class RunReport {
public:
    // total: the number of files the run will work on.
    RunReport(Verbosity verbosity, size_t total, bool dryRun);
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    ~RunReport();

    // Before the work on file begins: the progress line, when shown.
    void Starting(const std::string& file);
    void Updated(const std::string& file);
    void Unchanged(const std::string& file);
    // One line naming the file, what failed and why.
    void Failed(const std::string& file, const std::string& text, const std::string& reason);
    // A failure that belongs to no file of the run (a folder that cannot be read).
    void Problem(const std::string& path, const std::string& reason);
    // The summary line, when the run had more than one file (or with -v);
    // nothing with -q.
    void Finish();

    size_t FailedCount() const { return failed_; }

private:
    void ClearProgress();
    void Line(const std::string& text);

    Verbosity verbosity_;
    size_t total_;
    bool dryRun_;
    bool showProgress_;
    bool progressShown_ = false;
    size_t started_ = 0;
    size_t updated_ = 0;
    size_t unchanged_ = 0;
    size_t failed_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// The report line of a failure: "tessane-cli: FILE: TEXT (REASON)".
std::string FailureLine(const std::string& file, const std::string& text, const std::string& reason);

} // namespace tessane::cli
