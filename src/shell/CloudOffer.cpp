/*
 * Compares the cloud copy with the local save and, when the cloud is newer, lets the player choose
 * one. Check stops syncing, asks the service and either finishes at once or opens the panel
 * through Offer. Each button then settles the choice, and every outcome ends in Finish, which lets
 * syncing go on and answers the caller once.
 */
#include "shell/CloudOffer.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "platform/services/CloudSync.h"
#include "platform/ui/Widgets.h"
#include "state/CloudRestore.h"
#include "state/Game.h"
#include "state/Services.h"

namespace {

std::string Describe(const char* where, const std::string& date, int level) {
  return std::string(where) + "  " + (date.empty() ? std::string("时间不详") : date) + "  队伍等级 " +
         std::to_string(level);
}

}  // namespace

void CloudOfferCtl::OnCreate() {
  if (btCloud) btCloud->AddListener([this] { OnButtonCloud(); });
  if (btLocal) btLocal->AddListener([this] { OnButtonLocal(); });
}

void CloudOfferCtl::OnDestroy() { alive_.reset(); }

void CloudOfferCtl::Check(std::function<void(const std::string&)> done) {
  AccountClient* client = world().Service<AccountClient>();
  CloudSync* sync = world().Service<CloudSync>();
  // Syncing is held back until Finish, so nothing is synced while the choice is open.
  if (sync) sync->SetReady(false);
  done_ = std::move(done);
  if (!client || !client->Enabled() || !game::Data()) return Finish("");
  std::weak_ptr<int> alive = alive_;
  client->GetCloudSave(false, [this, alive](const AccountResult& r) {
    if (alive.expired()) return;
    if (!r.ok()) {
      // Having no cloud copy is an ordinary outcome, so the player is told nothing.
      if (r.code == account::kNoCloudSave) return Finish("");
      Log::Info("the cloud copy cannot be looked at: {}", r.message);
      // Damage is told apart by the exact message text; other wording would be reported as
      // kUnreachable.
      return Finish(r.error == AccountError::Refused && r.code == account::kServerError &&
                            r.message == "the cloud copy is damaged"
                        ? kDamaged
                        : kUnreachable);
    }
    std::string why;
    std::optional<SaveSnapshot> cloud = SaveCopyFromCloud(*r.copy, why);
    if (!cloud || !cloud::CopyReads(*cloud, why)) {
      Log::Warn("the cloud copy {} cannot be read ({}); the local save stays", r.copy->version, why);
      return Finish(kDamaged);
    }
    const DataManager* dm = game::Data();
    // The local version is read when the answer arrives. With a local version of 7, a cloud copy
    // at 7 or below is passed over and one at 8 is offered.
    if (!dm || cloud->version <= dm->SaveVersion()) return Finish("");
    Offer(*cloud);
  });
}

void CloudOfferCtl::Offer(const SaveSnapshot& cloud) {
  cloud_ = cloud;
  const DataManager& dm = *game::Data();
  const bool localSave = dm.SaveVersion() > 0 || !dm.SaveDate().empty();
  if (textCloud) textCloud->text = Describe("云端存档", cloud.date, cloud.teamLevel);
  if (textLocal)
    textLocal->text = localSave ? Describe("本机存档", dm.SaveDate(), dm.Player().levelTeam) : "本机存档  无(新游戏)";
  if (panel) panel->SetActive(true);
}

void CloudOfferCtl::OnButtonCloud() {
  // Finish empties cloud_, so a second press does nothing.
  if (!cloud_) return;
  game::Click();
  std::string error;
  const std::optional<std::string> backup = cloud::TakeCloudCopy(world(), *cloud_, error);
  if (!backup) {
    Log::Warn("the cloud copy was not taken: {}", error);
    return Finish(kNotTaken);
  }
  // Who continues from the cloud keeps the copy there up to date.
  PrefStore& prefs = Prefs(*this);
  prefs.SetInt(cloud::kSettingKey, 1);
  prefs.Flush();
  if (CloudSync* sync = world().Service<CloudSync>()) sync->SetOptedIn(true);
  // An empty backup string gives no message, since kTaken speaks of a backup.
  Finish(backup->empty() ? "" : kTaken);
}

void CloudOfferCtl::OnButtonLocal() {
  if (!cloud_) return;
  game::Click();
  cloud::KeepLocalSave(world(), *cloud_);
  Finish("");
}

void CloudOfferCtl::Finish(const std::string& message) {
  cloud_.reset();
  if (panel) panel->SetActive(false);
  if (CloudSync* sync = world().Service<CloudSync>()) sync->SetReady(true);
  if (auto done = std::move(done_)) {
    // Cleared before the call, so Deciding() is already false inside the callback and a new Check
    // started there keeps its own.
    done_ = nullptr;
    done(message);
  }
}

void CloudOfferCtl::Reflect(Fields& f) {
  f("panel", panel)("textCloud", textCloud)("textLocal", textLocal)("btCloud", btCloud)("btLocal", btLocal);
}
