// What each page of the main screen is built with; the page builders live in their feature
// folders, and the main screen's assembly (src/screens) chooses one per tab.
//
// The main screen has a top bar, a page area and the tab bar. Each tab shows one page: a
// node that fills the page area (1920 x 820 below the 120-high top bar and above the
// 140-high tab bar) and is active exactly while its tab is on. A page builder adds its
// widgets and components under that node, and puts the panels other pages open in `pages`.
// No page looks another up: the assembly links them once every page is built
// (src/screens/PageLinks.h), through the hooks each page offers.
#pragma once

class World;
class Config;
class Sprites;
class Node;
class GameManager;
class BottomCtl;
class TeamCtl;
class 军团Ctl;
class 布阵;
class GoodsCtl;
class VipCtl;

// The panels of the main screen that other pages open or need, as their builders made them.
struct MainPages {
  TeamCtl* team = nullptr;          // the general page
  class 军团Ctl* legions = nullptr;  // the legion page
  class 布阵* formation = nullptr;   // the formation page
  GoodsCtl* itemDetails = nullptr;  // the item details over the bag and the equipment slots
  VipCtl* vip = nullptr;            // the VIP rows, which the gift page recolours
};

struct MainScreen {
  World& world;
  const Config& config;
  Sprites& sprites;
  GameManager& gameManager;
  BottomCtl& bottom;
  Node& canvas;  // the main screen's top-level interface node; overlays go here
  MainPages pages;
};

using PageBuilder = void (*)(Node& page, MainScreen& screen);
