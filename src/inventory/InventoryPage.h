// The bag page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build背包Page(Node& page, MainScreen& screen);
