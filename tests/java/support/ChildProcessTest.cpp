// The test's child programs: their port is read from the "listening PORT" line, and everything they
// print afterwards, however much, is read to its end into their log.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "java/support/ChildProcess.h"

namespace engine::java::testing {
namespace {

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Far more than a pipe holds: a program whose output nobody read would block before its last line.
TEST(ChildProcessTest, OutputAfterTheListeningLineIsReadToTheEndIntoTheLog) {
    ChildProcess child;
    const int port = child.start({"/bin/sh", "-c",
                                  "echo starting >&2; echo listening 4321; "
                                  "head -c 1048576 /dev/zero | tr '\\0' x >&2; echo; echo last line >&2"});
    EXPECT_EQ(port, 4321);
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(child.logFile().empty());
    EXPECT_EQ(child.logFile().extension(), ".log");
    const std::string log = Read(child.logFile());
    EXPECT_EQ(log.rfind("starting\nlistening 4321\n", 0), 0u);
    EXPECT_GT(log.size(), 1048576u);
    EXPECT_NE(log.find("last line\n"), std::string::npos);
    std::filesystem::remove(child.logFile());
}

TEST(ChildProcessTest, AProgramThatEndsWithoutAPortGivesNone) {
    ChildProcess child;
    EXPECT_EQ(child.start({"/bin/sh", "-c", "echo no port here"}), 0);
    child.stop();
    EXPECT_NE(Read(child.logFile()).find("no port here"), std::string::npos);
    std::filesystem::remove(child.logFile());
    EXPECT_EQ(child.start({"/nonexistent/program"}), 0);
}

}  // namespace
}  // namespace engine::java::testing
