// The VIP page: the rewarded-video panel on the left, the twenty VIP rows on the right. The
// loading overlay of a video covers the whole main screen, and the video itself plays in an
// overlay of its own above everything (the template registered here).
#include "rewards/VipPage.h"

#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/services/RewardedVideo.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "rewards/LoadCD.h"
#include "rewards/RewardAdController.h"
#include "rewards/RewardAdManager.h"
#include "rewards/VipCtl.h"
#include "rewards/VipItem.h"
#include "shell/MainScreen.h"
#include "shell/RedDotCtl.h"

namespace {

// The list panel in BuildVipPage is this width plus 20, which equals twice the list's padding of
// 10; widen a row and the panel follows, but the columns set in BuildVipRow do not.
constexpr float kRowWidth = 1220.0f;
constexpr float kRowHeight = 116.0f;

// Builds one blank "itemVip" row and hands its widgets to the VipItem on the same node. No level
// is known here, so the four texts start empty and nothing in this function depends on which row
// it is.
void BuildVipRow(Node& row) {
  auto& r = row.Add<Rect>();
  r.anchor = r.pivot = {0, 0};
  r.size = {kRowWidth, kRowHeight};
  auto& item = row.Add<VipItem>();
  item.imageBg = &row.Add<Image>();
  item.imageBg->color = ui::palette::PanelLight;
  item.textVip = &ui::Label(row, "TextVip", "", {{24, 0}, {150, kRowHeight}}, 40.0f, Align::Left, ui::palette::Gold);
  item.textCount = &ui::Label(row, "TextCount", "", {{180, 12}, {300, 46}}, 30.0f);
  item.textEquip = &ui::Label(row, "TextEquip", "", {{180, 60}, {340, 46}}, 30.0f);
  // The columns are tiled by hand: the reward text ends at 180 + 340 = 520, where this one starts,
  // and this one ends at 1000, 30 short of the claim button. The button ends at 1200, inside the
  // 1220 of the row.
  item.textAttribute = &ui::Label(row, "TextAttribute", "", {{520, 0}, {480, kRowHeight}}, 26.0f, Align::Left,
                                  ui::palette::TextDim);
  item.bt领取 = &ui::MakeButton(row, "Bt领取", "领取", {{1030, 22}, {170, 72}}, ui::palette::Button, 32.0f);
  // Label and dot both hang on the claim button, so they can only be fetched and added once the
  // button exists.
  item.text领取 = ui::LabelOf(item.bt领取->node());
  item.dot领取 = &AddRedDot(item.bt领取->node());
}

// The video: three scenes of the game's own, a countdown, a progress bar, skip and close.
void BuildVideoOverlay(Node& root, const Sprites& sprites) {
  root.Add<Rect>().stretch = true;
  // Fully opaque, so the main screen does not show through while a video plays.
  root.Add<Image>().color = Color{0.02f, 0.02f, 0.03f, 1.0f};
  auto& video = root.Add<RewardedVideoOverlay>();

  struct SceneText {
    const char* title;
    const char* line;
    const char* collection;
  };
  const SceneText scenes[] = {
      {"群雄并起", "招募天下名将,组建你的军团", "Portraits"},
      {"征战魔塔", "一层又一层,击败守关的敌军", "Portraits"},
      {"VIP 特权", "观看视频累计次数,提升 VIP 等级,领取 S 级装备", "Goods"},
  };
  // Serves both as the suffix of the scene's node name and as the scene's offset into its picture
  // collection.
  int index = 0;
  for (const SceneText& s : scenes) {
    Node& scene = ui::Fill(root, "Scene" + std::to_string(index));
    ui::Label(scene, "Title", s.title, {{0, 170}, {1920, 140}, {0.5f, 0}, {0.5f, 0}}, 110.0f, Align::Centre,
              ui::palette::Gold);
    ui::Label(scene, "Line", s.line, {{0, 330}, {1920, 70}, {0.5f, 0}, {0.5f, 0}}, 44.0f, Align::Centre,
              ui::palette::TextLight);
    const auto& pictures = sprites.Collection(s.collection);
    // A row of pictures from the game's own collections, different for each scene.
    const int count = 6;
    // The empty check also protects the modulo below from dividing by zero; a scene without
    // pictures keeps its title and line.
    for (int i = 0; i < count && !pictures.empty(); ++i) {
      // Each scene starts six pictures after the one before and wraps at the end. With 8
      // portraits, scene 0 shows 0 to 5 and scene 1 shows 6, 7, 0, 1, 2, 3.
      const std::string& sprite = pictures[static_cast<std::size_t>(index * count + i) % pictures.size()];
      // The left edges run from -580 to 420 in steps of 200; with a width of 160 the last picture
      // ends at 580, so the row is centred on its anchor.
      ui::Picture(scene, "Picture" + std::to_string(i), sprite,
                  {{-3 * 200.0f + 20 + i * 200.0f, 480}, {160, 160}, {0.5f, 0}, {0, 0}});
    }
    // Scenes enter the list in the order of the table above, so reordering the table reorders the
    // list.
    video.listScene.push_back(&scene);
    ++index;
  }

  video.textCountdown = &ui::Label(root, "TextCountdown", "", {{-40, 30}, {700, 60}, {1, 0}, {1, 0}}, 36.0f,
                                   Align::Right, ui::palette::TextLight);
  ui::Label(root, "TextAd", "广告", {{40, 30}, {200, 60}}, 32.0f, Align::Left, ui::palette::TextDim);
  Image& track = ui::Panel(root, "Progress", {{0, -60}, {1600, 16}, {0.5f, 1}, {0.5f, 1}}, Color{0.25f, 0.25f, 0.25f, 1});
  track.blocksInput = false;
  // A child of the track and built at the full 1600, so it covers the whole track until the
  // overlay changes it through imageProgress.
  Image& fill = ui::Panel(track.node(), "Fill", {{0, 0}, {1600, 16}}, ui::palette::Gold);
  fill.blocksInput = false;
  video.imageProgress = &fill;
  // Skip and close share one rectangle, so they overlap if both are shown at once.
  video.btSkip = &ui::MakeButton(root, "BtSkip", "跳过", {{-40, 110}, {180, 72}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt,
                                 32.0f);
  video.btClose = &ui::MakeButton(root, "BtClose", "关闭", {{-40, 110}, {180, 72}, {1, 0}, {1, 0}}, ui::palette::Button,
                                  32.0f);
}

// Fills the controller's widget pointers and links the loading overlay with it in both directions:
// LoadCD points at the controller, and the controller points at the overlay's node.
void BuildRewardPanel(Node& page, MainScreen& screen, RewardAdController& ctl) {
  Node& panel = ui::Panel(page, "PanelReward", {{30, 24}, {600, 300}}).node();
  ui::Label(panel, "Title", "观看视频", {{0, 20}, {600, 60}}, 44.0f, Align::Centre, ui::palette::Gold);
  // The 50 gems and 20 views are plain text here, and the 20 appears again in the count below; a
  // change to either amount has to be made in these strings too.
  ui::Label(panel, "Line", "每看完一次视频获得 50 宝石,每天 20 次", {{0, 90}, {600, 50}}, 28.0f, Align::Centre);
  ctl.textCount = &ui::Label(panel, "TextCount", "次数:--/20", {{0, 150}, {600, 50}}, 32.0f, Align::Centre);
  ctl.btReward = &ui::MakeButton(panel, "BtReward", "观看视频", {{0, 210}, {300, 76}, {0.5f, 0}, {0.5f, 0}},
                                 ui::palette::Button, 34.0f);
  ui::Label(page, "VipHint", "VIP 等级随累计观看次数提升,每级可领取一次奖励", {{30, 350}, {600, 120}}, 28.0f,
            Align::Left, ui::palette::TextDim);

  // Over the whole screen, so nothing else is pressed while the video loads.
  Image& load = ui::Overlay(screen.canvas, "RewardLoadPanel", Color{0, 0, 0, 0.8f});
  auto& cd = load.node().Add<LoadCD>();
  cd.rewardAdController = &ctl;
  ui::Label(load.node(), "Text", "视频加载中...", {{0, -40}, {800, 80}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 48.0f,
            Align::Centre, ui::palette::TextLight);
  cd.textLoadCD = &ui::Label(load.node(), "TextCount", "15", {{0, 60}, {400, 80}, {0.5f, 0.5f}, {0.5f, 0.5f}},
                             44.0f, Align::Centre, ui::palette::Gold);
  // The overlay starts hidden; the controller receives the node itself, through which it can be
  // shown.
  load.node().SetActive(false);
  ctl.rewardLoadPanel = &load.node();
}

}  // namespace

// Registers the two templates, then builds the ad manager, the reward panel and the row list,
// joining them by plain pointers. The rows themselves are not created here, only the list that is
// to hold them.
void BuildVipPage(Node& page, MainScreen& screen) {
  const Config& config = screen.config;
  const Sprites& sprites = screen.sprites;
  screen.world.RegisterTemplate("itemVip", BuildVipRow);
  // The template keeps a reference to the sprites, not a copy, so they have to live as long as the
  // template can be used.
  screen.world.RegisterTemplate(RewardedVideo::kOverlayTemplate,
                                [&sprites](Node& root) { BuildVideoOverlay(root, sprites); });

  // Sits on the canvas and not under the page, so it is not tied to the page's own node.
  auto& manager = screen.canvas.AddChild("RewardAdManager").Add<RewardAdManager>();
  manager.appID = config.GetString("rewarded_video.app_id", "legions");
  manager.unitID = config.GetString("rewarded_video.unit_id", "legions-reward");
  manager.appName = config.GetString("rewarded_video.app_name", "群雄军团");

  Node& reward = ui::Box(page, "RewardAdController", {{0, 0}, {660, 820}});
  auto& ctl = reward.Add<RewardAdController>();
  ctl.dateUrl = config.GetString("rewards.date_url", "");
  ctl.dateTimeoutMs = config.GetInt("rewards.date_timeout_ms", 3000);
  ctl.adFreeCode = config.GetString("gift_codes.ad_free", "bkfr790268");
  manager.gmCtl = &ctl;
  BuildRewardPanel(reward, screen, ctl);

  // Starts at 660, where the reward box ends, and is 1240 wide, so it reaches to 1900.
  Node& list = ui::Panel(page, "TfVip", {{660, 16}, {kRowWidth + 20, 788}}, ui::palette::Panel).node();
  list.Add<ScrollView>();
  auto& rows = list.Add<VerticalList>();
  rows.spacing = 8.0f;
  rows.padding = 10.0f;
  auto& vip = page.Add<VipCtl>();
  vip.tfVip = &list;
  // Published last, when tfVip is already set, so whoever reads the pointer finds a list to work
  // on.
  screen.pages.vip = &vip;
}
