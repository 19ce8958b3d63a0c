// Change notices: whoever changes the game state says what changed; the panels that show it
// listen, so no page calls into another to keep it current.
//
//   game::Send(Notice::Money());                       // after silver, gems, VIP, team level
//                                                      // or experience changed
//   game::Send(Notice::Bag(index));                    // bag entry index changed (-1: any)
//   game::Send(Notice::Unit(general));                 // a general's or legion's items, level,
//                                                      // points, grade or formation changed
//   game::Listen(Change::Bag, *this, [this](const Notice& n) { RefreshSlot(n.bagIndex); });
//
// A listener belongs to a component (usually registered in its OnCreate): once the component
// is destroyed its callback is dropped, so the panels of a screen never unsubscribe.
// Listeners hear a notice in the order they started listening, whether or not their node is
// shown, and only on the thread of the frame loop. A listener that starts listening while a
// notice is being sent hears the next one.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Handle.h"

class Component;
struct DataCha;

enum class Change {
  Unit,   // one general or legion: its worn items, level, points, grade or formation place
  Bag,    // one entry of the bag, or any
  Money,  // the player's figures: silver, gems, VIP level, team level or experience
};

struct Notice {
  Change what = Change::Money;
  DataCha* unit = nullptr;  // Unit: the general or legion that changed
  int bagIndex = -1;        // Bag: the entry that changed, -1 for any

  static Notice Unit(DataCha& unit) { return {Change::Unit, &unit, -1}; }
  static Notice Bag(int index = -1) { return {Change::Bag, nullptr, index}; }
  static Notice Money() { return {Change::Money, nullptr, -1}; }
};

class Notices {
 public:
  using Listener = std::function<void(const Notice&)>;

  void Listen(Change what, const Component& owner, Listener listener);
  void Send(const Notice& notice);
  // Listeners whose component is still alive (for tests).
  std::size_t LiveListeners() const;

 private:
  struct Entry {
    Change what;
    Handle<Component> owner;
    Listener listener;
  };
  std::vector<Entry> entries_;
  int sending_ = 0;  // depth of Send: entries are only pruned by the outermost one
};
