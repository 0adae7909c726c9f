// A long list of text lines wrapped at the window's edge and drawn through
// ImGui's list clipper: the packet log and the engine console. Each line is
// broken into rows at the wrap width and every row is one clipper item, so a
// frame draws only the rows in view and measures only the lines that
// arrived since the last frame (all of them again when the width or the
// font changes).
//
// The lines come from a store that grows at its end and drops from its
// front, a std::deque whose elements keep their addresses while they stay:
// an element's address tells which line it is from frame to frame. Interface
// thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct WrappedRows {
  struct Line {
    const void* key = nullptr;  // the store element's address
    std::string text;           // as shown
    ImU32 color = 0;
    int rows = 1;  // at the measured width
  };

  // What a line of the store shows.
  using Describe = std::function<void(size_t index, Line& line)>;

  // Brings the lines in step with a store of count elements, element(i)
  // giving element i's address.
  void update(size_t count, const std::function<const void*(size_t)>& element, const Describe& describe);

  // Draws the visible rows at the cursor of the current window, wrapped at
  // its right edge, and scrolls to the end when the view was within 4
  // pixels of it, so that new lines stay in view unless the user scrolled up.
  void draw();

  // A store held in a std::deque.
  template <class T>
  void draw(const std::deque<T>& store, const Describe& describe) {
    update(
        store.size(), [&](size_t i) -> const void* { return &store[i]; }, describe);
    draw();
  }

  std::deque<Line> lines;  // the store's lines, oldest first
  float width = -1;        // wrap width the rows were counted for
  float fontSize = 0;      // and font size

 private:
  void measure(Line& line) const;
  std::vector<int> firstRows;  // row index of each line's first row; one more: the total
  int droppedRows = 0;         // rows of the lines that left the front since the last draw
};

// The rows text breaks into at width pixels with the current font, the way
// ImGui wraps text: at word ends where it can, blanks at the start of a row
// skipped, at least one character per row. An empty text is one empty row.
std::vector<std::string_view> wrapRows(std::string_view text, float width);
