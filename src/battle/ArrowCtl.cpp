/*
 * Moves an arrow forward step by step and, on its first contact with a unit of the other side, has
 * the shooter strike and destroys the arrow. Until SetData has named a shooter, contacts are
 * ignored.
 */
#include "battle/ArrowCtl.h"

#include "battle/ChaAttack.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"

void ArrowCtl::SetData(ChaAttack* shooter, const std::string& side) {
  chaAttack = shooter;
  type = side;
}

void ArrowCtl::OnFirstFrame() { world().Destroy(node(), kLifetime); }

void ArrowCtl::OnFrame(float) { node().Translate({0.0f, 0.0f, kStep}); }

void ArrowCtl::OnContact(Node& other) {
  if (spent_ || !chaAttack) return;
  const bool reacts = type == "我军" ? (other.tag == "Enemy" || other.tag == "BOSS")
                                     : (other.tag == "Player" || other.tag == "Player军团");
  if (!reacts) return;
  // Set before the strike, so a further contact cannot land a second hit.
  spent_ = true;
  chaAttack->普通攻击();
  world().Destroy(node());
}
