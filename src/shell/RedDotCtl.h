// Shows the red dots of the main screen. Each marker is a small dot on a host widget (a tab,
// a button) with the condition under which it shows. The dots are worked out afresh from the
// state in the frame after any change notice (a unit, the bag, money), and in any case every
// quarter second: some changes come without a notice (a recruit's price preference, a state
// set by a script), and a dot must never outlive what called for it. The rules cost a walk
// over a few dozen records.
//
// It also keeps what the bag held when the player last looked at it (the preference
// "背包已看"), so that a dot for new goods survives closing the game.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "shell/RedDotRules.h"

// A hidden red dot in the top right corner of host, for a component that shows it itself.
Node& AddRedDot(Node& host);

class RedDotCtl : public Component {
  LEGIONS_COMPONENT(RedDotCtl)
 public:
  static constexpr const char* kBagSeenKey = "背包已看";
  static constexpr float kRecheckSeconds = 0.25f;

  using Condition = std::function<bool(const RedDots&)>;
  // Puts a dot in the top right corner of host, shown while `when` holds.
  Node& Mark(Node& host, Condition when);
  // The bag page: while it is shown, everything owned counts as seen.
  Node* bagPage = nullptr;

  const RedDots& Current() const { return dots_; }

  void OnCreate() override;
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override { f("bagPage", bagPage); }

 private:
  struct Marker {
    Node* dot;
    Condition when;
  };
  DotState Gather();
  bool BagHasNew();

  void Recompute();

  std::vector<Marker> markers_;
  RedDots dots_;
  bool changed_ = true;     // a notice arrived since the dots were last worked out
  float sinceCheck_ = 0.0f;
  GoodsCount seen_;
};
