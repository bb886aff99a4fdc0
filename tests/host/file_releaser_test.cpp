// Every file handed to the releaser is closed by the time it is gone, also
// when many arrive at once from several threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_releaser.h"

using tessane::CFileReleaser;

TEST(FileReleaser, ClosesEveryFileItIsGivenBeforeItEnds) {
    for (size_t threads : {size_t{1}, size_t{4}}) {
        std::vector<int> readEnds;
        {
            CFileReleaser releaser(threads);
            std::vector<std::thread> givers;
            std::vector<std::vector<int>> writeEnds(3);
            for (auto& ends : writeEnds) {
                for (int i = 0; i < 40; ++i) {
                    int pipeEnds[2];
                    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0); // a read never waits
                    readEnds.push_back(pipeEnds[0]);
                    ends.push_back(pipeEnds[1]);
                }
            }
            for (const auto& ends : writeEnds)
                givers.emplace_back([&releaser, &ends] {
                    for (int fd : ends)
                        releaser.Close(fd);
                });
            for (std::thread& giver : givers)
                giver.join();
            releaser.Close(-1); // nothing to close
        }
        // A pipe reads as ended only once its writing end is closed.
        for (int fd : readEnds) {
            char byte = 0;
            EXPECT_EQ(::read(fd, &byte, 1), 0) << threads << " threads";
            ::close(fd);
        }
    }
}
