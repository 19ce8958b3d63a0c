#include "state/Notices.h"

#include <algorithm>

#include "platform/core/Node.h"

void Notices::Listen(Change what, const Component& owner, Listener listener) {
  entries_.push_back({what, MakeHandle(owner), std::move(listener)});
}

void Notices::Send(const Notice& notice) {
  ++sending_;
  // By index, and only the entries there were: a listener may start another listening or
  // send a notice of its own, which can move the list.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].what != notice.what || !entries_[i].owner) continue;
    Listener listener = entries_[i].listener;
    listener(notice);
  }
  if (--sending_ == 0)
    std::erase_if(entries_, [](const Entry& e) { return !e.owner; });
}

std::size_t Notices::LiveListeners() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.owner); }));
}
