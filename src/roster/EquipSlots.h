// The slot widgets of the general and legion pages: each a button with a child "Text" (the
// empty-slot label) and a child "Icon" (the worn item's picture, with a child "Grade" for its
// grade mark).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Widgets.h"
#include "state/Records.h"

// Opens the item details for (list, index) with its origin ("队伍" or "军团"); supplied by
// the item panel.
using OpenItemHook = std::function<void(ListRef<DataGoods> list, int index, const std::string& origin)>;

// Shows an empty slot's label, or the item's icon and, for equipment, its grade mark (a
// skill has no grade).
void ShowSlot(Button* slot, const DataGoods* item);
// The item in slot index of list, or nullptr.
const DataGoods* ItemAt(const ListRef<DataGoods>& list, int index);
