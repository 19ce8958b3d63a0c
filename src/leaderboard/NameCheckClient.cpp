/*
 * Pairs each answer with its name by order alone: Ask queues the names it sends, and a response
 * takes the oldest. Losing the connection empties the queue, and the next Ask connects again.
 */
#include "leaderboard/NameCheckClient.h"

#include "leaderboard/LeaderboardProtocol.h"

NameCheckClient::NameCheckClient(std::string address, int port, std::string token)
    : address_(std::move(address)), port_(port), token_(std::move(token)) {}

void NameCheckClient::Ask(const std::string& name) {
  if (address_.empty()) return;
  if (!connecting_) {
    Connect(address_, port_);
    connecting_ = true;
    inFlight_.clear();
  }
  net::ParameterMap params;
  params.emplace(leaderboard::kParamText, name);
  params.emplace(leaderboard::kParamToken, token_);
  // A name whose request was not accepted stays out of the queue, or later answers would be
  // matched to the wrong names.
  if (SendRequest(leaderboard::kOpNameCheck, params)) inFlight_.push_back(name);
}

void NameCheckClient::OnOperationResponse(short opCode, const ReceiveResponse& response) {
  if (opCode != leaderboard::kOpNameCheck || inFlight_.empty()) return;
  answered_ = inFlight_.front();
  inFlight_.pop_front();
  switch (response.returnCode) {
    case leaderboard::kOk: answer_ = Answer::Free; break;
    case leaderboard::kNameTaken: answer_ = Answer::Taken; break;
    case leaderboard::kNameRefused: answer_ = Answer::Refused; break;
    // A server that does not know the question, or cannot answer now: no answer.
    default: answer_ = Answer::Unknown; break;
  }
}

void NameCheckClient::Lost() {
  // The last answer is kept, so AnswerFor still reports it after a disconnect.
  connecting_ = false;
  inFlight_.clear();
}
