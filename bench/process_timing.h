// Outside programs run as processes of their own for the benchmarks,
// measured from start to exit with their peak resident set.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_clock.h"

struct Run {
  double seconds = 0;  // wall time, start to exit
  double peakMb = 0;   // ru_maxrss
  bool ok = false;
};

// Runs argv (found on PATH) as a process of its own, output to /dev/null,
// and measures it.
inline Run measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  double start = seconds();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = seconds() - start;
  run.peakMb = usage.ru_maxrss / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Best time and highest peak of a few runs.
inline Run best(const std::vector<std::string>& argv, int rounds) {
  Run result;
  result.seconds = 1e30;
  for (int i = 0; i < rounds; i++) {
    Run r = measure(argv);
    if (!r.ok) return r;
    result.ok = true;
    result.seconds = std::min(result.seconds, r.seconds);
    result.peakMb = std::max(result.peakMb, r.peakMb);
  }
  return result;
}
