/*
 * Runs Dire Wolf's programs as child processes and turns their files and printed text into values
 * a test can compare. Audio is made one line at a time and joined under a single WAV header, while
 * the decoders' output is split into coloured lines first and then read by its layout. For
 * decode_aprs the colour decides whether a line is an echo, a reading or a complaint. The network
 * TNC is started with a fresh configuration for each port tried, and its output file tells whether
 * the port was opened.
 */
#include "tests/support/direwolf_tools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/process.h"

namespace direwolf {

namespace {

// One line of a tool's output with the colour it was printed in: Dire Wolf
// prints decoded data in blue, errors in red, echoes and debug text in
// green. The ANSI sequences and CRs are dropped from the text.
struct ToolLine {
  std::string text;
  std::string color;  // the last "38;..." parameters in effect, e.g. "38;2;0;0;255"
};

// Goes through the output once. The colour carries over line ends until another sequence changes
// it, so two lines printed after one blue sequence are both blue. A line gets the colour in effect
// at its first visible character, and later changes within the line do not alter it.
std::vector<ToolLine> toolLines(const std::string& output) {
  std::vector<ToolLine> lines(1);
  std::string color;
  bool started = false;  // a visible character of this line was seen
  for (size_t i = 0; i < output.size(); i++) {
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      // The parameters run up to the final byte, one from '@' to '~'. Only an 'm' sequence
      // starting with "38;" changes the colour; a reset such as "0m" leaves the last one standing.
      // In output that ends inside a sequence, end is the output's size and the loop stops.
      size_t end = i + 2;
      while (end < output.size() && !(output[end] >= '@' && output[end] <= '~')) end++;
      std::string params = output.substr(i + 2, end - i - 2);
      if (end < output.size() && output[end] == 'm' && params.rfind("38;", 0) == 0) color = params;
      i = end;
      continue;
    }
    if (output[i] == '\r') continue;
    if (output[i] == '\n') {
      // A line with no visible character takes the colour in effect at its end.
      if (!started) lines.back().color = color;
      lines.emplace_back();
      started = false;
      continue;
    }
    if (!started) lines.back().color = color;
    started = true;
    lines.back().text += output[i];
  }
  if (!started) lines.back().color = color;
  return lines;
}

const char* kBlue = "38;2;0;0;255";
const char* kRed = "38;2;255;0;0";

uint32_t readLe32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

void appendLe32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Finds the "fmt " and "data" chunks of a RIFF WAVE file.
bool wavChunks(const std::string& wav, std::string& fmt, std::string& data) {
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return false;
  fmt.clear();
  for (size_t at = 12; at + 8 <= wav.size();) {
    uint32_t size = readLe32(wav, at + 4);
    // Compared by subtraction, which cannot wrap: the loop condition has made sure that at + 8 is
    // within the file.
    if (size > wav.size() - at - 8) return false;
    std::string id = wav.substr(at, 4);
    if (id == "fmt ") fmt = wav.substr(at + 8, size);
    if (id == "data") {
      data = wav.substr(at + 8, size);
      // True only when the format chunk came before the data.
      return !fmt.empty();
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

std::string textOrShort(const std::string& output) { return output.substr(0, 600); }

}  // namespace

std::string missingDirewolfTools() {
  std::string missing;
  for (const char* tool : {"gen_packets", "atest", "decode_aprs"})
    if (!haveProgram(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
  return missing;
}

bool generateAudio(const std::vector<std::string>& lines, const std::string& wavPath, std::string& error,
                   const AudioFormat& format) {
  std::string fmt, samples;
  // gen_packets writes to a side file, so wavPath is written only once all lines have succeeded.
  std::string part = wavPath + ".part";
  for (const std::string& line : lines) {
    // The final "-" makes gen_packets read standard input, which is given the line without a line
    // end.
    CommandResult run =
        runCommand({"gen_packets", "-B", std::to_string(format.baud), "-r", std::to_string(format.sampleRate),
                    "-a", std::to_string(format.amplitude), "-o", part, "-"},
                   line, 30);
    std::string wav, lineFmt, lineData;
    bool read = run.exitCode == 0 && readFile(part, wav);
    // Removed before the results are judged, so no return leaves it behind and the next line
    // cannot pick up old audio.
    std::remove(part.c_str());
    // The printed text is checked as well as the exit code, and either is enough to refuse the
    // line.
    if (run.exitCode != 0 || run.output.find("not valid") != std::string::npos) {
      error = "gen_packets failed on \"" + line + "\": " + textOrShort(run.output);
      return false;
    }
    if (!read || !wavChunks(wav, lineFmt, lineData) || lineData.empty()) {
      error = "gen_packets made no audio for \"" + line + "\"";
      return false;
    }
    // The samples share one header, so each part must have the same format chunk.
    if (!fmt.empty() && fmt != lineFmt) {
      error = "gen_packets changed its audio format";
      return false;
    }
    fmt = lineFmt;
    // A gap follows each frame, the last one too. At 0.1 seconds and 44100 samples per second it
    // is 4410 samples, 8820 bytes.
    samples += lineData;
    // Silence: whole 16-bit mono samples.
    samples.append(2 * static_cast<size_t>(format.gapSeconds * format.sampleRate), '\0');
  }
  if (fmt.empty()) {
    error = "no lines to send";
    return false;
  }
  std::string wav = "RIFF";
  // The RIFF size counts "WAVE", both 8-byte chunk headers and both bodies; with a 16-byte format
  // chunk that is 36 plus the samples.
  appendLe32(wav, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + samples.size()));
  wav += "WAVEfmt ";
  appendLe32(wav, static_cast<uint32_t>(fmt.size()));
  wav += fmt;
  wav += "data";
  appendLe32(wav, static_cast<uint32_t>(samples.size()));
  wav += samples;
  if (!writeFile(wavPath, wav)) {
    error = "cannot write " + wavPath;
    return false;
  }
  return true;
}

bool decodeAudio(const std::string& wavPath, std::vector<HeardFrame>& frames, std::string& error,
                 const AudioFormat& format) {
  frames.clear();
  CommandResult run = runCommand({"atest", "-h", "-B", std::to_string(format.baud), wavPath}, "", 60);
  if (run.exitCode != 0) {
    error = "atest failed: " + textOrShort(run.output);
    return false;
  }
  // Each frame: a "[channel] TNC2 text" line, then a block of hex dump
  // lines "  000:  82 a0 ..." ending at a "------" line.
  bool inDump = false;
  for (const ToolLine& printed : toolLines(run.output)) {
    const std::string& line = printed.text;
    if (!line.empty() && line[0] == '[') {
      // "[0] A>B:hi" gives the monitor text "A>B:hi"; a line with "[" but no "] " is passed over.
      size_t close = line.find("] ");
      if (close == std::string::npos) continue;
      frames.push_back(HeardFrame{line.substr(close + 2), std::string()});
      inDump = false;
      continue;
    }
    if (frames.empty()) continue;
    // A dump row has its colon at index 5 and two blanks after it, so the first hex pair starts at
    // index 8.
    if (line.rfind("  ", 0) == 0 && line.size() > 7 && line[5] == ':' && line.compare(6, 2, "  ") == 0) {
      inDump = true;
      // Up to 16 hex pairs after "  000:  ", then two blanks and the ASCII column.
      for (size_t at = 8; at + 2 <= line.size() && at < 8 + 16 * 3; at += 3) {
        // A blank where a pair should start ends a short row. With three pairs, at 8, 11 and 14,
        // index 17 is blank and the ASCII column is not read as hex.
        if (line[at] == ' ') break;
        frames.back().frame += static_cast<char>(std::strtol(line.substr(at, 2).c_str(), nullptr, 16));
      }
    } else if (inDump && line.rfind("------", 0) == 0) {
      inDump = false;
    }
  }
  for (const HeardFrame& f : frames) {
    if (f.frame.empty()) {
      error = "atest printed no bytes for " + f.monitor;
      return false;
    }
  }
  return true;
}

namespace {

// "N 49 03.5000, W 072 01.7500, 41 MPH, course 88, alt 1234 ft"
bool parsePositionLine(const std::string& line, AprsReport& report) {
  char ns = 0, ew = 0;
  int latDeg = 0, lonDeg = 0, used = 0;
  double latMin = 0, lonMin = 0;
  // %n stores how many characters were read and is not counted in the result, so 6 means that the
  // whole position matched. The report is left untouched otherwise, and the caller can keep the
  // line as a detail.
  if (std::sscanf(line.c_str(), "%c %d %lf, %c %d %lf%n", &ns, &latDeg, &latMin, &ew, &lonDeg, &lonMin,
                  &used) != 6 ||
      (ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W'))
    return false;
  report.hasPosition = true;
  // 49 degrees 3.5 minutes north gives 49 + 3.5 / 60, about 49.0583; south and west turn negative.
  report.lat = (latDeg + latMin / 60) * (ns == 'S' ? -1 : 1);
  report.lon = (lonDeg + lonMin / 60) * (ew == 'W' ? -1 : 1);
  for (const std::string& field : split(line.substr(static_cast<size_t>(used)), ',')) {
    std::string f = trim(field);
    int value = 0;
    // sscanf returns 1 as soon as the number is read, even if "MPH" does not follow, hence the
    // separate search for the unit.
    if (std::sscanf(f.c_str(), "%d MPH", &value) == 1 && f.find("MPH") != std::string::npos)
      report.mph = value;
    else if (std::sscanf(f.c_str(), "course %d", &value) == 1)
      report.course = value;
    else if (std::sscanf(f.c_str(), "alt %d ft", &value) == 1) {
      report.hasAltitude = true;
      report.altitudeFt = value;
    }
  }
  return true;
}

}  // namespace

bool decodeAprs(const std::vector<std::string>& lines, std::vector<AprsReport>& reports, std::string& error) {
  reports.clear();
  std::string input;
  for (const std::string& line : lines) {
    // A line end inside a line would reach decode_aprs as two lines and upset the pairing of
    // echoes with input.
    if (line.find_first_of("\r\n") != std::string::npos) {
      error = "a line for decode_aprs holds a line end";
      return false;
    }
    input += line + "\n";
  }
  CommandResult run = runCommand({"decode_aprs"}, input, 60);
  if (run.exitCode != 0) {
    error = "decode_aprs failed: " + textOrShort(run.output);
    return false;
  }
  // decode_aprs echoes each input line, then prints its reading in blue
  // and its complaints in red.
  size_t next = 0;
  for (const ToolLine& printed : toolLines(run.output)) {
    const std::string& line = printed.text;
    // Echoes are matched in input order, so equal lines each get their own report. A blue line is
    // a reading even if its text equals the next input line.
    if (next < lines.size() && line == lines[next] && printed.color != kBlue) {
      reports.push_back(AprsReport{});
      reports.back().line = lines[next++];
      continue;
    }
    // Whatever is printed before the first echo belongs to no report.
    if (reports.empty() || line.empty()) continue;
    AprsReport& report = reports.back();
    // Red lines are warnings wherever they come. The first blue line is the description, and only
    // the one after it is tried as a position; once a position or a detail is stored, further blue
    // lines are details.
    if (printed.color == kRed)
      report.warnings.push_back(line);
    else if (printed.color != kBlue)
      continue;  // debug text
    else if (report.description.empty())
      report.description = line;
    else if (report.hasPosition || report.details.size() > 0 || !parsePositionLine(line, report))
      report.details.push_back(line);
  }
  // A missed echo also keeps the later ones from matching, so the counts differ and the reports
  // are not to be used.
  if (reports.size() != lines.size()) {
    error = format("decode_aprs answered %zu of %zu lines", reports.size(), lines.size());
    return false;
  }
  return true;
}

int startNetworkTnc(BackgroundProcess& direwolf, TncPort kind, const std::string& folder,
                    const std::string& audioPath, int sampleRate, std::string& error) {
  const std::string conf = folder + "/dw.conf", out = folder + "/direwolf.out";
  std::string output;
  for (int attempt = 0; attempt < 5; ++attempt) {
    int port = 0;
    for (int i = 0; i < 100 && (port == 0 || port > 49151); ++i) port = closedLoopbackPort();
    bool agw = kind == TncPort::Agw;
    // The service that was not asked for gets port 0, which keeps it closed.
    std::string text = format(
        "ADEVICE stdin null\nACHANNELS 1\nCHANNEL 0\nMYCALL N0CALL\nMODEM 1200\n"
        "AGWPORT %d\nKISSPORT %d\n",
        agw ? port : 0, agw ? 0 : port);
    if (!writeFile(conf, text)) {
      error = "cannot write " + conf;
      return 0;
    }
    if (!direwolf.start(
            {"direwolf", "-t", "0", "-c", conf, "-r", std::to_string(sampleRate), "-n", "1", "-b", "16"}, out,
            audioPath)) {
      error = "direwolf did not start";
      return 0;
    }
    std::string ready = agw ? format("Ready to accept AGW client application 0 on port %d", port)
                            : format("KISS TCP client application 0 on port %d", port);
    // Waits for either message, so a port that is already taken does not use up the whole wait.
    bool answered = waitReal(
        [&] {
          readFile(out, output);
          return output.find(ready) != std::string::npos || output.find("Bind failed") != std::string::npos;
        },
        30);
    if (output.find(ready) != std::string::npos) return port;
    // Only a failed bind leads to another port; with neither message in time, a new port is not
    // tried.
    if (!answered) break;
  }
  error = "Dire Wolf did not open its port:\n" + output;
  return 0;
}

}  // namespace direwolf
