// Feeds arbitrary text to the script grammar. A script that reads must read the same again
// from the commands' own texts, line by line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<Script> script = Script::Parse(text, "fuzz", error);
  if (script.has_value() == !error.empty()) std::abort();
  if (!script) return 0;
  for (const ScriptCommand& c : script->commands) {
    std::string again;
    std::optional<Script> one = Script::Parse(c.text + "\n", "fuzz", again);
    if (!one || one->commands.size() != 1) std::abort();
    if (one->commands[0].verb != c.verb || one->commands[0].args != c.args) std::abort();
  }
  return 0;
}
