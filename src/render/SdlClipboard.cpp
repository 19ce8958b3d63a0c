/*
 * Passes text between the game and the system clipboard, logging a failed write and reporting it
 * as false.
 */
#include "render/SdlClipboard.h"

#include <SDL.h>

#include "platform/core/Log.h"

namespace {

class SdlClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
      Log::Warn("clipboard: {}", SDL_GetError());
      return false;
    }
    return true;
  }
  std::string GetText() override {
    char* t = SDL_GetClipboardText();
    // SDL's buffer is copied before it is freed; null reads as empty text.
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
};

}  // namespace

std::unique_ptr<Clipboard> CreateSdlClipboard() { return std::make_unique<SdlClipboard>(); }
