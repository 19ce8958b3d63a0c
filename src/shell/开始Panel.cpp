#include "shell/开始Panel.h"

#include <algorithm>
#include <string>

#include "leaderboard/LeaderboardToken.h"
#include "leaderboard/NameCheckClient.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/GlyphCoverage.h"
#include "platform/ui/Widgets.h"
#include "shell/KivoLoginController.h"
#include "state/Services.h"

开始Panel::开始Panel() = default;
开始Panel::~开始Panel() = default;

void 开始Panel::OnCreate() {
  buttonBegin->AddListener([this] { OnButtonBegin(); });
  PrefStore& prefs = Prefs(*this);
  if (prefs.HasKey("Name")) {
    input名字->editable = false;
    input名字->SetText(prefs.GetString("Name"));
  }
  // A character the font lacks would show as a replacement mark everywhere the name goes.
  if (const auto* glyphs = world().Service<GlyphCoverage>())
    input名字->acceptsCharacter = [glyphs](char32_t c) { return glyphs->CanDraw(c); };
  refusedSeen_ = input名字->Refused();
  // A stored name is fixed: there is nothing to ask about it.
  if (input名字->editable && !leaderboardHost.empty())
    nameCheck_ = std::make_unique<NameCheckClient>(leaderboardHost, leaderboardPort, LeaderboardToken(prefs));
  if (textTaken) textTaken->node().SetActive(false);
  buttonBegin->node().SetActive(HasName());
  RefreshEntryHelp(0.0f);
}

// Spaces around a name are not part of it, and spaces alone are no name: the leaderboard
// would refuse such a name for good.
std::string 开始Panel::Name() const { return Utf8TrimSpaces(input名字->TextValue()); }

bool 开始Panel::HasName() const { return !Name().empty(); }

void 开始Panel::OnFrame(float dt) {
  buttonBegin->node().SetActive(HasName());
  CheckName(dt);
  // Shown with the name, but pressed only once the account may play and the name is free.
  buttonBegin->interactable = KivoLoginController::PlayAllowedNow() && !NameTaken();
  RefreshEntryHelp(dt);
  if (buttonBegin->node().ActiveInHierarchy() && world().input().GetKeyDown(Input::kEnter)) OnButtonBegin();
}

void 开始Panel::OnDestroy() { nameCheck_.reset(); }

bool 开始Panel::NameTaken() const {
  if (!nameCheck_ || !input名字->editable) return false;
  const NameCheckClient::Answer a = nameCheck_->AnswerFor(Name());
  return a == NameCheckClient::Answer::Taken || a == NameCheckClient::Answer::Refused;
}

void 开始Panel::CheckName(float dt) {
  if (!nameCheck_) return;
  nameCheck_->Service();
  const std::string name = Name();
  if (name != seen_) {
    // Typing goes on: the question waits until it pauses.
    seen_ = name;
    askIn_ = kAskAfterSeconds;
  } else if (askIn_ >= 0.0f && (askIn_ -= dt) < 0.0f && !name.empty() && name != asked_) {
    nameCheck_->Ask(name);
    asked_ = name;
  }
  if (!textTaken) return;
  const NameCheckClient::Answer a = nameCheck_->AnswerFor(name);
  textTaken->node().SetActive(input名字->editable && NameTaken());
  textTaken->text = a == NameCheckClient::Answer::Refused ? kNameNotAllowed : kTaken;
}

void 开始Panel::RefreshEntryHelp(float dt) {
  const bool typing = input名字->editable;
  if (textCount) {
    textCount->node().SetActive(typing && input名字->characterLimit > 0);
    textCount->text =
        std::to_string(Utf8Length(input名字->TextValue())) + "/" + std::to_string(input名字->characterLimit);
  }
  if (textNotice) {
    textNotice->node().SetActive(typing);
    textNotice->text = kNotice;
  }
  if (input名字->Refused() != refusedSeen_) {
    refusedSeen_ = input名字->Refused();
    refusedShown_ = kRefusedSeconds;
  } else {
    refusedShown_ = std::max(0.0f, refusedShown_ - dt);
  }
  if (textRefused) {
    textRefused->node().SetActive(refusedShown_ > 0.0f);
    textRefused->text = kRefused;
  }
}

void 开始Panel::OnButtonBegin() {
  const std::string name = Name();
  if (name.empty() || !KivoLoginController::PlayAllowedNow() || NameTaken()) return;
  PrefStore& prefs = Prefs(*this);
  prefs.SetString("Name", name);
  prefs.Flush();
  world().LoadScene("GameMain");
}
