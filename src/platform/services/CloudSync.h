// The cloud copy of the save, kept up to date from a worker thread of its own.
//
// The game offers each save it makes (Offer, from the main thread: a copy of the texts, no
// work). While the player has opted in and this run's sign-in has looked at the cloud
// (Ready), the worker sends the newest save offered, at most once per interval: it writes
// the copy's text, compresses it and waits for the service on a connection of its own, so
// the frame never waits for the network. A copy that could not be sent stays waiting and is
// tried again an interval later; the game plays on and the status says so. At quit, Flush
// sends what waits at once and waits a bounded time: the local save is written before and
// never depends on it.
//
// The service keeps a copy only when its version is newer than the one it holds; a refusal
// as not newer means another machine played on, and this run sends nothing more (the next
// start offers the newer copy).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/AccountClient.h"
#include "platform/store/SaveSnapshot.h"

// The copy's text: {"lists": {key: text, ...}, "prefs": {key: value, ...}}, JSON.
std::string SaveCopyText(const SaveSnapshot& save);
// Reads a cloud copy back; nullopt (why says what is wrong) for a text of another shape.
// The lists' own records are not checked here.
std::optional<SaveSnapshot> SaveCopyFromCloud(const CloudCopy& copy, std::string& why);

class CloudSync {
 public:
  struct Options {
    std::chrono::milliseconds interval{60000};  // between two sends
    std::chrono::milliseconds quitWait{5000};   // what the quit gives the last send
  };
  enum class State {
    Off,         // not opted in
    Waiting,     // opted in; nothing sent yet this run
    Sent,        // the newest offered copy is in the cloud
    Offline,     // the last send failed; tried again later
    CloudNewer,  // the cloud holds a newer copy than this game's (played elsewhere)
    TooLarge,    // the service refuses a copy this size
    SignedOut,   // the sign-in ran out: nothing is sent until the player signs in
  };
  struct Status {
    State state = State::Off;
    std::string sentAt;  // local time of the last copy kept, "HH:MM"
  };

  CloudSync(AccountSettings account, Options options);
  ~CloudSync();  // ends the worker at once, sending nothing more
  CloudSync(const CloudSync&) = delete;
  CloudSync& operator=(const CloudSync&) = delete;

  // The newest save, to be sent when due (replacing one that waits).
  void Offer(SaveSnapshot save);
  void SetOptedIn(bool on);
  // The start screen has compared this game's save with the cloud's (or could not): until
  // then nothing is sent, so a fresh game never races the copy the player may take.
  void SetReady(bool ready);
  // The game now holds the copy of this version (taken from the cloud): nothing older waits.
  void Adopted(std::int64_t version);
  // At quit: sends what waits now and waits until it is kept, at most quitWait. Returns
  // whether nothing is left unsent.
  bool Flush();
  Status status() const;
  std::int64_t LastKept() const;

 private:
  void Run();
  bool Due(std::chrono::steady_clock::time_point now) const;
  // One put on the worker's client; nullopt when the game is ending.
  std::optional<AccountResult> Put(AccountClient& client, const CloudCopy& copy);

  AccountSettings account_;
  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<SaveSnapshot> waiting_;
  bool sending_ = false;
  bool optedIn_ = false;
  bool ready_ = false;
  bool flushing_ = false;
  bool stop_ = false;
  bool stopped_ = false;  // the cloud refused for good this run (newer elsewhere, too large, signed out)
  std::int64_t kept_ = 0;
  std::chrono::steady_clock::time_point next_{};
  Status status_;
  std::thread thread_;
};

// The status as the settings row says it.
std::string DescribeCloudStatus(const CloudSync::Status& s);
