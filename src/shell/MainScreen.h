// What each page of the main screen is built with; the page builders live in their feature
// folders, and the main screen's assembly (src/screens) chooses one per tab.
//
// The main screen has a top bar, a page area and the tab bar. Each tab shows one page: a
// node that fills the page area (1920 x 820 below the 120-high top bar and above the
// 140-high tab bar) and is active exactly while its tab is on. A page builder adds its
// widgets and components under that node and wires them to the coordinator.
#pragma once

class World;
class Config;
class Sprites;
class Node;
class GameManager;
class BottomCtl;

struct MainScreen {
  World& world;
  const Config& config;
  Sprites& sprites;
  GameManager& gameManager;
  BottomCtl& bottom;
  Node& canvas;  // the main screen's top-level interface node; overlays go here
};

using PageBuilder = void (*)(Node& page, MainScreen& screen);
