// The defaults the command-line tool takes from the editor's settings file.
#pragma once

#include <string>

namespace tessane::cli {

struct SaveDefaults {
    bool backup = true;        // Option/Backup
    bool byContent = false;    // Option/NotExt
    bool keepTime = false;     // Option/KeepTime
    int encodingChoice = 0;    // Option/Encoding: 0 automatic, 1 Shift-JIS, 2 UTF-8
};

// The directory of the running program, ending in "/".
std::string ProgramDirectory();

// Reads section Option of "tessane.ini" in the program's directory; a missing
// file or key, or a value that is not a number (by the rule the editor
// shares, TsnParseProfileInt), gives the default.
SaveDefaults ReadSaveDefaults();

} // namespace tessane::cli
