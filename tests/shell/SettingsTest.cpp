// The settings panel: each choice takes effect at once and is still there after a restart.
#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/scene/Graphics.h"
#include "platform/services/WindowMode.h"
#include "state/AudioManager.h"
#include "support/Harness.h"

namespace {

// Every test begins on the main screen with the settings panel open, reached by the same presses a
// player would make.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { Enter(true); }
  // A name is typed only on the first start, because a stored name locks the field. The tutorial
  // is closed only if it shows, since once confirmed it stays away after a restart.
  void Enter(bool firstTime) {
    if (firstTime) { ASSERT_TRUE(h.type("开始Panel.input名字", "测试玩家")); }
    ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
    h.frames(2);
    if (h.visible("新手Panel.btSure")) { ASSERT_TRUE(h.press("新手Panel.btSure")); }
    ASSERT_TRUE(h.press("TopInfo/Bt设置"));
    h.frames(1);
    ASSERT_TRUE(h.visible("SettingsCtl"));
  }
  void Run(const std::string& script) {
    ScriptResult r = h.run(script);
    ASSERT_TRUE(r.ok) << r.message;
  }

  GameHarness h;
};

TEST_F(Settings, VolumesSpeedAndFullscreenApplyAtOnceAndSurviveARestart) {
  ASSERT_TRUE(h.slide("AudioManager.slider", 0.8f));
  ASSERT_TRUE(h.slide("SettingsCtl.sliderMusic", 0.5f));
  ASSERT_TRUE(h.slide("SettingsCtl.sliderEffects", 0.25f));
  // 0.8 × 0.5 = 0.4 for music, 0.8 × 0.25 = 0.2 for effects.
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioBg->Volume(), 0.4f) << "music: the volume times its share";
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioUI->Volume(), 0.2f);
  // Moving the main volume keeps the shares: music becomes 0.4 × 0.5 = 0.2, and effects 0.4 × 0.25
  // = 0.1, which is what the restart must bring back.
  ASSERT_TRUE(h.slide("AudioManager.slider", 0.4f));
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioBg->Volume(), 0.2f) << "the one volume control still leads";

  ASSERT_TRUE(h.press("SettingsCtl.listSpeed[2]"));
  EXPECT_EQ(h.world().Clock().Speed(), 4);
  EXPECT_EQ(h.value("prefs.battleSpeed"), "4");
  EXPECT_NE(h.value("SettingsCtl.listSpeed[2].color"), h.value("SettingsCtl.listSpeed[0].color")) << "the chosen speed";

  ASSERT_TRUE(h.toggle("SettingsCtl.toggle全屏", true));
  EXPECT_TRUE(h.world().Service<WindowMode>()->Fullscreen());
  EXPECT_EQ(h.value("prefs.fullscreen"), "1");
  // The row runs from auto at 0 through low at 1 to high at 3. Auto is the absence of a choice, so
  // Chosen() is empty then. High is pressed last and is therefore the one expected after the
  // restart.
  ASSERT_TRUE(h.press("SettingsCtl.list画质[1]"));
  EXPECT_EQ(h.world().Service<GraphicsSettings>()->Effective(), GraphicsQuality::Low);
  EXPECT_EQ(h.value("prefs.graphicsQuality"), "low");
  ASSERT_TRUE(h.press("SettingsCtl.list画质[0]"));
  EXPECT_FALSE(h.world().Service<GraphicsSettings>()->Chosen()) << "auto";
  ASSERT_TRUE(h.press("SettingsCtl.list画质[3]"));
  EXPECT_EQ(h.value("SettingsCtl.bt退出登录.interactable"), "false") << "no account service configured";
  ASSERT_TRUE(h.press("SettingsCtl.btClose"));
  EXPECT_FALSE(h.visible("SettingsCtl"));

  h.restart();
  Enter(false);
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioBg->Volume(), 0.2f);
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioUI->Volume(), 0.1f);
  EXPECT_EQ(h.value("SettingsCtl.sliderMusic.value"), "0.5");
  EXPECT_EQ(h.world().Clock().Speed(), 4);
  EXPECT_EQ(h.value("SettingsCtl.toggle全屏.isOn"), "true");
  EXPECT_TRUE(h.visible("SettingsCtl.toggle全屏/Checkmark")) << "a toggle that is on looks on";
  EXPECT_EQ(h.world().Service<GraphicsSettings>()->Chosen(), GraphicsQuality::High);
}

TEST_F(Settings, TheTutorialCanBeShownAgain) {
  // SetUp has already confirmed the tutorial, so its preference is stored here; the button has to
  // undo that.
  EXPECT_EQ(h.value("prefs.新手引导"), "新手引导");
  ASSERT_TRUE(h.press("SettingsCtl.bt新手指引"));
  EXPECT_FALSE(h.visible("SettingsCtl"));
  EXPECT_TRUE(h.visible("新手Panel.btSure")) << "at once";
  // Entering the scene again without confirming shows that the tutorial is really pending, not
  // just opened once by the button.
  ASSERT_TRUE(h.run("scene GameMain").ok);
  h.frames(1);
  EXPECT_TRUE(h.visible("新手Panel.btSure")) << "and on the next entry until confirmed";
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  ASSERT_TRUE(h.run("scene GameMain").ok);
  h.frames(1);
  EXPECT_FALSE(h.visible("新手Panel.btSure"));
}

}  // namespace
