/*
 * Turns the settings into rigctld's command line, starts the process and takes it down again.
 * start() opens no link itself: it queues the first commands and sets the earliest time for
 * connecting. stop() goes through the link first, then the process, then the state, because
 * push-to-talk can only be released while rigctld still answers.
 */
#include "radio/rig.h"

#include "common/translate.h"
#include "common/util.h"
#include "net/sockets.h"
#include "radio/find_program.h"

bool validRigText(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!letterOrDigit(c) && c != '-' && c != '.' && c != ':' && c != '_' && c != '/') return false;
  return true;
}

std::string lockedRigMode(const Config& config) {
  return config.rigModeLock && validRigText(config.rigSetMode) ? config.rigSetMode : std::string();
}

std::vector<std::string> rigctldArgs(const Config& config, unsigned port, std::string& error) {
  // A successful result holds at least these two entries, so start() can take an empty list as
  // failure.
  std::vector<std::string> args{"-m", std::to_string(config.rigModel)};
  // Model 1, Hamlib's dummy radio, needs no port.
  if (config.rigModel != 1) {
    std::string catPort = trim(config.rigPort);
    if (!validRigText(catPort)) {
      error = tr("port CAT tidak valid");
      return {};
    }
    args.insert(args.end(), {"-r", catPort});
    if (config.rigBaud > 0) args.insert(args.end(), {"-s", std::to_string(config.rigBaud)});
    std::string civ = trim(config.rigCivAddr);
    if (!civ.empty()) {
      if (!validRigText(civ)) {
        error = tr("alamat CI-V tidak valid");
        return {};
      }
      args.insert(args.end(), {"-c", civ});
    }
    // PTT on a control line of the CAT port.
    if (config.rigPttMethod == 1 || config.rigPttMethod == 2)
      args.insert(args.end(), {"-P", config.rigPttMethod == 1 ? "RTS" : "DTR", "-p", catPort});
  }
  // rigctld listens on the loopback address only.
  args.insert(args.end(), {"-T", "127.0.0.1", "-t", std::to_string(port)});
  if (config.rigTrace) args.push_back("-vvvvv");
  return args;
}

std::string hamlibMode(const std::string& name) {
  // The size test leaves a bare "-D" unchanged; "USB-D" becomes "PKTUSB".
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "-D") == 0)
    return "PKT" + name.substr(0, name.size() - 2);
  return name;
}

bool Rig::start(const Config& config, const std::string& engineDir) {
  // Also leaves running false and the queue empty, so the early returns below need no clean-up.
  stop();
  error.clear();
  makeDirs(engineDir);
  std::string exe = findProgram("rigctld");
  if (exe.empty()) {
    error = tr("rigctld tidak ditemukan (pasang paket libhamlib-utils)");
    return false;
  }
  port = net::freeLoopbackPort();
  std::vector<std::string> args = rigctldArgs(config, static_cast<unsigned>(port), error);
  if (args.empty()) return false;
  if (!child.start(exe, args, engineDir)) {
    error = format(tr("gagal menjalankan rigctld (kode %lu)"), static_cast<unsigned long>(child.lastError));
    return false;
  }
  running = true;
  lockedMode = lockedRigMode(config);
  nextConnect = nowSeconds() + firstConnectDelay;
  // Zero, negative and not-a-number values fail this test and queue nothing. Adding 0.5 rounds to
  // the nearest hertz: 7.074 MHz gives "+F 7074000".
  if (config.rigFreqMhz > 0) {
    // The conversion to whole hertz is only defined within range.
    if (config.rigFreqMhz <= kMaxRigFreqMhz)
      queue.push_back("+F " + std::to_string(static_cast<int64_t>(config.rigFreqMhz * 1000000 + 0.5)));
    else
      messages.push_back(format(tr("Satuan MHz: %.0f terlalu besar."), config.rigFreqMhz));
  }
  // Queued after the frequency, so it is sent second; an empty or invalid mode is left out.
  if (validRigText(config.rigSetMode)) queue.push_back("+M " + config.rigSetMode + " 0");
  return true;
}

void Rig::stop() {
  if (link.state == 2) {
    // PTT off, and a short wait for its answer so that it is not cut off.
    link.send("+T 0\n");
    // At most 20 rounds of 10 ms; a lost link ends the wait early.
    for (int i = 0; i < 20; ++i) {
      if (link.poll() != 2) break;
      // An earlier command's answer may still arrive first, so only an "RPRT" that follows
      // "set_ptt" counts.
      size_t at = link.rx.find("set_ptt");
      if (at != std::string::npos && link.rx.find("RPRT", at) != std::string::npos) break;
      sleepMs(10);
    }
  }
  link.close();
  child.stop();
  // Commands left over from this run must not reach the next rigctld.
  queue.clear();
  answerBuffer.clear();
  running = waiting = ptt = false;
  freqHz = 0;
  mode.clear();
  lockedMode.clear();
  lastRestore = lastFreqAnswer = 0;
}
