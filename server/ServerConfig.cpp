/*
 * Turns TOML text into server settings, checks their values and works out where the data files
 * lie. Reading writes straight into the caller's settings: a table of sections and keys leads each
 * value to a setter bound to its target. Problems are gathered as texts, so one run can report
 * several mistakes, and an empty list means success. Reading checks types and the form of some
 * texts but leaves most ranges to CheckSettings, which therefore belongs after it and before the
 * settings are used. The path functions only put names together; they create nothing on disk.
 */
#include "ServerConfig.h"

#include "platform/config/Toml.h"

#include <algorithm>
#include <cctype>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <functional>
#include <map>
#include <sstream>

namespace lb {

namespace {

using Setter = std::function<bool(const toml::node&)>;

// The setter keeps a reference, so it must not outlive its target. It returns false on a wrong
// type and leaves the target as it was. The returns use the comma operator: assign first, then
// yield true.
template <class T>
Setter Into(T& target) {
  return [&target](const toml::node& n) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (auto v = n.value<std::string>()) return target = *v, true;
    } else if constexpr (std::is_same_v<T, bool>) {
      // The type is tested first because value<bool>() would also convert an integer, and enabled
      // = 1 should count as a wrong type.
      if (n.is_boolean()) return target = *n.value<bool>(), true;
    } else if constexpr (std::is_floating_point_v<T>) {
      // Whole numbers are taken too, so idle_seconds = 120 works as well as 120.0.
      if (n.is_number()) return target = static_cast<T>(*n.value<double>()), true;
    } else {
      if (n.is_integer()) {
        const std::int64_t v = *n.value<std::int64_t>();
        // TOML integers have 64 bits. Without this test 4294967297 would wrap to 1 in an int and
        // pass for a valid setting; so it is refused, and reported as a wrong type.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        return target = static_cast<T>(v), true;
      }
    }
    return false;
  };
}

// An array of texts.
Setter IntoList(std::vector<std::string>& target) {
  return [&target](const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a) return false;
    // Gathered apart and moved over only when complete, so an entry that is not a text leaves the
    // old list whole. An empty array is valid and empties the list.
    std::vector<std::string> out;
    for (const toml::node& e : *a) {
      auto v = e.value<std::string>();
      if (!v) return false;
      out.push_back(*v);
    }
    target = std::move(out);
    return true;
  };
}

