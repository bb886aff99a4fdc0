#include "file_attributes.h"

#include <cerrno>
#include <string_view>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tessane {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

bool NotSupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// The attributes a save must keep or fail: the user's own and the access ACL,
// which decides who else may read the file.
bool MustKeep(std::string_view name) {
    return name.substr(0, 5) == "user." || name == kAccessAcl;
}

// Calls fill(buffer, capacity) until the value fits, growing the buffer by
// what a call with capacity 0 says; the value may grow in between.
template <class Fill> int ReadSized(std::vector<char>& buffer, Fill fill) {
    // Most files have few attributes or none: a small buffer first saves
    // the call that asks for the size.
    buffer.resize(256);
    if (ssize_t got = fill(buffer.data(), buffer.size()); got >= 0) {
        buffer.resize(static_cast<size_t>(got));
        return 0;
    }
    if (errno != ERANGE)
        return errno;
    for (;;) {
        ssize_t needed = fill(nullptr, 0);
        if (needed < 0)
            return errno;
        buffer.resize(static_cast<size_t>(needed));
        ssize_t got = fill(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// The names of fromPath's attributes, each ended by a zero byte.
int ListNames(const std::string& fromPath, std::vector<char>& names) {
    int error =
        ReadSized(names, [&](char* data, size_t size) { return ::listxattr(fromPath.c_str(), data, size); });
    if (error == 0 && !names.empty() && names.back() != '\0')
        names.push_back('\0'); // the walk over the names relies on the last one's zero byte
    return error;
}

int CopyOne(const std::string& fromPath, const char* name, int toFd) {
    std::vector<char> value;
    if (int error = ReadSized(
            value, [&](char* data, size_t size) { return ::getxattr(fromPath.c_str(), name, data, size); }))
        return error == ENODATA ? 0 : error; // removed since it was listed
    if (::fsetxattr(toFd, name, value.data(), value.size(), 0) != 0)
        return errno;
    return 0;
}

// Whether a failure to copy name leaves the new file short of something the
// save promises to keep.
bool IsLoss(std::string_view name, int error) {
    return error != 0 && !NotSupported(error) && MustKeep(name);
}

} // namespace

int CopyFileAttributes(const std::string& fromPath, const struct stat& fromStat, int toFd,
                       const struct stat* toStat) {
    const bool sameOwner =
        toStat != nullptr && toStat->st_uid == fromStat.st_uid && toStat->st_gid == fromStat.st_gid;
    if (!sameOwner && ::fchown(toFd, fromStat.st_uid, fromStat.st_gid) != 0) {
        // Only a privileged process may give a file away.
    }
    std::vector<char> names;
    if (int error = ListNames(fromPath, names))
        return NotSupported(error) || error == ENOENT ? 0 : error;

    bool hadAccessAcl = false;
    for (size_t start = 0; start < names.size();) {
        const char* name = names.data() + start;
        const std::string_view view(name);
        start += view.size() + 1;
        hadAccessAcl = hadAccessAcl || view == kAccessAcl;
        if (int error = CopyOne(fromPath, name, toFd); IsLoss(view, error))
            return error;
    }
    if (!hadAccessAcl && ::fremovexattr(toFd, kAccessAcl) != 0 && errno != ENODATA && !NotSupported(errno))
        return errno;
    return 0;
}

} // namespace tessane
