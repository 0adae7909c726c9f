// The station tab of the settings window (and the wizard's second step):
// callsign, SSID, passcode, position, the APRS symbol, beacon text, path and
// automatic beacons.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "map/map_view.h"
#include "ui/ui.h"
#include "widgets/widgets.h"

namespace {

constexpr size_t kCallsignLength = 6;  // a callsign without SSID
constexpr const char* kDefaultSymbol = "/[";

// The symbol buttons: tooltip key and symbol (table, code).
struct SymbolChoice {
  const char* name;
  const char* code;
};
constexpr SymbolChoice kSymbols[] = {
    {"Rumah", "/-"},
    {"Mobil", "/>"},
    {"Motor", "/<"},
    {"Pejalan kaki", "/["},
    {"Sepeda", "/b"},
    {"Digipeater", "/#"},
    {"iGate", "I&"},
    {"Stasiun cuaca", "/_"},
    {"Kapal", "/s"},
    {"Truk", "/k"},
    {"Van", "/v"},
    {"Jeep", "/j"},
    {"Komputer / laptop", "/l"},
    {"Antena", "/r"},
    {"Pesawat", "/'"},
};

// A callsign takes letters, digits and "-", in upper case.
int callsignCharacter(ImGuiInputTextCallbackData* data) {
  ImWchar c = data->EventChar;
  if (c >= 'a' && c <= 'z') data->EventChar = static_cast<ImWchar>(c - 'a' + 'A');
  bool allowed = (c < 0x80 && letterOrDigit(static_cast<char>(c))) || c == '-';
  return allowed ? 0 : 1;
}

// The callsign field: a buffer that holds six characters, so longer typing
// stops at the sixth.
bool callsignField(std::string& callsign) {
  char buffer[kCallsignLength + 1];
  size_t length = utf8Prefix(callsign, kCallsignLength);
  callsign.copy(buffer, length);
  buffer[length] = '\0';
  std::string label = layoutLabel(tr("Callsign"));
  if (!ImGui::InputText(label.c_str(), buffer, sizeof buffer, ImGuiInputTextFlags_CallbackCharFilter,
                        callsignCharacter))
    return false;
  callsign = buffer;
  return true;
}

// A symbol is two printable ASCII characters (33..126): longer text is cut
// to two, anything else becomes the default.
std::string symbolRule(std::string symbol) {
  if (symbol.size() > 2) symbol.resize(2);
  bool printable = symbol.size() == 2 &&
                   std::all_of(symbol.begin(), symbol.end(), [](char c) { return c >= 33 && c <= 126; });
  return printable ? symbol : kDefaultSymbol;
}

// One selectable square per symbol, wrapping where the tab is narrow, the
// symbol drawn inside it.
void symbolButtons(std::string& symbol, const MapView& map) {
  const float size = 2.2f * ImGui::GetFontSize();
  int index = 0;
  for (const SymbolChoice& choice : kSymbols) {
    if (index > 0) sameLineIfFits(size, 4);
    ImGui::PushID(index++);
    if (ImGui::Selectable("##s", symbol == choice.code, 0, ImVec2(size, size))) symbol = choice.code;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(choice.name));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    map.drawSymbol(ImGui::GetWindowDrawList(), ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2), size - 4,
                   choice.code[0], choice.code[1]);
    ImGui::PopID();
  }
}

}  // namespace

void Ui::drawStationTab(Config& config) {
  ImGui::PushItemWidth(14 * ImGui::GetFontSize());
  callsignField(config.callsign);
  labeledSliderInt("SSID", &config.ssid, 0, 15, "%d");
  labeledInputInt(tr("Passcode APRS-IS"), &config.passcode);
  helpMarker(tr("Passcode resmi untuk callsign anda. -1 = hanya terima."));
  if (labeledInputDouble(tr("Latitude"), &config.lat, 0, 0, "%.5f")) positionTyped = true;
  if (labeledInputDouble(tr("Longitude"), &config.lon, 0, 0, "%.5f")) positionTyped = true;
  config.lat = std::clamp(config.lat, -90.0, 90.0);
  config.lon = std::clamp(config.lon, -180.0, 180.0);

  ImGui::TextUnformatted(tr("Icon APRS"));
  symbolButtons(config.symbol, map);
  if (inputString(tr("Kode simbol (tabel+kode)"), &config.symbol)) config.symbol = symbolRule(config.symbol);
  inputString(tr("Komentar beacon"), &config.comment);
  inputString(tr("Path"), &config.path, ImGuiInputTextFlags_CharsUppercase);
  labeledCheckbox(tr("Beacon otomatis via RF"), &config.beaconRf);
  labeledCheckbox(tr("Beacon otomatis via APRS-IS"), &config.beaconIs);
  labeledSliderInt(tr("Interval beacon (menit)"), &config.beaconMin, 5, 120, "%d");
  ImGui::PopItemWidth();
}
