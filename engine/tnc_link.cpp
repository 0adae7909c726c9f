// The TNC link: AX.25 frames to and from the radio, KISS-framed, over the
// soundmodem's pseudo-terminal (tnc 0), KISS over TCP to an external TNC
// (tnc 1) or a serial KISS TNC (tnc 2). sendFrame is the one exit towards
// the radio.
#include "aprs/kiss.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

constexpr double kTcpRetry = 3;      // s between KISS TCP connects and pseudo-terminal opens
constexpr double kSerialRetry = 10;  // s between serial opens
// A pseudo-terminal has no line speed; SerialPort still wants a standard one.
constexpr int kPtyBaud = 9600;

}  // namespace

void Core::pollTnc() {
  double now = nowSeconds();
  for (std::string& line : modem.drainLines()) addConsole(line);

  // Each new link (pseudo-terminal or serial port opened, TCP connect
  // started) gets a fresh decoder: the part of a frame that the old link cut
  // off would otherwise be ended by the new link's first FEND and heard as a
  // whole frame.
  std::string data;
  switch (config.tnc) {
    case kTncSoundmodem: {
      // Dire Wolf that ended by itself must not look alive: its link closes
      // with it, so the status, sendFrame and the message routes see it.
      bool running = modem.child.running();
      if (serial.handle >= 0) {
        if (!running) {
          serial.close();
          tncDecoder = kiss::Deframer();
          log(Error, tr("TNC terputus"));
          return;
        }
        if (!serial.read(data)) log(Error, tr("TNC terputus"));
        break;
      }
      if (!running || now < nextTnc) return;
      nextTnc = now + kTcpRetry;
      // Until Dire Wolf has named its pseudo-terminal the attempt just waits
      // for the next one; a failed open is not logged, like a failed connect.
      if (!modem.kissDevice.empty() && serial.open(modem.kissDevice, kPtyBaud)) {
        tncDecoder = kiss::Deframer();
        log(Info, tr("TNC (KISS) terhubung"));
      }
      return;
    }
    case kTncKissTcp: {
      if (tncRefused) return;
      if (tncClient.state == 0) {
        if (now >= nextTnc) {
          nextTnc = now + kTcpRetry;
          tncDecoder = kiss::Deframer();
          tncClient.connect(config.kissHost, config.kissPort);
        }
        return;
      }
      int before = tncClient.state;
      int after = tncClient.poll();
      data.swap(tncClient.rx);
      if (before == 1 && after == 2) log(Info, tr("TNC (KISS) terhubung"));
      if (before == 2 && after == 0) log(Error, tr("TNC terputus"));
      break;
    }
    case kTncSerial: {
      if (serial.handle >= 0) {
        if (!serial.read(data)) log(Error, serial.error);
        break;
      }
      if (now < nextTnc) return;
      nextTnc = now + kSerialRetry;
      if (serial.open(config.serialPort, config.serialBaud)) {
        tncDecoder = kiss::Deframer();
        log(Info, tr("Serial TNC terbuka: ") + config.serialPort);
      } else {
        log(Error, serial.error);
      }
      return;
    }
    default:
      return;
  }

  if (data.empty()) return;
  for (const std::string& frame : tncDecoder.feed(data)) {
    // Data frames of any port; command frames are not for us.
    if ((static_cast<unsigned char>(frame[0]) & 0x0F) == 0) onRfFrame(frame.substr(1));
  }
}

bool Core::sendFrame(const std::string& ax25Frame) {
  if (!config.txEnable || !config.callsignSet()) return false;
  switch (config.tnc) {
    case kTncSoundmodem:
      if (!modemLinkUp()) return false;
      // CAT push-to-talk keys the radio only through a soundmodem started
      // with it and a rigctld that answers.
      if (config.pttType == kPttCat && !(modemWithCat && rig.responsive())) return false;
      if (!serial.write(kiss::encode(ax25Frame, 0, 0))) return false;
      break;
    case kTncKissTcp:
      if (!rfLinkUp()) return false;
      tncClient.send(kiss::encode(ax25Frame, 0, 0));  // a full queue drops it; it still counts
      break;
    case kTncSerial:
      if (serial.handle < 0 || !serial.write(kiss::encode(ax25Frame, 0, 0))) return false;
      break;
    default:
      return false;
  }
  rfTx += 1;
  return true;
}
