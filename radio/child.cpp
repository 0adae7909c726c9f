#include "radio/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <system_error>

#include "common/util.h"
#include "net/sockets.h"

namespace {

// Bounds of stop(), on the system's monotonic clock rather than
// nowSeconds(): tests freeze that clock, and the bound must hold all the same.
constexpr int64_t kTermWaitMs = 1000;   // for the program to end after SIGTERM
constexpr int64_t kKillWaitMs = 500;    // kept back of the bound for SIGKILL and the reaping
constexpr int64_t kTotalWaitMs = 3000;  // from the start of the stop until the process must have been reaped
// Reads the reader still makes after stop() asked it to finish: more than a
// full pipe holds. A process outside the group that keeps writing cannot hold it.
constexpr int kFinishReads = 256;

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Runs in the forked child: only async-signal-safe calls until the exec.
// Reports the errno of a failure on statusFd and ends.
[[noreturn]] void execChild(const char* program, char* const* argv, const char* workDir, int outFd,
                            int statusFd, pid_t parent, long maxFd, int deathSignal) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, deathSignal);
  if (getppid() != parent) _exit(127);  // the parent went before the line above

  // Ignored signals and the blocked mask survive an exec; the program gets
  // the defaults (a parent that ignores SIGPIPE must not pass that on).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int err = 0;
  // A parent started with closed standard descriptors may have the pipe on
  // 0, 1 or 2: move it out of the way of the dup2 calls below.
  if (outFd < 3) outFd = fcntl(outFd, F_DUPFD_CLOEXEC, 3);
  int nullFd = open("/dev/null", O_RDONLY);
  if (outFd < 0 || nullFd < 0 || dup2(nullFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) err = errno;
  if (!err && workDir[0] && chdir(workDir) != 0) err = errno;
  if (!err) {
    // Nothing beyond standard input, output and error reaches the program.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
      for (long fd = 3; fd < maxFd; ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    execv(program, argv);
    err = errno;
  }
  ssize_t ignored = write(statusFd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// [SECTION] The forking thread
//
// The death signal (PR_SET_PDEATHSIG) comes when the thread that forked the
// child ends, not when the process does. Programs are started from the
// interface thread and from the engine's tick thread (the CAT push-to-talk
// restart), and stopped from either; so every fork happens on one thread
// that lives as long as the process, and the signal means the station's end.

struct Forker {
  pid_t owner = 0;     // the process whose thread this is (a forked copy has none)
  std::mutex callers;  // one fork at a time
  std::mutex mutex;    // guards the fields below
  std::condition_variable changed;
  const std::function<void()>* job = nullptr;  // runs in the new child; cleared when forked
  pid_t pid = -1;                              // fork's result for the last job
  int error = 0;                               // its errno
};

[[noreturn]] void forkLoop(Forker* forker) {
  std::unique_lock<std::mutex> lock(forker->mutex);
  for (;;) {
    forker->changed.wait(lock, [&] { return forker->job != nullptr; });
    pid_t pid = fork();
    if (pid == 0) {
      (*forker->job)();
      _exit(127);
    }
    forker->error = errno;
    forker->pid = pid;
    forker->job = nullptr;
    forker->changed.notify_all();
  }
}

// The forking thread of this process, started on first use; null when no
// thread could be made. Never destroyed: it waits until the process ends.
Forker* processForker() {
  static std::mutex guard;
  static Forker* forker = nullptr;
  std::lock_guard<std::mutex> lock(guard);
  if (!forker || forker->owner != getpid()) {
    auto* made = new Forker;
    made->owner = getpid();
    try {
      std::thread(forkLoop, made).detach();
      forker = made;
    } catch (const std::system_error&) {
      delete made;
      return nullptr;
    }
  }
  return forker;
}

// Forks, running inChild (async-signal-safe calls only) in the new process;
// the pid or -1 with errno in error, as fork gives them.
pid_t forkProcess(const std::function<void()>& inChild, int& error) {
  Forker* forker = processForker();
  if (!forker) {
    pid_t pid = fork();
    if (pid == 0) {
      inChild();
      _exit(127);
    }
    error = errno;
    return pid;
  }
  std::lock_guard<std::mutex> one(forker->callers);
  std::unique_lock<std::mutex> lock(forker->mutex);
  forker->job = &inChild;
  forker->changed.notify_all();
  forker->changed.wait(lock, [&] { return forker->job == nullptr; });
  error = forker->error;
  return forker->pid;
}

}  // namespace

bool Child::start(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir, int deathSignal) {
  stop();
  int out[2], status[2], wake[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    lastError = errno;
    return false;
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    lastError = errno;
    close(out[0]);
    close(out[1]);
    return false;
  }
  if (pipe2(wake, O_CLOEXEC) != 0) {
    lastError = errno;
    for (int fd : {out[0], out[1], status[0], status[1]}) close(fd);
    return false;
  }

  // Everything the child needs is built before the fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  long maxFd = sysconf(_SC_OPEN_MAX);
  pid_t parent = getpid();

  int forkError = 0;
  pid_t pid = forkProcess(
      [&] {
        execChild(program.c_str(), argv.data(), workDir.c_str(), out[1], status[1], parent, maxFd,
                  deathSignal);
      },
      forkError);
  close(out[1]);
  close(status[1]);
  if (pid < 0) {
    lastError = forkError;
    for (int fd : {out[0], status[0], wake[0], wake[1]}) close(fd);
    return false;
  }
  setpgid(pid, pid);  // also from this side, so that no signal can miss the group

  // The status pipe closes with a successful exec, or carries its errno.
  int err = 0;
  ssize_t got;
  do got = read(status[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  close(status[0]);
  if (got == static_cast<ssize_t>(sizeof err)) {
    lastError = err;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    for (int fd : {out[0], wake[0], wake[1]}) close(fd);
    return false;
  }

  lastError = 0;
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  process = pid;
  pipeRead = out[0];
  wakeRead = wake[0];
  wakeWrite = wake[1];
  try {
    reader = std::thread(&Child::readLoop, this, pipeRead, wakeRead);
  } catch (const std::system_error& failure) {
    // No thread to read its output: the program does not run either.
    stop();
    lastError = failure.code().value();
    return false;
  }
  return true;
}

void Child::readLoop(int pipe, int wake) {
  std::string line;
  char buffer[readBytes];
  int finishReads = -1;  // counts down once stop() has asked the loop to end
  for (;;) {
    if (finishReads < 0) {
      pollfd fds[2] = {{pipe, POLLIN, 0}, {wake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents)
        finishReads = kFinishReads;
      else if (!fds[0].revents)
        continue;
    } else if (finishReads-- == 0) {
      break;
    }
    ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got == 0) break;  // every writer has gone
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && finishReads < 0) continue;
      break;
    }
    for (ssize_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\n') {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
        if (lines.size() > maxLines) lines.pop_front();
        line.clear();
      } else if (c != '\r' && line.size() < maxLineBytes) {
        line.push_back(c);
      }
    }
  }
  // An unterminated last fragment is dropped.
}

void Child::stop() { stop(net::monotonicMs()); }

void Child::stop(int64_t beganMs) {
  if (process > 0) {
    int64_t deadline = beganMs + kTotalWaitMs;
    kill(-process, SIGTERM);
    int64_t termEnd = std::min(net::monotonicMs() + kTermWaitMs, deadline - kKillWaitMs);
    while (running() && net::monotonicMs() < termEnd) sleepMs(10);
    // Whatever is left of the group (the program or what it started) goes now.
    kill(-process, SIGKILL);
    for (;;) {
      int st = 0;
      pid_t done = waitpid(process, &st, WNOHANG);
      if (done == process || (done < 0 && errno != EINTR) || net::monotonicMs() >= deadline) break;
      sleepMs(10);
    }
    process = -1;
  }
  if (reader.joinable()) {
    char one = 1;
    ssize_t ignored = write(wakeWrite, &one, 1);
    (void)ignored;
    reader.join();
  }
  closeFd(pipeRead);
  closeFd(wakeRead);
  closeFd(wakeWrite);
}

bool Child::running() const {
  if (process <= 0) return false;
  // WNOWAIT leaves an ended child unreaped, so its pid (and group id) cannot
  // be handed to another process before stop() has signalled the group.
  siginfo_t info{};
  int r;
  do r = waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  return r == 0 && info.si_pid == 0;
}

std::vector<std::string> Child::drainLines() {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> out(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  lines.clear();
  return out;
}
