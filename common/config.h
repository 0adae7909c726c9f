// Every setting of the station in one plain record. Each member's name is
// also its key in config.json. The default constructor holds the built-in
// defaults, so a station without a settings file runs on these values.
//
// Two instances live at run time: the live record inside Core (read and
// written only with Core::mutex held, by the interface and the engine tick
// thread) and Ui::settings, the copy the settings window and the first-run
// wizard edit on the interface thread. Config has no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The range of the fontSize setting other than 0 (automatic), in pixels.
inline constexpr int kMinFontSize = 11;
inline constexpr int kMaxFontSize = 32;
// Values of the setting tnc: the radio link.
inline constexpr int kTncSoundmodem = 0;  // Dire Wolf as the soundmodem
inline constexpr int kTncKissTcp = 1;     // an outside KISS TNC over TCP
inline constexpr int kTncSerial = 2;      // a serial KISS TNC
inline constexpr int kTncNone = 3;        // no radio link
// Values of the setting mode.
inline constexpr int kModeClient = 0;
inline constexpr int kModeDigipeater = 1;  // digipeater only: no messages
inline constexpr int kModeClientDigi = 2;
// Values of the setting pttType: how the soundmodem keys the transmitter.
inline constexpr int kPttVox = 0;        // the radio's VOX, no PTT line
inline constexpr int kPttSerialRts = 1;  // RTS of the serial port pttPort
inline constexpr int kPttSerialDtr = 2;  // DTR of the serial port pttPort
inline constexpr int kPttCm108 = 3;      // the GPIO of a CM108 sound adapter
inline constexpr int kPttCat = 4;        // through rigctld

struct Config {
  // First run and language
  bool setupDone = false;  // the first-run wizard was finished; the engine tick runs only when set
  int language = 1;        // interface language: 0 Indonesian, 1 English, 2 Japanese

  // Avatar (indexes into the avatar's style and colour lists)
  int avatar_gender = 0;
  int avatar_skin = 1;
  int avatar_hair = 0;
  int avatar_hairColor = 1;
  int avatar_accessory = 0;
  int avatar_accColor = 3;
  int avatar_shirtColor = 5;
  int avatar_jacket = 1;
  int avatar_jacketColor = 7;
  int avatar_pants = 0;
  int avatar_pantsColor = 8;
  int avatar_shoes = 0;
  int avatar_shoeColor = 0;

  // Station identity and position
  std::string callsign = "N0CALL";  // without SSID; "N0CALL" or under 3 characters counts as not set
  int ssid = 7;                     // 0 to 15
  int passcode = -1;                // APRS-IS passcode; -1 logs in receive-only
  double lat = -6.2;                // own latitude, degrees north
  double lon = 106.8166;            // own longitude, degrees east
  bool gpsFollow = false;           // own position from a GPS (none on this platform)
  bool headingUp = false;           // map turned with the device heading (no compass here)
  bool navFollow = false;           // map kept centred on the own station

  // Beacon
  std::string symbol = "/[";             // table character then code character
  std::string comment = "APRS Skelvo";   // beacon comment
  std::string path = "WIDE1-1,WIDE2-1";  // digipeater path of own packets, comma-separated
  int beaconMin = 30;                    // interval in minutes (the engine uses at least 5)
  bool beaconRf = false;                 // automatic beacon on the radio
  bool beaconIs = false;                 // automatic beacon to APRS-IS

  // Operation and radio link
  int mode = 0;                        // 0 client, 1 digipeater, 2 client and digipeater
  bool txEnable = false;               // transmitting on the radio is allowed
  int tnc = 0;                         // 0 soundmodem, 1 KISS over TCP, 2 serial KISS TNC, 3 none
  std::string kissHost = "127.0.0.1";  // external KISS TCP TNC
  int kissPort = 8001;
  std::string serialPort = "/dev/ttyUSB0";  // serial KISS TNC device
  int serialBaud = 9600;

  // Soundmodem and push-to-talk
  int audioIn = -1;                      // index into the listed capture devices; -1 = default
  int audioOut = -1;                     // index into the listed playback devices; -1 = default
  int modemBaud = 1200;                  // 1200 AFSK, 300 HF, 9600 G3RUH
  int pttType = kPttVox;                 // a kPtt value
  std::string pttPort = "/dev/ttyUSB0";  // serial device for RTS or DTR push-to-talk
  int txDelayMs = 300;                   // transmit delay, milliseconds

