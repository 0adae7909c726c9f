#include "net/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/translate.h"
#include "common/util.h"

namespace {

// A pseudo-terminal pair: the port opens the terminal side by its path, the
// test plays the TNC on the controlling side.
struct Pty {
  Pty() {
    char name[256] = "";
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    closeMaster();
    if (slave >= 0) close(slave);
  }
  void closeMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  // What the port has sent so far, without waiting.
  std::string drain() {
    std::string got;
    char buffer[65536];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  // Waits (at most 10 s) until count bytes have come from the port.
  std::string take(size_t count) {
    std::string got;
    double deadline = nowSeconds() + 10;
    while (got.size() < count && nowSeconds() < deadline) {
      pollfd wait{master, POLLIN, 0};
      poll(&wait, 1, 10);
      got += drain();
    }
    return got;
  }
  int master = -1, slave = -1;
  std::string path;
};

// Reads from the port until want bytes have come (at most 10 s).
std::string readPort(SerialPort& port, size_t want) {
  std::string got;
  double deadline = nowSeconds() + 10;
  while (got.size() < want && nowSeconds() < deadline && port.read(got)) sleepMs(1);
  return got;
}

std::string allBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(SerialPort, CarriesEveryByteValueBothWaysUnchanged) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  SerialPort port;
  ASSERT_TRUE(port.open(pty.path, 9600)) << port.error;

  std::string nothing;
  EXPECT_TRUE(port.read(nothing));
  EXPECT_TRUE(nothing.empty());

  // Raw line: no echo, no CR/LF translation, no XON/XOFF, no signals.
  std::string bytes = allBytes() + allBytes();
  ASSERT_TRUE(port.write(bytes));
  std::string sent = pty.take(bytes.size());
  EXPECT_TRUE(sent == bytes) << sent.size();
  ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::string got = readPort(port, bytes.size());
  EXPECT_TRUE(got == bytes) << got.size();
  EXPECT_TRUE(pty.drain().empty());  // nothing echoed back
}

TEST(SerialPort, AHangUpClosesThePort) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.open(pty.path, 115200)) << port.error;
  close(pty.slave);  // only the port holds the terminal side now
  pty.slave = -1;
  pty.closeMaster();
  std::string out;
  EXPECT_FALSE(port.read(out));
  EXPECT_EQ(port.error, tr("serial terputus"));
  EXPECT_EQ(port.handle, -1);
  port.error = "kept";
  EXPECT_FALSE(port.read(out));
  EXPECT_EQ(port.error, "kept");
  EXPECT_FALSE(port.write("x"));
}

TEST(SerialPort, ReportsWhatFailedOnOpen) {
  Pty pty;
  struct Case {
    std::string name;
    int baud;
    std::string error;
  } cases[] = {
      {"/dev/no-such-tty", 9600, std::string(tr("tidak bisa buka ")) + "/dev/no-such-tty"},
      {"/dev/null", 9600, std::string(tr("konfigurasi ")) + "/dev/null" + tr(" gagal")},
      {pty.path, 12345, std::string(tr("konfigurasi ")) + pty.path + tr(" gagal")},
  };
  for (const Case& c : cases) {
    SerialPort port;
    EXPECT_FALSE(port.open(c.name, c.baud));
    EXPECT_EQ(port.error, c.error);
    EXPECT_EQ(port.handle, -1);
  }
}

TEST(SerialPort, AnOpenClosesTheEarlierPortFirstEvenWhenItFails) {
  Pty first;
  SerialPort port;
  ASSERT_TRUE(port.open(first.path, 9600));
  close(first.slave);
  first.slave = -1;
  EXPECT_FALSE(port.open("/dev/no-such-tty", 9600));
  EXPECT_EQ(port.handle, -1);
  // The first terminal side has no user left: its controlling side reads EIO.
  char byte;
  EXPECT_EQ(read(first.master, &byte, 1), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(port.open("/dev/null", 9600));  // a second failure replaces the text
  EXPECT_EQ(port.error, std::string(tr("konfigurasi ")) + "/dev/null" + tr(" gagal"));
}

TEST(SerialPort, ASecondOpenOfTheSameDeviceIsRefused) {
  // Exclusive terminals do not hold against root, so as root the check runs
  // in a child that has given the terminal to "nobody" and become it.
  Pty pty;
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(fchown(pty.slave, 65534, 65534), 0);
  }
  pid_t child = fork();
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    SerialPort first, second;
    if (!first.open(pty.path, 9600)) _exit(3);
    if (second.open(pty.path, 9600)) _exit(4);
    _exit(second.error == std::string(tr("tidak bisa buka ")) + pty.path ? 0 : 5);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 no user switch, 3 first open, 4 second open, 5 text";
}

TEST(SerialPort, AFrameThatCannotLeaveInTimeIsFinishedLaterNeverCut) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.open(pty.path, 9600)) << port.error;

  // The TNC reads nothing: a large frame goes partly, its rest waits.
  std::string frame(1 << 20, '\0');
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(port.write(frame));
  ASSERT_FALSE(port.rest.empty());
  // While it waits, no other frame is started.
  EXPECT_FALSE(port.write("second"));

  // Reads send the rest on as the TNC drains the line.
  std::string sent, in;
  double deadline = nowSeconds() + 20;
  while (sent.size() < frame.size() && nowSeconds() < deadline) {
    sent += pty.drain();
    ASSERT_TRUE(port.read(in));
  }
  EXPECT_TRUE(sent == frame) << sent.size();
  EXPECT_TRUE(port.rest.empty());
  EXPECT_TRUE(port.write("second"));
  EXPECT_EQ(pty.take(6), "second");
}

TEST(SerialPort, AFrameIsDroppedWholeWhenTheLineStaysStopped) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.open(pty.path, 9600)) << port.error;
  // Output suspended on the terminal side: not a byte can leave.
  ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
  EXPECT_FALSE(port.write("frame"));
  EXPECT_TRUE(port.rest.empty());
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  // The dropped frame never follows: the next bytes are the next frame's.
  EXPECT_TRUE(port.write("next"));
  EXPECT_EQ(pty.take(4), "next");
}

}  // namespace
