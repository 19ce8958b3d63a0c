// The TLS port: a certificate made for the test, the game's clients pinning its key, and a
// relay in between that records every byte, to show what an onlooker on the way would see.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "ServerHost.h"
#include "leaderboard/LeaderboardHarness.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LoopbackTools.h"
#include "platform/net/PeerBase.h"
#include "platform/net/TlsPin.h"
#include "platform/services/AccountClient.h"

using namespace std::chrono_literals;
using Dir = looptest::TempDir;

namespace {

// A self-signed P-256 certificate for "localhost", made now; its files in dir.
struct TestCertificate {
  explicit TestCertificate(const std::string& dir) : cert(dir + "/cert.pem"), key(dir + "/key.pem") {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    pin = net::TlsPinOf(x);
    X509_free(x);
    EVP_PKEY_free(pkey);
  }
  std::string cert, key, pin;
};

// Forwards one loopback port to another and keeps a copy of everything that passes.
class RecordingRelay {
 public:
  explicit RecordingRelay(int target) : target_(target), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { Run(); });
  }
  ~RecordingRelay() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return port_; }
  std::string Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void Run() {
    acceptor_.non_blocking(true);
    std::vector<std::pair<std::unique_ptr<asio::ip::tcp::socket>, std::unique_ptr<asio::ip::tcp::socket>>> pairs;
    while (!stop_) {
      std::error_code ec;
      asio::ip::tcp::socket in(io_);
      acceptor_.accept(in, ec);
      if (!ec) {
        auto out = std::make_unique<asio::ip::tcp::socket>(io_);
        out->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(target_)}, ec);
        if (!ec) pairs.emplace_back(std::make_unique<asio::ip::tcp::socket>(std::move(in)), std::move(out));
      }
      for (auto& [a, b] : pairs) {
        Pump(*a, *b);
        Pump(*b, *a);
      }
      std::this_thread::sleep_for(1ms);
    }
  }
  void Pump(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to) {
    if (!from.is_open() || !to.is_open()) return;
    pollfd p{from.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return;
    char buf[65536];
    std::error_code ec;
    const std::size_t n = from.read_some(asio::buffer(buf), ec);
    if (ec) {
      from.close(ec);
      to.close(ec);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      seen_.append(buf, n);
    }
    asio::write(to, asio::buffer(buf, n), ec);
  }

  int target_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_;
  std::thread thread_;
};

// A client that keeps what it hears.
struct RecordingPeer : PeerBase {
  using PeerBase::PeerBase;
  void OnOperationResponse(short, const ReceiveResponse& r) override { responses.push_back(r); }
  void OnEvent(short, const net::ParameterMap&) override {}
  void OnDisConnect(const PeerError& e) override { errors.push_back(e.message); }
  void OnConnected(std::string) override { connected = true; }
  void OnException(const PeerError& e) override { errors.push_back(e.message); }
  bool Until(const std::function<bool()>& cond) {
    return looptest::WaitFor([&] {
      Service();
      return cond();
    }, 10000ms);
  }
  std::vector<ReceiveResponse> responses;
  std::vector<std::string> errors;
  bool connected = false;
};

struct TlsServer {
  explicit TlsServer(const std::string& dir) : certificate(dir) {
    lb::ServerSettings s;
    s.net.port = 0;
    s.net.tls.port = 0;
    s.net.tls.certificate = certificate.cert;
    s.net.tls.privateKey = certificate.key;
    s.dataDir = dir;
    s.accounts.hashOps = 1;
    s.accounts.hashMemoryKib = 8;
    std::string error;
    if (!host.Open(s, &error)) throw std::runtime_error(error);
    host.RunInBackground();
  }
  TestCertificate certificate;
  lb::ServerHost host;
};

const std::string kLeaderboardToken = "0123456789abcdef0123456789abcdef";

net::ParameterMap Upload(const std::string& text) {
  return {{leaderboard::kParamText, text}, {leaderboard::kParamToken, kLeaderboardToken}, {leaderboard::kParamCompact, true}};
}

