// How the main screen's pages open one another. Each page offers hooks for what it asks of
// another (the formation's empty slot, the general page's legion choice, an equipment slot's
// item); this is the one place they are joined, after every page is built.
#pragma once

struct MainScreen;

// Joins the hooks of the pages in screen.pages, wires the start-up totals, and gives the
// coordinator its references to the pages (the VIP check after a paid video uses one).
void LinkPages(MainScreen& screen);
