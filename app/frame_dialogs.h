// The Open and Save dialogs of the frame loop. What a frame asks for (the
// open dialog, the routing mode's GPX export) is taken with Core::mutex held
// right after Ui::draw; the dialogs run after the frame without the lock,
// one at a time, polled every frame so that the window keeps drawing and
// the engine keeps ticking while one is open.
#pragma once

#include <SDL.h>

#include <string>

#include "ui/file_dialog.h"

struct Core;
struct Ui;

struct FrameDialogs {
  // With Core::mutex held, after Ui::draw: reads and clears Ui::wantOpenFile
  // and MapView::exportGpx; an export asked for while another waits is
  // dropped, and the GPX text is made now from the route as it stands.
  void take(Ui& ui);
  // After the frame, without Core::mutex: starts a dialog that was asked
  // for (an export waits for an open dialog to end), and acts on a path
  // chosen: the file is opened through Ui::openFile (taking Core::mutex) or
  // the GPX text is written there; a write that fails shows the message box
  // "file GPX tidak bisa ditulis" over owner. Returns false only then.
  bool afterFrame(Core& core, Ui& ui, SDL_Window* owner);
  // Inside the ImGui frame: the path prompt where no dialog program exists.
  void drawPrompt() { dialog.drawPrompt(); }
  // A GPX export waits for its Save dialog or is in it; "Keluar" lets the
  // dialog end first, so that an export asked for with it is not lost.
  bool savePending() const { return !gpxText.empty(); }

  FileDialog dialog;
  bool wantOpen = false;  // the open dialog is to start after this frame
  std::string gpxText;    // the route to save, while its Save dialog is wanted or open; "" none
};
