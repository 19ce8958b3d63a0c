// The leaderboard server under load, on loopback: 100 clients upload as fast as they get
// answers, against a store pre-filled with 1,000 or 100,000 players. Reports uploads per
// second and the p50 / p99 time from sending an upload to having read its whole answer
// (the full ranking, as the protocol has it).
//
// The server runs on one thread (so on one core at a time; its CPU time is reported as
// server_core_busy); the clients run on six threads of their own. Each run is bounded by a
// duration and a count of uploads, whichever comes first.
//
//   build/net-rel/bench_leaderboard                  (Release build)
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "RankingStore.h"
#include "ServerHost.h"
#include "TokenHash.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "platform/net/Frame.h"

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 100;
constexpr int kClientThreads = 6;

std::string TokenOf(int i) {
  std::string t = "benchtoken-" + std::to_string(i);
  t.resize(32, 'x');
  return t;
}
std::string NameOf(int i) { return "玩家" + std::to_string(i); }

double ThreadCpuSeconds(std::thread& t) {
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(t.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Writes the players straight into the store, as a long-running server would have them.
void PreFill(const std::string& path, int players) {
  auto store = lb::OpenSqliteStore(path);
  store->Begin();
  for (int i = 0; i < players; ++i) {
    lb::StoredPlayer p;
    p.name = NameOf(i);
    p.level = 1 + i % 100;
    p.floor = 1 + (i * 7) % 500;
    p.vip = i % 21;
    p.salt = lb::RandomBytes(lb::kSaltBytes);
    p.tokenHash = lb::HashToken(p.salt, TokenOf(i));
    store->Insert(p);
  }
  store->Commit();
}

// One client: upload, read the whole answer, repeat. Unpaced, the next upload goes as soon
// as the answer is in (the most the server can do). Paced, uploads are due at fixed
// intervals and each is timed from when it was due, so a slow answer also counts against
// the uploads it held back.
class Client {
 public:
  Client(asio::io_context& io, int player, bool changeRow, Clock::duration interval, std::atomic<bool>& stop,
         std::atomic<long>& budget)
      : socket_(io), timer_(io), player_(player), changeRow_(changeRow), interval_(interval), stop_(stop),
        budget_(budget) {}

  void Start(const tcp::endpoint& ep, Clock::duration phase) {
    socket_.async_connect(ep, [this, phase](std::error_code ec) {
      if (ec) return Fail("connect: " + ec.message());
      socket_.set_option(tcp::no_delay(true));
      due_ = Clock::now() + phase;
      Next();
    });
  }

  std::vector<double> latenciesMs;
  std::vector<Clock::time_point> finished;  // when each answer was in
  std::size_t lastResponseBytes = 0;
  int errors = 0;
  std::string error;

 private:
  void Fail(const std::string& why) {
    ++errors;
    error = why;
  }

  void Next() {
    if (interval_ == Clock::duration::zero() || Clock::now() >= due_) return Send();
    timer_.expires_at(due_);
    timer_.async_wait([this](std::error_code ec) {
      if (!ec) Send();
    });
  }

  void Send() {
    if (stop_.load(std::memory_order_relaxed) || budget_.fetch_sub(1) <= 0) return;
    // A changed floor makes every upload a real change (the ranking must be re-encoded);
    // an unchanged one is what a player re-opening the tab sends.
    const int floor = changeRow_ ? 1000 + ++sent_ : 1 + (player_ * 7) % 500;
    const std::string text = NameOf(player_) + "|" + std::to_string(1 + player_ % 100) + "|" + std::to_string(floor) +
                             "|" + std::to_string(player_ % 21);
    request_ = net::Encode(net::MakeRequest(leaderboard::kOpUpload, {{1, text}, {2, TokenOf(player_)}}));
    started_ = interval_ == Clock::duration::zero() ? Clock::now() : due_;
    due_ += interval_;
    asio::async_write(socket_, asio::buffer(request_), [this](std::error_code ec, std::size_t) {
      if (ec) return Fail("write: " + ec.message());
      ReadHeader();
    });
  }

  void ReadHeader() {
    asio::async_read(socket_, asio::buffer(header_), [this](std::error_code ec, std::size_t) {
      if (ec) return Fail("read: " + ec.message());
      left_ = (std::size_t{header_[0]} << 24) | (std::size_t{header_[1]} << 16) | (std::size_t{header_[2]} << 8) |
              header_[3];
      lastResponseBytes = left_ + 4;
      first_ = true;
      ReadBody();
    });
  }

  // The answer is read in full (and its return code checked) but not parsed: the point is
  // the server's cost, not the client's JSON reader.
  void ReadBody() {
    const std::size_t n = std::min(left_, sink_.size());
    asio::async_read(socket_, asio::buffer(sink_.data(), n), [this](std::error_code ec, std::size_t got) {
      if (ec) return Fail("read: " + ec.message());
      if (first_) {
        first_ = false;
        const int rc = got >= 5 ? (sink_[3] << 8 | sink_[4]) : -1;
        if (sink_[0] != 2 || rc != 0) return Fail("unexpected answer, return code " + std::to_string(rc));
      }
      left_ -= got;
      if (left_ > 0) return ReadBody();
      const auto now = Clock::now();
      latenciesMs.push_back(std::chrono::duration<double, std::milli>(now - started_).count());
      finished.push_back(now);
      Next();
    });
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  int player_;
  bool changeRow_;
  Clock::duration interval_;
  Clock::time_point due_;
  std::atomic<bool>& stop_;
  std::atomic<long>& budget_;
  int sent_ = 0;
  net::Bytes request_;
  std::array<std::uint8_t, 4> header_{};
  std::array<std::uint8_t, 256 * 1024> sink_{};
  std::size_t left_ = 0;
  bool first_ = true;
  Clock::time_point started_;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void BM_Uploads(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const bool changeRow = state.range(1) != 0;
  const double offeredRate = static_cast<double>(state.range(2));  // uploads/s over all clients; 0: unpaced
  const Clock::duration interval =
      offeredRate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kClients / offeredRate))
                      : Clock::duration::zero();
  const auto duration = std::chrono::seconds(players > 10000 ? 6 : 4);
  const long maxUploads = 200000;
  spdlog::set_level(spdlog::level::warn);

  const auto dir = std::filesystem::temp_directory_path() / ("legions-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PreFill((dir / "leaderboard.db").string(), players);

  lb::ServerSettings settings;
  settings.net.port = 0;
  settings.dataDir = dir.string();
  settings.net.limits.requestsPerSecond = 1e6;  // the clients here go as fast as they can on purpose
  settings.net.limits.maxPendingResponses = 4;
  lb::ServerHost host;
  std::string error;
  if (!host.Open(settings, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::thread serverThread([&host] {
    pthread_setname_np(pthread_self(), "lb-server");
    host.Run();
  });

  for (auto _ : state) {
    // One io_context per client thread: no hand-offs between client threads.
    std::vector<std::unique_ptr<asio::io_context>> ios;
    for (int t = 0; t < kClientThreads; ++t) ios.push_back(std::make_unique<asio::io_context>());
    std::atomic<bool> stop{false};
    std::atomic<long> budget{maxUploads};
    std::vector<std::unique_ptr<Client>> clients;
    const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(host.Port()));
    for (int c = 0; c < kClients; ++c) {
      // Spread the clients over the whole board so their rows sit everywhere in it.
      clients.push_back(std::make_unique<Client>(*ios[static_cast<std::size_t>(c % kClientThreads)],
                                                 (c * (players / kClients)) % players, changeRow, interval, stop,
                                                 budget));
      clients.back()->Start(ep, interval * c / kClients);  // paced clients spread over the interval
    }
    const double cpuBefore = ThreadCpuSeconds(serverThread);
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < kClientThreads; ++t) {
      workers.emplace_back([&ios, t] {
        pthread_setname_np(pthread_self(), "lb-client");
        ios[static_cast<std::size_t>(t)]->run();
      });
    }
    Clock::time_point stopped;
    std::thread timer([&] {
      while (Clock::now() - start < duration && budget.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      stop = true;
      stopped = Clock::now();
    });
    timer.join();
    // Let answers in flight arrive, then stop the clients.
    std::this_thread::sleep_for(std::chrono::milliseconds(players > 10000 ? 1500 : 200));
    for (auto& io : ios) io->stop();
    for (auto& w : workers) w.join();
    const double cpu = ThreadCpuSeconds(serverThread) - cpuBefore;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The rate counts the answers that were in while the clients were still sending.
    const double sending = std::chrono::duration<double>(stopped - start).count();
    std::size_t inTime = 0;
    for (auto& c : clients)
      for (auto t : c->finished) inTime += t <= stopped;

    std::vector<double> all;
    int errors = 0;
    std::string firstError;
    std::size_t responseBytes = 0;
    for (auto& c : clients) {
      all.insert(all.end(), c->latenciesMs.begin(), c->latenciesMs.end());
      errors += c->errors;
      if (firstError.empty()) firstError = c->error;
      responseBytes = std::max(responseBytes, c->lastResponseBytes);
    }
    if (errors > 0) state.SkipWithError(("client errors: " + firstError).c_str());
    state.counters["uploads_per_s"] = static_cast<double>(inTime) / sending;
    state.counters["p50_ms"] = Percentile(all, 0.50);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["uploads"] = static_cast<double>(all.size());
    state.counters["response_MB"] = static_cast<double>(responseBytes) / 1e6;
    state.counters["server_core_busy"] = cpu / seconds;
  }
  host.Stop();
  serverThread.join();
  state.counters["encodes"] = host.board().Rebuilds();
  std::filesystem::remove_all(dir);
}

}  // namespace

// Arguments: stored players, whether each upload changes its row, the offered rate (0: as
// fast as the answers come back).
BENCHMARK(BM_Uploads)
    ->ArgNames({"players", "changed", "rate"})
    ->Args({1000, 1, 0})
    ->Args({1000, 0, 0})
    ->Args({1000, 1, 5000})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
