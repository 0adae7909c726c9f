// The Open and Save dialogs. zenity (else kdialog) runs as a child process
// and is polled every frame, so the window keeps drawing and the engine
// keeps ticking while the dialog is open; where neither program is
// installed, a small path prompt inside the interface asks instead.
// One dialog at a time; interface thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct FileDialog {
  FileDialog() = default;
  ~FileDialog();  // a dialog still open is closed
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  // The Open dialog for layers and terrain data (GeoJSON, Shapefile, DTED
  // cells, ZIP archives of them). Nothing happens while a dialog is open.
  void startOpen();
  // The Save dialog for a file of one type: the suggested file name, the
  // type's name and its extension without the dot ("route.gpx", "GPX",
  // "gpx"). The extension is added to a chosen name that lacks it; an
  // existing file is chosen only after the dialog asked. Nothing happens
  // while a dialog is open.
  void startSave(const std::string& suggestedName, const std::string& typeName, const std::string& extension);
  bool open() const { return kind != None; }

  // The path prompt while it is shown; inside an ImGui frame.
  void drawPrompt();
  // Once per frame: true when the dialog ended with a path chosen (in path);
  // false while it is open, and when it was cancelled.
  bool poll(std::string& path);

  enum Kind { None, Opening, Saving };
  Kind kind = None;
  std::string suggested;  // Saving: the suggested file name
  std::string extension;  // Saving: added when the chosen name lacks it

  // The dialog program
  pid_t process = -1;
  int output = -1;     // read end of its standard output
  std::string chosen;  // what it printed so far

  // The prompt, where no dialog program is installed
  enum Prompt { NoPrompt, Asking, Confirming, Chosen, Cancelled };
  Prompt prompt = NoPrompt;
  char promptPath[1024] = "";

  void startProgram(const std::vector<std::string>& zenityArgs, const std::vector<std::string>& kdialogArgs);
  bool finish(std::string path, bool ok, std::string& out);
  // Saving: the path with the extension added when it lacks it.
  std::string completed(const std::string& path) const;
  void closeProgram();
};
