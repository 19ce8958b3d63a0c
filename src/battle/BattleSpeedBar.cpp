/*
 * Connects the speed and pause buttons to the world's simulation clock and keeps their look in
 * step with it. A press changes only the clock; Show then reads the clock back and redraws just
 * what differs from the values last drawn, so calling it again costs little.
 */
#include "battle/BattleSpeedBar.h"

#include <iterator>

#include "platform/core/SimulationClock.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"

void BattleSpeedBar::OnCreate() {
  for (std::size_t i = 0; i < listSpeed.size() && i < std::size(SimulationClock::kSpeeds); ++i) {
    const int speed = SimulationClock::kSpeeds[i];
    if (listSpeed[i]) listSpeed[i]->AddListener([this, speed] {
        world().Clock().SetSpeed(speed);
        Show();
      });
  }
  if (btPause) btPause->AddListener([this] {
      world().Clock().SetPaused(!world().Clock().Paused());
      Show();
    });
}

void BattleSpeedBar::Show() {
  const SimulationClock& clock = world().Clock();
  if (clock.Speed() != shownSpeed_) {
    shownSpeed_ = clock.Speed();
    for (std::size_t i = 0; i < listSpeed.size() && i < std::size(SimulationClock::kSpeeds); ++i)
      ui::MarkChosen(listSpeed[i], SimulationClock::kSpeeds[i] == shownSpeed_);
  }
  // Held as 0 or 1, so the initial -1 matches neither and the first call writes the label.
  const int paused = clock.Paused() ? 1 : 0;
  if (paused != shownPaused_) {
    shownPaused_ = paused;
    if (Text* t = btPause ? ui::LabelOf(btPause->node()) : nullptr) t->text = paused ? "继续" : "暂停";
  }
}
