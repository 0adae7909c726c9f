// Outside programs for tests: run one to its end, or keep one running in the
// background for the length of a test. Programs are found on PATH.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct CommandResult {
  int exitCode = -1;   // -1 when it could not run or was killed by a signal
  std::string output;  // standard output and error together
};

// Runs argv[0] with the arguments, feeds it input on standard input and
// waits at most timeoutSeconds before killing it.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = "",
                         double timeoutSeconds = 60);

// True when the program is on PATH.
bool haveProgram(const std::string& name);

// A program running for the length of a test, in its own process group,
// killed (group and all) when the object goes. Its output goes to a file.
struct BackgroundProcess {
  BackgroundProcess() = default;
  ~BackgroundProcess() { stop(); }
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // stdinPath empty: /dev/null. outputPath empty: /dev/null.
  bool start(const std::vector<std::string>& argv, const std::string& outputPath = "",
             const std::string& stdinPath = "");
  // Waits until the output file contains text, at most timeoutSeconds.
  bool waitForOutput(const std::string& text, double timeoutSeconds = 10) const;
  bool running();
  // Waits at most timeoutSeconds for the program to end by itself; true
  // when it did (its exitCode is then set).
  bool waitForExit(double timeoutSeconds);
  void stop();

  pid_t pid = -1;
  int exitCode = -1;  // once ended: its exit status; -1 when killed by a signal
  std::string outputPath;
};
