/*
 * Expands the names given to a command into the files to work on, walking folders with a Walker
 * when recursive is set. The Walker lists each folder's entries in sorted order and goes depth
 * first, so a sub-folder's files appear at the sub-folder's place. It remembers each folder by
 * device and inode and collects the accepted regular files. Unreadable entries are recorded as
 * problems without stopping the walk.
 */
#include "file_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace tessane::cli {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Walker {
public:
    Walker(const WalkOptions& options, std::vector<std::string>& files, std::vector<WalkProblem>& problems)
        : options_(options), files_(files), problems_(problems) {}

    // Walks folder unless it was walked before: links may lead to a folder
    // twice, or back up into one being walked.
    void Folder(const std::string& folder, const struct stat& info) {
        // Keyed by device and inode rather than by path, so a folder reached through two links, or
        // through a link back up, is recognised.
        if (!walked_.insert(FolderId{info.st_dev, info.st_ino}).second)
            return;
        for (const std::string& name : SortedEntries(folder)) {
            // Avoids a doubled slash when the root folder is walked.
            const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
            Entry(path, name);
        }
    }

private:
    void Entry(const std::string& path, const std::string& name) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            problems_.push_back({path, std::strerror(errno)});
            return;
        }
        struct stat target = link;
        // A broken link is reported only when its name would have been taken, so unrelated
        // dangling links stay silent.
        if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) != 0) {
            if (options_.take && options_.take(name))
                problems_.push_back({path, "a symbolic link to nothing"});
            return;
        }
        if (S_ISDIR(target.st_mode)) {
            // Real folders are always walked; a link to a folder is walked only with followLinks.
            if (!S_ISLNK(link.st_mode) || options_.followLinks)
                Folder(path, target);
            return;
        }
        // Only ordinary files: a pipe or a device found on the way is no image.
        if (S_ISREG(target.st_mode) && options_.take && options_.take(name))
            files_.push_back(path);
    }

    std::vector<std::string> SortedEntries(const std::string& folder) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            problems_.push_back({folder, std::strerror(errno)});
            return names;
        }
        // errno is reset before each readdir because a null return means either the end or an
        // error; only a changed errno tells the two apart.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
            errno = 0;
        }
        if (errno != 0)
            problems_.push_back({folder, std::strerror(errno)});
        ::closedir(dir);
        // std::string compares characters as unsigned bytes, so the order does not depend on the
        // locale.
        std::sort(names.begin(), names.end());
        return names;
    }

    const WalkOptions& options_;
    std::vector<std::string>& files_;
    std::vector<WalkProblem>& problems_;
    std::set<FolderId> walked_;
};

std::string WithoutTrailingSlashes(std::string path) {
    // Example: "photos//" becomes "photos", while "/" stays as it is.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::vector<std::string> ExpandFiles(std::vector<std::string> names, const WalkOptions& options,
                                     std::vector<WalkProblem>& problems) {
    // Without recursive the names come back untouched, folders included.
    if (!options.recursive)
        return names;
    std::vector<std::string> files;
    Walker walker(options, files, problems);
    // A name whose stat fails, such as a missing file, is kept as a file, so that opening it later
    // gives the reason.
    for (std::string& name : names) {
        struct stat info {};
        // A folder named on the command line is walked even through a link:
        // the user chose it.
        if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            walker.Folder(WithoutTrailingSlashes(name), info);
        else
            files.push_back(std::move(name));
    }
    return files;
}

bool MatchesFilter(const std::string& name, const std::string& filter) {
    size_t start = 0;
    while (start <= filter.size()) {
        size_t end = filter.find(';', start);
        if (end == std::string::npos)
            end = filter.size();
        const std::string pattern = filter.substr(start, end - start);
        // Empty pieces, from ";;" or a trailing ";", are skipped. "photo.JPG" matches
        // "*.jpg;*.jpeg" at the first pattern through FNM_CASEFOLD.
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace tessane::cli
