/*
 * Reports a run over files on standard error: counts of updated, unchanged and failed files,
 * per-file lines, a summary, and, on a terminal, one progress line redrawn in place at most every
 * 100 ms. Line erases that progress line before each message, and so does the destructor.
 */
#include "run_report.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "comment_text.h"

namespace tessane::cli {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

size_t TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // Falls back to 80 columns when standard error is no terminal or reports a width of zero.
    return 80;
}

// Cut to at most width columns, counting a UTF-8 character as one column and
// never splitting one.
std::string FitWidth(const std::string& text, size_t width) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes add no column; the cut falls just before the lead byte that
        // would be column width + 1, so "héllo" at width 2 gives "hé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++columns > width)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

std::string FailureLine(const std::string& file, const std::string& text, const std::string& reason) {
    std::string line = "tessane-cli: " + VisibleLine(file) + ": " + text;
    if (!reason.empty())
        line += " (" + VisibleLine(reason) + ")";
    return line;
}

RunReport::RunReport(Verbosity verbosity, size_t total, bool dryRun)
    : verbosity_(verbosity), total_(total), dryRun_(dryRun),
      showProgress_(verbosity != Verbosity::Quiet && total > 1 && ::isatty(STDERR_FILENO) == 1) {}

RunReport::~RunReport() {
    ClearProgress();
}

void RunReport::Starting(const std::string& file) {
    ++started_;
    if (!showProgress_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw, and the first after the line was cleared, always happens because
    // progressShown_ is then false; started_ is counted either way.
    if (progressShown_ && now - lastDrawn_ < kProgressInterval)
        return;
    lastDrawn_ = now;
    std::string text = "[";
    text += std::to_string(started_);
    text += '/';
    text += std::to_string(total_);
    text += "] ";
    AppendVisibleLine(file, text);
    // Carriage return, the line, erase to its end: the next one overwrites it.
    std::string line = "\r";
    // One column short of the terminal width, so 80 columns allow at most 79 characters.
    line += FitWidth(text, TerminalWidth() - 1);
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    progressShown_ = true;
}

void RunReport::Updated(const std::string& file) {
    ++updated_;
    if (verbosity_ == Verbosity::Verbose)
        Line(VisibleLine(file) + (dryRun_ ? ": would be updated" : ": updated"));
}

void RunReport::Unchanged(const std::string& file) {
    ++unchanged_;
    if (verbosity_ == Verbosity::Verbose)
        Line(VisibleLine(file) + ": unchanged");
}

void RunReport::Failed(const std::string& file, const std::string& text, const std::string& reason) {
    ++failed_;
    Line(FailureLine(file, text, reason));
}

void RunReport::Problem(const std::string& path, const std::string& reason) {
    ++failed_;
    Line("tessane-cli: " + VisibleLine(path) + ": " + VisibleLine(reason));
}

void RunReport::Finish() {
    ClearProgress();
    // The summary is skipped when quiet, and for a single file unless verbose; a dry run prints,
    // say, "dry run: 3 files would be updated, 1 unchanged, 0 failed".
    if (verbosity_ == Verbosity::Quiet || (total_ <= 1 && verbosity_ != Verbosity::Verbose))
        return;
    std::string line = std::to_string(updated_) + (dryRun_ ? " files would be updated, " : " files updated, ") +
                       std::to_string(unchanged_) + " unchanged, " + std::to_string(failed_) + " failed";
    if (dryRun_)
        line = "dry run: " + line;
    Line(line);
}

void RunReport::ClearProgress() {
    if (!progressShown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

void RunReport::Line(const std::string& text) {
    ClearProgress();
    std::fflush(stdout); // keep the order of what came before
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace tessane::cli
