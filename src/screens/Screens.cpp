#include "screens/Screens.h"

#include "battle/BattleScreen.h"
#include "inventory/InventoryRules.h"
#include "platform/audio/Audio.h"
#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/services/CloudSync.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "screens/MainScreen.h"
#include "shell/StartScreen.h"
#include "state/AudioManager.h"
#include "state/DataManager.h"
#include "state/StoreNotice.h"

// Every screen carries the two owners that live for the whole run, first of all, so that
// whichever screen loads first creates them before anything reads the state; the copies
// that come with later screens remove themselves.
void BuildPersistentOwners(World& world, const Config& config) {
  world.Build("DataManager", nullptr, [&](Node& n) {
    auto& dm = n.Add<DataManager>();
    // The notices of the run are those of the first data owner, the one that stays; the
    // pages built with this screen listen before it is created.
    if (!world.Service<Notices>()) world.Provide<Notices>(&dm.notices);
    // Battle loot is not one of the saved lists: each save point moves it into the bag, and
    // what finds no room waits as one pile per kind and grade, however full the bag stays.
    dm.onSavePoint.push_back([](DataManager& d) {
      for (int i : inventory::KeepPendingLoot(d)) d.notices.Send(Notice::Bag(i));
    });
    // Each save also goes to the cloud copy, which sends it when due (and when wanted).
    if (CloudSync* cloud = world.Service<CloudSync>())
      dm.onSaved.push_back([cloud](const SaveSnapshot& save) { cloud->Offer(save); });
    dm.money = config.GetInt("new_game.money", 10000);
    dm.gem = config.GetInt("new_game.gem", 100);
    dm.levelTeam = config.GetInt("new_game.level_team", 1);
    dm.vip = config.GetInt("new_game.vip", 0);
  });
  world.Build("AudioManager", nullptr, [&](Node& n) {
    n.Add<Rect>().stretch = true;
    auto& bg = n.Add<AudioChannel>();
    bg.clip = "home";
    bg.loop = true;
    bg.playOnCreate = true;
    Node& uiNode = n.AddChild("UI");
    uiNode.Add<AudioChannel>();
    auto& am = n.Add<AudioManager>();
    // The volume control sits in the top right corner of every screen, on a dark backing so
    // that it stays readable over the bright arena of a battle.
    Image& backing = ui::Panel(n, "Volume", {{-24, 14}, {300, 44}, {1, 0}, {1, 0}}, Color{0.0f, 0.0f, 0.0f, 0.45f});
    backing.blocksInput = false;
    Node& volume = backing.node();
    ui::Label(volume, "Label", "音量", {{0, 0}, {70, 44}}, 24.0f, Align::Left, ui::palette::TextDim);
    am.slider = &ui::MakeSlider(volume, "Slider", {{70, 10}, {230, 24}});
  });
}

// Over everything else of its screen, and never in the way of a press.
void BuildStoreNotice(World& world, bool tellMovedAside) {
  Node& canvas = world.CreateRoot("StoreNotice");
  canvas.Add<Rect>().stretch = true;
  Image& box = ui::Panel(canvas, "Box", {{0, 70}, {1500, 110}, {0.5f, 0}, {0.5f, 0}}, Color{0.45f, 0.08f, 0.05f, 0.92f});
  box.blocksInput = false;
  auto& notice = canvas.Add<StoreNotice>();
  notice.tellMovedAside = tellMovedAside;
  notice.textNotice = &ui::Label(box.node(), "Text", "", {{0, 0}, {1480, 110}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 28.0f,
                                 Align::Centre, ui::palette::TextLight);
  box.node().SetActive(false);
}

void RegisterScreens(World& world, const Config& config, Sprites& sprites) {
  world.RegisterScene("Start", [&config](World& w) {
    BuildPersistentOwners(w, config);
    BuildStartScreen(w, config);
    BuildStoreNotice(w, true);
  });
  world.RegisterScene("GameMain", [&config, &sprites](World& w) {
    BuildPersistentOwners(w, config);
    BuildMainScreen(w, config, sprites);
    BuildStoreNotice(w, false);
  });
  world.RegisterScene("BattleField", [&config](World& w) {
    BuildPersistentOwners(w, config);
    BuildBattleScreen(w, config);
    BuildStoreNotice(w, false);
  });
}
