#include "radio/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs a shell script as the child.
bool startScript(Child& child, const std::string& script, const std::string& workDir = "") {
  return child.start("/bin/sh", {"-c", script}, workDir);
}

// Waits (at most 10 s) for the child to end by itself.
bool waitEnded(Child& child) {
  for (int i = 0; i < 1000; ++i) {
    if (!child.running()) return true;
    sleepMs(10);
  }
  return false;
}

// Waits (at most 10 s) until count lines are queued.
bool waitLines(Child& child, size_t count) {
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard<std::mutex> lock(child.mutex);
      if (child.lines.size() >= count) return true;
    }
    sleepMs(10);
  }
  return false;
}

// The complete output of a script that ends by itself.
std::vector<std::string> outputOf(const std::string& script) {
  Child child;
  EXPECT_TRUE(startScript(child, script)) << script;
  EXPECT_TRUE(waitEnded(child)) << script;
  child.stop();
  return child.drainLines();
}

// True while the process exists and is not a zombie.
bool alive(pid_t pid) {
  std::string stat;
  if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return false;
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// What a stop may take here: its own 3 s bound, and room for a loaded
// machine; far below the 100 s the test programs would hold out.
constexpr double kStopSeconds = 6;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Child, CutsOutputIntoLines) {
  std::string x1000(1000, 'x');
  struct Case {
    std::string script;
    std::vector<std::string> lines;
  } cases[] = {
      {"printf 'a\\r\\nb\\nc'", {"a", "b"}},  // CR dropped, the unterminated c lost
      {"printf '\\n\\r\\n'", {"", ""}},
      {"printf '%s\\nnext\\n' " + x1000, {std::string(400, 'x'), "next"}},
      {"echo out; echo err >&2", {"out", "err"}},  // one pipe for both
      {"exit 3", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(outputOf(c.script), c.lines) << c.script;
}

TEST(Child, KeepsTheNewest5000Lines) {
  auto lines = outputOf("seq 1 6000");
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines.front(), "1001");
  EXPECT_EQ(lines.back(), "6000");
}

TEST(Child, PassesArgumentsWithoutAShell) {
  Child child;
  ASSERT_TRUE(child.start("/bin/printf", {"%s\\n", "a b", "$HOME", ";", "'q'"}, ""));
  ASSERT_TRUE(waitEnded(child));
  child.stop();
  EXPECT_EQ(child.drainLines(), (std::vector<std::string>{"a b", "$HOME", ";", "'q'"}));
}

TEST(Child, RunsInTheWorkingFolderWithNullInput) {
  TempDir dir;
  char real[4096];
  ASSERT_TRUE(realpath(dir.path.c_str(), real));
  Child child;
  // cat returns at once on /dev/null; a terminal or inherited pipe would block it.
  ASSERT_TRUE(startScript(child, "cat; pwd", dir.path));
  ASSERT_TRUE(waitEnded(child));
  child.stop();
  EXPECT_EQ(child.drainLines(), std::vector<std::string>{real});
}

TEST(Child, GivesTheProgramCleanDescriptorsAndSignals) {
  // A descriptor opened without close-on-exec must not reach the program,
  // and an ignored SIGPIPE must not be passed on.
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 57), 57);
  auto previous = signal(SIGPIPE, SIG_IGN);
  auto lines = outputOf("[ -e /proc/self/fd/57 ] && echo open || echo closed; yes | head -n 1; echo done");
  signal(SIGPIPE, previous);
  close(57);
  close(fd);
  EXPECT_EQ(lines, (std::vector<std::string>{"closed", "y", "done"}));
}

TEST(Child, WorksForAParentWithoutStandardDescriptors) {
  // A program started by a launcher may have 0, 1 and 2 closed: the output
  // pipe then lands on one of them. Checked in a forked copy of the test.
  pid_t pid = fork();
  if (pid == 0) {
    close(0);
    close(1);
    close(2);
    Child child;
    bool ok = startScript(child, "echo in; echo err >&2") && waitEnded(child);
    child.stop();
    _exit(ok && child.drainLines() == std::vector<std::string>{"in", "err"} ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Child, ReportsAFailedStart) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("plain"), "#!/bin/sh\necho no\n", 0644));
  struct Case {
    std::string program, workDir;
    int error;
  } cases[] = {
      {"/nonexistent/skelvo-none", "", ENOENT},
      {dir.file("plain"), "", EACCES},                    // not executable
      {"/bin/true", dir.file("missing-folder"), ENOENT},  // no such working folder
  };
  for (const auto& c : cases) {
    Child child;
    EXPECT_FALSE(child.start(c.program, {}, c.workDir)) << c.program;
    EXPECT_EQ(child.lastError, c.error) << c.program;
    EXPECT_EQ(child.process, -1);
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.reader.joinable());
    EXPECT_TRUE(child.drainLines().empty());
  }
  Child child;
  ASSERT_TRUE(child.start("/bin/true", {}, ""));
  EXPECT_EQ(child.lastError, 0);
}

