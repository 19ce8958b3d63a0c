/*
 * Turns a save into JSON and back, and uploads the newest offered one from a worker thread.
 * Callers leave a save in a single waiting slot and wake the worker; Run takes it out once Due
 * agrees, sends it through Put with the mutex released, then records the outcome in the status and
 * the last kept version. One mutex guards the state shared by the callers and the worker. A second
 * condition variable tells Flush that a send has ended. Sending needs both the opt-in and the
 * ready signal, in either order.
 */
#include "platform/services/CloudSync.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/AccountProtocol.h"

std::string SaveCopyText(const SaveSnapshot& save) {
  nlohmann::ordered_json lists = nlohmann::ordered_json::object();
  for (const auto& [key, text] : save.lists) lists[key] = text;
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  // Each value keeps its type, since the reader tells integers from floats: 2 is written as 2 and
  // 2.0 as 2.0. A double that is infinite or not a number is left out, because JSON would hold
  // null there and SaveCopyFromCloud would then reject the whole copy.
  for (const auto& [key, value] : save.prefs) {
    if (const auto* s = std::get_if<std::string>(&value))
      prefs[key] = *s;
    else if (const auto* i = std::get_if<std::int64_t>(&value))
      prefs[key] = *i;
    else if (const double d = std::get<double>(value); std::isfinite(d))
      prefs[key] = d;
  }
  return nlohmann::ordered_json{{"lists", std::move(lists)}, {"prefs", std::move(prefs)}}.dump();
}

std::optional<SaveSnapshot> SaveCopyFromCloud(const CloudCopy& copy, std::string& why) {
  // Ordered: the lists come back in the order they were written.
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(copy.save, nullptr, false);
  // The parse runs without exceptions, so broken JSON arrives here as a value that is no object.
  // Lists are required, while prefs may be absent and then stay empty.
  if (!doc.is_object() || !doc.contains("lists") || !doc["lists"].is_object() ||
      (doc.contains("prefs") && !doc["prefs"].is_object())) {
    why = "the copy is not a save";
    return std::nullopt;
  }
  SaveSnapshot save;
  save.version = copy.version;
  save.date = copy.date;
  save.teamLevel = copy.teamLevel;
  for (const auto& [key, text] : doc["lists"].items()) {
    if (!text.is_string()) {
      why = "list " + key + " is not a text";
      return std::nullopt;
    }
    save.lists.emplace_back(key, text.get<std::string>());
  }
  if (doc.contains("prefs"))
    for (const auto& [key, value] : doc["prefs"].items()) {
      if (value.is_string())
        save.prefs.emplace(key, value.get<std::string>());
      else if (value.is_number_integer())
        save.prefs.emplace(key, value.get<std::int64_t>());
      else if (value.is_number_float() && std::isfinite(value.get<double>()))
        save.prefs.emplace(key, value.get<double>());
      else {
        why = "preference " + key + " is not a text or a number";
        return std::nullopt;
      }
    }
  return save;
}

// The worker starts inside the initialiser list. This holds only because thread_ is the last
// member declared, so the mutex, the flags and the settings exist before Run reads them.
CloudSync::CloudSync(AccountSettings account, Options options)
    : account_(std::move(account)), options_(options), thread_([this] { Run(); }) {}

CloudSync::~CloudSync() {
  {
    // Setting the flag under the mutex keeps the worker from checking stop_ and then going to
    // sleep just past the notification.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CloudSync::Offer(SaveSnapshot save) {
  {
    std::lock_guard lock(mutex_);
    // A save that is not newer than the last kept one is dropped here, as is anything offered
    // while opted out or after a final refusal.
    if (!optedIn_ || stopped_ || save.version <= kept_) return;
    waiting_ = std::move(save);
  }
  wake_.notify_all();
}

void CloudSync::SetOptedIn(bool on) {
  {
    std::lock_guard lock(mutex_);
    optedIn_ = on;
    if (!on) waiting_.reset();
    // Switching on moves the status only from Off to Waiting, so a repeated call with true does
    // not wipe a Sent or Offline status.
    if (status_.state == State::Off || !on) status_.state = on ? State::Waiting : State::Off;
  }
  wake_.notify_all();
}

void CloudSync::SetReady(bool ready) {
  {
    std::lock_guard lock(mutex_);
    ready_ = ready;
  }
  wake_.notify_all();
}

void CloudSync::Adopted(std::int64_t version) {
  std::lock_guard lock(mutex_);
  kept_ = std::max(kept_, version);
  if (waiting_ && waiting_->version <= kept_) waiting_.reset();
}

// The caller must hold mutex_. next_ starts at the clock's epoch, so the first copy of a run need
// not wait for an interval, and a flush ignores the interval altogether.
bool CloudSync::Due(std::chrono::steady_clock::time_point now) const {
  return waiting_ && optedIn_ && ready_ && !stopped_ && (flushing_ || now >= next_);
}

bool CloudSync::Flush() {
  std::unique_lock lock(mutex_);
  if (!waiting_ && !sending_) return true;
  // Nothing can be sent in these states, so the quit does not wait for a timeout; the answer is
  // false when a copy is left over.
  if (!optedIn_ || !ready_ || stopped_) return !waiting_;
  flushing_ = true;
  wake_.notify_all();
  // wait_for releases the mutex while it waits, which lets the worker take the copy and report
  // back. Both conditions are needed, because the slot is already empty while a send is running.
  idle_.wait_for(lock, options_.quitWait, [&] { return !waiting_ && !sending_; });
  flushing_ = false;
  const bool done = !waiting_ && !sending_;
  if (!done) Log::Warn("cloud copy: not kept before the game ended; the local save has it and goes up next time");
  return done;
}

CloudSync::Status CloudSync::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::int64_t CloudSync::LastKept() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

// Must be called without mutex_, which it takes briefly on every turn to look at stop_. This
// polling lets the destructor end a send in progress within about one 5 ms step plus the time
// Service takes.
std::optional<AccountResult> CloudSync::Put(AccountClient& client, const CloudCopy& copy) {
  std::optional<AccountResult> result;
  client.PutCloudSave(copy, [&](const AccountResult& r) { result = r; });
  // The client answers every request, at the latest when its answer time runs out.
  while (!result) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return std::nullopt;
    }
    client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return result;
}

