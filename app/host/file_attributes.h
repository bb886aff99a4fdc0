// What a saved file keeps of the file it replaces besides its bytes and its
// permission bits: its owner and group, and its extended attributes (the
// user's tags under "user.", a POSIX access ACL, security labels).
#pragma once

#include <string>
#include <sys/stat.h>

namespace tessane {

// Gives the open file toFd the owner, group and extended attributes of the
// file fromPath, whose status is fromStat; toStat, when given, is toFd's
// (an owner it already has is not set again). Call it before setting the
// permission bits: writing an ACL changes them.
//
// Owner and group change only for a privileged process; anyone else keeps
// the new file as their own. An attribute the file system does not support
// is skipped, and so are those outside "user." and the access ACL that the
// process may not set (trusted.*, security.*). An access ACL the new file
// inherited from its directory goes when the old file had none.
//
// Returns 0, or the errno value of a "user." attribute or ACL that could not
// be read or written (no room left, for example): the save must not go on
// without it.
int CopyFileAttributes(const std::string& fromPath, const struct stat& fromStat, int toFd,
                       const struct stat* toStat = nullptr);

} // namespace tessane
