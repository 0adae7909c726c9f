// The interface's own widgets: thin layers over Dear ImGui that lay a
// control out by the width it has this frame. A label stays beside its
// control while both fit and wraps above it otherwise; an item joins the
// current line only while it still fits. Every fit test compares with the
// right edge of the content region (cursor x + available width), so scroll
// bars, child regions and indentation count, and equality fits.
//
// Labels follow ImGui's rules: the text after "##" is not shown. Every
// labelled control takes the identity "###" + its whole label in both
// layouts, so an edit in progress or an open combo survives a switch
// between them. Interface thread, inside an ImGui frame; no state is kept
// between calls.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>

// Measuring
// Width of an auto-sized button with this label.
float buttonWidth(const char* label);
// Width of a checkbox with its label.
float checkboxWidth(const char* label);
// Width of textCheckbox with this text on one line.
float textCheckboxWidth(const std::string& text);

// Placing on the line
// Puts the next item on the current line with the given spacing (negative:
// the style's ItemSpacing.x) when width still fits after the last item.
void sameLineIfFits(float width, float spacing = -1);
// sameLineIfFits for the button with this label.
void sameLineIfButtonFits(const char* label);
// "(?)" in dim text after the last item when it fits, else on a new line;
// hovering it shows text as a tooltip.
void helpMarker(const char* text);

// The label rule of the labelled controls: draws the label above the next
// control when it does not fit beside it, sets the next item width and
// returns the label the control is to be drawn with.
std::string layoutLabel(const char* label);

// The labelled controls: each returns what its ImGui widget returns. Sliders
// clamp what ctrl+click typing enters as well.
bool labeledInputText(const char* label, char* buffer, size_t size, ImGuiInputTextFlags flags = 0);
bool labeledInputInt(const char* label, int* value, int step = 0);
bool labeledInputDouble(const char* label, double* value, double step, double fastStep, const char* format);
bool labeledSliderInt(const char* label, int* value, int minimum, int maximum, const char* format = "%d");
bool labeledSliderFloat(const char* label, float* value, float minimum, float maximum,
                        const char* format = "%.3f");
bool labeledCombo(const char* label, int* index, const char* const items[], int count);
// The caller draws the items and calls ImGui::EndCombo when this returns true.
bool labeledBeginCombo(const char* label, const char* preview, ImGuiComboFlags flags = 0);
// A checkbox whose label wraps beside the box when it does not fit; a click
// on the wrapped text toggles the box as the label would.
bool labeledCheckbox(const char* label, bool* value);
// A checkbox beside text shown as it stands, "##" and all (a file name):
// id is the box's own identity. The text wraps beside the box, and a click
// on it toggles the box as a label would.
bool textCheckbox(const char* id, const std::string& text, bool* value);

// TCP ports. A port field takes only 1 to 65535: anything typed outside is
// held at the nearer end, so no number wraps round to another port.
inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;
bool labeledInputPort(const char* label, int* port);

// A text setting edited in a 256-byte buffer: longer text is cut to at most
// 255 bytes, never inside a UTF-8 character. True when it changed.
bool inputString(const char* label, std::string* text, ImGuiInputTextFlags flags = 0);

// A row of tab buttons that wraps where the pane is narrow. An empty name
// hides its tab and keeps the indices of the others; the selected tab is
// underlined in the accent colour. A click selects that index.
void tabBar(const char* id, std::span<const char* const> names, int* selected);

// A row of colour swatches that wraps where narrow; the selected one is
// outlined in white. True (and index set) when one was clicked.
bool paletteSwatches(const char* id, std::span<const uint32_t> colors, int* index);

// Text in a packed colour, wrapped where a wrap position is pushed.
void coloredText(ImU32 color, const std::string& text);

// Red, green and blue multiplied by factor (each clamped to 0..1), alpha kept.
ImU32 scaleColor(ImU32 color, float factor);

// Windows
// Before a floating window: sized (width, height) on first use, at most 96 %
// of the work area, centred, and never larger than the work area.
void placeNextWindow(float width, float height);
// Right after Begin: pushes the window back inside the work area; one larger
// than the area keeps its left or top edge on the area's edge.
void keepWindowInViewport();
// Before a scrolling window's content: its view is at the end or within 4
// pixels of it. A log that follows its end asks this, draws, and scrolls to
// the end when it was true, so new lines stay in view unless the user
// scrolled up.
bool scrolledToEnd();
