// Other programs' opinion of a PNG file: pngcheck, Pillow and exiftool, run
// as child processes.
#pragma once

#include <string>

namespace pngtest {

struct ToolOutput {
    int exitCode = -1;
    std::string out; // standard output and standard error together
};

// Runs command through the shell.
ToolOutput RunTool(const std::string& command);

// pngcheck's quiet check of path: exit code 0 when it found no error.
ToolOutput Pngcheck(const std::string& path);
// The "Comment" text as Pillow and exiftool see it, in UTF-8 (tEXt and zTXt
// are decoded from Latin-1).
ToolOutput PillowComment(const std::string& path);
ToolOutput ExiftoolComment(const std::string& path);

} // namespace pngtest
