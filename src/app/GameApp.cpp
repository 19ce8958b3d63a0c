#include "app/GameApp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/ConfigKeys.h"
#include "app/Script.h"
#include "app/WindowFile.h"
#include "battle/ReplayStore.h"
#include "battle/TrialArmy.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/TlsPin.h"
#include "render/FontCoverage.h"
#include "render/Meshes.h"
#include "render/Presenter.h"
#include "render/SdlClipboard.h"
#include "screens/Screens.h"
#include "shell/SettingsCtl.h"
#include "state/CloudRestore.h"
#include "state/DataManager.h"
#include "state/GamePrefs.h"

namespace fs = std::filesystem;

namespace {

// Set from the signal handler; nothing else may happen there.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int sig) { gStopSignal = sig; }

// Frame times above this are a stall (a dragged window, a debugger), not game time.
constexpr float kMaxFrameTime = 0.1f;
// The preference that remembers the battle speed (1, 2 or 4).
constexpr const char* kSpeedPref = "battleSpeed";

std::string ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The folder a relative resource path in the config is read against: the tree the config
// came from (config/game.toml sits one below the game's root), then the installation and
// the sources.
std::string ResolveResourceDir(const std::string& rel, const std::string& configPath) {
  if (rel.empty()) return {};
  fs::path p(rel);
  if (p.is_absolute()) return rel;
  std::vector<fs::path> roots;
  if (!configPath.empty()) roots.push_back(fs::absolute(configPath).parent_path().parent_path());
  if (auto exe = ExecutableDir(); !exe.empty()) {
    roots.push_back(fs::path(exe).parent_path());
    roots.push_back(fs::path(exe).parent_path() / "share/legions");
  }
  roots.emplace_back(LEGIONS_SOURCE_DIR);
  std::error_code ec;
  for (auto& root : roots)
    if (fs::is_directory(root / p, ec)) return (root / p).string();
  return (roots.back() / p).string();
}

}  // namespace

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  if (started_) Quit();
  writer_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void GameApp::InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // A second Ctrl-C while the quit save runs ends the program the ordinary way.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // The terminal that started the game was closed: the player is gone, the progress stays.
  sigaction(SIGHUP, &sa, nullptr);
}

bool GameApp::QuitRequested() const { return quitRequested_ || gStopSignal != 0; }

bool GameApp::Fail(int code, const std::string& message) {
  std::cerr << "legions: " << message << "\n";
  startFailure_ = code;
  return false;
}

bool GameApp::ResolveDataDir() {
  std::string dir = options_.dataDir;
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is invalid by definition and is ignored.
    if (xdg && *xdg == '/')
      dir = std::string(xdg) + "/legions";
    else if (home && *home)
      dir = std::string(home) + "/.local/share/legions";
    else
      return Fail(2, "cannot find a place for the saves: neither XDG_DATA_HOME nor HOME is set; use --data-dir DIR");
  }
  std::error_code ec;
  fs::path p(dir);
  if (fs::exists(p, ec)) {
    if (!fs::is_directory(p, ec)) return Fail(2, "data directory " + dir + " exists but is not a directory");
  } else {
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    // Saves and preferences are the player's own: nobody else needs to read them.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return Fail(2, "cannot create data directory " + dir + ": " + std::strerror(errno));
  }
  dataDir_ = dir;
  return true;
}

// Two copies on one data folder would each save over the other's progress. The lock goes
// with the process, however it ends.
bool GameApp::LockDataDir() {
  const std::string path = dataDir_ + "/legions.lock";
  lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder that cannot be written (a read-only mount, another user's folder) still plays
  // its saved game, unsaved: a lock file already there locks as well opened for reading, and
  // without one no copy of the game can write there to be kept apart from.
  if (lockFd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    const int err = errno;
    lockFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd_ < 0) {
      Log::Warn("cannot create {} ({}): the folder cannot be written, so the game plays unlocked and unsaved", path,
                std::strerror(err));
      return true;
    }
  }
  if (lockFd_ < 0) return Fail(2, "cannot create " + path + ": " + std::strerror(errno));
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  const int err = errno;
  ::close(lockFd_);
  lockFd_ = -1;
  if (err == EWOULDBLOCK)
    return Fail(3, "the game is already running with the saves in " + dataDir_ +
                       "; close it first (or use --data-dir DIR for another set of saves)");
  return Fail(2, "cannot lock " + path + ": " + std::strerror(err));
}