// Runs the setter of each key found, then converts the values that were read into locals because
// their fields have another form. Fields are written as it goes: when problems come back, the
// settings may already be partly changed.
std::vector<std::string> Apply(const toml::table& root, ServerSettings& s) {
  AccountSettings& acc = s.accounts;
  std::vector<std::string> windows;
  std::string holidayWindow = "20:00-21:00";
  bool windowsSet = false;
  // Starts from the current setting, so a file without store.synchronous leaves fullSync
  // unchanged.
  std::string synchronous = s.fullSync ? "full" : "normal";
  // Read as an int because the field is an unsigned size: -1 stored there directly would become a
  // huge limit. The sign is tested below before converting back.
  int maxFrame = static_cast<int>(s.net.limits.maxFrameBytes);
  // These setters hold references to the locals above as well as to s, so the table must stay
  // within this call.
  const std::map<std::string, std::map<std::string, Setter>> keys = {
      {"server", {{"address", Into(s.net.address)}, {"port", Into(s.net.port)}, {"data_dir", Into(s.dataDir)}}},
      {"store",
       {{"engine", Into(s.storeEngine)},
        {"file", Into(s.storeFile)},
        {"synchronous", Into(synchronous)},
        {"redis_address", Into(s.redis.address)},
        {"redis_port", Into(s.redis.port)},
        {"redis_prefix", Into(s.redis.prefix)},
        {"redis_password_file", Into(s.redisPasswordFile)}}},
      {"limits",
       {{"max_frame_bytes", Into(maxFrame)},
        {"max_connections", Into(s.net.limits.maxConnections)},
        {"idle_seconds", Into(s.net.limits.idleSeconds)},
        {"requests_per_second", Into(s.net.limits.requestsPerSecond)},
        {"max_pending_responses", Into(s.net.limits.maxPendingResponses)},
        {"max_connections_per_address", Into(s.net.limits.maxConnectionsPerAddress)},
        {"new_names_per_hour", Into(s.net.limits.newNamesPerHour)},
        {"frame_seconds", Into(s.net.limits.frameSeconds)},
        {"busy_idle_seconds", Into(s.net.limits.busyIdleSeconds)}}},
      {"log", {{"level", Into(s.logLevel)}, {"file", Into(s.logFile)}}},
      {"tls",
       {{"enabled", Into(s.net.tls.enabled)},
        {"certificate", Into(s.net.tls.certificate)},
        {"private_key", Into(s.net.tls.privateKey)},
        {"address", Into(s.net.tls.address)},
        {"port", Into(s.net.tls.port)}}},
      {"accounts",
       {{"enabled", Into(acc.enabled)},
        {"file", Into(acc.file)},
        {"client_id", Into(acc.clientId)},
        {"client_token", Into(acc.clientToken)},
        {"token_days", Into(acc.tokenDays)},
        {"hash_ops", Into(acc.hashOps)},
        {"hash_memory_kib", Into(acc.hashMemoryKib)},
        {"failures_before_lock", Into(acc.failuresBeforeLock)},
        {"lock_seconds", Into(acc.lockSeconds)},
        {"failures_per_address_minute", Into(acc.failuresPerAddressMinute)},
        {"registrations_per_hour", Into(acc.registrationsPerHour)},
        {"accounts_per_address", Into(acc.accountsPerAddress)},
        {"cloud_save_bytes", Into(acc.cloudSaveBytes)},
        {"hash_threads", Into(acc.hashPool.threads)},
        {"hashes_per_address", Into(acc.hashPool.perAddress)},
        {"hash_queue", Into(acc.hashPool.queued)}}},
      {"compliance",
       {{"utc_offset_minutes", Into(acc.compliance.utcOffsetMinutes)},
        {"adult_age", Into(acc.compliance.adultAge)},
        {"windows", [&](const toml::node& n) { return windowsSet = IntoList(windows)(n); }},
        {"holidays", IntoList(acc.compliance.holidays)},
        {"holiday_window", Into(holidayWindow)}}},
  };
  std::vector<std::string> problems;
  for (const auto& [section, node] : root) {
    const std::string name(section.str());
    auto known = keys.find(name);
    const toml::table* table = node.as_table();
    // A plain value at the top level lands here too: port = 1 above the first section is reported
    // as unknown section [port].
    if (known == keys.end() || !table) {
      problems.push_back("unknown section [" + name + "]");
      continue;
    }
    for (const auto& [key, value] : *table) {
      const std::string k(key.str());
      auto setter = known->second.find(k);
      if (setter == known->second.end()) {
        problems.push_back("unknown key " + name + "." + k);
      } else if (!setter->second(value)) {
        problems.push_back(name + "." + k + " has the wrong type");
      }
    }
  }
  // Only a valid windows key replaces the windows already in the settings. windows = [] therefore
  // clears them all, while a missing or wrongly typed key keeps them.
  if (windowsSet) {
    acc.compliance.windows.clear();
    for (const std::string& w : windows) {
      if (auto parsed = ParsePlayWindow(w))
        acc.compliance.windows.push_back(*parsed);
      else
        problems.push_back("compliance.windows: \"" + w + "\" is not like \"Fri 20:00-21:00\"");
    }
  }
  // A bad day is reported but stays in the list, so the settings are usable only if no problem
  // came back.
  for (const std::string& h : acc.compliance.holidays)
    if (!ParseCivilDate(h)) problems.push_back("compliance.holidays: \"" + h + "\" is not a day like \"2027-10-01\"");
  // Parsed even when the file has no holiday_window; the range then comes from the text
  // holidayWindow starts with, not from what the settings held.
  if (!ParseTimeRange(holidayWindow, acc.compliance.holidayStart, acc.compliance.holidayEnd))
    problems.push_back("compliance.holiday_window: \"" + holidayWindow + "\" is not like \"20:00-21:00\"");
  if (synchronous != "normal" && synchronous != "full")
    problems.push_back("store.synchronous must be \"normal\" or \"full\"");
  // Any text but "full" gives false here, a misspelt one too; the problem added above is what
  // tells the caller.
  s.fullSync = synchronous == "full";
  // Only negative numbers are stopped here, keeping the old limit. A value such as 10 is stored
  // and left for CheckSettings to refuse.
  if (maxFrame < 0)
    problems.push_back("limits.max_frame_bytes must be at least 64");
  else
    s.net.limits.maxFrameBytes = static_cast<std::size_t>(maxFrame);
  return problems;
}

