/*
 * Prints before opening the box, so the text is already out while the box blocks.
 */
#include "app/message_box.h"

#include <cstdio>

void showMessage(MessageKind kind, const char* text, SDL_Window* owner) {
  std::fprintf(stderr, "APRS Skelvo: %s\n", text);
  Uint32 flags = kind == MessageKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(flags, "APRS Skelvo", text, owner);
}
