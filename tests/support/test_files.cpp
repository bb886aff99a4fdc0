/*
 * Makes one temporary directory per process, named from the prefix and process id, on the first
 * call, and deletes it at exit; also reads whole files as bytes.
 */
#include "test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tsntest {

// Only the first call's prefix counts, because the static is built once and later prefixes are
// ignored.
std::string ProcessTempDirectory(const std::string& prefix) {
    // Never destroyed, so that the exit handler can still read it.
    static const std::string* dir = [&prefix] {
        auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        auto* name = new std::string(path.string());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return name;
    }();
    return *dir;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tsntest
