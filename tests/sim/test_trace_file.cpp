// The byte trace tells whether all of it reached its file.

#include "link/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tarnholm;

TEST(TraceFile, ATraceThatCannotBeWrittenCompletelyIsReported) {
    struct Case {
        std::string path;
        int lines;
        bool complete;
    };
    // The process id keeps the trace file name of concurrent test runs apart.
    const std::string good = testing::TempDir() + "trace-" + std::to_string(::getpid()) + ".txt";
    const Case cases[] = {
        {good, 3000, true},
        {"/dev/full", 1, false},    // the disk is full at once
        {"/dev/full", 3000, false}, // a trace larger than the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.lines));
        TraceLog trace;
        ASSERT_TRUE(trace.open(c.path));
        for (int i = 0; i < c.lines; ++i) {
            trace.sent(0x53);
            trace.pause(10);
        }
        // close() reports whether every byte reached the file, and the trace is closed even when
        // the answer is false.
        EXPECT_EQ(trace.close(), c.complete);
        EXPECT_FALSE(trace.isOpen());
    }
    std::ifstream in(good);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    EXPECT_NE(text.find(" end\n"), std::string::npos);
    // Each loop pass writes two lines, one for the sent byte and one for the pause, and closing
    // adds one more line: 3000 × 2 + 1 = 6001.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6001);
    std::remove(good.c_str());
}