void CloudSync::Run() {
  // The worker's own client: only this thread touches it.
  AccountClient client(account_);
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (stop_) break;
    if (!Due(now)) {
      // A copy held back only by the interval wakes the worker when it is due; anything
      // else waits to be told.
      if (waiting_ && optedIn_ && ready_ && !stopped_)
        wake_.wait_until(lock, next_);
      else
        wake_.wait(lock);
      // Every wake-up goes back to the checks at the top, so spurious or unrelated notifications
      // do no harm.
      continue;
    }
    // Taking the save out frees the slot, so an Offer made during the send is stored beside it and
    // not lost.
    SaveSnapshot save = std::move(*waiting_);
    waiting_.reset();
    sending_ = true;
    lock.unlock();

    // The level is forced into 1 to 100: 0 is sent as 1 and 130 as 100. The text is built outside
    // the lock, so a large save does not hold up Offer.
    const CloudCopy copy{save.version, save.date, std::clamp(save.teamLevel, 1, 100), SaveCopyText(save)};
    const std::optional<AccountResult> r = Put(client, copy);

    lock.lock();
    sending_ = false;
    if (!r) break;
    // The interval counts from the end of a send, whether it succeeded or not. With the default, a
    // send that ends at 10:00:00 allows the next one from 10:01:00.
    next_ = std::chrono::steady_clock::now() + options_.interval;
    if (r->ok()) {
      kept_ = std::max(kept_, save.version);
      status_.state = State::Sent;
      status_.sentAt = LocalTimeText(std::time(nullptr)).substr(11, 5);
      Log::Info("cloud copy {} kept ({} bytes of save)", save.version, copy.save.size());
    } else if (r->error == AccountError::Unreachable || (r->error == AccountError::Refused && (r->code == account::kServerError || r->code == account::kBusy))) {
      // Tried again an interval later, unless a newer save is offered meanwhile.
      if (!waiting_) waiting_ = std::move(save);
      status_.state = State::Offline;
      Log::Info("cloud copy {} not sent ({}); trying again later", copy.version, r->message);
    } else {
      // Nothing resets this flag, so the refusal holds for the life of the object.
      stopped_ = true;
      waiting_.reset();
      status_.state = r->error == AccountError::NotSignedIn || r->code == account::kInvalidToken ? State::SignedOut
                      : r->code == account::kSaveNotNewer                                          ? State::CloudNewer
                      : r->code == account::kSaveTooLarge                                          ? State::TooLarge
                                                                                                   : State::Offline;
      Log::Warn("cloud copy {} refused ({}: {}); nothing more is sent this run", copy.version, r->code, r->message);
    }
    idle_.notify_all();
  }
  sending_ = false;
  idle_.notify_all();
}

std::string DescribeCloudStatus(const CloudSync::Status& s) {
  switch (s.state) {
    case CloudSync::State::Off: return "关闭";
    case CloudSync::State::Waiting: return "存档后上传";
    case CloudSync::State::Sent: return "已上传 " + s.sentAt;
    case CloudSync::State::Offline: return "网络不通,稍后重试";
    case CloudSync::State::CloudNewer: return "云端有更新的存档,重新进入游戏时可选择";
    case CloudSync::State::TooLarge: return "存档太大,无法上传";
    case CloudSync::State::SignedOut: return "登录已过期,请重新登录";
  }
  return "";
}
