#include <cstdlib>

#include "common/translate.h"
#include "common/util.h"
#include "radio/rig.h"

namespace {

// The trimmed value of the first "<name>: " line of an answer block; empty
// when the block has none.
std::string valueOf(const std::string& block, const std::string& name) {
  size_t at = block.find(name + ": ");
  if (at == std::string::npos) return std::string();
  at += name.size() + 2;
  size_t end = block.find('\n', at);
  return trim(block.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

}  // namespace

void Rig::tick() {
  if (!running) return;
  double now = nowSeconds();
  if (!child.running()) {
    error = tr("rigctld berhenti (cek model, port, dan baud)");
    lastFreqAnswer = 0;
    link.close();
    return;
  }
  if (link.state == 0) {
    // Queued commands survive a reconnect and go out once connected.
    if (now >= nextConnect) {
      waiting = false;
      answerBuffer.clear();
      nextConnect = now + reconnectInterval;
      link.connect("127.0.0.1", port);
    }
    return;
  }
  if (link.poll() != 2) return;
  parseAnswers(link.rx);
  link.rx.clear();
  if (!waiting) {
    if (queue.empty()) {
      if (now < nextPoll) return;
      nextPoll = now + pollPeriod;
      queue.insert(queue.end(), {"+f", "+t", "+m"});
    }
    std::string command = std::move(queue.front());
    queue.pop_front();
    send(command);
  } else if (now - sentAt > answerTimeout) {
    error = tr("radio tidak menjawab");
    link.close();
  }
}

void Rig::setFreq(int64_t hz) {
  if (running && hz > 0) queue.push_back("+F " + std::to_string(hz));
}

void Rig::setMode(const std::string& name) {
  if (running && validRigText(name)) queue.push_back("+M " + name + " 0");
}

bool Rig::responsive() const {
  return running && lastFreqAnswer > 0 && nowSeconds() - lastFreqAnswer < responsiveWindow;
}

bool Rig::send(const std::string& command) {
  if (command.find_first_of("\r\n") != std::string::npos) return false;
  // Set commands ("+F", "+M", ...) are noted in the event log.
  if (command.size() > 1 && command[1] >= 'A' && command[1] <= 'Z')
    messages.push_back(tr("kirim ") + command.substr(1));
  link.send(command + "\n");
  waiting = true;
  sentAt = nowSeconds();
  return true;
}

void Rig::parseAnswers(const std::string& text) {
  answerBuffer += text;
  for (;;) {
    size_t report = answerBuffer.find("RPRT ");
    if (report == std::string::npos) break;
    size_t lineEnd = answerBuffer.find('\n', report);
    if (lineEnd == std::string::npos) break;  // incomplete: wait for the rest
    int code = atoi(answerBuffer.c_str() + report + 5);
    std::string block = answerBuffer.substr(0, report);
    answerBuffer.erase(0, lineEnd + 1);
    waiting = false;
    std::string name = block.substr(0, block.find(':'));
    double now = nowSeconds();

    if (code == 0) {
      if (name == "get_freq") {
        freqHz = atoll(valueOf(block, "Frequency").c_str());
        lastFreqAnswer = now;
        error.clear();  // a good frequency answer clears every earlier error
      } else if (name == "get_mode") {
        std::string reported = valueOf(block, "Mode");
        if (!mode.empty() && mode != reported)
          messages.push_back(tr("mode radio berubah ") + mode + " -> " + reported);
        mode = reported;
        // The lock: never while transmitting, at most once per restoreInterval.
        if (validRigText(lockedMode) && hamlibMode(lockedMode) != hamlibMode(mode) && !ptt &&
            now - lastRestore > restoreInterval) {
          lastRestore = now;
          messages.push_back(tr("kunci mode: kembalikan ke ") + lockedMode);
          queue.push_back("+M " + lockedMode + " 0");
        }
      } else if (name == "get_ptt") {
        ptt = atoi(valueOf(block, "PTT").c_str()) != 0;
      }
    } else if (name == "get_freq") {
      error = format(tr("radio error %d"), code);
      lastFreqAnswer = 0;
    } else if (name == "set_freq" || name == "set_mode") {
      error = format(tr("radio menolak perintah (%d)"), code);
    }
  }
  // Bounded also while a report line never ends: answers are a few lines.
  if (answerBuffer.size() > maxAnswerBuffer) answerBuffer.clear();
}
