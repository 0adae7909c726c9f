// The event log, the engine console, the CAT trace file and the polling of
// the CAT controller (with the soundmodem's CAT push-to-talk restart).
//
// The log, the packet events and the console drop their oldest entries
// beyond their bounds. The
// trace file "cat-trace.log" in the data folder starts afresh with the first
// write after each stop and stops growing once 20 MiB were written since.
#include "common/util.h"
#include "engine/core.h"

namespace {

// Trace text written since the last stop beyond which further text is dropped.
constexpr int64_t kMaxTraceBytes = 20971520;

}  // namespace

void Core::log(int kind, const std::string& text) {
  logLines.push_back(LogLine{static_cast<int64_t>(wallSeconds()), kind, text});
  while (logLines.size() > maxLogLines) logLines.pop_front();
}

void Core::pushEvent(PacketEvent event) {
  packetEvents.push_back(std::move(event));
  while (packetEvents.size() > maxPacketEvents) packetEvents.pop_front();
}

void Core::addConsole(const std::string& line) {
  console.push_back(line);
  while (console.size() > maxConsole) console.pop_front();
}

void Core::appendCatTrace(const std::string& text) {
  if (catTraceBytes > kMaxTraceBytes) return;
  FILE* file = openFile(dataDir + "/cat-trace.log", catTraceBytes == 0 ? "wb" : "ab");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  catTraceBytes += static_cast<int64_t>(text.size());
}

void Core::pollRig() {
  std::string previous = rig.error;
  rig.tick();
  if (!rig.error.empty() && rig.error != previous) log(Error, "CAT: " + rig.error);

  std::vector<std::string> notes;
  notes.swap(rig.messages);
  for (const std::string& note : notes) {
    log(Info, "CAT: " + note);
    if (config.rigTrace) appendCatTrace("=== APRS Skelvo: " + note + "\n");
  }

  std::string trace;
  for (const std::string& line : rig.child.drainLines()) {
    if (config.rigTrace)
      trace += line + "\n";
    else
      addConsole("[rigctld] " + line);
  }
  if (!trace.empty()) appendCatTrace(trace);

  // Once rigctld answers, the soundmodem started without CAT push-to-talk is
  // restarted with it. One try per rise of responsive: the restart waits for
  // the old Dire Wolf to end, and a failed one would otherwise be tried (and
  // logged) again on every tick. start and the soundmodem button allow a new
  // try as well.
  if (!rig.responsive()) {
    catUpgradeTried = false;
  } else if (config.tnc == kTncSoundmodem && config.pttType == kPttCat && config.txEnable &&
             !modemStoppedByUser && !modemWithCat && !catUpgradeTried) {
    catUpgradeTried = true;
    startSoundmodem(true);
  }
}