bool GameApp::LoadConfig() {
  std::string path = options_.configPath;
  const bool chosen = !path.empty();
  if (path.empty()) {
    std::vector<std::string> candidates{"config/game.toml"};
    if (auto exe = ExecutableDir(); !exe.empty()) {
      candidates.push_back(exe + "/../config/game.toml");
      // Installed: <prefix>/bin/legions and <prefix>/share/legions/config/game.toml.
      candidates.push_back(exe + "/../share/legions/config/game.toml");
    }
    candidates.push_back(std::string(LEGIONS_SOURCE_DIR) + "/config/game.toml");
    for (auto& c : candidates)
      if (IsFile(c)) {
        path = c;
        break;
      }
  } else if (!IsFile(path)) {
    return Fail(2, "config file " + path + " does not exist or is not a file");
  }
  const ConfigSchema& keys = GameConfigKeys();
  if (path.empty()) {
    Log::Warn("no config/game.toml found; playing with the built-in defaults");
    config_ = Config::FromString("");
  } else {
    config_ = Config::Load(path);
    if (!config_.error().empty()) return Fail(2, "bad config file " + path + ": " + config_.error());
    if (auto problems = config_.Check(keys); !problems.empty()) return FailConfig(problems);
  }
  // The player's own file changes the shipped one key by key; a file named with --config is
  // the whole configuration.
  std::string user = options_.userConfigPath ? *options_.userConfigPath : (chosen ? std::string() : UserConfigPath());
  if (!user.empty() && fs::exists(user)) {
    Config mine = Config::Load(user);
    if (!mine.error().empty()) return Fail(2, "bad config file " + user + ": " + mine.error());
    if (auto problems = mine.Check(keys); !problems.empty()) return FailConfig(problems);
    config_.Overlay(mine);
    Log::Info("config: {} over {}", user, path.empty() ? std::string("the built-in defaults") : path);
  }
  config_.FillDefaults(keys);
  options_.configPath = path;
  fixedStep_ = options_.fixedStep ? *options_.fixedStep : config_.GetFloat("headless.step", 1.0f / 60.0f);
  return true;
}

