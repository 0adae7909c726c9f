// Dire Wolf's command-line tools as test peers (package direwolf, 1.6):
//
//   gen_packets  TNC2 lines -> AFSK (or other modem) audio in a WAV file
//   atest        WAV file -> the AX.25 frames it hears, with their bytes
//   decode_aprs  TNC2 lines -> Dire Wolf's own reading of each APRS packet
//
// A typical round: generateAudio(lines, wav) makes the audio a radio would
// carry, decodeAudio(wav) gives back the frames exactly as Dire Wolf
// demodulated them (to feed ax25::decode, a KISS stream or a sound card),
// and decodeAprs(lines) is an independent decoder to compare against.
//
// Every function returns false with a readable text in error when a tool is
// missing, fails or prints something unexpected; tests should FAIL on that
// (the tools are installed by scripts/setup). missingDirewolfTools() names
// the programs that are not on PATH.
#pragma once

#include <string>
#include <vector>

struct BackgroundProcess;

namespace direwolf {

// The audio made by gen_packets and expected by atest.
struct AudioFormat {
  int baud = 1200;          // -B: 300, 1200, 2400, 4800, 9600; the tools pick the matching modem
  int sampleRate = 44100;   // -r, samples per second (mono, 16 bits)
  int amplitude = 50;       // -a, percent of full scale
  double gapSeconds = 0.1;  // silence between two frames
};

// Space-separated names of the tools that are not on PATH ("" when all are).
std::string missingDirewolfTools();

// Makes one WAV file holding the frames of the TNC2 lines in order. Each
// line is sent byte for byte as its information field (gen_packets reading
// a file of lines would keep each line end in the field, so every line is
// generated on its own and the audio joined with gapSeconds of silence).
// A line that gen_packets does not accept as TNC2 is an error.
bool generateAudio(const std::vector<std::string>& lines, const std::string& wavPath, std::string& error,
                   const AudioFormat& format = {});

// One frame that atest decoded.
struct HeardFrame {
  std::string monitor;  // atest's TNC2 text of it, unprintable bytes shown as "<0xNN>"
  std::string frame;    // AX.25 bytes: addresses, control, PID, information (no FCS)
};

// Decodes a WAV file with atest (frames with a good CRC only), in the order
// they were heard. Hearing nothing is not an error here: check the count.
bool decodeAudio(const std::string& wavPath, std::vector<HeardFrame>& frames, std::string& error,
                 const AudioFormat& format = {});

// decode_aprs's reading of one TNC2 line, the fields it prints parsed out.
struct AprsReport {
  std::string line;         // the input line
  std::string description;  // first line, e.g. "Position, House, ...", "MIC-E, ...", "Item, \"X\", ...";
                            // empty when decode_aprs could not read the line
  bool hasPosition = false;
  double lat = 0, lon = 0;  // degrees, north and east positive (printed to 1/10000 minute)
  int mph = -1;             // speed, whole miles per hour; -1 not printed
  int course = -1;          // degrees; -1 not printed
  bool hasAltitude = false;
  int altitudeFt = 0;                 // whole feet
  std::vector<std::string> details;   // every further line (comment, weather, message text)
  std::vector<std::string> warnings;  // complaints about the packet ("Invalid MIC-E ...")
};

// Runs decode_aprs over the lines (one report per line, same order). Lines
// must not contain line ends.
bool decodeAprs(const std::vector<std::string>& lines, std::vector<AprsReport>& reports, std::string& error);

// The network port a started Dire Wolf serves (the other one stays closed).
enum class TncPort { Kiss, Agw };

// Starts Dire Wolf in direwolf as a 1200 baud TNC on one channel, reading
// 16-bit mono audio at sampleRate from audioPath (a FIFO the test holds open,
// so that it hears the packets when the test is ready), with its
// configuration and output in folder. Its port: one the system hands out
// just now, below 49152 (Dire Wolf takes no higher one), and so outside the
// range the engine hands to its child programs, which other test programs
// use meanwhile. Dire Wolf binds every interface; the port lives only as
// long as the process. Should another program take it first, the next one
// is tried, 5 times at most. Returns the port once Dire Wolf serves it; 0
// with Dire Wolf's output in error otherwise.
int startNetworkTnc(BackgroundProcess& direwolf, TncPort kind, const std::string& folder,
                    const std::string& audioPath, int sampleRate, std::string& error);

}  // namespace direwolf
