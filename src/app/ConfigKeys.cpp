// The one table of configuration keys. A key that is not declared here is refused when a
// file holds it, and so is a value of the wrong type or out of the declared range.
//
// To add a key: add one line below, in its section, with
//   ConfigKey::Int(key, default, min, max, meaning)
//   ConfigKey::Float(key, default, min, max, meaning[, above = true when min itself is not allowed])
//   ConfigKey::Bool(key, default, meaning)
//   ConfigKey::Text(key, default, meaning)
// then write it, with its default and a comment saying what it does, into config/game.toml
// and tests/support/test-config.toml (ConfigTest checks that both files hold every key and
// nothing else). Read it where it is needed with config.GetInt / GetFloat / GetBool /
// GetString: a declared key always has a value, the file's or the default here.
#include "app/ConfigKeys.h"

#include <cstdlib>
#include <limits>

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

}  // namespace

const ConfigSchema& GameConfigKeys() {
  static const ConfigSchema keys = {
      ConfigKey::Int("new_game.money", 10000, 0, kIntMax, "silver of a new game"),
      ConfigKey::Int("new_game.gem", 100, 0, kIntMax, "gems of a new game"),
      ConfigKey::Int("new_game.level_team", 1, 1, 100, "team level of a new game"),
      ConfigKey::Int("new_game.vip", 0, 0, 20, "VIP level of a new game"),

      ConfigKey::Int("window.width", 1600, 320, 16384, "width of the window at start, in pixels"),
      ConfigKey::Int("window.height", 900, 240, 16384, "height of the window at start, in pixels"),
      ConfigKey::Bool("window.fullscreen", false, "start in full screen"),
      ConfigKey::Bool("window.vsync", true, "wait for the display at each frame where the driver can"),
      ConfigKey::Int("window.max_fps", 0, 0, 1000, "frames a second at most; 0: the display's refresh rate"),

      ConfigKey::Bool("developer.developer_keys", false, "the developer keys on the main screen (D clears the preferences, A fills the bag with chests)"),

      ConfigKey::Float("headless.step", 1.0 / 60.0, 0, 1, "game time of one headless frame, in seconds", true),

      ConfigKey::Text("leaderboard.host", "127.0.0.1", "address of the leaderboard server; empty: no leaderboard"),
      ConfigKey::Int("leaderboard.port", 10001, 1, 65535, "TCP port of the leaderboard server"),
      ConfigKey::Bool("leaderboard.tls", false,
                      "connect with TLS (the server's TLS port), trusting the system's certificate authorities"),
      ConfigKey::Text("leaderboard.tls_pin", "",
                      "the leaderboard server's TLS key (64 hex digits, legions-server --print-tls-pin); set: TLS "
                      "to a server showing that key only"),

      ConfigKey::Text("account.host", "",
                      "address of the sign-in and compliance service (legions-server); empty: no sign-in"),
      ConfigKey::Int("account.port", 10001, 1, 65535, "TCP port of the sign-in service"),
      ConfigKey::Text("account.client_id", "legions", "the game's client identifier at the sign-in service"),
      ConfigKey::Text("account.client_token", "", "the game's client secret at the sign-in service (40 letters and digits); empty: none"),
      ConfigKey::Text("account.region", "CN", "the region given to the sign-in service"),
      ConfigKey::Int("account.timeout_ms", 10000, 100, 120000,
                     "a sign-in request unanswered this long fails as if the service were down, in milliseconds"),
      ConfigKey::Text("account.server_key", "",
                      "the sign-in server's public key (64 hex digits) that passwords are sealed to; empty: asked for"),
      ConfigKey::Bool("account.tls", false,
                      "connect to the sign-in service with TLS, trusting the system's certificate authorities"),
      ConfigKey::Text("account.tls_pin", "",
                      "the sign-in server's TLS key (64 hex digits, legions-server --print-tls-pin); set: TLS to a "
                      "server showing that key only"),
      ConfigKey::Int("account.cloud_interval_seconds", 60, 1, 86400,
                     "the cloud copy of the save (when the player opted in) is sent at most this often, in seconds"),
      ConfigKey::Int("account.cloud_quit_wait_ms", 5000, 0, 60000,
                     "how long quitting waits for the last cloud copy to be kept, in milliseconds"),

      ConfigKey::Text("rewards.date_url", "https://example.com/",
                      "web server whose HTTP Date header is the day of the video limit; empty: no date"),
      ConfigKey::Int("rewards.date_timeout_ms", 3000, 100, 60000, "time-out of the date request, in milliseconds"),

      ConfigKey::Text("rewarded_video.app_id", "legions", "application identifier given to the video service"),
      ConfigKey::Text("rewarded_video.unit_id", "legions-reward", "rewarded-video unit identifier"),
      ConfigKey::Text("rewarded_video.app_name", "群雄军团", "application name given to the video service"),
      ConfigKey::Float("rewarded_video.length_seconds", 15, 0, 600, "playing time of one video, in seconds", true),
      ConfigKey::Float("rewarded_video.skip_after_seconds", 5, 0, 600, "seconds before the skip button shows"),
      ConfigKey::Float("rewarded_video.load_seconds", 1, 0, 60, "time a video takes to load, in seconds"),
      ConfigKey::Text("rewarded_video.failure", "",
                      "a step that fails on purpose: \"\", \"load\", \"fill\", \"render\", \"show\" or \"play\""),

      ConfigKey::Text("gift_codes.gems_50", "5807396", "gift code that pays 50 gems"),
      ConfigKey::Text("gift_codes.gems_100", "9160847", "gift code that pays 100 gems"),
      ConfigKey::Text("gift_codes.reviewer", "青松岭", "gift code of the reviewer package (team level 100, VIP 20)"),
      ConfigKey::Text("gift_codes.gems_1000", "春风十里", "gift code that pays 1000 gems"),
      ConfigKey::Text("gift_codes.ad_free", "bkfr790268", "gift code that pays videos at once, without playing them"),
      ConfigKey::Text("gift_codes.chat_group", "10001000", "the players' chat group number that the gift page copies"),

      ConfigKey::Text("audio.sound_dir", "assets/sounds", "folder of the sound files, relative to the installation"),
  };
  return keys;
}

std::string UserConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is invalid by definition and is ignored.
  if (xdg && *xdg == '/') return std::string(xdg) + "/legions/game.toml";
  if (home && *home) return std::string(home) + "/.config/legions/game.toml";
  return {};
}
