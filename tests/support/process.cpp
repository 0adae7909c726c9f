/*
 * Starts programs for tests in two ways: runCommand feeds one its input, collects its output and
 * waits for it, while BackgroundProcess leaves one running with its output in a file. Both make
 * the child the leader of its own process group, so that a kill also reaches the programs it
 * started there. A background process is tracked by pid, which is above 0 only until the process
 * has been reaped; running() does the reaping, and the waits and stop() rely on it.
 */
#include "tests/support/process.h"

#include "common/util.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Time-outs here run on the real clock, also while a test has replaced
// nowSeconds() with a fake one.
double realSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pointers borrow the strings of argv, which must outlive them, and end with the null that
// execvp needs. Callers build the list before forking, so the child does not have to allocate
// memory.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// An empty path stands for /dev/null. If the file cannot be opened, the descriptor stays as
// inherited.
void redirect(const std::string& path, int fd, int flags) {
  int opened = open(path.empty() ? "/dev/null" : path.c_str(), flags, 0600);
  if (opened >= 0) {
    dup2(opened, fd);
    close(opened);
  }
}

}  // namespace

bool haveProgram(const std::string& name) {
  // The name is passed as $0 instead of being pasted into the script, so the shell does not
  // interpret spaces or quotes in it.
  return runCommand({"sh", "-c", "command -v \"$0\" >/dev/null", name}, "", 10).exitCode == 0;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         double timeoutSeconds) {
  CommandResult result;
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return result;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return result;
  }
  auto args = argvPointers(argv);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // A test killed at its time limit takes its programs with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The copies made by dup2 stay open across exec, while the original pipe ends are marked
    // close-on-exec and vanish.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    dup2(fromChild[1], 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (pid < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return result;
  }
  // Input and output are served in the same loop and writes do not block. With input larger than
  // the pipe holds, a blocking write could wait on a child that is itself waiting for its output
  // to be read.
  fcntl(toChild[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  // Closing at once gives a program that reads its input an immediate end of file.
  if (input.empty()) {
    close(toChild[1]);
    toChild[1] = -1;
  }
  double deadline = realSeconds() + timeoutSeconds;
  bool open = true;
  while (open && realSeconds() < deadline) {
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}};
    int n = poll(fds, toChild[1] >= 0 ? 2 : 1, 100);
    if (n < 0 && errno != EINTR) break;
    // Tests for any event, since a hang-up can arrive without POLLIN; the read then returns 0 and
    // ends the loop.
    if (fds[0].revents) {
      char buffer[65536];
      ssize_t got = read(fromChild[0], buffer, sizeof buffer);
      if (got > 0) result.output.append(buffer, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR) open = false;
    }
    if (toChild[1] >= 0 && fds[1].revents) {
      ssize_t put = write(toChild[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written == input.size()) {
        close(toChild[1]);
        toChild[1] = -1;
      }
    }
  }
  if (toChild[1] >= 0) close(toChild[1]);
  close(fromChild[0]);
  // Still open means that the time ran out or poll failed. The output so far is kept, and a
  // program killed here gets exit code -1.
  if (open) kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool BackgroundProcess::start(const std::vector<std::string>& argv, const std::string& output,
                              const std::string& stdinPath) {
  stop();
  outputPath = output;
  exitCode = -1;
  auto args = argvPointers(argv);
  pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // A test killed at its time limit takes its programs with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    redirect(stdinPath, 0, O_RDONLY);
    redirect(output, 1, O_WRONLY | O_CREAT | O_TRUNC);
    dup2(1, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Set from both sides, because either process may run first and stop() needs the group to exist.
  if (pid > 0) setpgid(pid, pid);
  // True says only that the fork worked. A program that could not be executed shows up later as
  // exit code 127.
  return pid > 0;
}

bool BackgroundProcess::waitForOutput(const std::string& text, double timeoutSeconds) const {
  double deadline = realSeconds() + timeoutSeconds;
  std::string content;
  do {
    // The whole file is read anew on each look, so text written in several pieces is still found.
    if (readFile(outputPath, content) && content.find(text) != std::string::npos) return true;
    sleepMs(20);
  } while (realSeconds() < deadline);
  return false;
}

bool BackgroundProcess::running() {
  if (pid <= 0) return false;
  int status = 0;
  // Collecting the exit status frees the pid for reuse by the system, so pid is cleared at once
  // and no later signal can hit a stranger.
  pid_t done = waitpid(pid, &status, WNOHANG);
  if (done == pid) {
    pid = -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return pid > 0;
}

bool BackgroundProcess::waitForExit(double timeoutSeconds) {
  double deadline = realSeconds() + timeoutSeconds;
  while (running()) {
    if (realSeconds() > deadline) return false;
    sleepMs(20);
  }
  // Also true when nothing was started.
  return true;
}

void BackgroundProcess::stop() {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  // Allows up to 100 x 20 ms, about 2 s, for an orderly end before the group is killed.
  for (int i = 0; i < 100 && running(); ++i) sleepMs(20);
  if (pid > 0) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
  pid = -1;
}