  // CAT control through rigctld
  bool rigEnable = false;
  int rigModel = 1;                      // Hamlib model number (1 = the dummy radio)
  std::string rigPort = "/dev/ttyUSB0";  // CAT serial device, or host:port for network models
  int rigBaud = 0;                       // 0 = the model's default
  std::string rigCivAddr;                // CI-V address; empty = the model's default
  int rigPttMethod = 0;                  // 0 CAT command, 1 RTS, 2 DTR of the CAT port
  double rigFreqMhz = 0;                 // set when CAT starts, MHz; 0 = leave unchanged
  std::string rigSetMode;                // radio mode set when CAT starts; empty = none
  bool rigModeLock = false;              // put the radio back into rigSetMode when it changes
  bool rigTrace = false;                 // write the CAT traffic to cat-trace.log

  // Digipeater
  int digiMaxN = 2;         // largest n of WIDEn-N repeated
  bool digiFillIn = false;  // fill-in digipeater: WIDE1-1 only
  std::string digiAliases;  // further aliases, comma-separated

  // APRS-IS and iGate
  bool isEnable = false;
  std::string isHost = "asia.aprs2.net";  // regional server rotation
  int isPort = 14580;
  std::string isFilter = "r/-6.2/106.8/200";  // server-side filter sent at login
  bool gateRfToIs = true;                     // packets heard on the radio to APRS-IS
  bool gateIsToRf = false;                    // APRS-IS messages to the radio

  // KISS and AGW servers
  bool kissServer = false;
  int kissServerPort = 8001;
  bool agwServer = false;
  int agwServerPort = 8000;
  bool allowLan = false;  // listen on all interfaces instead of loopback

  // Map
  int mapSource = 0;      // index into the tile sources
  std::string customUrl;  // URL template of the custom tile source
  double mapLat = -6.2;   // map centre
  double mapLon = 106.8166;
  double mapZoom = 11.0;     // fractional zoom level
  bool offlineOnly = false;  // never download tiles; cached ones only
  bool animations = true;    // packet-path animations
  bool sound = false;        // sound effects
  bool labels = true;        // callsign labels
  bool showTracks = true;    // station tracks

  // Layers and terrain
  std::vector<std::string> layers;              // vector layer paths loaded at start, in order
  std::map<std::string, uint32_t> layerColors;  // colour per layer path, 0xAABBGGRR
  std::string dtedPath;                         // DTED source: a folder or a ZIP archive
  bool dted = false;                            // show the terrain picture
  int contour = 0;                              // contour interval, m: 0 off, 25, 50, 100, 150, 200

  // Look
  int theme = 0;            // 0 to 6
  int fontSize = 0;         // pixels; 0 = automatic, else 11 to 32
  float mapBrightness = 0;  // map lighting offset, -0.6 to 0.6
  float mapContrast = 1;    // 0.3 to 2
  float mapSaturation = 1;  // 0 to 2
  bool splash = true;       // opening screen at start
  bool mapSpectrum = true;  // spectrum under the map
  std::string soundDevice;  // output device for sound effects; empty = automatic
  float specFloor = -90;    // spectrum floor, dB, -120 to -30
  float specRange = 70;     // spectrum range, dB, 20 to 100

  // The own station's identifier: callsign, or callsign-ssid when ssid is not 0.
  std::string stationId() const;
  // The callsign has at least 3 characters and is not "N0CALL".
  bool callsignSet() const;

  // Reads config.json over this record with type-tolerant reads and the
  // ranges enforced; false (record unchanged) when the file cannot be read,
  // is not valid JSON or is not an object. A bad value loses only its member.
  bool load(const std::string& path);
  // Writes the record as pretty JSON through path + ".tmp" (mode 0600) moved
  // over path. An existing file that does not load is first kept as
  // path + ".bad". False when the temporary cannot be written or moved.
  bool save(const std::string& path) const;

  bool operator==(const Config&) const = default;
};
