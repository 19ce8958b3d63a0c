// Feeds arbitrary preference writes (keys, texts, integers, floats, deletes) to the game's
// preferences over real files: settings to prefs.db, the keys that stand for game state to
// save.db's table. Each key reads back as it was last written, and the state keys written
// with a save read back from the file exactly.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "state/GamePrefs.h"

namespace {

struct Files {
  Files() {
    dir = std::filesystem::temp_directory_path() / ("legions-fuzz-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    save = SaveStore::Open(dir + "/save.db");
    file = PrefStore::Open(dir + "/prefs.db");
  }
  std::string dir;
  std::unique_ptr<SaveStore> save;
  std::unique_ptr<PrefStore> file;
};

// Reads a length-prefixed piece of the input.
std::string Piece(const std::uint8_t*& p, const std::uint8_t* end) {
  if (p == end) return {};
  // The length byte is stepped over before what is left is measured.
  const std::size_t wanted = *p++ % 32;
  std::size_t n = std::min<std::size_t>(wanted, static_cast<std::size_t>(end - p));
  std::string s(reinterpret_cast<const char*>(p), n);
  p += n;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Files files;
  GamePrefs prefs(*files.file);
  prefs.DeleteAll();
  std::map<std::string, PrefValue> model;
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  // Some keys are settings, most are not: both stores are reached.
  static const char* kKeys[] = {"Name", "audio", "battleSpeed", "day", "reward次数", "5807396", "待入背包物品"};
  while (p < end) {
    const std::uint8_t op = *p++;
    std::string key = (op & 8) ? Piece(p, end) : kKeys[(op >> 4) % 7];
    switch (op % 4) {
      case 0: {
        std::string v = Piece(p, end);
        prefs.SetString(key, v);
        model[key] = v;
        break;
      }
      case 1: {
        int v = 0;
        if (end - p >= 4) std::memcpy(&v, p, 4), p += 4;
        prefs.SetInt(key, v);
        model[key] = static_cast<std::int64_t>(v);
        break;
      }
      case 2: {
        float v = 0;
        if (end - p >= 4) std::memcpy(&v, p, 4), p += 4;
        prefs.SetFloat(key, v);
        if (std::isfinite(v)) model[key] = static_cast<double>(v);  // refused otherwise: the key keeps its value
        break;
      }
      default:
        prefs.DeleteKey(key);
        model.erase(key);
    }
  }
  // NaN never equals itself: compare what both hold as text.
  auto same = [](const PrefMap& a, const std::map<std::string, PrefValue>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : b) {
      auto it = a.find(k);
      if (it == a.end() || PrefValueJson(it->second) != PrefValueJson(v) || it->second.index() != v.index())
        return false;
    }
    return true;
  };
  if (!same(prefs.Values(), model)) std::abort();
  files.file->Flush();
  if (!files.save->WriteAll({}, &prefs.StateValues())) std::abort();
  std::optional<PrefMap> kept = files.save->GetPrefs();
  if (!kept) std::abort();
  std::map<std::string, PrefValue> state;
  for (const auto& [k, v] : model)
    if (!GamePrefs::IsSetting(k)) state[k] = v;
  if (!same(*kept, state)) std::abort();
  return 0;
}
