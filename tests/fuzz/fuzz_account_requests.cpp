// Feeds arbitrary frames to the account service, as requests from one connection: whatever
// comes in, the answer is one well-formed response to the operation asked (or the service's
// refusal), never a crash. The password hashing runs at its cheapest cost so the fuzzer can
// get past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <asio.hpp>

#include "Accounts.h"
#include "platform/net/Frame.h"

namespace {

lb::Accounts& Service() {
  static asio::io_context io;
  static lb::Accounts* accounts = [] {
    lb::AccountSettings s;
    s.hashOps = 1;
    s.hashMemoryKib = 8;
    auto* a = new lb::Accounts(io, s);
    const std::string dir = std::filesystem::temp_directory_path() / ("legions-fuzz-accounts-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    if (!a->Open(dir + "/accounts.db", &error)) std::abort();
    return a;
  }();
  return *accounts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  net::Decoded d = net::DecodeBody(data, size);
  if (!d.frame || !lb::Accounts::Handles(d.frame->code)) return 0;
  lb::AccountCaller caller;
  caller.session = 1;
  caller.address = "127.0.0.1";
  caller.peer = "fuzz";
  const net::Frame answer = Service().Handle(caller, *d.frame);
  if (answer.kind != net::FrameKind::Response || answer.code != d.frame->code) std::abort();
  // What goes back to the game is a frame it can read.
  const net::Bytes bytes = net::Encode(answer);
  if (!net::DecodeBody(bytes.data() + net::kHeaderSize, bytes.size() - net::kHeaderSize).frame) std::abort();
  return 0;
}
