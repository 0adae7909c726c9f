/*
 * A start method records in kind, suggested and extension what is being asked, then startProgram
 * leaves either a child process with a pipe to read or the prompt in Asking. From then on poll
 * advances whichever of the two is active, while drawPrompt only moves the prompt state for poll
 * to pick up. Both routes end in finish, which completes the path and resets all shared state
 * through closeProgram. A dialog counts as open from the moment kind is set until that reset.
 */
#include "ui/file_dialog.h"

#include <fcntl.h>
#include <imgui.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <span>

#include "common/translate.h"
#include "common/util.h"
#include "ui/platform.h"
#include "widgets/widgets.h"

namespace {

// What the Open dialog offers.
constexpr const char* kOpenTypeName = "GeoJSON / Shapefile / DTED";
constexpr const char* kOpenExtensions[] = {"geojson", "json", "shp", "zip", "dt0", "dt1", "dt2"};
constexpr const char* kAllFiles = "All files";

// File-name patterns of the extensions in lower and upper case, since the
// dialogs match patterns by case ("N45.DT1" as often as "n45.dt1").
std::string patterns(std::span<const char* const> extensions) {
  // {"shp", "zip"} gives "*.shp *.SHP *.zip *.ZIP"; a mixed-case ending such as ".Shp" matches
  // neither form.
  std::string out;
  for (const char* extension : extensions) {
    if (!out.empty()) out += ' ';
    out += std::string("*.") + extension + " *." + toUpper(extension);
  }
  return out;
}

bool endsWithExtension(const std::string& path, const std::string& extension) {
  std::string end = "." + extension;
  // The strict comparison keeps the substr start in range and means a bare ".gpx" does not count
  // as having the extension.
  return path.size() > end.size() && toUpper(path.substr(path.size() - end.size())) == toUpper(end);
}

}  // namespace

FileDialog::~FileDialog() { closeProgram(); }

std::string FileDialog::completed(const std::string& path) const {
  // With extension "gpx", "route.GPX" stays as it is, while "route.txt" becomes "route.txt.gpx".
  if (kind != Saving || endsWithExtension(path, extension)) return path;
  return path + "." + extension;
}

void FileDialog::startOpen() {
  if (open()) return;
  kind = Opening;
  // The prompt starts out with suggested, so a name left from an earlier save would show up in the
  // Open prompt.
  suggested.clear();
  extension.clear();
  std::string offered = patterns(kOpenExtensions);
  // The two programs want opposite orders: zenity takes "name | patterns", kdialog "patterns|name"
  // with a newline between filters.
  startProgram({"--file-selection", std::string("--file-filter=") + kOpenTypeName + " | " + offered,
                std::string("--file-filter=") + kAllFiles + " | *"},
               {"--getopenfilename", ".", offered + "|" + kOpenTypeName + "\n*|" + kAllFiles});
}

void FileDialog::startSave(const std::string& suggestedName, const std::string& typeName,
                           const std::string& fileExtension) {
  if (open()) return;
  kind = Saving;
  suggested = suggestedName;
  extension = fileExtension;
  const char* one[] = {fileExtension.c_str()};
  std::string offered = patterns(one);
  startProgram({"--file-selection", "--save", "--confirm-overwrite", "--filename=" + suggestedName,
                "--file-filter=" + typeName + " | " + offered},
               {"--getsavefilename", suggestedName, offered + "|" + typeName});
}

void FileDialog::startProgram(const std::vector<std::string>& zenityArgs,
                              const std::vector<std::string>& kdialogArgs) {
  chosen.clear();
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) == 0) {
    process = startDesktopProgram("zenity", zenityArgs, pipeEnds[1]);
    if (process < 0) process = startDesktopProgram("kdialog", kdialogArgs, pipeEnds[1]);
    // The child holds its own copy of the write end; while this one stayed open, read could never
    // report end of file.
    close(pipeEnds[1]);
    if (process < 0) {
      close(pipeEnds[0]);
    } else {
      output = pipeEnds[0];
      // Without O_NONBLOCK, drain in poll would stall the frame until the program wrote something.
      fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
      return;
    }
  }
  // Reached when the pipe cannot be made or neither program starts. process is negative here, so
  // poll follows prompt alone.
  prompt = Asking;
  std::snprintf(promptPath, sizeof promptPath, "%s", suggested.c_str());
}

