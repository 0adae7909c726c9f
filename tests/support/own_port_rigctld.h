// The installed rigctld moved to a 127.0.0.1 port of the test's own, for the
// length of a test. Rig::start takes its port from a range that starts at
// the same place in every process, so test programs running alongside would
// meet there. A script of the same name, put in front of PATH, runs the
// installed rigctld with Rig::start's arguments, then options and
// "-t port" (the last -t counts). After Rig::start, set Rig::port to port
// before the first tick connects.
#pragma once

#include <string>

#include "radio/find_program.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/program_dir.h"

struct OwnPortRigctld {
  explicit OwnPortRigctld(const std::string& options = "") {
    // Looked up before the script exists, so this finds the installed one.
    std::string rigctld = findProgram("rigctld");
    if (rigctld.empty() || reserved.port == 0) return;
    std::string script =
        "#!/bin/sh\nexec " + rigctld + " " + options + " \"$@\" -t " + std::to_string(reserved.port) + "\n";
    if (programs.add("rigctld", script)) port = reserved.port;
  }

  // Held while the test runs: rigctld binds with SO_REUSEADDR and takes it,
  // no program running alongside can.
  ReservedPort reserved;
  ProgramDir programs;
  int port = 0;  // 0: rigctld is not installed, or no port or script could be had
};
