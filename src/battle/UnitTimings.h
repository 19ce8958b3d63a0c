// Every battle unit kind's animation clips, their moments of impact and the ways between
// them. The clip timings are the content's (its [clips] section); seconds throughout.
//
// States (what the world pass reads as the unit's motion): "idle", "run", "victory" loop;
// "attack" (the melee blow or a soldier's single attack), "attack2" (a general's shot),
// "skill旋风斩", "skill横扫千军", "skill命疗术" play once and go back to "idle"; "death" holds.
// Triggers: "Attack", "Attack2", "旋风斩", "横扫千军", "命疗术", "Death"; bools "Run", "Victory".
// Every attack and skill state carries the movement lock (the unit does not walk while it
// swings). Death can be entered from anywhere and is never left; attacks start only from
// idle, run or victory, so a trigger left over from before the death plays nothing.
#pragma once

#include <memory>
#include <string>

class AnimatorController;
class Content;

enum class UnitKind {
  GeneralMelee,   // "Attack" is a blow, "Attack2" a shot, plus the three skills
  GeneralRanged,
  SoldierMelee,   // one "Attack" clip, calling the blow ...
  SoldierRanged,  // ... or the shot
  MonsterMelee,
  MonsterRanged,
};

// The controller of the kind, from the content's timings; every unit of the kind can share
// one (the battle screen builds each once).
std::shared_ptr<const AnimatorController> ControllerFor(const Content& content, UnitKind kind);

// Whether a state carries the movement lock.
bool IsAttackState(const std::string& state);
