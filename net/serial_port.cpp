#include "net/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/translate.h"
#include "net/sockets.h"

namespace {

// The termios speed for a baud rate; B0 when the rate is not a standard one.
speed_t speedFor(int baud) {
  static const struct {
    int baud;
    speed_t speed;
  } rates[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
               {150, B150},         {200, B200},         {300, B300},         {600, B600},
               {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
               {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
               {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
               {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
               {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
               {3500000, B3500000}, {4000000, B4000000}};
  for (const auto& rate : rates)
    if (rate.baud == baud) return rate.speed;
  return B0;
}

// Raw 8N1, no flow control, receiver on, modem lines ignored. VMIN 1 with a
// non-blocking descriptor makes an empty read fail with EAGAIN, so that a
// read of 0 bytes only ever means a hang-up.
bool configure(int fd, int baud) {
  speed_t speed = speedFor(baud);
  termios settings{};
  if (speed == B0 || tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

enum class Sent { all, waiting, failed };

// Writes the queued rest until it is gone or deadlineMs has passed.
Sent sendRest(SerialPort& port, int64_t deadlineMs) {
  while (port.restOffset < port.rest.size()) {
    ssize_t n = ::write(port.handle, port.rest.data() + port.restOffset, port.rest.size() - port.restOffset);
    if (n > 0) {
      port.restOffset += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      port.rest.clear();
      port.restOffset = 0;
      return Sent::failed;
    }
    int64_t left = deadlineMs - net::monotonicMs();
    if (left <= 0) return Sent::waiting;
    pollfd wait{port.handle, POLLOUT, 0};
    ::poll(&wait, 1, static_cast<int>(left));
  }
  port.rest.clear();
  port.restOffset = 0;
  return Sent::all;
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& name, int baud) {
  close();
  int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::string(tr("tidak bisa buka ")) + name;
    return false;
  }
  if (ioctl(fd, TIOCEXCL) != 0 || !configure(fd, baud)) {
    error = std::string(tr("konfigurasi ")) + name + tr(" gagal");
    ::close(fd);
    return false;
  }
  // Held asserted, not used for handshake; a pseudo-terminal has neither line.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  handle = fd;
  return true;
}

bool SerialPort::read(std::string& out) {
  if (handle < 0) return false;
  sendRest(*this, 0);
  char buffer[kSerialReadChunk];
  for (;;) {
    ssize_t n = ::read(handle, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // End of file after a hang-up, EIO, ENXIO or any other failure.
    error = tr("serial terputus");
    close();
    return false;
  }
}

bool SerialPort::write(const std::string& bytes) {
  if (handle < 0) return false;
  int64_t deadline = net::monotonicMs() + kSerialWriteWaitMs;
  if (sendRest(*this, deadline) != Sent::all) return false;
  if (bytes.empty()) return true;
  rest = bytes;
  Sent sent = sendRest(*this, deadline);
  if (sent == Sent::waiting && restOffset == 0) {
    // Not a byte of it left: drop it whole rather than start it later.
    rest.clear();
    return false;
  }
  return sent != Sent::failed;
}

void SerialPort::close() {
  if (handle >= 0) ::close(handle);
  handle = -1;
  rest.clear();
  restOffset = 0;
}
