// Standard output with every write checked. A full disk, a closed pipe or
// "> /dev/full" must not pass for success: the first failure is reported once
// on standard error and ends the run with exit status 1.
#pragma once

#include <string>

namespace tessane::cli {

// Writes bytes to standard output. False once any write or flush has failed
// (the failure has then been reported).
bool WriteStdout(const std::string& bytes);

// Flushes standard output. False when anything written so far did not reach
// it (reported once).
bool FinishStdout();

} // namespace tessane::cli
