// A large image read in place: writers are held off while it is mapped, what
// is written into it stays in memory, and where no lease can be had the
// mapping is refused so that the caller reads the file instead.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_test_support.h"
#include "leased_image.h"

using namespace hosttest;
using tessane::CLeasedImage;

namespace {

// An open file for reading and the look at it that Map is given.
struct OpenedFile {
    explicit OpenedFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::fstat(fd, &info), 0);
    }
    ~OpenedFile() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
    struct stat info {};
};

bool WriterMayOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        EXPECT_EQ(errno, EWOULDBLOCK);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

TEST(LeasedImage, HoldsOffWritersWhileMappedAndKeepsItsOwnChanges) {
    TempDir dir;
    const std::string path = dir / "image";
    WriteFile(path, "the image's own bytes");
    OpenedFile file(path);
    if (!CLeasedImage::LeaseHolds(file.fd) || ::fcntl(file.fd, F_SETLEASE, F_RDLCK) != 0)
        GTEST_SKIP() << "no lease that holds here: " << std::strerror(errno);
    ASSERT_EQ(::fcntl(file.fd, F_SETLEASE, F_UNLCK), 0);
    CLeasedImage image;
    ASSERT_TRUE(image.Map(file.fd, file.info));
    file.fd = -1; // the image has it now
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Data()), 21), "the image's own bytes");
    EXPECT_FALSE(WriterMayOpen(path)) << "a writer must wait while the image is mapped";

    image.Data()[0] = 'T'; // a plug-in may write into its image
    image.Release();
    EXPECT_TRUE(WriterMayOpen(path));
    EXPECT_EQ(ReadFile(path), "the image's own bytes");
}

TEST(LeasedImage, IsRefusedWhereTheFileMayChangeUnderIt) {
    TempDir dir;
    const std::string path = dir / "image";
    WriteFile(path, "twelve bytes");
    {
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        OpenedFile file(path);
        CLeasedImage image;
        EXPECT_FALSE(image.Map(file.fd, file.info)) << "someone has the file open for writing";
        EXPECT_EQ(::fcntl(file.fd, F_GETFD), FD_CLOEXEC) << "a refused file stays the caller's";
        ::close(writer);
    }
    {
        OpenedFile file(path);
        WriteFile(path, "changed after the look");
        CLeasedImage image;
        EXPECT_FALSE(image.Map(file.fd, file.info)) << "the file changed since the caller looked at it";
        EXPECT_TRUE(WriterMayOpen(path)) << "no lease is left behind";
    }
}
