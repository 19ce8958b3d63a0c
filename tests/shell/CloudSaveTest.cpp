// The cloud copy of the save, played through the game against the real legions-server on
// loopback: the opt-in, the sending, the choice on another machine, and what is kept of the
// copy not chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "platform/services/CloudSync.h"
#include "platform/store/SaveStore.h"
#include "shell/CloudOffer.h"
#include "shell/KivoLoginController.h"
#include "state/CloudRestore.h"
#include "state/DataManager.h"
#include "support/AccountServer.h"
#include "support/ConfigFile.h"
#include "support/Harness.h"

namespace {

using accounttest::AccountServer;
using accounttest::WaitFor;

std::vector<std::string> Backups(const std::string& dataDir, const std::string& which) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dataDir))
    if (e.path().filename().string().rfind("save-backup-" + which + "-", 0) == 0) found.push_back(e.path().string());
  return found;
}

int MoneyOf(const SaveSnapshot& copy) {
  for (const auto& [key, text] : copy.lists)
    if (key == "listPlayer") return nlohmann::json::parse(text)[0].value("money", -1);
  return -1;
}

int MoneyIn(SaveStore& store) {
  return nlohmann::json::parse(store.Get("listPlayer").value_or("[{}]"))[0].value("money", -1);
}

class CloudCopyGame : public ::testing::Test {
 protected:
  void StartServer(int port = 0) { server = std::make_unique<AccountServer>(temp.File("server"), "", port); }
  std::string Config() {
    return ConfigWith(temp, {{"account.host", "\"127.0.0.1\""},
                             {"account.port", std::to_string(server ? server->port() : port)},
                             {"account.timeout_ms", "1500"},
                             {"account.cloud_interval_seconds", "1"},
                             {"account.cloud_quit_wait_ms", "3000"}});
  }
  // A machine of the player's: its own data folder, kept across its runs.
  void Play(const std::string& machine) {
    h.reset();
    h = std::make_unique<GameHarness>(HarnessOptions{.dataDir = temp.File(machine), .configPath = Config()});
  }
  bool FramesUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    return WaitFor(
        [&] {
          h->frames(1);
          return cond();
        },
        deadline);
  }
  bool Offered() { return h->visible("CloudOfferCtl.panel"); }
  std::string Message() {
    return h->visible("KivoLoginController.textMessage") ? h->text("KivoLoginController.textMessage") : "";
  }
  // Signs in (registering the account the first time) and waits until the cloud has been
  // looked at: the player may begin, or is offered the cloud's copy.
  void SignIn(bool registering) {
    ASSERT_TRUE(FramesUntil([&] { return h->visible("KivoLoginController.kivoLoginGo") || h->visible("KivoLoginController.gameStarGo"); }));
    if (h->visible("KivoLoginController.kivoLoginGo")) {
      ASSERT_TRUE(h->press("ButtonKivo登录.btLogin"));
      ASSERT_TRUE(h->type("KivoLoginDialog.input账号", "liubei"));
      ASSERT_TRUE(h->type("KivoLoginDialog.input密码", "taoyuan-oath"));
      ASSERT_TRUE(h->type("KivoLoginDialog.input出生日期", "1980-06-01"));
      ASSERT_TRUE(h->press(registering ? "KivoLoginDialog.bt注册" : "KivoLoginDialog.bt登录"));
    }
    ASSERT_TRUE(FramesUntil([&] { return Offered() || KivoLoginController::PlayAllowedNow(); }));
  }
  void Begin() {
    ASSERT_TRUE(KivoLoginController::PlayAllowedNow());
    if (h->value("开始Panel.input名字.editable") == "true") { ASSERT_TRUE(h->type("开始Panel.input名字", "刘备")); }
    ASSERT_TRUE(h->press("开始Panel.buttonBegin"));
    h->frames(2);
    if (h->visible("新手Panel.btSure")) { ASSERT_TRUE(h->press("新手Panel.btSure")); }
  }
  void OptIn() {
    ASSERT_TRUE(h->press("TopInfo/Bt设置"));
    h->frames(1);
    ASSERT_TRUE(h->toggle("SettingsCtl.toggle云存档", true));
  }
  CloudSync& Sync() { return *h->world().Service<CloudSync>(); }
  // Plays silver and team level into the save and waits until the cloud keeps that save.
  void Progress(int money, int level) {
    DataManager::Instance->Player().money = money;
    DataManager::Instance->Player().levelTeam = level;
    std::int64_t before = DataManager::Instance->SaveVersion();
    ASSERT_TRUE(FramesUntil([&] {
      return DataManager::Instance->SaveVersion() > before && Sync().LastKept() >= DataManager::Instance->SaveVersion();
    })) << DescribeCloudStatus(Sync().status());
  }
  // A call of a client of the test's own, signed into the account as the player.
  AccountResult Direct(const std::function<void(AccountClient&, AccountClient::Callback)>& call) {
    AccountSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.clientId = "legions";
    s.tokenFile = temp.File("direct.token");
    AccountClient client(s);
    const AccountResult in =
        accounttest::Answer(client, [&](auto cb) { client.SignIn("liubei", "taoyuan-oath", cb); });
    return in.ok() ? accounttest::Answer(client, [&](auto cb) { call(client, cb); }) : in;
  }
  // The service's newest copy.
  std::optional<CloudCopy> Newest() {
    const AccountResult r = Direct([](AccountClient& c, auto cb) { c.GetCloudSave(false, cb); });
    return r.ok() ? r.copy : std::nullopt;
  }

  TempDir temp{"legions-cloud"};
  int port = 0;
  std::unique_ptr<AccountServer> server;
  std::unique_ptr<GameHarness> h;
};

