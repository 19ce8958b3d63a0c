// The recruitment page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build招募Page(Node& page, MainScreen& screen);
