/*
 * Checks how a display name is chosen: the last part of the path, else the short name, else
 * "Process" with the id, which also serves an unknown id such as 77.
 */
#include "platform/ProcessName.h"
#include "support/FakeProcessSource.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeProcessSource;

TEST(ProcessName, FallsBackFromPathToShortNameToNumber) {
    FakeProcessSource src;
    src.add(1, "/Applications/Ollama.app/Contents/MacOS/Ollama");
    src.add(2, "").shortName = QByteArray("llama-server");
    src.add(3, "");
    // The explicit length keeps the bytes behind the NUL in the path; the name must stop at that
    // NUL.
    src.add(4, QByteArray("/usr/bin/caf\xc3\xa9\0garbage", 23));
    src.add(5, "/bin/bad\xff");
    EXPECT_EQ(processName(1, src), QStringLiteral("Ollama"));
    EXPECT_EQ(processName(2, src), QStringLiteral("llama-server"));
    EXPECT_EQ(processName(3, src), QStringLiteral("Process 3"));
    EXPECT_EQ(processName(4, src), QString::fromUtf8("café"));
    EXPECT_EQ(processName(5, src), QString::fromUtf8("bad\uFFFD"));
    EXPECT_EQ(processName(77, src), QStringLiteral("Process 77"));
}