// The whole text is parsed before anything is applied, so a syntax error leaves the settings
// untouched and gives a single problem, led by source and line as in "config:3: ...".
std::vector<std::string> Parse(const std::string& text, const std::string& source, ServerSettings& s) {
  try {
    toml::table root = toml::parse(text, source);
    return Apply(root, s);
  } catch (const toml::parse_error& e) {
    std::ostringstream out;
    out << source << ":" << e.source().begin.line << ": " << e.description();
    return {out.str()};
  }
}

}  // namespace

std::vector<std::string> ReadSettingsFile(const std::string& path, ServerSettings& settings) {
  std::ifstream in(path);
  if (!in) return {"cannot read the config file " + path};
  std::stringstream text;
  // An empty file sets the fail bit on text, but str() still gives an empty string, which parses
  // as a table without keys.
  text << in.rdbuf();
  return Parse(text.str(), path, settings);
}

// Has no path to name, so syntax errors carry "config" in its place.
std::vector<std::string> ReadSettingsText(const std::string& toml, ServerSettings& settings) {
  return Parse(toml, "config", settings);
}

// Changes nothing and reports every failed check. Values of features not in use are checked as
// well: a bad store.redis_port is a problem even with the sqlite engine.
std::vector<std::string> CheckSettings(const ServerSettings& s) {
  std::vector<std::string> p;
  const ServerLimits& l = s.net.limits;
  if (s.net.port < 0 || s.net.port > 65535) p.push_back("server.port must be 0 to 65535");
  if (s.net.tls.port < 0 || s.net.tls.port > 65535) p.push_back("tls.port must be 0 to 65535");
  if (s.net.tls.On() && s.net.tls.privateKey.empty()) p.push_back("tls.private_key must name the certificate's key");
  // An empty TLS address means the plain port's address, so 10001 for both then clashes. Port 0 is
  // exempt, since each listener is given its own free port.
  if (s.net.tls.On() && s.net.tls.port != 0 && s.net.tls.port == s.net.port &&
      (s.net.tls.address.empty() || s.net.tls.address == s.net.address))
    p.push_back("tls.port must differ from server.port");
  if (l.maxFrameBytes < 64 || l.maxFrameBytes > net::kAbsoluteMaxBody)
    p.push_back("limits.max_frame_bytes must be 64 to " + std::to_string(net::kAbsoluteMaxBody));
  if (l.maxConnections < 1) p.push_back("limits.max_connections must be at least 1");
  // Written as !(x > 0) and not x <= 0 because TOML allows nan, for which both comparisons are
  // false; this form refuses it. The other limits in seconds and rates do the same.
  if (!(l.idleSeconds > 0)) p.push_back("limits.idle_seconds must be above 0");
  if (!(l.requestsPerSecond > 0)) p.push_back("limits.requests_per_second must be above 0");
  if (l.maxPendingResponses < 1) p.push_back("limits.max_pending_responses must be at least 1");
  if (l.maxConnectionsPerAddress < 1) p.push_back("limits.max_connections_per_address must be at least 1");
  if (l.newNamesPerHour < 0) p.push_back("limits.new_names_per_hour must be 0 or more");
  if (!(l.frameSeconds > 0)) p.push_back("limits.frame_seconds must be above 0");
  if (!(l.busyIdleSeconds > 0)) p.push_back("limits.busy_idle_seconds must be above 0");
  if (s.storeEngine != "sqlite" && s.storeEngine != "redis")
    p.push_back("store.engine \"" + s.storeEngine + "\" is not known (\"sqlite\" or \"redis\")");
  if (s.redis.port < 1 || s.redis.port > 65535) p.push_back("store.redis_port must be 1 to 65535");
  if (s.redis.address.empty()) p.push_back("store.redis_address must not be empty");
  if (s.storeFile.empty()) p.push_back("store.file must not be empty");
  const AccountSettings& a = s.accounts;
  if (a.file.empty()) p.push_back("accounts.file must not be empty");
  if (a.clientId.empty()) p.push_back("accounts.client_id must not be empty");
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  if (!a.clientToken.empty() && (a.clientToken.size() != 40 ||
                                 !std::all_of(a.clientToken.begin(), a.clientToken.end(),
                                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })))
    p.push_back("accounts.client_token must be empty or 40 letters and digits");
  if (a.tokenDays < 1 || a.tokenDays > 3650) p.push_back("accounts.token_days must be 1 to 3650");
  if (a.hashOps < 1 || a.hashOps > 10) p.push_back("accounts.hash_ops must be 1 to 10");
  if (a.hashMemoryKib < 8 || a.hashMemoryKib > 1048576) p.push_back("accounts.hash_memory_kib must be 8 to 1048576");
  if (a.failuresBeforeLock < 1 || a.failuresBeforeLock > 100) p.push_back("accounts.failures_before_lock must be 1 to 100");
  if (!(a.lockSeconds > 0)) p.push_back("accounts.lock_seconds must be above 0");
  if (a.failuresPerAddressMinute < 1 || a.failuresPerAddressMinute > 10000)
    p.push_back("accounts.failures_per_address_minute must be 1 to 10000");
  if (a.registrationsPerHour < 0 || a.registrationsPerHour > 10000)
    p.push_back("accounts.registrations_per_hour must be 0 to 10000");
  if (a.accountsPerAddress < 1 || a.accountsPerAddress > 1000000)
    p.push_back("accounts.accounts_per_address must be 1 to 1000000");
  if (a.cloudSaveBytes < 1024 || a.cloudSaveBytes > 64 * 1024 * 1024)
    p.push_back("accounts.cloud_save_bytes must be 1024 to 67108864");
  if (a.hashPool.threads < 1 || a.hashPool.threads > 64) p.push_back("accounts.hash_threads must be 1 to 64");
  if (a.hashPool.perAddress < 1 || a.hashPool.perAddress > 10000)
    p.push_back("accounts.hashes_per_address must be 1 to 10000");
  if (a.hashPool.queued < 1 || a.hashPool.queued > 100000) p.push_back("accounts.hash_queue must be 1 to 100000");
  // From 12 hours behind UTC to 14 hours ahead.
  if (a.compliance.utcOffsetMinutes < -720 || a.compliance.utcOffsetMinutes > 840)
    p.push_back("compliance.utc_offset_minutes must be -720 to 840");
  if (a.compliance.adultAge < 1 || a.compliance.adultAge > 150) p.push_back("compliance.adult_age must be 1 to 150");
  static const char* levels[] = {"trace", "debug", "info", "warn", "error", "critical", "off"};
  bool levelKnown = false;
  // The match is exact, so "Info" is refused.
  for (const char* lv : levels) levelKnown = levelKnown || s.logLevel == lv;
  if (!levelKnown) p.push_back("log.level \"" + s.logLevel + "\" is not one of trace, debug, info, warn, error, critical, off");
  return p;
}

