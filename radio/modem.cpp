#include "radio/modem.h"

#include <csignal>

#include "common/config.h"
#include "common/translate.h"
#include "common/util.h"
#include "net/sockets.h"
#include "radio/audio_devices.h"
#include "radio/find_program.h"

namespace {

// Dire Wolf's own shutdown after SIGINT may take this long, on the system's
// monotonic clock rather than nowSeconds(): tests freeze that clock, and the
// bound must hold all the same.
constexpr int64_t kQuitWaitMs = 1500;

// MYCALL: the callsign (with "-" and the SSID when it is not 0) when it is set
// and has the form of one, 3 to 6 letters and digits with SSID 0 to 15;
// "N0CALL" otherwise.
std::string myCall(const Config& config) {
  const std::string& call = config.callsign;
  bool usable = call.size() >= 3 && call.size() <= 6 && lettersAndDigits(call) && call != "N0CALL" &&
                config.ssid >= 0 && config.ssid <= 15;
  if (!usable) return "N0CALL";
  return config.ssid == 0 ? call : call + "-" + std::to_string(config.ssid);
}

// A serial device for RTS or DTR push-to-talk: "/dev/" followed by letters,
// digits, "_", ".", "/" or "-".
bool pttDevicePath(const std::string& path) {
  const std::string prefix = "/dev/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < path.size(); ++i) {
    char c = path[i];
    if (!letterOrDigit(c) && c != '_' && c != '.' && c != '/' && c != '-') return false;
  }
  return true;
}

std::string pttLine(const Config& config, int rigPort) {
  if (!config.txEnable) return std::string();
  switch (config.pttType) {
    case kPttSerialRts:
    case kPttSerialDtr:
      if (!pttDevicePath(config.pttPort)) return std::string();
      return "PTT " + config.pttPort + (config.pttType == kPttSerialRts ? " RTS\n" : " DTR\n");
    case kPttCm108:
      return "PTT CM108\n";
    case kPttCat:
      // Hamlib model 2 is its network client, which reaches rigctld.
      if (rigPort > 0) return format("PTT RIG 2 127.0.0.1:%d\n", rigPort);
      return std::string();
    default:
      return std::string();
  }
}

}  // namespace

bool direwolfDeviceName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string direwolfConfig(const Config& config, const std::string& inputName, const std::string& outputName,
                           int rigPort) {
  std::string text;
  if (config.audioIn >= 0 || config.audioOut >= 0) text += "ADEVICE " + inputName + " " + outputName + "\n";
  text += "ACHANNELS 1\nCHANNEL 0\n";
  text += "MYCALL " + myCall(config) + "\n";
  text += format("MODEM %d\n", config.modemBaud);
  text += format("TXDELAY %d\n", config.txDelayMs / 10);
  text += pttLine(config, rigPort);
  // No network ports: the station offers its own KISS and AGW servers, and the
  // TNC link is the pseudo-terminal.
  text += "AGWPORT 0\nKISSPORT 0\n";
  return text;
}

std::string reportedKissDevice(const std::string& line) {
  const std::string words = "Virtual KISS TNC is available on ", folder = "/dev/pts/";
  std::string text = trim(line);
  if (text.compare(0, words.size(), words) != 0) return std::string();
  std::string device = text.substr(words.size());
  if (device.size() <= folder.size() || device.compare(0, folder.size(), folder) != 0) return std::string();
  for (size_t i = folder.size(); i < device.size(); ++i)
    if (device[i] < '0' || device[i] > '9') return std::string();
  return device;
}

bool Modem::start(const Config& config, const std::string& engineDir, int rigPort) {
  stop();
  error.clear();
  makeDirs(engineDir);

  std::string program = findProgram("direwolf");
  if (program.empty()) {
    error = tr("direwolf tidak ditemukan (pasang paket direwolf)");
    return false;
  }

  std::string inputName, outputName;
  if (config.audioIn >= 0 || config.audioOut >= 0) {
    inputName = inputDeviceName(config.audioIn);
    outputName = outputDeviceName(config.audioOut);
    if (inputName.empty() || outputName.empty()) {
      error = format(tr("perangkat audio tidak ditemukan (nomor %d)"),
                     inputName.empty() ? config.audioIn : config.audioOut);
      return false;
    }
    for (const std::string* name : {&inputName, &outputName}) {
      if (!direwolfDeviceName(*name)) {
        error = tr("nama perangkat audio tidak bisa dipakai: ") + printableText(*name);
        return false;
      }
    }
  }

  if (!writeFile(engineDir + "/direwolf.conf", direwolfConfig(config, inputName, outputName, rigPort))) {
    error = tr("gagal tulis direwolf.conf");
    return false;
  }
  // The configuration file is named relative to the working folder.
  // Should this process end without stopping it, Dire Wolf still gets the
  // SIGINT that makes it release the transmitter.
  if (!child.start(program, {"-t", "0", "-p", "-c", "direwolf.conf"}, engineDir, SIGINT)) {
    error =
        format(tr("gagal menjalankan soundmodem (kode %lu)"), static_cast<unsigned long>(child.lastError));
    return false;
  }
  return true;
}

void Modem::stop() {
  // The SIGINT wait counts within the child's own 3 s bound.
  int64_t began = net::monotonicMs();
  if (child.running()) {
    kill(child.process, SIGINT);
    while (child.running() && net::monotonicMs() - began < kQuitWaitMs) sleepMs(10);
  }
  child.stop(began);
  for (auto& line : child.drainLines()) earlierLines.push_back(std::move(line));
  if (earlierLines.size() > Child::maxLines)
    earlierLines.erase(earlierLines.begin(), earlierLines.end() - Child::maxLines);
  kissDevice.clear();
}

std::vector<std::string> Modem::drainLines() {
  std::vector<std::string> out = std::move(earlierLines);
  earlierLines.clear();
  for (auto& line : child.drainLines()) {
    std::string device = reportedKissDevice(line);
    if (!device.empty()) kissDevice = device;
    out.push_back(std::move(line));
  }
  return out;
}