void FileDialog::drawPrompt() {
  if (prompt != Asking && prompt != Confirming) return;
  const float fontSize = ImGui::GetFontSize();
  placeNextWindow(34 * fontSize, 9 * fontSize);
  bool keepOpen = true;
  if (ImGui::Begin(trId(kind == Saving ? "Simpan file" : "Buka file", "file dialog").c_str(), &keepOpen,
                   ImGuiWindowFlags_NoCollapse)) {
    keepWindowInViewport();
    bool entered = labeledInputText(tr("Nama file"), promptPath, sizeof promptPath,
                                    ImGuiInputTextFlags_EnterReturnsTrue);
    // A confirmation holds for one name only, so any edit withdraws it and the next OK checks the
    // new name.
    if (ImGui::IsItemEdited()) prompt = Asking;
    if (prompt == Confirming) {
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(tr("File ini sudah ada. Tekan OK sekali lagi untuk menimpanya."));
      ImGui::PopTextWrapPos();
    }
    if ((ImGui::Button("OK") || entered) && promptPath[0]) {
      std::error_code error;
      // The completed name is tested: typing "route" asks about "route.gpx". With the error_code
      // form a failed check throws nothing and counts as not existing.
      bool exists = std::filesystem::exists(completed(promptPath), error);
      if (kind == Saving && exists && prompt != Confirming)
        prompt = Confirming;
      else
        prompt = Chosen;
    }
    sameLineIfButtonFits(tr("Batal"));
    if (ImGui::Button(tr("Batal"))) keepOpen = false;
  }
  ImGui::End();
  // Comes last, so closing the window wins over an OK in the same frame.
  if (!keepOpen) prompt = Cancelled;
}

bool FileDialog::poll(std::string& path) {
  if (kind == None) return false;
  if (prompt == Chosen) return finish(promptPath, true, path);
  if (prompt == Cancelled) return finish("", false, path);
  if (prompt != NoPrompt || process < 0) return false;

  char buffer[512];
  auto drain = [&] {
    ssize_t got;
    while ((got = read(output, buffer, sizeof buffer)) > 0) chosen.append(buffer, static_cast<size_t>(got));
  };
  drain();
  int status = 0;
  pid_t done = waitpid(process, &status, WNOHANG);
  // 0 means still running, and an interrupted call is tried again next frame. Any other failure
  // goes on as an ended dialog with ok false.
  if (done == 0 || (done < 0 && errno == EINTR)) return false;
  // The child is reaped and its id may be reused, so closeProgram must not signal or wait for it.
  process = -1;
  drain();  // what it wrote just before it ended
  if (!chosen.empty() && chosen.back() == '\n') chosen.pop_back();
  bool ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return finish(chosen, ok, path);
}

// choice is a copy because poll passes chosen or promptPath, and closeProgram empties both.
bool FileDialog::finish(std::string choice, bool ok, std::string& out) {
  bool chosenOne = ok && !choice.empty();
  // Must precede closeProgram: completed depends on kind, which is None afterwards. out stays
  // untouched when nothing was chosen.
  if (chosenOne) out = completed(choice);
  closeProgram();
  return chosenOne;
}

void FileDialog::closeProgram() {
  if (process > 0) {
    // The negative id signals the whole process group, and the wait below reaps the child so that
    // no zombie remains.
    kill(-process, SIGKILL);
    while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  process = -1;
  if (output >= 0) close(output);
  output = -1;
  chosen.clear();
  prompt = NoPrompt;
  promptPath[0] = '\0';
  kind = None;
}
