// What a save keeps of the replaced file besides its bytes: extended
// attributes (the user's tags, a POSIX access ACL) and, for root, the owner.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_attributes.h"
#include "sample_images.h"
#include "save_pipeline.h"
#include "test_files.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

using Attributes = std::map<std::string, std::string>;

// Every extended attribute of path, by name.
Attributes AttributesOf(const std::string& path) {
    Attributes result;
    std::string names(static_cast<size_t>(std::max<ssize_t>(::listxattr(path.c_str(), nullptr, 0), 0)), '\0');
    names.resize(
        static_cast<size_t>(std::max<ssize_t>(::listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        std::string value(
            static_cast<size_t>(std::max<ssize_t>(::getxattr(path.c_str(), name.c_str(), nullptr, 0), 0)),
            '\0');
        value.resize(static_cast<size_t>(
            std::max<ssize_t>(::getxattr(path.c_str(), name.c_str(), value.data(), value.size()), 0)));
        result[name] = value;
    }
    return result;
}

// 0 or errno.
int SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// A POSIX ACL as the kernel stores it: version 2, then (tag, permissions, id)
// entries in tag order. This one lets the owner read and write, user 4242
// and the owning group read, others nothing (mode 0640).
std::string AclGrantingUser4242() {
    std::string acl;
    auto le = [&acl](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    auto entry = [&le](uint16_t tag, uint16_t perm, uint32_t id) {
        le(tag, 2);
        le(perm, 2);
        le(id, 4);
    };
    const uint32_t none = 0xFFFFFFFF;
    le(2, 4);             // version
    entry(0x01, 6, none); // owner rw-
    entry(0x02, 4, 4242); // user 4242 r--
    entry(0x04, 4, none); // owning group r--
    entry(0x10, 4, none); // mask r--
    entry(0x20, 0, none); // others ---
    return acl;
}

// The real file steps in the test's own temporary directory; the temporary
// file is either moved into place or copied beside the target, and the backup
// either linked or copied.
class Steps : public tessane::FileSteps {
public:
    std::string tempDir;
    bool allowMove = true;
    bool allowLink = true;

    std::string TempDirectory() override { return tempDir; }
    int Link(tessane::FileStep step, const std::string& from, const std::string& to) override {
        return allowLink ? FileSteps::Link(step, from, to) : EPERM;
    }
    bool SameFileSystem(const std::string& file, const std::string& directory) override {
        return allowMove && FileSteps::SameFileSystem(file, directory);
    }
};

struct Route {
    const char* name;
    bool move;
    bool link;
    friend void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }
};

class AttributeSaveTest : public testing::TestWithParam<Route> {
protected:
    void SetUp() override {
        fs::create_directory(work);
        fs::create_directory(steps.tempDir);
        steps.allowMove = GetParam().move;
        steps.allowLink = GetParam().link;
        ASSERT_TRUE(host.LoadPlugins(BinDir() + "/", "*.cpi"));
        WriteFile(photo, TinyJpeg());
        if (int error = SetAttribute(photo, "user.probe", "1"); error != 0)
            GTEST_SKIP() << "the file system under " << root.Path()
                         << " keeps no user attributes: " << std::strerror(error);
        ::removexattr(photo.c_str(), "user.probe");
    }

    tessane::SaveOutcome Save(const std::string& comment) {
        EXPECT_EQ(host.OpenFile(nullptr, photo, false), CPI_OK);
        return tessane::SaveImageFile(host, nullptr, photo, comment, true, steps);
    }

    ScratchDir root;
    std::string work = root / "work";
    std::string photo = work + "/photo.jpg";
    std::string backup = tessane::BackupName(photo);
    Steps steps = [this] {
        Steps s;
        s.tempDir = root / "tmp";
        return s;
    }();
    CTessane host;
};

// Desktop tags, a value holding zero bytes and a large one, and an ACL that
// lets one more user read the file: all stay on the new file and on the
// backup, whichever way each was made.
TEST_P(AttributeSaveTest, NewFileAndBackupKeepTheAttributesOfTheOldFile) {
    ASSERT_EQ(SetAttribute(photo, "user.xdg.tags", "holiday,beach"), 0);
    ASSERT_EQ(SetAttribute(photo, "user.binary", std::string("\0\x01\xFF\0", 4)), 0);
    ASSERT_EQ(SetAttribute(photo, "user.large", std::string(3000, 'L')), 0);
    const int aclError = SetAttribute(photo, "system.posix_acl_access", AclGrantingUser4242());
    if (aclError != 0)
        std::cerr << "no POSIX ACLs here (" << std::strerror(aclError)
                  << "): only user attributes are checked\n";
    const Attributes before = AttributesOf(photo);
    const auto mode = fs::status(photo).permissions();

    const tessane::SaveOutcome outcome = Save("tagged");
    ASSERT_EQ(outcome.code, CPI_OK) << outcome.reason;
    EXPECT_EQ(AttributesOf(photo), before);
    EXPECT_EQ(AttributesOf(backup), before);
    EXPECT_EQ(fs::status(photo).permissions(), mode);
    EXPECT_EQ(ReadFile(backup), TinyJpeg());
}

// Owner and group go with the file when the save runs as root.
TEST_P(AttributeSaveTest, RootKeepsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(::chown(photo.c_str(), 4242, 4343), 0);
    ASSERT_EQ(Save("owned").code, CPI_OK);
    for (const std::string& file : {photo, backup}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u) << file;
        EXPECT_EQ(st.st_gid, 4343u) << file;
    }
}

// A default ACL given to the directories after the file was made must not
// reach the new file: it would let a user read what the old file kept from
// them.
TEST_P(AttributeSaveTest, DirectoryDefaultAclDoesNotWidenAccess) {
    fs::permissions(photo, fs::perms(0600));
    for (const std::string& directory : {work, steps.tempDir}) {
        if (int error = SetAttribute(directory, "system.posix_acl_default", AclGrantingUser4242());
            error != 0)
            GTEST_SKIP() << "no POSIX ACLs here: " << std::strerror(error);
    }
    ASSERT_EQ(Save("private").code, CPI_OK);
    EXPECT_EQ(AttributesOf(photo), Attributes{});
    EXPECT_EQ(fs::status(photo).permissions(), fs::perms(0600));
}

INSTANTIATE_TEST_SUITE_P(Routes, AttributeSaveTest,
                         testing::Values(Route{"moved_and_linked", true, true},
                                         Route{"copied_and_copied", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user attribute that cannot be written is reported, so the save stops
// instead of losing it.
TEST(CopyFileAttributes, ReportsAUserAttributeItCannotWrite) {
    ScratchDir root;
    const std::string from = root / "from";
    WriteFile(from, "x");
    if (int error = SetAttribute(from, "user.tag", "kept"); error != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(error);
    struct stat st {};
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    WriteFile(root / "to", "");
    const int pathOnly =
        ::open((root / "to").c_str(), O_PATH | O_CLOEXEC); // no attribute can be set through it
    ASSERT_GE(pathOnly, 0);
    EXPECT_NE(tessane::CopyFileAttributes(from, st, pathOnly), 0);
    ::close(pathOnly);
}

} // namespace
