// Asks the leaderboard server whether a name is free for this player, so that the name
// entry can say at once when a name is taken (a name is permanent once the game starts).
//
// Answers arrive from Service(), on the main thread. Only the answer for the name asked last
// counts: one for an earlier spelling is kept for that spelling only. No server, or none
// reachable, simply means no answer.
#pragma once

#include <deque>
#include <string>

#include "platform/net/PeerBase.h"

class NameCheckClient : public PeerBase {
 public:
  enum class Answer {
    Unknown,  // not asked, not answered yet, or no server
    Free,     // nobody has it, or it is already this player's
    Taken,    // another player's
    Refused,  // characters the leaderboard does not allow
  };

  NameCheckClient(std::string address, int port, std::string token);

  // Sends the question (connecting first when needed).
  void Ask(const std::string& name);
  // What the server said about this name; Unknown unless the last answer was for it.
  Answer AnswerFor(const std::string& name) const { return name == answered_ ? answer_ : Answer::Unknown; }

  void OnOperationResponse(short opCode, const ReceiveResponse& response) override;
  void OnEvent(short, const net::ParameterMap&) override {}
  void OnDisConnect(const PeerError& error) override { Lost(); }
  void OnConnected(std::string) override {}
  void OnException(const PeerError& error) override { Lost(); }

 private:
  void Lost();

  std::string address_;
  int port_;
  std::string token_;
  bool connecting_ = false;
  std::deque<std::string> inFlight_;  // names asked, in the order their answers come
  std::string answered_;
  Answer answer_ = Answer::Unknown;
};
