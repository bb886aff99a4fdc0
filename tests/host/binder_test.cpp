// CTessaneDLL: module residency, binding by name and the text-block handover.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "tessane_dll.h"

using namespace hosttest;

namespace {

// Reinterprets the string's characters as the unsigned bytes an image is passed as; the pointer is
// valid only while text stays unchanged.
const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The casts below only ever see short literals, so narrowing to int32_t keeps the exact length.
int32_t sizeOf(const std::string& text) { return static_cast<int32_t>(text.size()); }

} // namespace

TEST(BinderModule, UnloadTwiceAndDestructionFreeTheModuleOnce) {
    const std::string path = FixturePath("alpha");
    // Our own reference: a second FreeLibrary by the binder would drop it.
    void* ours = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(ours, nullptr);
    {
        CTessaneDLL dll;
        ASSERT_TRUE(dll.Load(path));
        dll.Unload();
        dll.Unload();
        // Unload clears Module, so a second Unload has nothing left to release.
        EXPECT_EQ(dll.Module, nullptr);
        EXPECT_TRUE(IsModuleLoaded(path));
        ASSERT_TRUE(dll.Load(path));
        dll.Unload();
    } // destruction after Unload
    EXPECT_TRUE(IsModuleLoaded(path));
    // Dropping the test's reference must unload the module, which proves the binder kept none of
    // its own.
    dlclose(ours);
    EXPECT_FALSE(IsModuleLoaded(path));
}

TEST(BinderModule, LoadingASecondModuleFreesTheFirst) {
    const std::string first = FixturePath("alpha");
    const std::string second = FixturePath("jpegish");
    {
        CTessaneDLL dll;
        ASSERT_TRUE(dll.Load(first));
        EXPECT_TRUE(IsModuleLoaded(first));
        ASSERT_TRUE(dll.Load(second));
        EXPECT_FALSE(IsModuleLoaded(first));
        EXPECT_TRUE(IsModuleLoaded(second));
    }
    EXPECT_FALSE(IsModuleLoaded(second)); // destruction frees the module held
}

TEST(BinderModule, AFailedLoadStillFreesTheModuleHeld) {
    TempDir dir;
    const std::string notALibrary = dir / "text.cpi";
    WriteFile(notALibrary, "this is not a shared library\n");
    const std::string held = FixturePath("alpha");
    // Covers three failing paths: a file that is not a library, a file that does not exist and an
    // empty name. Each must still release alpha and leave Module null.
    for (const std::string& path : {notALibrary, dir / "missing.cpi", std::string()}) {
        SCOPED_TRACE(path);
        CTessaneDLL dll;
        ASSERT_TRUE(dll.Load(held));
        EXPECT_FALSE(dll.Load(path));
        EXPECT_EQ(dll.Module, nullptr);
        EXPECT_FALSE(IsModuleLoaded(held));
    }
}

// A pinned module is loaded once and freed with the binder, however often
// tasks load, bind and free it meanwhile; other modules come and go as before.
TEST(BinderModule, APinnedModuleStaysLoadedUntilTheBinderEnds) {
    const std::string pinnedPath = FixturePath("alpha");
    const std::string otherPath = FixturePath("jpegish");
    {
        CTessaneDLL dll;
        ASSERT_TRUE(dll.Load(pinnedPath)); // pinned while loaded, as the plug-in list does
        ASSERT_TRUE(dll.Pin(pinnedPath));
        // A repeated Pin succeeds without adding a reference.
        EXPECT_TRUE(dll.Pin(pinnedPath)); // once is enough
        EXPECT_FALSE(dll.Pin(FixturePath("missing")));
        HMODULE first = nullptr;
        for (int task = 0; task < 3; ++task) {
            ASSERT_TRUE(dll.Load(pinnedPath));
            // Keeps the handle from the first round, so each later Load must return that same
            // handle.
            first = first == nullptr ? dll.Module : first;
            EXPECT_EQ(dll.Module, first);
            ASSERT_TRUE(dll.BindGetComment());
            std::string comment, info;
            const std::string image = "AAA:pinned";
            // The fixture treats everything after the "AAA:" marker as the comment, so this image
            // yields "pinned".
            ASSERT_EQ(dll.CallGetComment(nullptr, bytes(image), sizeOf(image), comment, info), CPI_OK);
            EXPECT_EQ(comment, "pinned");
            dll.Unload();
            // Unload clears the bound procedures even though the pinned module stays in memory.
            EXPECT_EQ(dll.GetCommentProc, nullptr);
            EXPECT_TRUE(IsModuleLoaded(pinnedPath));
        }
        // An unpinned module still loads and frees as usual next to the pinned one.
        ASSERT_TRUE(dll.Load(otherPath));
        EXPECT_TRUE(dll.BindGetComment());
        dll.Unload();
        EXPECT_FALSE(IsModuleLoaded(otherPath));
        EXPECT_TRUE(IsModuleLoaded(pinnedPath));
    }
    EXPECT_FALSE(IsModuleLoaded(pinnedPath)); // no reference left behind
}