// Two machines of one player: what one plays goes up, the other is offered it with both
// copies' date and team level, and neither choice drops a copy.
TEST_F(CloudCopyGame, AnotherMachineIsOfferedTheNewerCopyAndNeitherChoiceDropsOne) {
  StartServer();
  Play("home");
  SignIn(true);
  EXPECT_FALSE(Offered()) << "the account has no copy yet";
  Begin();
  OptIn();
  EXPECT_EQ(h->value("prefs.cloudSave"), "1");
  Progress(12345, 7);
  EXPECT_EQ(h->text("SettingsCtl.text云存档").rfind("已上传", 0), 0u) << h->text("SettingsCtl.text云存档");
  const std::int64_t homeVersion = Sync().LastKept();
  h.reset();
  {
    auto save = SaveStore::Open(temp.File("home") + "/save.db");
    ASSERT_TRUE(save->GetPrefs());
    EXPECT_FALSE(save->GetPrefs()->count("cloudSave")) << "the opt-in is a setting of the machine, not game state";
  }

  // A new machine: its fresh game is offered the copy, and taking it keeps the fresh one aside.
  Play("office");
  SignIn(false);
  ASSERT_TRUE(Offered());
  EXPECT_NE(h->text("CloudOfferCtl.textCloud").find("队伍等级 7"), std::string::npos) << h->text("CloudOfferCtl.textCloud");
  EXPECT_NE(h->text("CloudOfferCtl.textLocal").find("本机存档"), std::string::npos);
  EXPECT_FALSE(KivoLoginController::PlayAllowedNow()) << "nobody begins before choosing";
  ASSERT_TRUE(h->press("CloudOfferCtl.btCloud"));
  EXPECT_FALSE(Offered());
  EXPECT_EQ(DataManager::Instance->Player().money, 12345);
  EXPECT_EQ(DataManager::Instance->Player().levelTeam, 7);
  EXPECT_EQ(DataManager::Instance->SaveVersion(), homeVersion);
  EXPECT_EQ(h->value("prefs.cloudSave"), "1") << "who continues from the cloud keeps it up to date";
  for (const std::string& file : Backups(h->dataDir(), "local")) EXPECT_NE(MoneyIn(*SaveStore::Open(file)), 12345);
  Begin();
  // Shown on, as it is: a setting that looked off would be turned off by the press meant to
  // turn it on.
  ASSERT_TRUE(h->press("TopInfo/Bt设置"));
  h->frames(1);
  EXPECT_TRUE(h->visible("SettingsCtl.toggle云存档/Checkmark"));
  Progress(555, 9);
  h.reset();

  // Back home the office's copy is newer; keeping home's puts the office's in a file and
  // home's next save replaces it in the cloud.
  Play("home");
  SignIn(false);
  ASSERT_TRUE(Offered());
  EXPECT_NE(h->text("CloudOfferCtl.textCloud").find("队伍等级 9"), std::string::npos);
  EXPECT_NE(h->text("CloudOfferCtl.textLocal").find("队伍等级 7"), std::string::npos);
  ASSERT_TRUE(h->press("CloudOfferCtl.btLocal"));
  EXPECT_EQ(DataManager::Instance->Player().money, 12345);
  const auto kept = Backups(h->dataDir(), "cloud");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(MoneyIn(*SaveStore::Open(kept[0])), 555) << "the copy not chosen, as a save file";
  Begin();
  ASSERT_TRUE(FramesUntil([&] { return Sync().LastKept() > homeVersion; }));
  std::optional<CloudCopy> newest = Newest();
  ASSERT_TRUE(newest);
  std::string why;
  std::optional<SaveSnapshot> copy = SaveCopyFromCloud(*newest, why);
  ASSERT_TRUE(copy) << why;
  EXPECT_TRUE(cloud::CopyReads(*copy, why)) << why;
  EXPECT_EQ(MoneyOf(*copy), 12345);
  h.reset();

  // Both machines agree now: nothing is offered.
  Play("home");
  SignIn(false);
  EXPECT_FALSE(Offered());
}

