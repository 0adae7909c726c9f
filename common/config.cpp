// Settings file: config.json read with type-tolerant rules and written as
// pretty JSON through a temporary file.
//
// [SECTION] Member list   one line per member, shared by load and save
// [SECTION] Reading       jsonGet: the JSON values each member type accepts
// [SECTION] Writing       jsonSet
// [SECTION] Load          ranges and clean-up after reading
// [SECTION] Save          temporary file, damaged-file copy, replace
#include "common/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/util.h"

using Json = nlohmann::json;

namespace {

// Accepted range of an int member. Values outside it count as a wrong type
// (the member keeps its value), so nothing is ever converted out of range.
struct IntRange {
  int64_t low = std::numeric_limits<int32_t>::min();
  int64_t high = std::numeric_limits<int32_t>::max();
};
constexpr IntRange kPort{0, 65535};

// [SECTION] Member list

// Calls f(key, member[, range]) for every member, keys named as the members.
template <class C, class F>
void eachMember(C& c, F&& f) {
  f("setupDone", c.setupDone);
  f("language", c.language);
  f("avatar_gender", c.avatar_gender);
  f("avatar_skin", c.avatar_skin);
  f("avatar_hair", c.avatar_hair);
  f("avatar_hairColor", c.avatar_hairColor);
  f("avatar_accessory", c.avatar_accessory);
  f("avatar_accColor", c.avatar_accColor);
  f("avatar_shirtColor", c.avatar_shirtColor);
  f("avatar_jacket", c.avatar_jacket);
  f("avatar_jacketColor", c.avatar_jacketColor);
  f("avatar_pants", c.avatar_pants);
  f("avatar_pantsColor", c.avatar_pantsColor);
  f("avatar_shoes", c.avatar_shoes);
  f("avatar_shoeColor", c.avatar_shoeColor);
  f("callsign", c.callsign);
  f("ssid", c.ssid);
  f("passcode", c.passcode);
  f("lat", c.lat);
  f("lon", c.lon);
  f("gpsFollow", c.gpsFollow);
  f("headingUp", c.headingUp);
  f("navFollow", c.navFollow);
  f("symbol", c.symbol);
  f("comment", c.comment);
  f("path", c.path);
  f("beaconMin", c.beaconMin);
  f("beaconRf", c.beaconRf);
  f("beaconIs", c.beaconIs);
  f("mode", c.mode);
  f("txEnable", c.txEnable);
  f("tnc", c.tnc);
  f("kissHost", c.kissHost);
  f("kissPort", c.kissPort, kPort);
  f("serialPort", c.serialPort);
  f("serialBaud", c.serialBaud);
  f("audioIn", c.audioIn);
  f("audioOut", c.audioOut);
  f("modemBaud", c.modemBaud);
  f("pttType", c.pttType);
  f("pttPort", c.pttPort);
  f("txDelayMs", c.txDelayMs);
  f("rigEnable", c.rigEnable);
  f("rigModel", c.rigModel);
  f("rigPort", c.rigPort);
  f("rigBaud", c.rigBaud);
  f("rigCivAddr", c.rigCivAddr);
  f("rigPttMethod", c.rigPttMethod);
  f("rigFreqMhz", c.rigFreqMhz);
  f("rigSetMode", c.rigSetMode);
  f("rigModeLock", c.rigModeLock);
  f("rigTrace", c.rigTrace);
  f("digiMaxN", c.digiMaxN);
  f("digiFillIn", c.digiFillIn);
  f("digiAliases", c.digiAliases);
  f("isEnable", c.isEnable);
  f("isHost", c.isHost);
  f("isPort", c.isPort, kPort);
  f("isFilter", c.isFilter);
  f("gateRfToIs", c.gateRfToIs);
  f("gateIsToRf", c.gateIsToRf);
  f("kissServer", c.kissServer);
  f("kissServerPort", c.kissServerPort, kPort);
  f("agwServer", c.agwServer);
  f("agwServerPort", c.agwServerPort, kPort);
  f("allowLan", c.allowLan);
  f("mapSource", c.mapSource);
  f("customUrl", c.customUrl);
  f("mapLat", c.mapLat);
  f("mapLon", c.mapLon);
  f("mapZoom", c.mapZoom);
  f("offlineOnly", c.offlineOnly);
  f("animations", c.animations);
  f("sound", c.sound);
  f("labels", c.labels);
  f("showTracks", c.showTracks);
  f("layers", c.layers);
  f("layerColors", c.layerColors);
  f("dtedPath", c.dtedPath);
  f("dted", c.dted);
  f("contour", c.contour);
  f("theme", c.theme);
  f("fontSize", c.fontSize);
  f("mapBrightness", c.mapBrightness);
  f("mapContrast", c.mapContrast);
  f("mapSaturation", c.mapSaturation);
  f("splash", c.splash);
  f("mapSpectrum", c.mapSpectrum);
  f("soundDevice", c.soundDevice);
  f("specFloor", c.specFloor);
  f("specRange", c.specRange);
}

// [SECTION] Reading

// The member's JSON value, or null when the object lacks it.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// An integer, a floating number truncated toward zero, or true/false as 1/0,
// when it lies within [low, high].
bool wholeNumber(const Json& value, int64_t low, int64_t high, int64_t& out) {
  if (value.is_boolean()) {
    out = value.get<bool>() ? 1 : 0;
  } else if (value.is_number_unsigned()) {
    uint64_t v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(v);
  } else if (value.is_number_integer()) {
    out = value.get<int64_t>();
  } else if (value.is_number_float()) {
    double v = std::trunc(value.get<double>());
    // Compared as doubles before any conversion: both bounds are exact.
    if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high))) return false;
    out = static_cast<int64_t>(v);
  } else {
    return false;
  }
  return out >= low && out <= high;
}

