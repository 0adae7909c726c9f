// One outside program (Dire Wolf, rigctld) run as a child process: no
// terminal, standard input from /dev/null, standard output and error joined
// into one pipe that a reader thread cuts into text lines. The child leads a
// process group of its own, so that a stop reaches everything it started,
// and it gets its death signal when this process ends, whichever thread
// started it (every child is forked on one thread that lives as long as
// the process).
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Child {
  // Limits of the line queue and the pipe reads.
  static constexpr size_t maxLineBytes = 400;  // the rest of a longer line is dropped
  static constexpr size_t maxLines = 5000;     // the oldest line goes first
  static constexpr size_t readBytes = 512;

  Child() = default;
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Stops a child that still runs, then runs program (a path; no PATH search,
  // no shell) with the arguments in the working folder (empty: the current
  // one). deathSignal reaches the program when this process ends without
  // stopping it. On failure lastError holds the errno of the fork, the exec
  // or the change of folder, and the child stays idle.
  bool start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
             int deathSignal = SIGKILL);
  // SIGTERM to the group, SIGKILL to the group after a short wait, the
  // process reaped, all within 3 s; then the reader takes what is left in the
  // pipe and is joined. Queued lines stay. Safe to call when nothing runs.
  void stop();
  // The same within 3 s counted from beganMs (net::monotonicMs), for an owner
  // that asked the program to end in its own way first.
  void stop(int64_t beganMs);
  // True while a started process has not ended. An ended process stays
  // recorded (pid kept) until the next stop or start.
  bool running() const;
  // Every queued line, oldest first; the queue is left empty.
  std::vector<std::string> drainLines();

  // Owner's thread (under the owner's lock).
  pid_t process = -1;  // the child's pid, also its process group; -1 when none
  int pipeRead = -1;   // parent's end of the output pipe
  int wakeRead = -1;   // tells the reader to finish: stop writes to wakeWrite
  int wakeWrite = -1;
  int lastError = 0;   // errno of the last failed start; 0 after a good one
  std::thread reader;  // runs readLoop while a child runs

  // Shared between the reader thread and the owner; guarded by mutex.
  // Lock order: the owner's lock first, then this one.
  std::mutex mutex;
  std::deque<std::string> lines;  // complete lines not yet drained, oldest first

 private:
  void readLoop(int pipe, int wake);
};
