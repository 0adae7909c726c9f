/*
 * Forks a child that moves itself into a new network namespace, runs the body there and sends the
 * resulting text back through a pipe. The exit code carries the verdict and the pipe only the
 * wording, so both are combined at the end. The body works on the child's copy of memory: changes
 * it makes to variables are not seen by the caller, which gets the returned text alone.
 */
#include "tests/support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/util.h"

namespace {

// Child exit codes besides 0 (body succeeded) and 1 (body reported a fault).
constexpr int kNoNamespace = 77;

bool enterPrivateNetwork() {
  // As root a network namespace alone will do; otherwise a user namespace
  // gives the rights for it.
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq request{};
  snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
  bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  if (up && !(request.ifr_flags & IFF_UP)) {
    request.ifr_flags |= IFF_UP;
    up = ioctl(s, SIOCSIFFLAGS, &request) == 0;
  }
  close(s);
  return up;
}

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

PrivateNetworkRun runInPrivateNetwork(const std::function<std::string()>& body, double timeoutSeconds) {
  PrivateNetworkRun run;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    run.failure = "no pipe";
    return run;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    // Done after the fork so that the test process keeps its own network. The child also has a
    // single thread, which a new user namespace requires.
    if (!enterPrivateNetwork()) _exit(kNoNamespace);
    std::string failure = body();
    writeAll(report[1], failure);
    // _exit skips the exit handlers and buffered output inherited from the parent, which would
    // otherwise run or appear twice.
    _exit(failure.empty() ? 0 : 1);
  }
  // The parent's copy of the write end must go, or the read below would never see the end of the
  // pipe.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    run.failure = "no fork";
    return run;
  }
  std::string text;
  double deadline = nowSeconds() + timeoutSeconds;
  bool timedOut = true;
  while (nowSeconds() < deadline) {
    pollfd wait{report[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file means that the child has ended or closed its end; only this clears timedOut.
    if (n <= 0) {
      timedOut = false;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(report[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // When the namespace was refused, failure stays empty, so a caller has to look at ran before
  // taking that for success.
  run.ran = code != kNoNamespace;
  if (timedOut)
    run.failure = "timed out";
  else if (code == 1)
    run.failure = text.empty() ? "failed" : text;
  else if (code != 0 && code != kNoNamespace)
    run.failure = "child ended abnormally";
  return run;
}
