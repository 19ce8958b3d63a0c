// Loaded numbers of the player and the rosters held to the ranges the rules keep them in (a
// team level of 1 to 100, a VIP level of 0 to 20, a legion grade of 0 to 4, ...), so that a
// save edited by hand or damaged on the disk cannot carry the rules' arithmetic past its
// limits. Each value held is logged with its place, what it was and what it became. Items are
// left as they are: the item rules refuse a damaged one ("宝箱已损坏") and keep it.
#pragma once

class DataManager;

void HoldSavedRanges(DataManager& dm);
