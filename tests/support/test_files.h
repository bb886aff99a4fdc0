// Files for tests that write through a plug-in: one temporary directory per
// test process, removed when the process ends, and whole-file reads.
#pragma once

#include <string>
#include <vector>

namespace tsntest {

// The directory prefix + process id under the system's temporary directory,
// made on the first call and removed with everything in it at exit.
std::string ProcessTempDirectory(const std::string& prefix);

// The file's bytes; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

} // namespace tsntest
