// legions-server: the game's leaderboard server.
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "ServerHost.h"
#include "platform/net/TlsPin.h"

namespace {

// Writes the bound port where a starting script or test can wait for it; the rename makes
// the file appear complete or not at all.
bool WritePortFile(const std::string& path, int port) {
  // The temporary name lies in the same folder, so the rename stays within one file system. A
  // leftover from an earlier run is overwritten.
  const std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream, and so writes out its buffer, before the file gets its
    // final name.
    std::ofstream out(tmp, std::ios::trunc);
    if (!(out << port << "\n")) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Makes the logger the default one, so every later call on spdlog itself goes there.
// basic_logger_mt appends to an existing file; if it cannot open it, the exception becomes the
// text in error.
bool SetUpLog(const lb::ServerSettings& s, std::string* error) {
  try {
    std::shared_ptr<spdlog::logger> logger;
    if (s.logFile.empty())
      logger = spdlog::stderr_color_mt("legions-server");
    else
      logger = spdlog::basic_logger_mt("legions-server", s.logFile);
    logger->set_level(spdlog::level::from_str(s.logLevel));
    // Messages of info and above reach the file at once; lower ones may wait in the buffer until
    // the next such message or the shutdown.
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
    return true;
  } catch (const spdlog::spdlog_ex& e) {
    if (error) *error = std::string("cannot open the log: ") + e.what();
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "legions-server: the Legions leaderboard server.\n"
      "Records each uploaded name with its team level, tower floor and VIP level and answers every\n"
      "upload with the ranking (the compact one when asked, else the whole board). Settings come\n"
      "from the defaults, then --config, then the options below. SIGTERM or SIGINT stops it after\n"
      "answering what has arrived."};
  std::string configPath;
  std::string portFile;
  std::string address;
  // Stands for not given, since 0 is a real choice; the range check keeps a user from passing it.
  int port = -1;
  std::string dataDir;
  std::string logLevel;
  std::string logFile;
  app.add_option("-c,--config", configPath, "TOML config file (see legions-server.toml)")->check(CLI::ExistingFile);
  app.add_option("-a,--address", address, "IP address to listen on (default 127.0.0.1)");
  app.add_option("-p,--port", port, "TCP port (default 10001; 0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_option("-d,--data-dir", dataDir, "directory of the database (default $XDG_DATA_HOME/legions-server)");
  app.add_option("--log-level", logLevel, "trace, debug, info, warn, error, critical or off (default info)");
  app.add_option("--log-file", logFile, "write the log to this file instead of standard error");
  app.add_option("--port-file", portFile, "once listening, write the bound port to this file");
  bool printKey = false;
  app.add_flag("--print-key", printKey,
               "print the public key that the game seals passwords to (its account.server_key) and exit");
  bool printTlsPin = false;
  app.add_flag("--print-tls-pin", printTlsPin,
               "print the pin of the configured TLS certificate's key (the game's leaderboard.tls_pin and "
               "account.tls_pin) and exit");
  std::string tlsPortFile;
  app.add_option("--tls-port-file", tlsPortFile, "once listening, write the bound TLS port to this file");
  // Returns from main by itself after --help or a bad option.
  CLI11_PARSE(app, argc, argv);

  lb::ServerSettings settings;
  std::vector<std::string> problems;
  if (!configPath.empty()) problems = lb::ReadSettingsFile(configPath, settings);
  // An option replaces the file's value only if it was given, and an empty text counts as not
  // given. The check comes last, so it sees the merged settings, and its problems are shown
  // together with those of the file.
  if (!address.empty()) settings.net.address = address;
  if (port >= 0) settings.net.port = port;
  if (!dataDir.empty()) settings.dataDir = dataDir;
  if (!logLevel.empty()) settings.logLevel = logLevel;
  if (!logFile.empty()) settings.logFile = logFile;
  for (std::string& p : lb::CheckSettings(settings)) problems.push_back(std::move(p));
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << "legions-server: " << p << "\n";
    return 2;
  }

  std::string error;
  // Both print options answer before the log is set up and before anything listens, and only the
  // pin is printed if both are given. The result alone goes to standard output, so a script can
  // read it; errors go to standard error.
  if (printTlsPin) {
    if (settings.net.tls.certificate.empty()) {
      std::cerr << "legions-server: no tls.certificate is configured\n";
      return 1;
    }
    const std::string pin = net::TlsPinOfFile(lb::ResolveDataPath(settings, settings.net.tls.certificate), &error);
    if (pin.empty()) {
      std::cerr << "legions-server: " << error << "\n";
      return 1;
    }
    std::cout << pin << "\n";
    return 0;
  }
  if (printKey) {
    asio::io_context io;
    lb::Accounts accounts(io, settings.accounts);
    const std::string path = lb::ResolveAccountsPath(settings);
    if (!lb::MakePrivateFolder(std::filesystem::path(path).parent_path().string(), &error) ||
        !accounts.OpenKey(path, &error)) {
      std::cerr << "legions-server: " << error << "\n";
      return 1;
    }
    std::cout << accounts.PublicKeyHex() << "\n";
    return 0;
  }
  if (!SetUpLog(settings, &error)) {
    std::cerr << "legions-server: " << error << "\n";
    return 2;
  }
  lb::ServerHost host;
  if (!host.Open(settings, &error)) {
    spdlog::critical("cannot start: {}", error);
    return 1;
  }
  // Only after Open is the port known when 0 was asked for: the file then holds the one the system
  // picked.
  if (!portFile.empty() && !WritePortFile(portFile, host.Port())) {
    spdlog::critical("cannot write the port file {}", portFile);
    return 1;
  }
  if (!tlsPortFile.empty() && !WritePortFile(tlsPortFile, host.TlsPort())) {
    spdlog::critical("cannot write the port file {}", tlsPortFile);
    return 1;
  }

  // Declared after host and so destroyed before it, as it uses the host's io_context. The handler
  // runs on that io_context, not in signal context, so it may log and call Stop.
  asio::signal_set signals(host.io(), SIGTERM, SIGINT);
  signals.async_wait([&host](std::error_code ec, int signal) {
    if (ec) return;
    spdlog::info("signal {}: shutting down", signal);
    host.Stop();
  });
  host.Run();
  // Writes out what the log still holds and drops the loggers, so nothing may log after it.
  spdlog::shutdown();
  return 0;
}
