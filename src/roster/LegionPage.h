// The legion page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build军团Page(Node& page, MainScreen& screen);