// Every run of plug-in code through a guarded binder, its module's loading
// and freeing included, happens inside the guard.
TEST(BinderModule, EveryRunOfPluginCodeIsInsideTheGuard) {
    // Enter fails on a nested entry and counts each run; Leave fails unless a run is open.
    // Together they show that every run is wrapped exactly once and that runs never overlap.
    struct CountingGuard final : IPluginGuard {
        void Enter() override {
            EXPECT_FALSE(inside);
            inside = true;
            ++runs;
        }
        void Leave() override {
            EXPECT_TRUE(inside);
            inside = false;
        }
        bool inside = false;
        int runs = 0;
    } guard;
    const std::string path = FixturePath("alpha");
    const std::string image = "AAA:guarded";
    {
        CTessaneDLL dll;
        dll.SetGuard(&guard);
        ASSERT_TRUE(dll.Load(path));
        EXPECT_EQ(guard.runs, 1);
        ASSERT_TRUE(dll.BindGetPluginInfo());
        EXPECT_EQ(guard.runs, 2);
        // ConfigurationDlg answers the flags query with the fixture's default of 17.
        EXPECT_EQ(dll.BindConfigurationDlg(), 17);
        EXPECT_EQ(guard.runs, 3);
        ASSERT_TRUE(dll.BindIsSupported());
        // BindIsSupported and CallIsSupported together add one run, and the same holds for the
        // GetComment pair below.
        dll.CallIsSupported(bytes(image), sizeOf(image));
        EXPECT_EQ(guard.runs, 4);
        ASSERT_TRUE(dll.BindGetComment());
        std::string comment, info;
        EXPECT_EQ(dll.CallGetComment(nullptr, bytes(image), sizeOf(image), comment, info), CPI_OK);
        EXPECT_EQ(guard.runs, 5);
        dll.Unload();
        EXPECT_EQ(guard.runs, 6);
        ASSERT_TRUE(dll.Pin(path));
        EXPECT_EQ(guard.runs, 7);
        // Once the module is pinned, Load and Unload touch no plug-in code, so the count stays at
        // 7 until destruction brings it to 8.
        ASSERT_TRUE(dll.Load(path)); // pinned: neither loaded nor freed again
        dll.Unload();
        EXPECT_EQ(guard.runs, 7);
    } // frees the pinned module
    EXPECT_EQ(guard.runs, 8);
    EXPECT_FALSE(guard.inside);
}

struct BindCase {
    const char* fixture;
    bool getPluginInfo;   // BindGetPluginInfo: present and "CPI1"
    // This is the value BindConfigurationDlg returns. It is 0 when the fixture reports no flags
    // and also when it exports no ConfigurationDlg.
    int32_t flags;        // BindConfigurationDlg
    bool getComment;      // BindGetComment
    friend void PrintTo(const BindCase& c, std::ostream* os) { *os << c.fixture; }
};

class BinderBind : public testing::TestWithParam<BindCase> {};

TEST_P(BinderBind, BindsByNameAndChecksVersionAndFlags) {
    const BindCase& c = GetParam();
    CTessaneDLL dll;
    ASSERT_TRUE(dll.Load(FixturePath(c.fixture)));
    EXPECT_EQ(dll.BindGetPluginInfo(), c.getPluginInfo);
    EXPECT_EQ(dll.BindConfigurationDlg(), c.flags);
    EXPECT_EQ(dll.BindGetComment(), c.getComment);
    EXPECT_EQ(dll.GetCommentProc != nullptr, c.getComment);
    // Every fixture build exports WriteComment unconditionally, so this bind succeeds in every
    // case.
    EXPECT_TRUE(dll.BindWriteComment());
}

// The three version fixtures report a version other than "CPI1", so only their GetPluginInfo bind
// fails. The test name is taken from the fixture name.
INSTANTIATE_TEST_SUITE_P(Fixtures, BinderBind,
                         testing::Values(BindCase{"alpha", true, 17, true}, BindCase{"version_lower", false, 17, true},
                                         BindCase{"version_long", false, 17, true},
                                         BindCase{"version_empty", false, 17, true},
                                         BindCase{"flags_zero", true, 0, true}, BindCase{"no_config", true, 0, true},
                                         BindCase{"no_getcomment", true, 17, false}),
                         [](const auto& info) { return std::string(info.param.fixture); });

