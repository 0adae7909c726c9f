/*
 * Runs the desktop helpers against shell scripts put on PATH in place of real programs. Each
 * script writes what it was given into out.txt in a temporary folder, and the test compares that
 * text with what a cleanly started program should see.
 */
#include "ui/platform.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"

namespace {

struct Desktop : testing::Test {
  TempDir work;
  ProgramDir programs{false};  // PATH holds only the stand-ins
  std::string output() const {
    std::string text;
    readFile(work.file("out.txt"), text);
    return text;
  }
};

TEST_F(Desktop, ShellOpenHandsXdgOpenTheAbsolutePath) {
  // The argument count comes first, so "1|" shows that the space in the path did not split it.
  ASSERT_TRUE(programs.add("xdg-open",
                           "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + work.file("out.txt") + "'\n"));
  // The working directory belongs to the whole process, so it is put back before the checks;
  // getcwd allocates this buffer, hence the free.
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(work.path.c_str()), 0);
  shellOpen("data folder");
  ASSERT_EQ(chdir(here), 0);
  free(here);
  EXPECT_TRUE(waitReal([&] { return !output().empty(); }));
  EXPECT_EQ(output(), "1|" + work.path + "/data folder\n");
}

TEST_F(Desktop, MissingProgramsStartNothing) {
  shellOpen("/tmp");  // no xdg-open: nothing happens, nothing waits
  EXPECT_EQ(startDesktopProgram("zenity", {}), -1);
}

// The program gets default signal handling and no terminal input, whatever
// this process ignores; its standard output goes where asked.
TEST_F(Desktop, ProgramsStartClean) {
  // Shell built-ins only: PATH holds nothing else.
  ASSERT_TRUE(programs.add("report",
                           "#!/bin/sh\n"
                           "while read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";; "
                           "esac; done < /proc/self/status\n"
                           "read line && echo \"read: $line\" || echo 'no input'\n"
                           "echo 'to stderr' >&2\n"));
  // An ignored signal stays ignored across exec, so ignoring SIGPIPE here gives the SigIgn check
  // something to catch.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  FILE* out = openFile(work.file("out.txt"), "w");
  ASSERT_TRUE(out);
  pid_t pid = startDesktopProgram("report", {}, fileno(out));
  fclose(out);
  sigaction(SIGPIPE, &saved, nullptr);
  ASSERT_GT(pid, 0);
  int status = 0;
  // Once the script has exited, its output is complete and can be read without polling.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Signal masks as /proc gives them: bit n - 1 for signal n.
  std::vector<std::string> lines = split(output(), '\n');
  // Two masks, the input line and the empty piece after the last newline; stderr text in the file
  // would make five.
  ASSERT_EQ(lines.size(), 4u) << output();
  ASSERT_EQ(lines[0].substr(0, 8), "SigBlk: ");
  ASSERT_EQ(lines[1].substr(0, 8), "SigIgn: ");
  EXPECT_EQ(std::stoull(lines[0].substr(8), nullptr, 16), 0u) << "nothing blocked";
  uint64_t ignored = std::stoull(lines[1].substr(8), nullptr, 16);
  // SIGPIPE is 13 on Linux, so a mask of 1000 hex would fail here.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(ignored >> (sig - 1) & 1, 0u) << sig;
  EXPECT_EQ(lines[2], "no input") << "standard input is /dev/null";
  EXPECT_EQ(lines[3], "") << "standard error goes nowhere";
}

}  // namespace
