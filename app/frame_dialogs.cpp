/*
 * Carries dialog requests out of the locked part of a frame and acts on them once it is drawn.
 */
#include "app/frame_dialogs.h"

#include <mutex>
#include <utility>

#include "app/message_box.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "geo/route.h"
#include "ui/ui.h"

void FrameDialogs::take(Ui& ui) {
  wantOpen = std::exchange(ui.wantOpenFile, false);
  // The exchange stands first, so the flag is cleared even when an export is already waiting.
  if (std::exchange(ui.map.exportGpx, false) && gpxText.empty()) gpxText = route::toGpx(ui.map.route.result);
}

bool FrameDialogs::afterFrame(Core& core, Ui& ui, SDL_Window* owner) {
  if (std::exchange(wantOpen, false)) dialog.startOpen();
  // gpxText stays set while its dialog shows; the open check keeps that dialog from being started
  // again.
  if (!gpxText.empty() && !dialog.open()) dialog.startSave("route.gpx", "GPX", "gpx");
  // Read before poll, so the steps below go by the dialog this call polled.
  const bool saving = dialog.kind == FileDialog::Saving;
  std::string chosen;
  bool written = true;
  if (dialog.poll(chosen)) {
    if (saving) {
      written = writeFile(chosen, gpxText);
      if (!written) showMessage(MessageKind::Error, tr("file GPX tidak bisa ditulis"), owner);
    } else {
      std::lock_guard<std::mutex> lock(core.mutex);
      ui.openFile(chosen);
    }
  }
  // The route stays in the map: a failed or cancelled export can be repeated.
  if (saving && !dialog.open()) gpxText.clear();
  return written;
}