TEST(BinderCalls, UnknownInfoIndexGivesAnEmptyText) {
    CTessaneDLL dll;
    ASSERT_TRUE(dll.Load(FixturePath("no_typename")));
    ASSERT_TRUE(dll.BindGetPluginInfo());
    // The plug-in answers 0 for a missing type name, for the unused index 4 and for the maximum
    // index alike, and each gives an empty string.
    EXPECT_EQ(dll.CallGetPluginInfo(CPI_INFO_TYPENAME), "");
    EXPECT_EQ(dll.CallGetPluginInfo(4), "");
    EXPECT_EQ(dll.CallGetPluginInfo(0xFFFFFFFFu), "");
}

// The blocks a plug-in hands over are locked, copied and freed by the host.
TEST(BinderCalls, GetCommentTakesAndFreesBothBlocks) {
    FixtureLog log;
    CTessaneDLL dll;
    ASSERT_TRUE(dll.Load(FixturePath("alpha")));
    ASSERT_TRUE(dll.BindGetComment());
    const std::string image = "AAA:a comment";
    std::string comment, info;
    bool present = false;
    // Passing the flag pointer reports whether a comment block came back at all.
    ASSERT_EQ(dll.CallGetComment(nullptr, bytes(image), sizeOf(image), comment, info, &present), CPI_OK);
    EXPECT_TRUE(present);
    EXPECT_EQ(comment, "a comment");
    // "AAA:a comment" is 13 bytes, 4 of marker and 9 of comment, and the fixture writes the whole
    // size into its info text.
    EXPECT_EQ(info, "Fixture image\r\n13 bytes");
    BlockHandles blocks = LastBlocks(log);
    ASSERT_NE(blocks.comment, nullptr);
    ASSERT_NE(blocks.info, nullptr);
    // LocalLock returns null for a handle that has already been freed, which shows the host
    // released both blocks after copying them.
    EXPECT_EQ(LocalLock(blocks.comment), nullptr) << "comment block not freed";
    EXPECT_EQ(LocalLock(blocks.info), nullptr) << "info block not freed";
}

TEST(BinderCalls, GetCommentLeavesTheStringsOnFailureOrNullBlock) {
    CTessaneDLL dll;
    ASSERT_TRUE(dll.Load(FixturePath("alpha")));
    ASSERT_TRUE(dll.BindGetComment());

    // Seeded values reveal whether a failing call overwrites the caller's strings.
    std::string comment = "old comment", info = "old info";
    const std::string foreign = "GIF89a";
    // "GIF89a" lacks the marker, so the plug-in refuses it and hands over no blocks.
    EXPECT_EQ(dll.CallGetComment(nullptr, bytes(foreign), sizeOf(foreign), comment, info), CPI_ERR_FORMAT);
    EXPECT_EQ(comment, "old comment");
    EXPECT_EQ(info, "old info");

    // Four bytes means an empty comment, so the fixture skips the comment block but still builds
    // the info block.
    const std::string noComment = "AAA:"; // the fixture leaves the comment handle null
    bool present = true;
    EXPECT_EQ(dll.CallGetComment(nullptr, bytes(noComment), sizeOf(noComment), comment, info, &present), CPI_OK);
    EXPECT_FALSE(present) << "no block is no comment, not an empty one";
    EXPECT_EQ(comment, "old comment");
    // Only the string whose block arrived is replaced.
    EXPECT_EQ(info, "Fixture image\r\n4 bytes");
}

TEST(BinderCalls, ABlockThatCannotBeLockedGivesMemoryErrorAndFreesTheOther) {
    FixtureLog log;
    CTessaneDLL dll;
    // This fixture sets the comment handle to a static variable that LocalAlloc never made, so the
    // host cannot lock it.
    ASSERT_TRUE(dll.Load(FixturePath("bad_block")));
    ASSERT_TRUE(dll.BindGetComment());
    const std::string image = "AAA:x";
    std::string comment = "old comment", info = "old info";
    // Neither string changes, not even info, whose block was valid; the host still frees that
    // block.
    EXPECT_EQ(dll.CallGetComment(nullptr, bytes(image), sizeOf(image), comment, info), CPI_ERR_MEMORY);
    EXPECT_EQ(comment, "old comment");
    EXPECT_EQ(info, "old info");
    BlockHandles blocks = LastBlocks(log);
    ASSERT_NE(blocks.info, nullptr);
    EXPECT_EQ(LocalLock(blocks.info), nullptr) << "info block not freed";
}
