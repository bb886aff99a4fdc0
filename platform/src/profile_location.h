// Where the program's own files are found for the user running it. A system
// install keeps the program in a directory its users cannot write, so a
// settings file named there is written to the user's settings folder instead,
// and read from it first; the file beside the program stays the source of
// defaults an administrator can set.
#pragma once

#include <string>

namespace tsn {

// The user's settings folder: "$XDG_CONFIG_HOME/tessane", by default
// "~/.config/tessane". Empty when neither that variable nor a home directory
// is known (a relative XDG_CONFIG_HOME counts as unset).
std::string UserSettingsDirectory();

// True when fileName lies directly in the directory of the running program
// (symbolic links resolved on both sides).
bool InProgramDirectory(const std::string& fileName);

// The files that stand for a settings file.
struct ProfileFiles {
    std::string own;      // written, and read first
    std::string defaults; // read for keys own does not hold; empty for none
};

// For "tessane.ini" in the program's directory when that directory cannot be
// written: the user's file, with the program's file as defaults. For every
// other name: the file itself.
ProfileFiles LocateProfile(const std::string& fileName);

// The last part of path, after its last '/'.
std::string NamePart(const std::string& path);

// Makes directory and any missing parent, private to the user (0700).
bool MakeDirectories(const std::string& directory);

} // namespace tsn
