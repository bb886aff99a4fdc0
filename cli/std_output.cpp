/*
 * Checks every write and flush of standard output against one shared flag, so the first failure
 * prints a single message on standard error and every later call returns false without touching
 * the stream.
 */
#include "std_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessane::cli {

namespace {

bool failed = false;

bool Fail(int error) {
    if (!failed) {
        failed = true;
        std::fprintf(stderr, "tessane-cli: standard output: %s\n",
                     error != 0 ? std::strerror(error) : "write failed");
    }
    return false;
}

} // namespace

bool WriteStdout(const std::string& bytes) {
    if (failed)
        return false;
    // Cleared first, so a failure that sets no errno is reported as "write failed" and not with a
    // leftover error from earlier.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::ferror(stdout))
        return Fail(errno);
    return true;
}

bool FinishStdout() {
    if (failed)
        return false;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(errno);
    return true;
}

} // namespace tessane::cli