// The first that is set wins: the configured directory, XDG_DATA_HOME, HOME, then a name relative
// to the working directory. A variable that is set but empty counts as unset; otherwise the path
// would begin at the root.
std::string ResolveDataDir(const ServerSettings& s) {
  if (!s.dataDir.empty()) return s.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/legions-server";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/legions-server";
  return "legions-server-data";
}

// With the data directory /srv/lb, accounts.db becomes /srv/lb/accounts.db; an absolute path is
// kept.
std::string ResolveAccountsPath(const ServerSettings& s) {
  std::filesystem::path file(s.accounts.file);
  if (file.is_absolute()) return file.string();
  return (std::filesystem::path(ResolveDataDir(s)) / file).string();
}

// An empty name stays empty. Joined, it would turn into the directory itself, and a setting whose
// emptiness means "not configured" would look set.
std::string ResolveDataPath(const ServerSettings& s, const std::string& file) {
  if (file.empty() || std::filesystem::path(file).is_absolute()) return file;
  return (std::filesystem::path(ResolveDataDir(s)) / file).string();
}

// Has no case for an empty name, which would give the data directory itself; CheckSettings refuses
// an empty store.file.
std::string ResolveStorePath(const ServerSettings& s) {
  std::filesystem::path file(s.storeFile);
  if (file.is_absolute()) return file.string();
  return (std::filesystem::path(ResolveDataDir(s)) / file).string();
}

}  // namespace lb
