// The gift page of the main screen: gift codes and the chat group.
#pragma once

class Node;
struct MainScreen;

void Build福利Page(Node& page, MainScreen& screen);
