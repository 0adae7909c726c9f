/*
 * Finds, measures and reads windows on a named X display by two routes: xdotool, run as an outside
 * program, and short Xlib connections opened and closed within one call. Window ids travel as the
 * decimal text xdotool prints and become numbers only for Xlib. Nothing is kept between calls, so
 * each one sees the display as it is then.
 */
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"

namespace {

CommandResult runXdotool(const std::string& display, const std::vector<std::string>& args) {
  // DISPLAY is set through env for the child alone, so the test's own environment does not change.
  std::vector<std::string> argv = {"env", "DISPLAY=" + display, "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, "", 30);
}

}  // namespace

std::vector<std::string> findWindows(const std::string& display, const std::vector<std::string>& search) {
  std::vector<std::string> args = {"search"};
  args.insert(args.end(), search.begin(), search.end());
  std::vector<std::string> ids;
  // The output holds standard error too, so only lines made wholly of digits are taken as ids; a
  // warning among them is dropped.
  for (const std::string& line : split(runXdotool(display, args).output, '\n'))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
  return ids;
}

std::string waitForWindow(const std::string& display, const std::vector<std::string>& search,
                          double seconds) {
  std::string found;
  waitReal(
      [&] {
        std::vector<std::string> ids = findWindows(display, search);
        if (!ids.empty()) found = ids.front();
        return !found.empty();
      },
      seconds);
  return found;
}

// Splits each line at its equals sign: "WIDTH=800" gives the key WIDTH and the value 800. A field
// whose line does not come keeps 0, so a query without usable output gives an all-zero geometry.
WindowGeometry windowGeometry(const std::string& display, const std::string& window) {
  WindowGeometry g;
  for (const std::string& line :
       split(runXdotool(display, {"getwindowgeometry", "--shell", window}).output, '\n')) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

int xdotool(const std::string& display, const std::vector<std::string>& args) {
  return runXdotool(display, args).exitCode;
}

// The window must be decimal text, because std::stoul throws on an empty string, which is what
// waitForWindow returns when nothing came.
bool askWindowToClose(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  // With format 32 Xlib takes the data as longs, even where a long has 64 bits; hence data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window, whatever events it
  // selected.
  Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
  return sent != 0;
}

Picture windowPicture(const std::string& display, const std::string& window) {
  Picture picture;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return picture;
  const Window id = std::stoul(window);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  // XGetImage on a window that is not viewable raises an X error, and Xlib's default handler ends
  // the process, so the map state is checked first.
  if (XGetWindowAttributes(x, id, &attributes) && attributes.map_state == IsViewable)
    image = XGetImage(x, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image) {
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgba.resize(4 * static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
      for (int x0 = 0; x0 < picture.width; ++x0) {
        unsigned long pixel = XGetPixel(image, x0, y);
        // Bottom row first, as the pictures read back from GL are.
        unsigned char* out = &picture.rgba[4 * ((picture.height - 1 - y) * picture.width + x0)];
        // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: the pixel
        // 0x336699 gives 0x33, 0x66 and 0x99.
        out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
        out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
        out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        out[3] = 255;
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  return picture;
}
