// Core's lifecycle: start, stop, the tick, the soundmodem switch and the
// status texts of the top bar.
#include "engine/core.h"

#include <algorithm>

#include "common/translate.h"
#include "common/util.h"
#include "engine/own_host.h"

namespace {

// Retries of an unacknowledged message: 4 sends, 30 s times the send count apart.
constexpr int kMaxSends = 4;
constexpr double kRetryStep = 30;

// The soundmodem gets this long to come up before its KISS link is opened.
constexpr double kModemSettle = 1.5;

}  // namespace

void Core::start() {
  stop();
  double now = nowSeconds();
  isBackoff = 5;
  nextTnc = nextIs = now;
  nextBeacon = now + 20;
  catUpgradeTried = false;
  std::string engineDir = dataDir + "/engine";

  if (config.rigEnable) {
    if (rig.start(config, engineDir))
      log(Info, tr("CAT (Hamlib) dimulai"));
    else
      log(Error, "CAT: " + rig.error);
  }

  if (config.tnc == kTncSoundmodem) {
    if (!modemStoppedByUser) startSoundmodem(false);
    if (config.pttType == kPttCat && config.txEnable && !config.rigEnable)
      log(Error, tr("PTT CAT dipilih tetapi CAT tidak aktif: TX diblokir"));
  }

  if (config.kissServer) {
    if (kissServer.listen(config.kissServerPort, config.allowLan))
      log(Info, format(tr("KISS server di port %d"), config.kissServerPort));
    else
      log(Error, "KISS server: " + kissServer.error);
  }
  // A TNC link to our own KISS server would send every heard frame back to
  // us as heard again, and every client frame around without end. When our
  // server could not listen, whatever holds the port is another program.
  tncRefused = config.tnc == kTncKissTcp && kissServer.socket != net::kInvalidSocket &&
               config.kissPort == config.kissServerPort && isOwnHost(config.kissHost);
  if (tncRefused)
    log(Error, format(tr("TNC KISS menunjuk ke KISS server sendiri (port %d): link TNC tidak dibuka"),
                      config.kissPort));

  if (config.agwServer) {
    if (agwServer.listen(config.agwServerPort, config.allowLan))
      log(Info, format(tr("AGW server di port %d"), config.agwServerPort));
    else
      log(Error, "AGW server: " + agwServer.error);
  }
}

void Core::stop() {
  tncClient.close();
  isClient.close();
  serial.close();
  modem.stop();
  rig.stop();
  modemWithCat = false;
  catTraceBytes = 0;
  kissServer.stop();
  agwServer.stop();
  kissClients.clear();
  agwClients.clear();
  tncDecoder = kiss::Deframer();
  isLoginSent = isVerified = false;
}

void Core::tick() {
  pollRig();
  pollTnc();
  pollIs();
  pollServers();

  double now = nowSeconds();
  if (config.callsignSet() && (config.beaconRf || config.beaconIs) && now >= nextBeacon) {
    beacon(config.beaconRf, config.beaconIs);
    nextBeacon = now + std::max(config.beaconMin, 5) * 60.0;
  }

  if (now - lastSecond >= 1) {
    lastSecond = now;
    for (Message& m : messages) {
      if (!m.outgoing || m.acked || m.failed || m.msgId.empty() || m.nextRetry > now) continue;
      if (m.sends < kMaxSends) {
        // The result does not matter: a failed retry still counts as a send.
        transmit(aprs::formatMessage(m.peer, m.text, m.msgId), m.viaIs);
        m.sends += 1;
        m.nextRetry = now + kRetryStep * m.sends;
      } else {
        m.failed = true;
      }
    }
  }
}

void Core::startSoundmodem(bool withCatPtt) {
  serial.close();
  tncDecoder = kiss::Deframer();
  modemWithCat = false;
  if (!modem.start(config, dataDir + "/engine", withCatPtt ? rig.port : 0)) {
    log(Error, modem.error);
    return;
  }
  modemWithCat = withCatPtt;
  nextTnc = nowSeconds() + kModemSettle;
  log(Info, withCatPtt ? tr("Soundmodem berjalan dengan PTT CAT") : tr("Soundmodem Dire Wolf berjalan"));
}

void Core::setSoundmodem(bool on) {
  modemStoppedByUser = !on;
  if (config.tnc != kTncSoundmodem) return;
  if (on) {
    // The operator asks again: the CAT push-to-talk restart may be tried again too.
    catUpgradeTried = false;
    startSoundmodem(false);
  } else {
    serial.close();
    tncDecoder = kiss::Deframer();
    modem.stop();
    modemWithCat = false;
    log(Info, tr("Soundmodem berhenti"));
  }
}

bool Core::modemLinkUp() const { return serial.handle >= 0 && modem.child.running(); }

bool Core::rfLinkUp() const {
  switch (config.tnc) {
    case kTncSoundmodem:
      return modemLinkUp();
    case kTncKissTcp:
      return !tncRefused && tncClient.state == 2;
    case kTncSerial:
      return serial.handle >= 0;
    default:
      return false;
  }
}

std::string Core::rfStatusText() const {
  switch (config.tnc) {
    case kTncSoundmodem:
      if (!modem.child.running()) return tr("Soundmodem berhenti");
      return serial.handle >= 0 ? tr("Soundmodem OK") : tr("TNC belum konek");
    case kTncKissTcp:
    case kTncSerial:
      return rfLinkUp() ? tr("TNC OK") : tr("TNC belum konek");
    default:
      return tr("RF mati");
  }
}

std::string Core::isStatusText() const {
  if (!config.isEnable) return tr("APRS-IS mati");
  if (isClient.state != 2) return tr("APRS-IS menghubungkan...");
  if (isVerified) return "APRS-IS OK";
  return tr("APRS-IS OK (hanya terima)");
}