// A copy the game cannot read is said so, and the local save plays on untouched.
TEST_F(CloudCopyGame, ACopyThatCannotBeReadIsSaidAndChangesNothing) {
  StartServer();
  Play("home");
  SignIn(true);
  Begin();
  DataManager::Instance->Player().money = 4321;
  DataManager::Instance->Save();
  h.reset();
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "{\"lists\": "},
      {"not a save", "[1, 2, 3]"},
      {"a list missing", R"({"lists": {"listPlayer": "[]"}, "prefs": {}})"},
      {"a record of the wrong shape",
       R"({"lists": {"listPlayer": "[{\"money\": \"lots\"}]", "listInventory": "[]", "listTeam": "[]",
           "list军团": "[]", "list布阵": "[]", "listVip": "[]"}, "prefs": {}})"},
  };
  std::int64_t version = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AccountResult put = Direct([&](AccountClient& client, auto cb) {
      client.PutCloudSave({++version, "2030-01-01 00:00:00", 50, c.text}, cb);
    });
    ASSERT_TRUE(put.ok()) << put.message;

    Play("home");
    SignIn(false);
    EXPECT_FALSE(Offered());
    EXPECT_EQ(Message(), CloudOfferCtl::kDamaged);
    EXPECT_TRUE(KivoLoginController::PlayAllowedNow());
    EXPECT_EQ(DataManager::Instance->Player().money, 4321);
    EXPECT_TRUE(Backups(h->dataDir(), "local").empty());
    h.reset();
  }
}

// With the service gone the game plays on and says so; the copy goes up once it is back.
TEST_F(CloudCopyGame, AServiceThatIsDownIsSaidQuietlyAndTriedAgain) {
  StartServer();
  port = server->port();
  Play("home");
  SignIn(true);
  Begin();
  OptIn();
  Progress(100, 2);
  server->Kill();
  server.reset();
  DataManager::Instance->Player().money = 200;
  // The worker can see the service gone before the save of the new silver is made, so wait
  // for both: a save made and not kept, and the service said to be out of reach.
  ASSERT_TRUE(FramesUntil([&] {
    return Sync().status().state == CloudSync::State::Offline && DataManager::Instance->SaveVersion() > Sync().LastKept();
  })) << DescribeCloudStatus(Sync().status());
  EXPECT_EQ(h->text("SettingsCtl.text云存档"), "网络不通,稍后重试");
  const std::int64_t waiting = DataManager::Instance->SaveVersion();
  server = std::make_unique<AccountServer>(temp.File("server"), "", port);
  ASSERT_TRUE(FramesUntil([&] { return Sync().LastKept() >= waiting; }, std::chrono::seconds(20)))
      << DescribeCloudStatus(Sync().status());
  EXPECT_EQ(h->text("SettingsCtl.text云存档").rfind("已上传", 0), 0u);
}

// Quitting sends the last save at once, whatever the interval, and waits for it.
TEST_F(CloudCopyGame, QuittingSendsTheLastSave) {
  StartServer();
  Play("home");
  SignIn(true);
  Begin();
  OptIn();
  Progress(100, 2);
  DataManager::Instance->Player().money = 777;  // within the interval of the last send
  h.reset();
  std::optional<CloudCopy> newest = Newest();
  ASSERT_TRUE(newest);
  std::string why;
  std::optional<SaveSnapshot> copy = SaveCopyFromCloud(*newest, why);
  ASSERT_TRUE(copy) << why;
  EXPECT_EQ(MoneyOf(*copy), 777);
}

// The player's texts for the service's answers about cloud copies.
TEST(CloudSaveTexts, EachRefusalSaysWhatHappened) {
  const std::pair<int, const char*> cases[] = {
      {account::kSaveNotNewer, "云端已有更新的存档,本机存档没有上传"},
      {account::kSaveTooLarge, "存档太大,无法保存到云端"},
      {account::kNoCloudSave, "云端还没有存档"},
  };
  for (const auto& [code, text] : cases) {
    AccountResult r;
    r.error = AccountError::Refused;
    r.code = code;
    EXPECT_EQ(DescribeAccountResult(r), text);
  }
}

// The copy's text holds every list and preference exactly, floats and integers apart.
TEST(CloudSaveTexts, ACopyReadsBackAsItWasWritten) {
  SaveSnapshot save{7, "2026-12-25 20:00:00", 12, {{"listPlayer", "[{\"money\":1}]"}, {"listVip", "[]"}},
                    {{"兑换码", std::string("ABC")}, {"count", std::int64_t{3}}, {"share", 0.25}, {"whole", 2.0}}};
  std::string why;
  std::optional<SaveSnapshot> back = SaveCopyFromCloud({7, save.date, 12, SaveCopyText(save)}, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->lists, save.lists);
  EXPECT_EQ(back->prefs, save.prefs);
}

}  // namespace
