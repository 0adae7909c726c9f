// Beacons: the station's own position report on RF and to APRS-IS. The
// automatic beacon timer lives in tick; the top bar's button calls beacon
// directly.
#include "common/translate.h"
#include "engine/core.h"

bool Core::beacon(bool rf, bool is) {
  if (!config.callsignSet()) {
    log(Error, tr("Isi callsign dulu sebelum beacon"));
    return false;
  }
  // A digipeater-only station announces that it takes no messages. Loaded
  // settings hold a two-character symbol; for one set since that is no
  // symbol (another length, a blank or control character) the default
  // symbol is sent rather than reading past its end or breaking the line.
  auto symbolByte = [](char c) { return c > 0x20 && c < 0x7F; };
  bool usable = config.symbol.size() == 2 && symbolByte(config.symbol[0]) && symbolByte(config.symbol[1]);
  char table = usable ? config.symbol[0] : '/';
  char code = usable ? config.symbol[1] : '[';
  std::string info = aprs::formatPosition(config.lat, config.lon, table, code, config.comment,
                                          config.mode != kModeDigipeater);

  bool rfSent = false;
  if (rf) {
    rfSent = sendRf(ownPacket(info), "BEACON-RF", TxRf);
    if (rfSent) pushEvent(PacketEvent{PacketEvent::OwnRf, config.stationId(), {}, 0});
  }
  bool isSent = false;
  if (is) {
    std::string line = ownIsLine(info);
    isSent = sendIs(line);
    if (isSent) log(TxIs, "BEACON-IS " + line);
  }
  if (!rfSent && !isSent) {
    log(Error, tr("Beacon tidak terkirim (cek TX aktif, TNC, atau login APRS-IS)"));
    return false;
  }
  return true;
}