void jsonGet(const Json& object, const char* key, bool& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (value && value->is_boolean()) out = value->get<bool>();
}

void jsonGet(const Json& object, const char* key, std::string& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (value && value->is_string()) out = value->get<std::string>();
}

void jsonGet(const Json& object, const char* key, int& out, IntRange range = {}) {
  const Json* value = member(object, key);
  int64_t v;
  if (value && wholeNumber(*value, range.low, range.high, v)) out = static_cast<int>(v);
}

// Numbers only: the JSON library's own conversion would also take true/false.
void jsonGet(const Json& object, const char* key, double& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (value && value->is_number()) out = value->get<double>();
}

// Numbers and true/false; a value beyond the float range is refused rather
// than converted.
void jsonGet(const Json& object, const char* key, float& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (!value) return;
  double v;
  if (value->is_boolean())
    v = value->get<bool>() ? 1 : 0;
  else if (value->is_number())
    v = value->get<double>();
  else
    return;
  if (std::fabs(v) <= std::numeric_limits<float>::max()) out = static_cast<float>(v);
}

// The whole list or nothing: every element must be a string.
void jsonGet(const Json& object, const char* key, std::vector<std::string>& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (!value || !value->is_array()) return;
  std::vector<std::string> list;
  for (const Json& element : *value) {
    if (!element.is_string()) return;
    list.push_back(element.get<std::string>());
  }
  out = std::move(list);
}

// The whole map or nothing: every value a colour that fits 32 unsigned bits.
void jsonGet(const Json& object, const char* key, std::map<std::string, uint32_t>& out, IntRange = {}) {
  const Json* value = member(object, key);
  if (!value || !value->is_object()) return;
  std::map<std::string, uint32_t> colors;
  for (auto it = value->begin(); it != value->end(); ++it) {
    int64_t color;
    if (!wholeNumber(it.value(), 0, std::numeric_limits<uint32_t>::max(), color)) return;
    colors[it.key()] = static_cast<uint32_t>(color);
  }
  out = std::move(colors);
}

// [SECTION] Writing

void jsonSet(Json& object, const char* key, bool value) { object[key] = value; }
void jsonSet(Json& object, const char* key, int value) { object[key] = value; }
void jsonSet(Json& object, const char* key, double value) { object[key] = value; }
void jsonSet(Json& object, const char* key, float value) { object[key] = static_cast<double>(value); }
void jsonSet(Json& object, const char* key, const std::string& value) { object[key] = value; }
void jsonSet(Json& object, const char* key, const std::vector<std::string>& value) { object[key] = value; }
void jsonSet(Json& object, const char* key, const std::map<std::string, uint32_t>& value) {
  Json colors = Json::object();
  for (const auto& [layer, color] : value) colors[layer] = color;
  object[key] = std::move(colors);
}

// [SECTION] Load

// Length of the JSON number at text[at] (-? int frac? exp?), 0 when none starts there.
size_t jsonNumberLength(const std::string& text, size_t at) {
  auto digits = [&](size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') i++;
    return i;
  };
  size_t i = at;
  if (i < text.size() && text[i] == '-') i++;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
  i = text[i] == '0' ? i + 1 : digits(i);
  if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') i = digits(i + 1);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) e++;
    if (e < text.size() && text[e] >= '0' && text[e] <= '9') i = digits(e);
  }
  return i - at;
}

