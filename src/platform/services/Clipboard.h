// The system clipboard, for text. The window's presenter supplies the system's own; headless
// runs keep the text in memory, so tests can read what the game copied.
#pragma once

#include <string>

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool SetText(const std::string& text) = 0;  // false when the system refused it
  virtual std::string GetText() = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override {
    text_ = text;
    return true;
  }
  std::string GetText() override { return text_; }

 private:
  std::string text_;
};
