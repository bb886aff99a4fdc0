// The files a command works on: the names given, with folders walked when
// asked (-r). The walk is sorted so that two runs over the same tree visit
// the same files in the same order.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessane::cli {

struct WalkOptions {
    bool recursive = false;    // walk the folders given
    bool followLinks = false;  // also walk symbolic links to folders (each folder once)
    // Whether a file found in a folder is taken (e.g. some plug-in's filter
    // matches its name). Names given directly are always taken.
    std::function<bool(const std::string& name)> take;
};

struct WalkProblem {
    std::string path;
    std::string reason;
};

// The files to work on, in order: each name given, and for a folder given
// with recursive set, the files under it by byte order of their names, a
// sub-folder's files at the sub-folder's place. An entry that cannot be read
// goes to problems and the walk goes on. Without recursive a folder is kept
// as a name: opening it fails with a clear reason, and the names come back
// as given, not copied.
std::vector<std::string> ExpandFiles(std::vector<std::string> names, const WalkOptions& options,
                                     std::vector<WalkProblem>& problems);

// Whether name matches one of the ';'-separated patterns of a plug-in filter
// such as "*.jpg;*.jpeg", ignoring the letter case of ASCII letters.
bool MatchesFilter(const std::string& name, const std::string& filter);

} // namespace tessane::cli
