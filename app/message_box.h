// Message boxes: the text on standard error and in an SDL message box
// (caption "APRS Skelvo"), which waits for the user's OK. Without a display
// only standard error shows it.
#pragma once

#include <SDL.h>

enum class MessageKind { Information, Error };

void showMessage(MessageKind kind, const char* text, SDL_Window* owner = nullptr);