bool GameApp::LoadContent() {
  std::vector<std::string> candidates;
  if (!options_.configPath.empty()) candidates.push_back(ContentPathBeside(options_.configPath));
  candidates.emplace_back("config/content.toml");
  if (auto exe = ExecutableDir(); !exe.empty()) {
    candidates.push_back(exe + "/../config/content.toml");
    candidates.push_back(exe + "/../share/legions/config/content.toml");
  }
  candidates.push_back(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml");
  std::string path;
  for (auto& c : candidates)
    if (IsFile(c)) {
      path = c;
      break;
    }
  // The content is the game itself: there are no built-in defaults to play with.
  if (path.empty()) return Fail(2, "no content file found (config/content.toml beside the config or the installation)");
  std::vector<std::string> problems;
  content_ = Content::Load(path, problems);
  // A misspelt model would draw as the marker box; the recipes are the renderer's, so the
  // names are checked here, where both are known.
  const MeshLibrary models;
  for (const auto& [where, model] : content_.ModelNames())
    if (!models.Has(model)) problems.push_back(path + ": " + where + ": no model is named \"" + model + "\"");
  if (!problems.empty()) {
    std::string message = "bad content file:";
    for (const std::string& p : problems) message += "\n  " + p;
    return Fail(2, message);
  }
  return true;
}

bool GameApp::FailConfig(const std::vector<std::string>& problems) {
  std::string message = "bad config:";
  for (const std::string& p : problems) message += "\n  " + p;
  return Fail(2, message);
}

WindowSettings GameApp::WindowSettingsFromConfig() const {
  WindowSettings ws;
  ws.width = config_.GetInt("window.width", ws.width);
  ws.height = config_.GetInt("window.height", ws.height);
  ws.fullscreen = config_.GetBool("window.fullscreen", ws.fullscreen);
  // The player's own choice in the settings wins over the configured start.
  if (prefs_->HasKey(SettingsCtl::kFullscreenKey)) ws.fullscreen = prefs_->GetInt(SettingsCtl::kFullscreenKey, 0) != 0;
  ws.vsync = config_.GetBool("window.vsync", true);
  // Anything unreadable there is ignored: the configured size applies.
  ws.remembered = ReadGeometry(dataDir_ + "/window.txt");
  return ws;
}

void GameApp::WindowSize(int& width, int& height) const {
  if (presenter_) return presenter_->ClientSize(width, height);
  const WindowSettings ws = WindowSettingsFromConfig();
  width = ws.remembered ? ws.remembered->width : ws.width;
  height = ws.remembered ? ws.remembered->height : ws.height;
}

// A data folder that belongs to an account is played only after that account's verdict to
// play. With sign-in off (a player's own config can turn it off) the game plays a separate
// offline folder inside it instead, so turning sign-in off never reaches the account's save.
bool GameApp::UseOfflineProfileIfOwned() {
  std::error_code ec;
  if (!config_.GetString("account.host", "").empty() || !fs::exists(dataDir_ + "/account.owner", ec)) return true;
  const std::string offline = dataDir_ + "/offline";
  if (::mkdir(offline.c_str(), 0700) != 0 && errno != EEXIST)
    return Fail(2, "cannot create the offline profile " + offline + ": " + std::strerror(errno));
  Log::Info("sign-in is off and {} belongs to an account: playing the offline profile {}", dataDir_, offline);
  dataDir_ = offline;
  offlineProfile_ = true;
  return true;
}

bool GameApp::OpenPresenter() {
  WindowSettings ws = WindowSettingsFromConfig();
  ws.soundDir = ResolveResourceDir(config_.GetString("audio.sound_dir", "assets/sounds"), options_.configPath);
  std::string error;
  presenter_ = CreateSdlPresenter(ws, error);
  if (!presenter_)
    return Fail(1, "cannot open the game window: " + (error.empty() ? std::string("unknown reason") : error) +
                       " (use --headless to run without one)");
  return true;
}

std::chrono::steady_clock::duration GameApp::FramePeriod() const {
  using namespace std::chrono;
  if (!presenter_) return duration_cast<steady_clock::duration>(duration<double>(fixedStep_));
  // Minimised or hidden: nothing is drawn; the game still runs, at a walk.
  if (!presenter_->Visible()) return milliseconds(100);
  int fps = config_.GetInt("window.max_fps", 0);
  if (fps <= 0) fps = presenter_->RefreshRate() > 0 ? presenter_->RefreshRate() : 60;
  return duration_cast<steady_clock::duration>(duration<double>(1.0 / fps));
}

void GameApp::Pace(std::chrono::steady_clock::time_point& next) {
  const auto now = std::chrono::steady_clock::now();
  next += FramePeriod();
  // After a stall (a dragged window, a slow frame) the pace starts again from now rather
  // than running frames back to back to catch up.
  if (next < now) next = now;
  std::this_thread::sleep_until(next);
}

bool GameApp::StartServices() {
  rewardedVideo_ = std::make_unique<RewardedVideo>(world_);
  RewardedVideoSettings& v = rewardedVideo_->settings;
  v.lengthSeconds = config_.GetFloat("rewarded_video.length_seconds", v.lengthSeconds);
  v.skipAfterSeconds = config_.GetFloat("rewarded_video.skip_after_seconds", v.skipAfterSeconds);
  v.loadSeconds = config_.GetFloat("rewarded_video.load_seconds", v.loadSeconds);
  v.failure = config_.GetString("rewarded_video.failure", v.failure);
  static const char* const kFailures[] = {"", "load", "fill", "render", "show", "play"};
  if (std::find(std::begin(kFailures), std::end(kFailures), v.failure) == std::end(kFailures))
    return Fail(2, "bad config: rewarded_video.failure is \"" + v.failure +
                       "\"; it must be \"\", \"load\", \"fill\", \"render\", \"show\" or \"play\"");
  AccountSettings account;
  account.host = config_.GetString("account.host", "");
  account.port = config_.GetInt("account.port", 10001);
  account.clientId = config_.GetString("account.client_id", "legions");
  account.clientToken = config_.GetString("account.client_token", "");
  account.region = config_.GetString("account.region", "CN");
  account.tokenFile = dataDir_ + "/account.token";
  account.ownerFile = dataDir_ + "/account.owner";
  account.offlineProfile = offlineProfile_;
  account.serverKey = config_.GetString("account.server_key", "");
  account.answerTimeout = std::chrono::milliseconds(config_.GetInt("account.timeout_ms", 10000));
  account.tls = config_.GetBool("account.tls", false);
  account.tlsPin = config_.GetString("account.tls_pin", "");
  for (const char* key : {"account.tls_pin", "leaderboard.tls_pin"})
    if (const std::string pin = config_.GetString(key, ""); !pin.empty() && !net::LooksLikeTlsPin(pin))
      return Fail(2, std::string("bad config: ") + key + " must be empty or 64 hex digits (legions-server --print-tls-pin)");
  if (!account.serverKey.empty() &&
      (account.serverKey.size() != 64 || !std::all_of(account.serverKey.begin(), account.serverKey.end(), [](char c) {
         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
       })))
    return Fail(2, "bad config: account.server_key must be empty or 64 hex digits (legions-server --print-key)");
  const bool tokenOk = std::all_of(account.clientToken.begin(), account.clientToken.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  // Never show the value: it is a secret.
  if (!account.clientToken.empty() && (account.clientToken.size() != 40 || !tokenOk))
    return Fail(2, "bad config: account.client_token must be empty or 40 letters and digits");
  if (!account.host.empty() && !account.offlineProfile) {
    CloudSync::Options cloud;
    cloud.interval = std::chrono::seconds(config_.GetInt("account.cloud_interval_seconds", 60));
    cloud.quitWait = std::chrono::milliseconds(config_.GetInt("account.cloud_quit_wait_ms", 5000));
    cloudSync_ = std::make_unique<CloudSync>(account, cloud);
    cloudSync_->SetOptedIn(prefs_->GetInt(cloud::kSettingKey, 0) != 0);
    world_.Provide<CloudSync>(cloudSync_.get());
  }
  accounts_ = std::make_unique<AccountClient>(std::move(account));
  netDate_ = std::make_unique<NetDate>();
  clipboard_ = presenter_ ? CreateSdlClipboard() : std::make_unique<MemoryClipboard>();
  world_.Provide<RewardedVideo>(rewardedVideo_.get());
  world_.Provide<NetDate>(netDate_.get());
  world_.Provide<Clipboard>(clipboard_.get());
  world_.Provide<AccountClient>(accounts_.get());
  return true;
}

// Answers of outside services reach the game here, on the main thread, before the frame.
void GameApp::PumpServices(float dt) {
  netDate_->Deliver();
  accounts_->Service();
  rewardedVideo_->Update(dt);
}

bool GameApp::Start() {
  if (started_) return true;
  if (!ResolveDataDir() || !LoadConfig() || !LoadContent() || !UseOfflineProfileIfOwned() || !LockDataDir())
    return false;

  save_ = SaveStore::Open(dataDir_ + "/save.db");
  prefs_ = PrefStore::Open(dataDir_ + "/prefs.db");
  if (!save_ || !prefs_) return Fail(1, "cannot open the stores in " + dataDir_);
  gamePrefs_ = std::make_unique<GamePrefs>(*prefs_);
  gamePrefs_->TakeOver(*save_);
  writer_ = std::make_unique<SaveWriter>(*save_);
  // A preference that stands for game state is committed with the state, in one save.
  gamePrefs_->SetCommitState([this] {
    DataManager* dm = DataManager::Instance;
    if (dm && dm->Loaded()) return dm->Save();
    // Before the state is loaded (the start screen) the kept preferences go alone.
    writer_->Submit({}, gamePrefs_->StateValues());
    gamePrefs_->StateHandedToSave();
    writer_->Wait();
  });

  if (!options_.headless && !OpenPresenter()) return false;

  // Kept battles have a file of their own: they are never part of the save.
  replays_ = ReplayStore::Open(dataDir_ + "/replays.db");
  world_.Provide<ReplayStore>(replays_.get());
  world_.Provide<SaveStore>(save_.get());
  world_.Provide<SaveWriter>(writer_.get());
  // The name entry refuses what the font cannot draw, headless too.
  glyphs_ = OpenFontCoverage(GameFontPath());
  if (glyphs_) world_.Provide<GlyphCoverage>(glyphs_.get());
  world_.Provide<PrefStore>(gamePrefs_.get());
  world_.Provide<GamePrefs>(gamePrefs_.get());
  world_.Provide<Config>(&config_);
  world_.Provide<Content>(&content_);
  world_.Provide<Sprites>(&sprites_);
  world_.Provide<UiSystem>(&ui_);
  graphics_.Choose(ParseQuality(options_.graphics ? *options_.graphics : prefs_->GetString(GraphicsSettings::kPref)));
  world_.Provide<GraphicsSettings>(&graphics_);
  world_.Provide<AudioBackend>(presenter_ ? &presenter_->Audio() : static_cast<AudioBackend*>(&silentAudio_));
  if (Presenter* p = presenter_.get())
    windowMode_.Attach([p] { return p->Fullscreen(); }, [p](bool on) { p->SetFullscreen(on); });
  else if (prefs_->HasKey(SettingsCtl::kFullscreenKey))
    windowMode_.SetFullscreen(prefs_->GetInt(SettingsCtl::kFullscreenKey, 0) != 0);
  world_.Provide<WindowMode>(&windowMode_);
  if (!StartServices()) return false;

  GenerateSprites(sprites_, content_);
  if (options_.registerScenes)
    options_.registerScenes(*this);
  else
    RegisterScreens(world_, config_, sprites_);

  std::uint64_t seed = options_.seed ? *options_.seed
                                     : static_cast<std::uint64_t>(
                                           std::chrono::steady_clock::now().time_since_epoch().count());
  Random::ClearQueue();
  Random::Seed(seed);

  // The battle speed a player chose is kept for the next battle and the next launch; a
  // stored value that is no speed is ignored.
  SimulationClock& clock = world_.Clock();
  clock.SetSpeed(prefs_->GetInt(kSpeedPref, 1));
  clock.OnSpeedChanged([this](int speed) {
    prefs_->SetInt(kSpeedPref, speed);
    prefs_->Flush();
  });

  started_ = true;
  lastFrame_ = std::chrono::steady_clock::now();
  if (options_.trialBattleFloor > 0) options_.firstScene = "GameMain";
  if (!options_.firstScene.empty()) {
    if (!world_.HasScene(options_.firstScene)) {
      started_ = false;
      return Fail(2, "there is no scene named " + options_.firstScene);
    }
    world_.LoadScene(options_.firstScene);
  }
  return true;
}

void GameApp::Step(float dt) {
  if (!started_ || quitDone_) return;
  if (gStopSignal) quitRequested_ = true;
  auto now = std::chrono::steady_clock::now();
  float shown = dt;  // the time this shown frame stands for
  float step = dt;   // the simulation step
  int ticks = 1;
  if (presenter_) {
    if (!presenter_->PumpEvents(world_, ui_)) RequestQuit();
    if (dt < 0.0f) {
      // Real time is cut into fixed steps: whatever the display's rate, the simulation
      // advances 1/60 s a step (arrows move a fixed distance per step).
      shown = std::min(std::chrono::duration<float>(now - lastFrame_).count(), kMaxFrameTime);
      step = static_cast<float>(stepper_.Step());
      ticks = stepper_.Advance(shown);
    }
  } else if (dt < 0.0f) {
    shown = step = fixedStep_;
  }
  lastFrame_ = now;
  PumpServices(shown);
  for (int i = 0; i < ticks; ++i) Tick(step);
  OpenTrialBattle();
  if (presenter_ && presenter_->Visible()) {
    presenter_->Draw(world_, ui_, sprites_);
    drawnFrames_ += presenter_->Rendered();
  }
  WriteFrameStats();
}

void GameApp::WriteFrameStats() {
  if (options_.frameStatsPath.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (statsStart_ == std::chrono::steady_clock::time_point{}) statsStart_ = statsLast_ = now;
  if (now - statsLast_ < std::chrono::seconds(1)) return;
  statsLast_ = now;
  auto cpu = [](clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  std::ofstream out(options_.frameStatsPath, std::ios::app);
  out << std::chrono::duration<double>(now - statsStart_).count() << ' ' << drawnFrames_ << ' '
      << cpu(CLOCK_PROCESS_CPUTIME_ID) << ' ' << cpu(CLOCK_THREAD_CPUTIME_ID) << '\n';
}

void GameApp::OpenTrialBattle() {
  if (options_.trialBattleFloor <= 0 || !DataManager::Instance) return;
  DeployTrialArmy(*DataManager::Instance, {5, 100, true});
  HandOverFloor(*DataManager::Instance, options_.trialBattleFloor);
  options_.trialBattleFloor = 0;
  world_.LoadScene("BattleField");
}

bool GameApp::RunFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  auto next = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    if (QuitRequested()) return false;
    Step();
    Pace(next);
  }
  return !QuitRequested();
}

void GameApp::Tick(float step) {
  // A fast battle runs several simulation steps for one shown frame; a paused one runs a
  // frame for the widgets only. Asked again after each step: a step may pause, or change
  // the scene to one that runs at normal speed.
  if (world_.Clock().StepsPerFrame() == 0) {
    world_.Frame(step);
    return;
  }
  for (int i = 0; i < world_.Clock().StepsPerFrame(); ++i) world_.Frame(step);
}

void GameApp::Quit() {
  if (!started_ || quitDone_) return;
  quitDone_ = true;
  if (presenter_) WriteGeometry(dataDir_ + "/window.txt", presenter_->Geometry());
  world_.Quit();
  // The quit save is written; the cloud copy of it gets a bounded wait.
  if (cloudSync_) cloudSync_->Flush();
  world_.Shutdown();
  ui_.SetTextMeasure(nullptr);  // it measures with the window's font, which goes with the window
}

int GameApp::Run() {
  // The script is read and checked before the game starts, so a missing file or a typo
  // costs nothing.
  std::optional<Script> script;
  if (!options_.scriptPath.empty()) {
    std::string text, error;
    if (!Script::ReadFile(options_.scriptPath, text, error)) {
      std::cerr << "legions: " << error << "\n";
      return 2;
    }
    script = Script::Parse(text, options_.scriptPath, error);
    if (!script) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  if (!Start()) return startFailure_ ? startFailure_ : 1;
  int code = 0;
  if (script) {
    // A script begins where `scene` leaves one: after the first scene's first frame.
    Step(fixedStep_);
    ScriptRunner runner(*this, std::cout);
    ScriptResult r = runner.Run(*script);
    if (!r.ok) {
      std::cerr << r.message << "\n";
      code = 1;
    }
  } else {
    // A window is paced to the display (whether or not its driver waits at the swap), and so
    // is a headless run without a frame limit, so its timers keep real time and it does not
    // spin a core; a headless run with a limit runs as fast as it can.
    bool paced = presenter_ || options_.frames < 0;
    auto next = std::chrono::steady_clock::now();
    for (int n = 0; !QuitRequested() && (options_.frames < 0 || n < options_.frames); ++n) {
      Step();
      if (paced) Pace(next);
    }
  }
  // When the script ends, or the window closes, the game quits as a player closing it would.
  Quit();
  return code;
}