TEST(TlsPort, ServesTheGamePinningTheServersKeyAndNothingOnTheWayIsReadable) {
  Dir dir;
  TlsServer server(dir.str());
  ASSERT_GT(server.host.TlsPort(), 0);
  RecordingRelay relay(server.host.TlsPort());

  PeerBase::Options tls;
  tls.tls = true;
  tls.tlsPin = server.certificate.pin;
  RecordingPeer leaderboard(tls);
  leaderboard.Connect("127.0.0.1", relay.port());
  ASSERT_TRUE(leaderboard.SendRequest(leaderboard::kOpUpload, Upload("诸葛亮|30|12|2")));
  ASSERT_TRUE(leaderboard.Until([&] { return !leaderboard.responses.empty() || !leaderboard.errors.empty(); }));
  ASSERT_EQ(leaderboard.responses.size(), 1u) << (leaderboard.errors.empty() ? "" : leaderboard.errors[0]);
  EXPECT_EQ(leaderboard.responses[0].returnCode, leaderboard::kOk);

  AccountSettings a;
  a.host = "127.0.0.1";
  a.port = relay.port();
  a.clientId = "legions";
  a.tokenFile = dir.str() + "/account.token";
  a.tlsPin = server.certificate.pin;
  AccountClient accounts(a);
  std::optional<AccountResult> signedUp;
  accounts.Register("kongming", "password1", "1981-04-01", [&](const AccountResult& r) { signedUp = r; });
  ASSERT_TRUE(looptest::WaitFor([&] {
    accounts.Service();
    return signedUp.has_value();
  }, 10000ms));
  ASSERT_TRUE(signedUp->ok()) << signedUp->message;
  std::string accessToken;
  std::ifstream(a.tokenFile) >> accessToken;
  ASSERT_EQ(accessToken.size(), 64u);

  const std::string seen = relay.Seen();
  EXPECT_GT(seen.size(), 1000u) << "the relay saw the traffic";
  for (const std::string& secret : {accessToken, kLeaderboardToken, std::string("诸葛亮"), std::string("kongming")})
    EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " crossed the network readable";
}

TEST(TlsPort, TheGameShowsTheRankingThroughItWithThePinOfItsConfig) {
  Dir dir;
  TlsServer server(dir.str());
  lbtest::LeaderboardGame g("127.0.0.1", server.host.TlsPort(), "关羽", "",
                            "tls_pin = \"" + server.certificate.pin + "\"\n");
  g.OpenLeaderboard();
  ASSERT_TRUE(g.FramesUntil([&] { return !g.LoadingShown(); }));
  EXPECT_EQ(g.ShownNames(), std::vector<std::string>{"关羽"});
}

TEST(TlsPort, AServerWithAnotherKeyIsToldNothingAndThePlainPortStays) {
  const auto level = spdlog::get_level();
  spdlog::set_level(spdlog::level::err);
  Dir dir;
  TlsServer server(dir.str());
  Dir otherDir;
  const TestCertificate other(otherDir.str());

  PeerBase::Options wrong;
  wrong.tls = true;
  wrong.tlsPin = other.pin;
  RecordingPeer impostorVictim(wrong);
  impostorVictim.Connect("127.0.0.1", server.host.TlsPort());
  impostorVictim.SendRequest(leaderboard::kOpUpload, Upload("司马懿|1|1|0"));
  ASSERT_TRUE(impostorVictim.Until([&] { return !impostorVictim.errors.empty(); }));
  EXPECT_NE(impostorVictim.errors[0].find("pinned"), std::string::npos) << impostorVictim.errors[0];
  EXPECT_FALSE(impostorVictim.connected);
  EXPECT_TRUE(impostorVictim.responses.empty());

  // Without a pin the system's authorities must vouch for the certificate: a self-made one fails.
  PeerBase::Options system;
  system.tls = true;
  RecordingPeer strict(system);
  strict.Connect("localhost", server.host.TlsPort());
  strict.SendRequest(leaderboard::kOpUpload, Upload("司马懿|1|1|0"));
  ASSERT_TRUE(strict.Until([&] { return !strict.errors.empty(); }));
  EXPECT_TRUE(strict.responses.empty());

  // Older games speak plainly to the plain port; the TLS port does not answer them.
  RecordingPeer older;
  older.Connect("127.0.0.1", server.host.Port());
  older.SendRequest(leaderboard::kOpUpload, Upload("曹操|1|1|0"));
  ASSERT_TRUE(older.Until([&] { return !older.responses.empty() || !older.errors.empty(); }));
  ASSERT_EQ(older.responses.size(), 1u);
  RecordingPeer plainToTls;
  plainToTls.Connect("127.0.0.1", server.host.TlsPort());
  plainToTls.SendRequest(leaderboard::kOpUpload, Upload("曹操|1|1|0"));
  ASSERT_TRUE(plainToTls.Until([&] { return !plainToTls.errors.empty(); }));
  EXPECT_TRUE(plainToTls.responses.empty());
  EXPECT_EQ(server.host.board().Size(), 1u) << "only the plain upload was recorded";
  spdlog::set_level(level);
}

TEST(TlsPort, AKeyThatIsNotTheCertificatesStopsTheStart) {
  Dir dir;
  Dir otherDir;
  const TestCertificate mine(dir.str()), other(otherDir.str());
  lb::ServerSettings s;
  s.net.port = 0;
  s.net.tls.port = 0;
  s.net.tls.certificate = mine.cert;
  s.net.tls.privateKey = other.key;
  s.dataDir = dir.str();
  lb::ServerHost host;
  std::string error;
  EXPECT_FALSE(host.Open(s, &error));
  EXPECT_NE(error.find("cannot use the TLS private key"), std::string::npos) << error;
}

}  // namespace
