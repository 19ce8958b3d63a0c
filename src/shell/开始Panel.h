// The start screen's name entry. The first start asks for a name; later starts show the
// stored one, locked, with Begin ready.
#pragma once

#include "platform/core/Component.h"

class InputField;
class Button;

class 开始Panel : public Component {
  LEGIONS_COMPONENT(开始Panel)
 public:
  InputField* input名字 = nullptr;
  Button* buttonBegin = nullptr;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnButtonBegin();
  void Reflect(Fields& f) override { f("input名字", input名字)("buttonBegin", buttonBegin); }
};