TEST(Child, LeavesNoDescriptorOrProcessBehind) {
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  auto before = openDescriptors();
  for (int round = 0; round < 3; ++round) {
    Child child;
    ASSERT_TRUE(startScript(child, "echo ended"));
    ASSERT_TRUE(waitEnded(child));
    ASSERT_TRUE(startScript(child, "exec sleep 100"));  // the ended one is stopped first
    child.stop();
    EXPECT_FALSE(child.start("/nonexistent/skelvo-none", {}, ""));
    EXPECT_FALSE(child.start("/bin/true", {}, "/nonexistent/folder"));
  }
  EXPECT_EQ(openDescriptors(), before);
  // Every program started here has been reaped: no child of ours is left.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Child, EndedProgramStaysRecordedUntilStop) {
  Child child;
  ASSERT_TRUE(startScript(child, "echo bye"));
  ASSERT_TRUE(waitEnded(child));
  EXPECT_GT(child.process, 0);
  EXPECT_FALSE(child.running());
  child.stop();
  EXPECT_EQ(child.process, -1);
  EXPECT_EQ(child.drainLines(), std::vector<std::string>{"bye"});
}

TEST(Child, StopIsSafeWhenIdleAndTwice) {
  Child child;
  child.stop();
  ASSERT_TRUE(startScript(child, "echo up; exec sleep 100"));
  ASSERT_TRUE(waitLines(child, 1));
  EXPECT_TRUE(child.running());
  pid_t pid = child.process;
  child.stop();
  EXPECT_FALSE(alive(pid));
  EXPECT_EQ(child.process, -1);
  EXPECT_FALSE(child.running());
  child.stop();
  EXPECT_EQ(child.drainLines(), std::vector<std::string>{"up"});
}

TEST(Child, StartWhileRunningEndsTheOldProgramFirst) {
  Child child;
  ASSERT_TRUE(startScript(child, "echo one; exec sleep 100"));
  ASSERT_TRUE(waitLines(child, 1));
  pid_t old = child.process;
  ASSERT_TRUE(startScript(child, "echo two"));
  EXPECT_FALSE(alive(old));
  ASSERT_TRUE(waitEnded(child));
  child.stop();
  EXPECT_EQ(child.drainLines(), (std::vector<std::string>{"one", "two"}));
}

TEST(Child, StopEndsGrandchildrenThatIgnoreSigterm) {
  Child child;
  // Both the shell and its background sleep ignore SIGTERM and hold the pipe.
  ASSERT_TRUE(startScript(child, "trap '' TERM; sleep 100 & echo $!; wait"));
  ASSERT_TRUE(waitLines(child, 1));
  pid_t grandchild = atoi(child.drainLines().at(0).c_str());
  ASSERT_GT(grandchild, 0);
  ASSERT_TRUE(alive(grandchild));
  auto begin = std::chrono::steady_clock::now();
  child.stop();
  EXPECT_LT(secondsSince(begin), kStopSeconds);
  for (int i = 0; i < 200 && alive(grandchild); ++i) sleepMs(10);  // reaped by init
  EXPECT_FALSE(alive(grandchild));
}

TEST(Child, OutlivesTheThreadThatStartedIt) {
  // The engine's tick thread may start a program that the interface thread
  // stops later; the starting thread's end must not take the program along.
  Child child;
  bool started = false;
  pid_t threadId = 0;
  std::thread starter([&] {
    threadId = gettid();
    started = startScript(child, "echo up; exec sleep 100");
  });
  starter.join();
  ASSERT_TRUE(started);
  // The thread is gone once its task has left /proc; a death signal would
  // have been sent by then.
  std::string task = "/proc/self/task/" + std::to_string(threadId);
  ASSERT_TRUE(waitReal([&] { return access(task.c_str(), F_OK) != 0; }));
  EXPECT_FALSE(waitReal([&] { return !child.running(); }, 1)) << "the program ended with its thread";
  ASSERT_TRUE(waitLines(child, 1));
  child.stop();
  EXPECT_EQ(child.drainLines(), std::vector<std::string>{"up"});
}

TEST(Child, ProgramGetsItsDeathSignalWhenTheProcessEnds) {
  // A forked copy of the test starts the program and ends without stopping
  // it, as a crashed station would.
  TempDir dir;
  std::string script = "trap 'echo $0 > " + dir.file("signal") + "; exit 0' INT; echo up > " +
                       dir.file("up") + "; while :; do sleep 0.05; done";
  pid_t parent = fork();
  if (parent == 0) {
    Child child;
    bool up = child.start("/bin/sh", {"-c", script, "INT"}, "", SIGINT) &&
              waitReal([&] { return access(dir.file("up").c_str(), F_OK) == 0; });
    _exit(up ? 0 : 1);
  }
  ASSERT_GT(parent, 0);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string text;
  EXPECT_TRUE(waitReal([&] { return readFile(dir.file("signal"), text) && text == "INT\n"; })) << text;
}

TEST(Child, StopDoesNotHangOnAProcessOutsideTheGroup) {
  Child child;
  // setsid takes the sleep out of the child's group; it keeps the pipe open.
  ASSERT_TRUE(startScript(child, "setsid sleep 100 & echo $!; echo last; wait"));
  ASSERT_TRUE(waitLines(child, 2));
  pid_t escaped = atoi(child.drainLines().at(0).c_str());
  ASSERT_GT(escaped, 0);
  auto begin = std::chrono::steady_clock::now();
  child.stop();
  EXPECT_LT(secondsSince(begin), kStopSeconds);
  EXPECT_FALSE(child.reader.joinable());
  kill(escaped, SIGKILL);  // not ours to leave behind
}

}  // namespace