// The JSON library refuses the whole text for one number beyond the double
// range (1e400). Such numbers become null here, a value of the wrong type
// for every member, so that they cost only their own member. Strings are
// left alone; what is no JSON number stays as it was, for the parser to refuse.
std::string nullForHugeNumbers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (inString) {
      if (c == '\\' && i + 1 < text.size())
        out += text[i++];
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (size_t length = jsonNumberLength(text, i); length > 0) {
      std::string number = text.substr(i, length);
      bool huge = !std::isfinite(std::strtod(number.c_str(), nullptr));
      out += huge ? "null" : number;
      i += length - 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Strict parse (no comments, nothing after the value); a discarded value on error.
Json parseStrict(const std::string& text) {
  return Json::parse(nullForHugeNumbers(text), nullptr, false, false);
}

// Text settings end up in other programs' files, command lines and network
// lines: a hand-edited CR, LF or NUL must not start a line of its own there.
void dropLineBreaks(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

void cleanTexts(Config& c) {
  eachMember(c, [](const char*, auto& value, IntRange = {}) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string>) {
      dropLineBreaks(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      for (std::string& path : value) dropLineBreaks(path);
    } else if constexpr (std::is_same_v<T, std::map<std::string, uint32_t>>) {
      std::map<std::string, uint32_t> cleaned;
      for (const auto& [path, color] : value) {
        std::string key = path;
        dropLineBreaks(key);
        cleaned.emplace(std::move(key), color);
      }
      value = std::move(cleaned);
    }
  });
  // As the settings window stores it.
  c.callsign = toUpper(trim(c.callsign));
}

template <class T>
void clampTo(T& value, T low, T high) {
  if (value < low) value = low;
  if (value > high) value = high;
}

void enforceRanges(Config& c) {
  clampTo(c.ssid, 0, 15);
  if (c.language < 0 || c.language > 2) c.language = 1;
  clampTo(c.mode, kModeClient, kModeClientDigi);
  clampTo(c.tnc, kTncSoundmodem, kTncNone);
  if (c.symbol.size() != 2) c.symbol = "/[";
  // A frequency entered in kHz becomes MHz.
  if (c.rigFreqMhz >= 100000) c.rigFreqMhz /= 1000;
  clampTo(c.theme, 0, 6);
  if (c.fontSize != 0) clampTo(c.fontSize, kMinFontSize, kMaxFontSize);
  clampTo(c.mapBrightness, -0.6f, 0.6f);
  clampTo(c.mapContrast, 0.3f, 2.0f);
  clampTo(c.mapSaturation, 0.0f, 2.0f);
  clampTo(c.specFloor, -120.0f, -30.0f);
  clampTo(c.specRange, 20.0f, 100.0f);
  if (c.contour != 25 && c.contour != 50 && c.contour != 100 && c.contour != 150 && c.contour != 200)
    c.contour = 0;
}

// [SECTION] Save

// A file at path that exists but would not load (unreadable, not JSON, not
// an object) holds the user's settings all the same.
bool damagedFileAt(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string text;
  return !readFile(path, text) || !parseStrict(text).is_object();
}

}  // namespace

std::string Config::stationId() const {
  if (ssid == 0) return callsign;
  return callsign + "-" + std::to_string(ssid);
}

bool Config::callsignSet() const { return callsign.size() >= 3 && callsign != "N0CALL"; }

bool Config::load(const std::string& file) {
  std::string text;
  if (!readFile(file, text)) return false;
  Json object = parseStrict(text);
  if (!object.is_object()) return false;
  eachMember(*this,
             [&](const char* key, auto& value, IntRange range = {}) { jsonGet(object, key, value, range); });
  cleanTexts(*this);
  enforceRanges(*this);
  return true;
}

bool Config::save(const std::string& file) const {
  Json object = Json::object();
  eachMember(*this, [&](const char* key, const auto& value, IntRange = {}) { jsonSet(object, key, value); });
  std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace);

  // The temporary is made afresh so that it gets mode 0600 even when an old
  // one was left behind: the file holds the APRS-IS passcode.
  std::string temporary = file + ".tmp";
  unlink(temporary.c_str());
  if (!writeFile(temporary, text, 0600)) {
    unlink(temporary.c_str());
    return false;
  }
  // One copy of a file that did not load, so a stray comma never silently
  // costs every setting; the next damaged file replaces it.
  if (damagedFileAt(file) && replaceFile(file, file + ".bad")) chmod((file + ".bad").c_str(), 0600);
  return replaceFile(temporary, file);
}
