// A ready-made roster for trial battles (the benchmarks, the battle tests and the
// simulator): the first `generals` recruitable generals at `level`, deployed on the front
// row from the left, each leading the legion of the same position at the same level when
// `legions` is set. Replaces the roster, the legions and the formation of the data owner;
// everything else of the state stays.
#pragma once

class DataManager;

struct TrialArmy {
  int generals = 5;
  int level = 100;
  bool legions = true;
};

void DeployTrialArmy(DataManager& dm, const TrialArmy& army);

// Hands the floor to the battle as the tower page does (auto battle, no followed general).
void HandOverFloor(DataManager& dm, int floor);
