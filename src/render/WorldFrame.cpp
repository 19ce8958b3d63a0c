/*
 * Builds the instance data for one frame of the 3D scene. For a visible Visual it finds a motion
 * and a time, poses the model's bones, and writes a tint and the bone matrices as vec4 texels into
 * a list kept per model. MotionKindOf turns a state name into a motion, PoseBones hands it to the
 * function for the model's rig, and EffectPose does the like for effects. WorldFrameBuilder::Build
 * clears the lists, sends each visual down its path, and joins the lists into batches: solid ones,
 * then shadows, then the rest of the blended ones. Poses are computed afresh from model, motion
 * and seconds, so no pose carries over between frames.
 */
#include "render/WorldFrame.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Visual.h"
#include "platform/ui/UiSystem.h"

#if __has_include("platform/anim/Animator.h")
#include "platform/anim/Animator.h"
// Without the animator header, motion and time come from the Visual's own fields.
#define LEGIONS_HAS_ANIMATOR 1
#endif

namespace {

using glm::mat4;
using glm::vec3;

// The poses below treat y as up and +z as the front: jumps add to y and attack lunges to z.
const vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// Reads right to left: bring the pivot to the origin, rotate, put it back. The pivot itself does
// not move, which keeps a limb attached at its joint.
mat4 Turn(vec3 pivot, vec3 axis, float degrees) {
  mat4 m = glm::translate(mat4(1.0f), pivot);
  m = glm::rotate(m, glm::radians(degrees), axis);
  return glm::translate(m, -pivot);
}
mat4 Move(vec3 d) { return glm::translate(mat4(1.0f), d); }
// The pivot stays put here too: with a pivot at height 1 and a scale of 1.5, a point at height 2
// goes to 1 + 1 * 1.5 = 2.5.
mat4 ScaleAbout(vec3 pivot, vec3 s) {
  return glm::translate(mat4(1.0f), pivot) * glm::scale(mat4(1.0f), s) * glm::translate(mat4(1.0f), -pivot);
}

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Eases in and out with zero slope at both ends, so joined ramps do not jerk: 0.25 gives 0.0625 *
// 2.5 = 0.156.
float Smooth(float x) {
  x = Clamp01(x);
  return x * x * (3.0f - 2.0f * x);
}
// 0 -> a over [t0, t1], then held.
float Ramp(float t, float t0, float t1) { return Smooth((t - t0) / std::max(t1 - t0, 1e-4f)); }

// Seconds of the attack swing: wind up, strike (the hit lands about here), recover.
constexpr float kWindUp = 0.22f, kStrike = 0.36f, kRecover = 0.7f;
// When a bow shot lets go.
constexpr float kShotRelease = 0.32f;
// Seconds of the death fall, and when the body starts to sink.
constexpr float kFall = 0.45f, kSink = 0.9f;

// The angle of an arm swung in an attack, about the shoulder's x axis (0 = hanging).
float SwingAngle(float t) {
  // The pieces meet at 150 and 320 degrees, so the arm does not jump. After the strike it holds
  // for 0.1 s, then goes on to 360, the same pose as hanging, instead of swinging back.
  if (t < kWindUp) return 150.0f * Smooth(t / kWindUp);
  if (t < kStrike) return 150.0f + 170.0f * Smooth((t - kWindUp) / (kStrike - kWindUp));
  return 320.0f + 40.0f * Ramp(t, kStrike + 0.1f, kRecover);
}

// Fills the whole array, so a pose has to write just the bones it moves.
void Rest(mat4 (&b)[kMaxBones]) {
  for (auto& m : b) m = mat4(1.0f);
}

// Bone 0 is the whole body; the others are relative to it.
void Compose(mat4 (&b)[kMaxBones], int bones) {
  // Has to run once, after the pose is complete; a second run would apply the body's motion twice.
  for (int i = 1; i < bones; ++i) b[i] = b[0] * b[i];
}

// Bones 3 and 4 carry the right and left grips in AddHand, and 5 and 6 swing against each other in
// the run. Compose adds bone 0 and nothing else, so a bone that should follow a turn of bone 1
// must have b[1] multiplied in here.
void PoseHumanoid(const Model& m, MotionKind kind, float t, mat4 (&b)[kMaxBones]) {
  const auto& p = m.pivots;
  switch (kind) {
    case MotionKind::Idle: {
      float s = std::sin(t * 2.4f);
      b[0] = Move({0, 0.012f * s, 0});
      b[3] = Turn(p[3], kZ, 4 + 2 * s);
      b[4] = Turn(p[4], kZ, -4 - 2 * s);
      b[7] = Turn(p[7], kX, -3 - 2 * s);
      break;
    }
    case MotionKind::Run: {
      float ph = t * glm::two_pi<float>() * 1.7f, s = std::sin(ph);
      // The absolute value gives two bobs per cycle, one for each step, with the body highest as
      // bones 5 and 6 pass each other.
      b[0] = Move({0, 0.06f * std::abs(std::cos(ph)), 0}) * Turn({0, 0, 0}, kX, 8);
      b[5] = Turn(p[5], kX, 40 * s);
      b[6] = Turn(p[6], kX, -40 * s);
      // Bone 3 swings against bone 5, and 4 against 6, so arm and leg of the same number pair move
      // in opposition.
      b[3] = Turn(p[3], kX, -35 * s);
      b[4] = Turn(p[4], kX, 35 * s);
      b[7] = Turn(p[7], kX, -25 - 8 * std::abs(s));
      break;
    }
    case MotionKind::Attack: {
      // Leans back to -8 in the wind-up, reaches -8 + 24 = 16 at the strike and returns to 16 - 16
      // = 0. The 0.4 below reduces this to about -3 and 6 degrees.
      float lean = t < kWindUp ? -8 * Ramp(t, 0, kWindUp) : -8 + 24 * Ramp(t, kWindUp, kStrike) - 16 * Ramp(t, kStrike, kRecover);
      b[0] = Turn({0, 0, 0}, kX, lean * 0.4f);
      // The three terms sum to 18, then -18, then 0, so the twist ends where it began.
      b[1] = Turn(p[1], kY, 18 * Ramp(t, 0, kWindUp) - 36 * Ramp(t, kWindUp, kStrike) + 18 * Ramp(t, kStrike, kRecover));
      // Needs b[1] from the line above: the arms and bone 2 ride on the twist.
      b[3] = b[1] * Turn(p[3], kX, SwingAngle(t));
      b[4] = b[1] * Turn(p[4], kX, -30 * Ramp(t, 0, kWindUp) + 30 * Ramp(t, kStrike, kRecover));
      b[2] = b[1];
      b[5] = Turn(p[5], kX, -20 * Ramp(t, kWindUp, kStrike) + 20 * Ramp(t, kStrike, kRecover));
      b[6] = Turn(p[6], kX, 15 * Ramp(t, kWindUp, kStrike) - 15 * Ramp(t, kStrike, kRecover));
      break;
    }
    case MotionKind::Shoot: {
      // The bow comes up in the left hand, the right draws the string back and lets go.
      float aim = Ramp(t, 0, 0.15f) * (1 - Ramp(t, kShotRelease + 0.1f, kRecover));
      // Reaches 1 at 0.32 s and drops to 0 by 0.37, while aim holds until 0.42, so the arms stay
      // raised just after the string is let go.
      float draw = Ramp(t, 0.08f, kShotRelease) * (1 - Ramp(t, kShotRelease, kShotRelease + 0.05f));
      b[1] = Turn(p[1], kY, -25 * aim);
      b[2] = b[1];
      b[4] = b[1] * Turn(p[4], kX, -88 * aim);
      // At full aim and draw the arm stands at -80 + 35 = -45 degrees; the release takes the 35
      // away and it snaps to -80.
      b[3] = b[1] * Turn(p[3], kX, -80 * aim + 35 * draw) * Turn(p[3], kZ, -25 * aim);
      break;
    }
    case MotionKind::Skill: {
      // A spin with the arms out, then a stamp.
      float u = Ramp(t, 0.0f, 0.8f);
      // 720 degrees is two whole turns, so the spin ends facing front. The jump is half a sine
      // over the same 0.8 s, and the clamp keeps the body on the ground afterwards.
      b[0] = Move({0, 0.25f * std::sin(glm::pi<float>() * Clamp01(t / 0.8f)), 0}) * Turn({0, 0, 0}, kY, 720 * u);
      float out = 85 * Ramp(t, 0, 0.15f) * (1 - Ramp(t, 0.8f, 1.0f));
      b[3] = Turn(p[3], kZ, out);
      b[4] = Turn(p[4], kZ, -out);
      // Dividing by 85, the peak of out, turns it back into 0..1, so this bone moves in step with
      // the arms.
      b[7] = Turn(p[7], kX, -60 * out / 85);
      break;
    }
    case MotionKind::Death: {
      float f = Ramp(t, 0, kFall);
      // Starts at 0.9 s, well after the fall ends at 0.45, and is half a unit deep by 2.1 s.
      float sink = 0.5f * Clamp01((t - kSink) / 1.2f);
      // The move stands on the left, so it acts after the turn and lowers the lying body straight
      // down, not along its tilted axis.
      b[0] = Move({0, -sink, 0}) * Turn({0, 0, -0.1f}, kX, -88 * f);
      b[3] = Turn(p[3], kZ, 60 * f);
      b[4] = Turn(p[4], kZ, -60 * f);
      b[2] = Turn(p[2], kX, 25 * f);
      b[5] = Turn(p[5], kX, -15 * f);
      break;
    }
    case MotionKind::Victory: {
      float ph = t * glm::two_pi<float>() * 1.4f;
      b[0] = Move({0, 0.3f * std::abs(std::sin(ph)), 0});
      // The doubled phase swings the arms between 135 and 165 degrees, once for each hop.
      b[3] = Turn(p[3], kZ, 150 + 15 * std::sin(ph * 2));
      b[4] = Turn(p[4], kZ, -150 - 15 * std::sin(ph * 2));
      break;
    }
  }
}

// Bones 3 to 6 are the legs. No bone here takes another's turn besides bone 0's, which Compose
// adds.
void PoseQuadruped(const Model& m, MotionKind kind, float t, mat4 (&b)[kMaxBones]) {
  const auto& p = m.pivots;
  switch (kind) {
    case MotionKind::Idle: {
      float s = std::sin(t * 2.0f);
      // Stretches the height by 3 percent either way about the bone's own pivot, which reads as
      // breathing.
      b[1] = ScaleAbout(p[1], {1, 1 + 0.03f * s, 1});
      b[2] = Turn(p[2], kX, 4 * s);
      b[7] = Turn(p[7], kY, 10 * s);
      break;
    }
    case MotionKind::Run: {
      float ph = t * glm::two_pi<float>() * 2.2f, s = std::sin(ph);
      b[0] = Move({0, 0.05f * std::abs(std::cos(ph)), 0});
      // Diagonal pairs move together, 3 with 6 and 4 with 5, as in a trot.
      b[3] = Turn(p[3], kX, 35 * s);
      b[6] = Turn(p[6], kX, 35 * s);
      b[4] = Turn(p[4], kX, -35 * s);
      b[5] = Turn(p[5], kX, -35 * s);
      b[2] = Turn(p[2], kX, 6 * s);
      b[7] = Turn(p[7], kY, 25 * s);
      break;
    }
    // PoseBones has already turned Shoot into Attack for this rig; the label keeps the switch
    // complete.
    case MotionKind::Shoot:
    case MotionKind::Attack: {
      // Rises from 0.11 s to 1 at 0.36 and is back at 0 by 0.7.
      float lunge = Ramp(t, kWindUp * 0.5f, kStrike) - Ramp(t, kStrike, kRecover);
      // The factor (1 - lunge) takes the pull-back away as the lunge grows, so at 0.36 s the body
      // is the full 0.35 forward and 0.1 up.
      b[0] = Move({0, 0.1f * lunge, 0.35f * lunge - 0.1f * Ramp(t, 0, kWindUp) * (1 - lunge)}) *
             Turn({0, 0, 0}, kX, 10 * lunge);
      b[2] = Turn(p[2], kX, -25 * Ramp(t, 0, kWindUp) + 50 * lunge * (t > kWindUp ? 1.0f : 0.0f));
      break;
    }
    case MotionKind::Skill: {
      b[0] = Move({0, 0.3f * std::sin(glm::pi<float>() * Clamp01(t / 0.8f)), 0}) * Turn({0, 0, 0}, kY, 720 * Ramp(t, 0, 0.8f));
      break;
    }
    case MotionKind::Death: {
      float f = Ramp(t, 0, kFall);
      // Rolls about a line half a unit to the side instead of the middle, so the body tips over an
      // edge.
      b[0] = Move({0, -0.4f * Clamp01((t - kSink) / 1.2f), 0}) * Turn({0.5f, 0, 0}, kZ, -100 * f);
      // Odd and even bones turn opposite ways, which spreads the legs as the body goes down.
      for (int i = 3; i <= 6; ++i) b[i] = Turn(p[static_cast<std::size_t>(i)], kX, (i % 2 ? 40.0f : -40.0f) * f);
      break;
    }
    case MotionKind::Victory: {
      float ph = t * glm::two_pi<float>() * 1.5f;
      b[0] = Move({0, 0.35f * std::abs(std::sin(ph)), 0});
      b[2] = Turn(p[2], kX, -25);
      b[7] = Turn(p[7], kY, 30 * std::sin(ph * 2));
      break;
    }
  }
}

void PoseCrab(const Model& m, MotionKind kind, float t, mat4 (&b)[kMaxBones]) {
  const auto& p = m.pivots;
  switch (kind) {
    case MotionKind::Idle: {
      float s = std::sin(t * 3.0f);
      // Bones 3 and 4 take opposite signs of s, so one rises while the other sinks.
      b[3] = Turn(p[3], kX, -8 - 6 * s);
      b[4] = Turn(p[4], kX, -8 + 6 * s);
      b[2] = Move({0, 0.02f * s, 0});
      break;
    }
    case MotionKind::Run: {
      float ph = t * glm::two_pi<float>() * 3.0f, s = std::sin(ph);
      // Sways sideways once per cycle and lifts twice, since the lift uses the absolute value.
      b[0] = Move({0.04f * s, 0.03f * std::abs(s), 0});
      b[5] = Turn(p[5], kZ, 14 * s);
      b[6] = Turn(p[6], kZ, 14 * s);
      b[3] = Turn(p[3], kX, -15);
      b[4] = Turn(p[4], kX, -15);
      break;
    }
    case MotionKind::Shoot:
    case MotionKind::Attack: {
      // Peaks at the end of the wind-up, 0.22 s, and is back at 0 at the strike, 0.36 s.
      float up = Ramp(t, 0, kWindUp) - Ramp(t, kWindUp, kStrike);
      float back = Ramp(t, kStrike, kRecover);
      // Stands at -70 degrees at 0.22 s and at 20 at the strike, then returns to 0 by 0.7 as back
      // grows.
      b[3] = Turn(p[3], kX, -70 * up + 20 * (1 - back) * (t > kWindUp ? 1.0f : 0.0f));
      b[4] = Turn(p[4], kX, -50 * up);
      b[0] = Move({0, 0, 0.2f * (Ramp(t, kWindUp, kStrike) - back)});
      break;
    }
    case MotionKind::Skill:
      b[0] = Turn({0, 0, 0}, kY, 720 * Ramp(t, 0, 0.8f));
      b[3] = Turn(p[3], kZ, 40);
      b[4] = Turn(p[4], kZ, -40);
      break;
    case MotionKind::Death: {
      float f = Ramp(t, 0, kFall);
      b[0] = Move({0, 1.0f * f - 0.5f * Clamp01((t - kSink) / 1.2f), 0}) * Turn({0, 0.5f, 0}, kZ, 180 * f);
      // The kicking starts at full strength, dies away evenly and stops at 1.2 s.
      float kick = 20 * std::sin(t * 25.0f) * (1 - Clamp01(t / 1.2f));
      b[5] = Turn(p[5], kZ, kick);
      b[6] = Turn(p[6], kZ, -kick);
      break;
    }
    case MotionKind::Victory: {
      float s = std::sin(t * 8.0f);
      b[3] = Turn(p[3], kX, -80 + 20 * s);
      b[4] = Turn(p[4], kX, -80 - 20 * s);
      b[0] = Move({0, 0.1f * std::abs(s), 0});
      break;
    }
  }
}

// Moves bone 0 alone and needs no pivots: scaling about the origin keeps the underside on the
// ground.
void PoseBlob(const Model& m, MotionKind kind, float t, mat4 (&b)[kMaxBones]) {
  (void)m;
  const vec3 foot{0, 0, 0};
  switch (kind) {
    case MotionKind::Idle: {
      float s = std::sin(t * 3.0f);
      // Width grows as height shrinks, so the body seems to keep its volume.
      b[0] = ScaleAbout(foot, {1 + 0.04f * s, 1 - 0.05f * s, 1 + 0.04f * s});
      break;
    }
    case MotionKind::Run: {
      // The phase runs from 0 to 1 two and a half times a second, one hop each time.
      float ph = std::fmod(t * 2.5f, 1.0f);
      float hop = std::sin(glm::pi<float>() * ph);
      float squash = ph < 0.15f ? 1 - (0.15f - ph) * 2.0f : 1 + 0.12f * hop;
      // At touchdown, ph = 0, squash is 0.7 and the sides are 2 - 0.7 = 1.3; in mid-hop it is 1.12
      // high and 0.88 wide.
      b[0] = Move({0, 0.35f * hop, 0}) * ScaleAbout(foot, {2 - squash, squash, 2 - squash});
      break;
    }
    case MotionKind::Shoot:
    case MotionKind::Attack: {
      float s = Ramp(t, 0, kWindUp) - Ramp(t, kWindUp, kStrike);
      float lunge = Ramp(t, kWindUp, kStrike) - Ramp(t, kStrike, kRecover);
      // At 0.22 s the body is crouched at 1.25 wide, 0.7 high and 0.8 long; at 0.36 it is
      // stretched to 1.2 high and 1.4 long, 0.45 forward.
      b[0] = Move({0, 0, 0.45f * lunge}) * ScaleAbout(foot, {1 + 0.25f * s, 1 - 0.3f * s + 0.2f * lunge, 1 - 0.2f * s + 0.4f * lunge});
      break;
    }
    case MotionKind::Skill:
      b[0] = Move({0, 0.6f * std::sin(glm::pi<float>() * Clamp01(t / 0.7f)), 0}) * Turn(foot, kY, 540 * Ramp(t, 0, 0.7f));
      break;
    case MotionKind::Death: {
      // Fully fallen, the body is a puddle half as wide again and 0.15 of its height.
      float f = Ramp(t, 0, kFall);
      b[0] = ScaleAbout(foot, {1 + 0.5f * f, 1 - 0.85f * f, 1 + 0.5f * f}) * Move({0, -0.1f * Clamp01((t - kSink) / 1.2f), 0});
      break;
    }
    case MotionKind::Victory: {
      float ph = std::fmod(t * 1.8f, 1.0f);
      b[0] = Move({0, 0.7f * std::sin(glm::pi<float>() * ph), 0});
      break;
    }
  }
}

void PoseFlyer(const Model& m, MotionKind kind, float t, mat4 (&b)[kMaxBones]) {
  const auto& p = m.pivots;
  float flapRate = kind == MotionKind::Run ? 9.0f : 6.0f;
  float flap = std::sin(t * flapRate);
  // Hover and wing beat are set before the switch, so a case states just what differs from them.
  b[0] = Move({0, 0.12f * std::sin(t * 3.0f), 0});
  b[3] = Turn(p[3], kZ, 40 * flap);
  b[4] = Turn(p[4], kZ, -40 * flap);
  switch (kind) {
    case MotionKind::Idle:
      break;
    case MotionKind::Run:
      // Multiplies the hover instead of replacing it, so the flyer still bobs while tilted; the
      // cases below that assign b[0] drop the bob.
      b[0] = b[0] * Turn(p[1], kX, 20);
      break;
    case MotionKind::Shoot:
    case MotionKind::Attack: {
      float dive = Ramp(t, kWindUp * 0.5f, kStrike) - Ramp(t, kStrike, kRecover);
      // Climbs up to 0.2 while winding up, then the growing dive cancels that and ends 0.5 down
      // and 0.5 forward at the strike.
      b[0] = Move({0, -0.5f * dive + 0.2f * Ramp(t, 0, kWindUp) * (1 - dive), 0.5f * dive}) * Turn(p[1], kX, 35 * dive);
      break;
    }
    case MotionKind::Skill:
      b[0] = Turn({0, 0, 0}, kY, 720 * Ramp(t, 0, 0.8f));
      break;
    case MotionKind::Death: {
      float f = Ramp(t, 0, kFall);
      b[0] = Move({0, -1.1f * f - 0.3f * Clamp01((t - kSink) / 1.2f), 0}) * Turn(p[1], kZ, 90 * f);
      // Overwrites the wing beat, so the wings stop as soon as death begins.
      b[3] = Turn(p[3], kZ, -20 * f);
      b[4] = Turn(p[4], kZ, 20 * f);
      break;
    }
    case MotionKind::Victory:
      b[0] = Move({0, 0.3f + 0.2f * std::sin(t * 4.0f), 0}) * Turn(p[1], kY, 180 * std::sin(t * 2.0f));
      break;
  }
}

std::string Lower(const std::string& s) {
  std::string out = s;
  // The cast is needed because the bytes of UTF-8 text can be negative as char, which tolower does
  // not accept. In the default C locale those bytes come back unchanged, so the Chinese words
  // still match.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The first match wins, so the order is part of the meaning: "attack2" has to be tested before
// "attack", and a name such as "Run_Attack" is an attack, not a run. A name that matches nothing
// idles.
MotionKind MotionKindOf(const std::string& state) {
  const std::string s = Lower(state);
  auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  if (has("death") || has("die") || has("dead") || has("死")) return MotionKind::Death;
  if (has("victory") || has("win") || has("胜利") || has("欢呼")) return MotionKind::Victory;
  if (has("skill") || has("技能") || has("旋风") || has("横扫") || has("命疗")) return MotionKind::Skill;
  if (has("attack2") || has("shoot") || has("射")) return MotionKind::Shoot;
  if (has("attack") || has("攻击") || has("hit")) return MotionKind::Attack;
  if (has("run") || has("walk") || has("move") || has("跑") || has("移动") || has("走")) return MotionKind::Run;
  return MotionKind::Idle;
}

// Writes all kMaxBones matrices, whatever they held before. Negative seconds are posed as 0.
void PoseBones(const Model& model, MotionKind kind, float seconds, glm::mat4 (&bones)[kMaxBones]) {
  Rest(bones);
  // Archers shoot where others swing; a beast that "shoots" lunges as in any attack.
  if (kind == MotionKind::Attack && model.archer) kind = MotionKind::Shoot;
  // Runs after the archer rule, so an archer on another rig goes from Attack to Shoot and back to
  // Attack.
  if (kind == MotionKind::Shoot && model.rig != Rig::Humanoid) kind = MotionKind::Attack;
  const float t = std::max(seconds, 0.0f);
  switch (model.rig) {
    case Rig::Humanoid: PoseHumanoid(model, kind, t, bones); break;
    case Rig::Quadruped: PoseQuadruped(model, kind, t, bones); break;
    case Rig::Crab: PoseCrab(model, kind, t, bones); break;
    case Rig::Blob: PoseBlob(model, kind, t, bones); break;
    case Rig::Flyer: PoseFlyer(model, kind, t, bones); break;
    // Left at rest here; effects get their motion from EffectPose.
    case Rig::Static:
    case Rig::Effect: break;
  }
  Compose(bones, model.bones);
}

glm::mat4 EffectPose(const Model& model, float age, float& visibility) {
  const float a = std::max(age, 0.0f);
  // Every effect lives a second in the battle; it fades over its last part.
  visibility = 1.0f - Ramp(a, 0.6f, 1.0f);
  switch (model.effect) {
    case 0: {  // whirlwind: a spinning ring that opens out
      // Opens from 0.55 to full width in 0.18 s while turning 900 degrees, or two and a half
      // turns, a second.
      float grow = 0.55f + 0.45f * Ramp(a, 0, 0.18f);
      return glm::rotate(mat4(1.0f), glm::radians(-900.0f * a), kY) * glm::scale(mat4(1.0f), {grow, 1, grow});
    }
    case 1: {  // sweep: an arc that swings across the front
      // Replaces the common fade: the sweep is over by 0.3 s, so it starts to vanish at 0.35 and
      // is gone at 0.8.
      visibility = 1.0f - Ramp(a, 0.35f, 0.8f);
      return glm::rotate(mat4(1.0f), glm::radians(-70.0f + 140.0f * Ramp(a, 0, 0.3f)), kY);
    }
    default: {  // heal: rises and widens
      float grow = 0.8f + 0.4f * Ramp(a, 0, 1.0f);
      // Reads right to left: widen from 0.8 to 1.2, turn a quarter turn a second, then rise by
      // 0.6.
      return Move({0, 0.6f * Ramp(a, 0, 1.0f), 0}) * glm::rotate(mat4(1.0f), glm::radians(90.0f * a), kY) *
             glm::scale(mat4(1.0f), {grow, 1, grow});
    }
  }
}

// --- the builder ---------------------------------------------------------------------------

WorldFrameBuilder::WorldFrameBuilder(const MeshLibrary& library)
    : lib_(library), solid_(library.Models().size()), blended_(library.Models().size()) {}

// The nearest Animator with a controller, from the visual's own node upwards, overrides the
// Visual's fields, so several visuals under one animator share its motion and time.
WorldFrameBuilder::Motion WorldFrameBuilder::MotionOf(const Visual& v) const {
  const std::string* state = &v.motion;
  float seconds = v.motionTime;
#ifdef LEGIONS_HAS_ANIMATOR
  for (const Node* n = &v.node(); n; n = n->parent())
    if (const Animator* a = n->Get<Animator>(); a && a->Controller()) {
      state = &a->CurrentState();
      seconds = a->StateTime();
      break;
    }
#endif
  // State names repeat from frame to frame, so the string search in MotionKindOf runs once per
  // name and the result is kept.
  auto it = kinds_.find(*state);
  if (it == kinds_.end()) it = kinds_.emplace(*state, MotionKindOf(*state)).first;
  return {it->second, seconds};
}

// Starts at the parent and passes over static and effect visuals, so a prop between the hand and
// the body is not taken for the holder. Null means nobody holds it.
const Visual* WorldFrameBuilder::Holder(const Node& hand) const {
  for (const Node* n = hand.parent(); n; n = n->parent())
    if (const Visual* v = n->Get<Visual>()) {
      const Model& m = lib_.Get(lib_.Find(v->model));
      if (m.rig != Rig::Static && m.rig != Rig::Effect) return v;
    }
  return nullptr;
}

// Without bones, the world matrix is written for all the model's bones; otherwise the array needs
// at least m.bones entries.
void WorldFrameBuilder::Emit(int model, bool blended, const glm::vec4& tint, const glm::mat4& world,
                             const glm::mat4* bones) {
  const Model& m = lib_.Get(model);
  // One instance is a tint followed by three texels per bone. The stride in Build relies on this
  // layout, so the two must change together.
  auto& out = (blended ? blended_ : solid_)[static_cast<std::size_t>(model)];
  out.push_back(tint);
  for (int b = 0; b < m.bones; ++b) {
    // glm indexes the column first, so w[0][0], w[1][0], w[2][0], w[3][0] is the top row. The
    // bottom row of an affine matrix is 0 0 0 1 and is left out.
    const mat4 w = bones ? world * bones[b] : world;
    // Rows of the affine part: the shader takes dot(row, vec4(p, 1)).
    out.emplace_back(w[0][0], w[1][0], w[2][0], w[3][0]);
    out.emplace_back(w[0][1], w[1][1], w[2][1], w[3][1]);
    out.emplace_back(w[0][2], w[1][2], w[2][2], w[3][2]);
  }
}

void WorldFrameBuilder::AddBody(const Visual& v, const Model& m, int id, bool shadow) {
  // The visual's size is applied here and not to the node, so the node's children do not inherit
  // it.
  const mat4 world = glm::scale(v.node().WorldMatrix(), vec3(v.size));
  mat4 bones[kMaxBones];
  Motion motion = MotionOf(v);
  PoseBones(m, motion.kind, motion.seconds, bones);
  // The margin lets an alpha that is 1 but for rounding still count as solid.
  const bool fade = v.tint.a < 0.999f;
  Emit(id, fade, v.tint, world, bones);
  if (shadow && m.shadowRadius > 0.0f) {
    const vec3 at = glm::vec3(world[3]);
    // The length of the x column is the total scale: a node scale of 2, a size of 1.5 and a radius
    // of 0.4 give 1.2.
    const float r = m.shadowRadius * glm::length(vec3(world[0]));
    // Laid at height 0 whatever the node's own height, so it stays on the ground under a raised
    // body.
    mat4 s = glm::scale(glm::translate(mat4(1.0f), {at.x, 0.0f, at.z}), vec3(r, 1, r));
    // Fades with the body: a tint alpha of 0.5 gives a shadow of 0.16.
    Emit(lib_.Shadow(), true, {0, 0, 0, 0.32f * std::clamp(v.tint.a, 0.0f, 1.0f)}, s, nullptr);
  }
}

void WorldFrameBuilder::AddHand(const Visual& v, const Model& m, int id) {
  const Visual* holder = Holder(v.node());
  // An item that nobody holds is drawn where its own node stands.
  if (!holder) {
    Emit(id, v.tint.a < 0.999f, v.tint, glm::scale(v.node().WorldMatrix(), vec3(v.size)), nullptr);
    return;
  }
  const Model& body = lib_.Get(lib_.Find(holder->model));
  mat4 bones[kMaxBones];
  Motion motion = MotionOf(*holder);
  // Posed again from the same motion and time as in AddBody, so hand and body agree whichever of
  // them is visited first.
  PoseBones(body, motion.kind, motion.seconds, bones);
  const bool main = m.hand != Hand::Off;
  // The minimum covers bodies with fewer bones: on a body with one bone the item follows bone 0.
  const int bone = std::min(main ? 3 : 4, body.bones - 1);
  const vec3 grip = main ? body.rightHand : body.leftHand;
  // Held in the fist: the hand node's own turn (relative to the holder) and size still count.
  const glm::quat turn =
      glm::inverse(holder->node().WorldRotation()) * v.node().WorldRotation();
  const mat4 holderWorld = glm::scale(holder->node().WorldMatrix(), vec3(holder->size));
  mat4 local = glm::translate(mat4(1.0f), grip) * glm::mat4_cast(turn) * glm::scale(mat4(1.0f), vec3(v.size));
  // Right to left: the item is placed at the grip in the body's model space, moved by the posed
  // bone, then put into the world.
  mat4 world = holderWorld * bones[bone] * local;
  // The item fades with its holder: 0.8 of its own and 0.5 of the holder's give 0.4.
  glm::vec4 tint = v.tint * glm::vec4(1, 1, 1, holder->tint.a);
  Emit(id, tint.a < 0.999f, tint, world, nullptr);
}

void WorldFrameBuilder::AddEffect(const Visual& v, const Model& m, int id, double now) {
  float visibility = 1.0f;
  mat4 pose = EffectPose(m, static_cast<float>(now - v.bornAt), visibility);
  // An effect that has faded out costs no instance, even if its node is still there.
  if (visibility <= 0.0f) return;
  mat4 world = glm::scale(v.node().WorldMatrix(), vec3(v.size));
  mat4 bones[kMaxBones];
  bones[0] = mat4(1.0f);
  // Bone 0 stays still and bone 1 carries the motion. The remaining entries are not filled, so an
  // effect model must have no more than two bones.
  bones[1] = pose;
  glm::vec4 tint = v.tint;
  // Even at its strongest an effect stays see-through, which is why it is emitted as blended
  // without a test.
  tint.a *= 0.75f * visibility;
  Emit(id, true, tint, world, bones);
}

void WorldFrameBuilder::Build(const World& world, float aspect, WorldFrame& out, const WorldDetail& detail) {
  out.texels.clear();
  out.batches.clear();
  out.instances = 0;
  const Camera* cam = Camera::Main(world);
  out.hasCamera = cam != nullptr;
  // Without a camera the frame is empty and its view fields are not updated, so the caller must
  // look at hasCamera first.
  if (!cam) return;
  out.viewProjection = cam->ViewProjection(aspect);
  out.cameraPosition = cam->Position();
  // Clearing keeps the memory of the lists, so later frames of a similar size need few
  // allocations.
  for (auto& l : solid_) l.clear();
  for (auto& l : blended_) l.clear();

  const double now = world.Time();
  ForEachVisual(world, [&](const Visual& v) {
    if (!v.visible || !IsShown(v.node())) return;
    const int id = lib_.Find(v.model);
    const Model& m = lib_.Get(id);
    // Tested before the rig, so a model meant for a hand goes to AddHand whatever its rig, or is
    // left out when the detail turns hand models off.
    if (m.hand != Hand::None) {
      if (detail.handModels) AddHand(v, m, id);
    } else if (m.rig == Rig::Effect) {
      AddEffect(v, m, id, now);
    } else if (m.rig == Rig::Static) {
      Emit(id, v.tint.a < 0.999f, v.tint, glm::scale(v.node().WorldMatrix(), vec3(v.size)), nullptr);
    } else {
      AddBody(v, m, id, detail.shadows);
    }
  });

  auto flush = [&](std::vector<glm::vec4>& l, int id, bool blended) {
    if (l.empty()) return;
    WorldBatch b;
    b.model = id;
    // Taken before the insert, while the size of texels is still the index of this batch's first
    // one.
    b.firstTexel = static_cast<int>(out.texels.size());
    b.stride = 1 + 3 * lib_.Get(id).bones;
    // A model with 8 bones has a stride of 1 + 24 = 25, so a list of 75 texels holds 3 instances.
    b.instances = static_cast<int>(l.size()) / b.stride;
    b.blended = blended;
    out.texels.insert(out.texels.end(), l.begin(), l.end());
    out.batches.push_back(b);
    out.instances += b.instances;
  };
  const int count = static_cast<int>(solid_.size());
  // Solid batches go in first, so drawing in batch order puts see-through ones over a finished
  // background.
  for (int id = 0; id < count; ++id) flush(solid_[static_cast<std::size_t>(id)], id, false);
  // Shadows lie under everything else that is see-through.
  flush(blended_[static_cast<std::size_t>(lib_.Shadow())], lib_.Shadow(), true);
  // Goes by model id and not by distance. The shadow model is skipped because its list was flushed
  // above and would be added twice.
  for (int id = 0; id < count; ++id)
    if (id != lib_.Shadow()) flush(blended_[static_cast<std::size_t>(id)], id, true);
}
