// The prefetcher against real files: every image arrives whole and in order,
// whatever the limits and whichever thread reads it, and no file name can
// make it block or hold on.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "cpi.h"
#include "host_test_support.h"
#include "image_prefetch.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;
using tessane::CImagePrefetcher;

struct Expected {
    bool fetched;
    int32_t code;
    std::string bytes;
};

// A folder of files of every kind, and what taking each should give.
class PrefetchTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 60; ++i) {
            const std::string bytes = "image " + std::to_string(i) + std::string(static_cast<size_t>(i) * 60, 'x');
            Add(dir / ("f" + std::to_string(i)), {true, CPI_OK, bytes});
            WriteFile(paths.back(), bytes);
        }
        Add("", {false, 0, {}}); // not asked for
        Add(dir / "missing", {true, CPI_ERR_FILEIO, {}});
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        Add(dir / "pipe", {true, CPI_ERR_FILEIO, {}});
        Add(dir.Path().string(), {true, CPI_ERR_FILEIO, {}}); // a folder
        Add("/dev/zero", {true, CPI_ERR_FILEIO, {}});
        WriteFile(dir / "large", std::string(5000, 'L'));
        Add(dir / "large", {false, 0, {}}); // beyond largestFile below
        WriteFile(dir / "empty", "");
        Add(dir / "empty", {true, CPI_OK, ""});
    }
    void Add(const std::string& path, Expected expected) {
        paths.push_back(path);
        wanted.push_back(std::move(expected));
    }

    TempDir dir;
    std::vector<std::string> paths;
    std::vector<Expected> wanted;
};

TEST_F(PrefetchTest, EveryFileArrivesWholeInOrderWithinAnyLimits) {
    const CImagePrefetcher::Limits limitsTried[] = {{1, 1, 4096}, {3, 2000, 4096}, {64, 1 << 20, 4096}};
    for (const CImagePrefetcher::Limits& limits : limitsTried) {
        for (int round = 0; round < 20; ++round) { // the two threads meet differently each time
            CImagePrefetcher prefetcher(paths, limits);
            for (size_t i = 0; i < paths.size(); ++i) {
                SCOPED_TRACE(paths[i]);
                const CImagePrefetcher::Image image = prefetcher.Take(i);
                ASSERT_EQ(image.fetched, wanted[i].fetched);
                if (!image.fetched)
                    continue;
                ASSERT_EQ(image.code, wanted[i].code);
                if (image.code == CPI_OK) {
                    ASSERT_EQ(std::string(reinterpret_cast<const char*>(image.data.get()),
                                          static_cast<size_t>(image.size)),
                              wanted[i].bytes);
                }
            }
        }
    }
}

// The host may give up files, or the whole run, at any point.
TEST_F(PrefetchTest, FilesPassedOverAndARunLeftEarlyEndCleanly) {
    {
        CImagePrefetcher prefetcher(paths, {2, 1 << 20, 4096});
        EXPECT_EQ(prefetcher.Take(5).size, static_cast<int32_t>(wanted[5].bytes.size()));
        EXPECT_EQ(prefetcher.Take(40).size, static_cast<int32_t>(wanted[40].bytes.size()));
        EXPECT_FALSE(prefetcher.Take(39).fetched) << "a file passed over is gone";
    }
    {
        CImagePrefetcher prefetcher(paths);
        EXPECT_EQ(prefetcher.Take(0).code, CPI_OK);
    } // ends with the second thread mid-way
}

} // namespace
