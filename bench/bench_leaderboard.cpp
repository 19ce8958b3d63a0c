// The leaderboard server under load, on loopback: 100 clients upload as fast as they get
// answers (or at a paced rate), against a store pre-filled with 1,000 to 1,000,000 players,
// asking for the whole ranking (as older games do) or the compact answer. Reports uploads
// per second and the p50 / p99 time from sending an upload to having read its whole answer.
//
// BM_UnderAttack replays the two attacks that once broke the board, from other loopback
// addresses, while ten normal players upload through fresh connections: a name flood
// (8 threads, each connecting, sending 20 uploads with new names and closing, again and
// again) and connection exhaustion (2,000 idle sockets held open from one address, and
// 1,000 more trickling a valid frame at one byte a second). It reports the normal players'
// p50 / p99, how many of their uploads were answered, and how many rows the attack added
// against the hourly new-name allowance. The attacks on sign-in and on the connection limit
// follow: a burst of 200 sign-ins every second (4 from each of 50 addresses), a registration
// flood from one address, a password-guessing run from 50 addresses (each trying 100 names),
// and 60 addresses holding 20 connections each, idle or trickling a frame. The run without
// an attack (attack 0) is the reference for all of them.
//
// The server's network thread runs on one core at a time (its CPU time is reported as
// server_core_busy), and a thread of its own writes the answers out (send_core_busy); the
// clients run on six threads of their own (the busiest one's share of a core is
// client_core_busy). Each run is bounded by a duration and a count of uploads,
// whichever comes first.
//
// BM_UploadsRedis runs one, two or four servers on one redis-server of its own, with 400
// clients spread over them, in the real-time class where it may (see Favour), beside the
// round trip of one script call; each reports the best of three rounds, and server_cpu_wait
// and redis_cpu_wait say how much of the run they were ready but without a core. With
// several servers, vs_one_server is against the one-server case run before it, and
// vs_one_server_alongside against rounds of the first server alone taken between its own.
//
//   build/net-rel/bench_leaderboard                  (Release build)
#include <benchmark/benchmark.h>
#include <hiredis/hiredis.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "RankingStore.h"
#include "ServerHost.h"
#include "TokenHash.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "platform/net/Frame.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"

using asio::ip::tcp;
extern char** environ;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 100;
constexpr int kClientThreads = 6;
// With the Redis store every answer waits for Redis, so each client spends most of its time
// waiting: 100 of them left both the servers and Redis idle part of the time, and the rate was
// the clients' round trip rather than what the servers can do. With 400 a server's thread or
// Redis is busy all the time, and two servers are measured against one at the same load.
constexpr int kRedisClients = 400;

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

// The machine is shared: a thread of the benchmark that waits for a core measures the
// machine, not the server. With a busy machine (a load of 10 to 40 on 15 cores) the servers'
// threads and Redis were ready but without a core for 25-50 % of the run, also at a nice of
// -10, since a woken thread still waits out the running one's time slice. So the servers,
// their clients and the benchmark's Redis run in the round-robin real-time class at its
// lowest priority where the benchmark may (root or CAP_SYS_NICE): a woken one runs at once.
// They all wait on sockets, and the kernel keeps a share of every core for ordinary work
// anyway. Elsewhere they run ahead of ordinary work by their nice value, or as they are.
void Favour(pid_t task) {
  const sched_param lowest{sched_get_priority_min(SCHED_RR)};
  if (sched_setscheduler(task, SCHED_RR, &lowest) != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(task), -10);
}
// Back to the ordinary class (for the benchmark's own thread after the reference).
void Unfavour(pid_t task) {
  const sched_param none{0};
  sched_setscheduler(task, SCHED_OTHER, &none);
  setpriority(PRIO_PROCESS, static_cast<id_t>(task), 0);
}

// How long a task of this machine has waited for a core while ready to run, in seconds.
double WaitedForCpu(pid_t process, pid_t task) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/task/" + std::to_string(task) + "/schedstat");
  double ran = 0, waited = 0;
  if (!(stat >> ran >> waited)) return 0;
  return waited / 1e9;
}

// CPU seconds so far of this process's threads with this name (a server's sending threads).
double NamedThreadsCpuSeconds(const std::string& name) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    if (!std::getline(comm, n) || n != name) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ran = 0;
    if (stat >> ran) seconds += ran / 1e9;
  }
  return seconds;
}

// Writes the players straight into the store, as a long-running server would have them.
// Each size is written once per run of the program and copied for every benchmark.
void PreFill(const std::string& path, int players) {
  static std::map<int, std::filesystem::path> made;
  const auto templ = std::filesystem::temp_directory_path() /
                     ("legions-bench-fill-" + std::to_string(::getpid()) + "-" + std::to_string(players) + ".db");
  if (made.count(players)) {
    std::filesystem::copy_file(templ, path, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  {
    auto store = lb::OpenSqliteStore(templ.string());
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
  made[players] = templ;
  std::filesystem::copy_file(templ, path, std::filesystem::copy_options::overwrite_existing);
}

void RemoveFills() {
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (e.path().filename().string().rfind("legions-bench-fill-" + std::to_string(::getpid()) + "-", 0) == 0)
      std::filesystem::remove(e.path());
}

// One client: upload, read the whole answer, repeat. Unpaced, the next upload goes as soon
// as the answer is in (the most the server can do). Paced, uploads are due at fixed
// intervals and each is timed from when it was due, so a slow answer also counts against
// the uploads it held back.
class Client {
 public:
  Client(asio::io_context& io, int player, int changeRow, bool compact, Clock::duration interval,
         std::atomic<bool>& stop, std::atomic<long>& budget)
      : socket_(io), timer_(io), player_(player), changeRow_(changeRow), compact_(compact), interval_(interval),
        stop_(stop), budget_(budget) {}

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
    // Change 1 climbs to the top by floor with every upload; change 2 moves the row by one
    // floor where it is, in the middle of the board.
    const int base = 1 + (player_ * 7) % 500;
    const int floor = changeRow_ == 1 ? 1000 + ++sent_ : changeRow_ == 2 ? base + (++sent_ % 2) : base;
    const std::string text = NameOf(player_) + "|" + std::to_string(1 + player_ % 100) + "|" + std::to_string(floor) +
                             "|" + std::to_string(player_ % 21);
    net::ParameterMap params = {{1, text}, {2, TokenOf(player_)}};
    if (compact_) params.emplace(leaderboard::kParamCompact, true);
    request_ = net::Encode(net::MakeRequest(leaderboard::kOpUpload, params));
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
  int changeRow_;  // 0 unchanged, 1 to the top, 2 in place
  bool compact_;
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

// 100 clients spread over the servers' ports, as fast as answers come or paced; the
// counters go to state.
void RunClients(benchmark::State& state, const std::vector<int>& ports, const std::vector<std::thread*>& servers,
                int players, int changeRow, bool compact, Clock::duration interval, Clock::duration duration,
                Clock::duration drain, int clientCount = kClients, bool favour = false) {
  const long maxUploads = 400000;
  // One io_context per client thread: no hand-offs between client threads.
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < kClientThreads; ++t) ios.push_back(std::make_unique<asio::io_context>());
  std::atomic<bool> stop{false};
  std::atomic<long> budget{maxUploads};
  std::vector<std::unique_ptr<Client>> clients;
  for (int c = 0; c < clientCount; ++c) {
    // Spread the clients over the whole board so their rows sit everywhere in it.
    clients.push_back(std::make_unique<Client>(*ios[static_cast<std::size_t>(c % kClientThreads)],
                                               (c * (players / clientCount)) % players, changeRow, compact,
                                               interval, stop, budget));
    const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"),
                           static_cast<unsigned short>(ports[static_cast<std::size_t>(c) % ports.size()]));
    clients.back()->Start(ep, interval * c / clientCount);  // paced clients spread over the interval
  }
  double cpuBefore = 0;
  for (std::thread* t : servers) cpuBefore += ThreadCpuSeconds(*t);
  const double sendingBefore = NamedThreadsCpuSeconds("lb-send");
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  std::vector<double> clientCpu(kClientThreads);
  for (int t = 0; t < kClientThreads; ++t) {
    workers.emplace_back([&ios, &clientCpu, t, favour] {
      pthread_setname_np(pthread_self(), "lb-client");
      if (favour) Favour(gettid());
      ios[static_cast<std::size_t>(t)]->run();
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      clientCpu[static_cast<std::size_t>(t)] = ts.tv_sec + ts.tv_nsec / 1e9;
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
  std::this_thread::sleep_for(drain);
  for (auto& io : ios) io->stop();
  for (auto& w : workers) w.join();
  double cpu = -cpuBefore;
  for (std::thread* t : servers) cpu += ThreadCpuSeconds(*t);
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
  state.counters["server_core_busy"] = cpu / seconds / static_cast<double>(servers.size());
  // The servers' threads that only write answers out (none for the do-nothing reference).
  state.counters["send_core_busy"] =
      (NamedThreadsCpuSeconds("lb-send") - sendingBefore) / seconds / static_cast<double>(servers.size());
  // The busiest client thread: near 1, the clients and not the server would be the bound.
  state.counters["client_core_busy"] = *std::max_element(clientCpu.begin(), clientCpu.end()) / seconds;
}

// The reference for answers: a server that does nothing but read each request and send a
// fixed answer, on one thread like the real one.
class NothingServer {
 public:
  explicit NothingServer(net::Bytes answer)
      : answer_(std::make_shared<const net::Bytes>(std::move(answer))), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~NothingServer() {
    io_.stop();
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  std::thread& thread() { return thread_; }

 private:
  struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket s, std::shared_ptr<const net::Bytes> a) : socket(std::move(s)), answer(std::move(a)) {
      socket.set_option(tcp::no_delay(true));
    }
    void Read() {
      socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
        if (ec) return;
        std::size_t at = 0;
        int frames = 0;
        while (at < n) {
          at += self->reader.Feed(self->buffer.data() + at, n - at);
          if (self->reader.Failed()) return;
          if (self->reader.Take()) ++frames;
        }
        self->Answer(frames);
      });
    }
    void Answer(int frames) {
      if (frames == 0) return Read();
      asio::async_write(socket, asio::buffer(*answer), [self = shared_from_this(), frames](std::error_code ec, std::size_t) {
        if (!ec) self->Answer(frames - 1);
      });
    }
    tcp::socket socket;
    std::shared_ptr<const net::Bytes> answer;
    net::FrameReader reader{4096};
    std::array<std::uint8_t, 8192> buffer{};
  };
  void Accept() {
    acceptor_.async_accept([this](std::error_code ec, tcp::socket s) {
      if (!ec) std::make_shared<Session>(std::move(s), answer_)->Read();
      Accept();
    });
  }
  std::shared_ptr<const net::Bytes> answer_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

void BM_Uploads(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const int changeRow = static_cast<int>(state.range(1));
  const double offeredRate = static_cast<double>(state.range(2));  // uploads/s over all clients; 0: unpaced
  const bool compact = state.range(3) != 0;
  const Clock::duration interval =
      offeredRate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kClients / offeredRate))
                      : Clock::duration::zero();
  const auto duration = std::chrono::seconds(players > 10000 && !compact ? 6 : 4);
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
  settings.net.limits.maxConnectionsPerAddress = 1000;  // all 100 clients come from 127.0.0.1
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
    RunClients(state, {host.Port()}, {&serverThread}, players, changeRow, compact, interval, duration,
               std::chrono::milliseconds(players > 10000 && !compact ? 1500 : 200));
  }
  host.Stop();
  serverThread.join();
  state.counters["encodes"] = compact ? host.board().CompactRebuilds() : host.board().Rebuilds();
  if (compact && changeRow == 2 && interval == Clock::duration::zero()) {
    // The same answers from a server that does nothing else, in the same run.
    const benchmark::UserCounters real = state.counters;
    const std::string me = NameOf(0);
    NothingServer nothing(host.board().CompactMessage(leaderboard::kOk, "", &me)->Flatten());
    RunClients(state, {nothing.port()}, {&nothing.thread()}, players, changeRow, compact, interval, duration,
               std::chrono::milliseconds(200));
    const double reference = state.counters["uploads_per_s"];
    state.counters = real;
    state.counters["reference_uploads_per_s"] = reference;
    state.counters["vs_reference"] = reference > 0 ? real.at("uploads_per_s") / reference : 0;
  }
  std::filesystem::remove_all(dir);
}

// Heap bytes in use (the small blocks and the mapped big ones).
double HeapMB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// The start at a million players: the board read from SQLite and ready to answer, beside the
// plain reference, the rows read into plain structs and sorted by each key.
void BM_StartMillion(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  spdlog::set_level(spdlog::level::warn);
  const auto dir = std::filesystem::temp_directory_path() / ("legions-bench-start-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "leaderboard.db").string();
  PreFill(path, players);
  for (auto _ : state) {
    double referenceSeconds = 0, referenceMB = 0;
    {
      const double heap = HeapMB();
      const auto t0 = Clock::now();
      auto store = lb::OpenSqliteStore(path);
      std::vector<lb::StoredPlayer> rows = store->LoadAll();
      referenceMB = HeapMB() - heap;
      std::vector<std::uint32_t> order(rows.size());
      for (int key = 0; key < 3; ++key) {
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
          const auto v = [&](std::uint32_t i) { return key == 0 ? rows[i].level : key == 1 ? rows[i].floor : rows[i].vip; };
          return v(a) > v(b);
        });
      }
      benchmark::DoNotOptimize(order.data());
      referenceSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double heap = HeapMB();
    const auto t0 = Clock::now();
    auto store = lb::OpenSqliteStore(path);
    lb::Board board(*store);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double mb = HeapMB() - heap;
    state.counters["start_s"] = seconds;
    state.counters["reference_s"] = referenceSeconds;
    state.counters["start_vs_reference"] = seconds / referenceSeconds;
    state.counters["memory_MB"] = mb;
    state.counters["reference_MB"] = referenceMB;
    state.counters["memory_vs_reference"] = mb / referenceMB;
    state.counters["players"] = static_cast<double>(board.Size());
  }
  std::filesystem::remove_all(dir);
}

// --- several servers on one Redis ---------------------------------------------------------

// A redis-server of the benchmark's own on a free loopback port, nothing saved to disk.
class BenchRedis {
 public:
  BenchRedis() : dir_(std::filesystem::temp_directory_path() / ("legions-bench-redis-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    {
      asio::io_context io;
      tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
      port_ = a.local_endpoint().port();
    }
    std::vector<std::string> args = {"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                                     "--appendonly", "no", "--dir", dir_.string(), "--logfile",
                                     (dir_ / "redis.log").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 250 && pid_ > 0 && !up_; ++i) {
      try {
        lb::RedisOptions o;
        o.port = port_;
        lb::OpenRedisStore(o)->Count();  // throws until it answers
        up_ = true;
      } catch (const lb::StoreError&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  ~BenchRedis() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  bool up() const { return up_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The CPU time redis-server has used so far, user and system (0 when it cannot be read).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool up_ = false;
};

// Script calls on one connection, each waiting for its answer: what one round trip costs.
double EvalRoundTrips(redisContext* c, Clock::duration duration) {
  long n = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < duration) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "EVAL %s 0", "return 1"));
    if (!r) break;
    freeReplyObject(r);
    ++n;
  }
  return static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference: the best of a few short runs of script round trips, with the caller and
// redis-server left where the scheduler puts them and then both on the caller's core. A lone
// ping-pong is slowest when the machine is idlest (each side's core sleeps between the calls
// and every answer waits for it to wake), so one run of it swung fourfold between runs of
// this program; on one core neither side sleeps and the rate depends on the work alone. The
// faster of the two is kept, so the goal is never measured against a slowed reference.
struct EvalReference {
  double free = 0, pinned = 0;
  double best() const { return std::max(free, pinned); }
};
EvalReference MeasureEvalReference(int port, pid_t redisPid) {
  EvalReference out;
  redisContext* c = redisConnect("127.0.0.1", port);
  if (!c || c->err) {
    if (c) redisFree(c);
    return out;
  }
  constexpr int kRuns = 3;
  const auto each = std::chrono::milliseconds(300);
  Favour(gettid());  // as the servers' threads are
  for (int i = 0; i < kRuns; ++i) out.free = std::max(out.free, EvalRoundTrips(c, each));
  cpu_set_t mine, theirs, one;
  const int core = sched_getcpu();
  if (core >= 0 && sched_getaffinity(0, sizeof mine, &mine) == 0 && sched_getaffinity(redisPid, sizeof theirs, &theirs) == 0) {
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0 && sched_setaffinity(redisPid, sizeof one, &one) == 0)
      for (int i = 0; i < kRuns; ++i) out.pinned = std::max(out.pinned, EvalRoundTrips(c, each));
    sched_setaffinity(redisPid, sizeof theirs, &theirs);
    sched_setaffinity(0, sizeof mine, &mine);
  }
  Unfavour(gettid());
  redisFree(c);
  return out;
}

void BM_UploadsRedis(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const int servers = static_cast<int>(state.range(1));
  const int changeRow = static_cast<int>(state.range(2));
  spdlog::set_level(spdlog::level::warn);
  BenchRedis redis;
  if (!redis.up()) {
    state.SkipWithError("redis-server could not be started");
    return;
  }
  {
    lb::RedisOptions o;
    o.port = redis.port();
    auto store = lb::OpenRedisStore(o);
    for (int i = 0; i < players; ++i) {
      lb::StoredPlayer p;
      p.name = NameOf(i);
      p.level = 1 + i % 100;
      p.floor = 1 + (i * 7) % 500;
      p.vip = i % 21;
      p.salt = lb::RandomBytes(lb::kSaltBytes);
      p.tokenHash = lb::HashToken(p.salt, TokenOf(i));
      store->InsertIfAbsent(p);
    }
  }
  Favour(redis.pid());
  // The reference: how many script calls one connection gets through, one round trip each.
  const EvalReference reference = MeasureEvalReference(redis.port(), redis.pid());
  const double evalRate = reference.best();
  std::vector<std::unique_ptr<lb::ServerHost>> hosts;
  std::vector<std::thread> threads;
  std::vector<int> ports;
  for (int i = 0; i < servers; ++i) {
    lb::ServerSettings settings;
    settings.net.port = 0;
    settings.storeEngine = "redis";
    settings.redis.port = redis.port();
    settings.net.limits.requestsPerSecond = 1e6;
    settings.net.limits.maxPendingResponses = 4;
    settings.net.limits.maxConnectionsPerAddress = 1000;
    hosts.push_back(std::make_unique<lb::ServerHost>());
    std::string error;
    if (!hosts.back()->Open(settings, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    ports.push_back(hosts.back()->Port());
  }
  // The copies read at the servers' start are not counted (read here, before their threads run).
  int copyReadsBefore = 0;
  for (auto& h : hosts) copyReadsBefore += h->board().CopyReads();
  std::vector<std::atomic<pid_t>> tasks(hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i)
    threads.emplace_back([&h = hosts[i], &task = tasks[i]] {
      pthread_setname_np(pthread_self(), "lb-server");
      task = gettid();
      Favour(task);
      h->Run();
    });
  for (auto& t : tasks)
    while (t.load() == 0) std::this_thread::yield();
  auto waited = [&] {
    double servers = 0;
    for (auto& t : tasks) servers += WaitedForCpu(::getpid(), t);
    return std::pair{servers, WaitedForCpu(redis.pid(), redis.pid())};
  };
  const auto waitedBefore = waited();
  std::vector<std::thread*> serverThreads;
  for (auto& t : threads) serverThreads.push_back(&t);
  const double redisCpuBefore = redis.CpuSeconds();
  // The best of three rounds, as for the reference: on a shared machine the same server did
  // from 22 to 37 us of work an upload from one run to the next (its core's other half busy
  // or not), which no single round tells apart from a change of the server's own.
  constexpr int kRounds = 3;
  const auto began = Clock::now();
  double uploads = 0;
  // With several servers, each round of them all follows a round of the first one alone with
  // all the clients, on the same Redis: the machine changed so much between the one-server case
  // and this one, a quarter of a minute apart, that the same binary's one server made from 43,000
  // to 59,000 uploads a second, and their ratio said more of that than of the servers.
  double alone = 0;
  for (auto _ : state) {
    benchmark::UserCounters best;
    for (int round = 0; round < kRounds; ++round) {
      if (servers > 1) {
        RunClients(state, {ports[0]}, {serverThreads[0]}, players, changeRow, true, Clock::duration::zero(),
                   std::chrono::seconds(4), std::chrono::milliseconds(200), kRedisClients, /*favour=*/true);
        uploads += state.counters["uploads"];
        alone = std::max(alone, state.counters["uploads_per_s"].value);
        // The others' copies are now more changes behind than the log keeps: each reads its
        // copy again on its first batch, here rather than in the round measured.
        RunClients(state, ports, serverThreads, players, changeRow, true, Clock::duration::zero(),
                   std::chrono::milliseconds(300), std::chrono::milliseconds(200), kRedisClients, /*favour=*/true);
        uploads += state.counters["uploads"];
      }
      RunClients(state, ports, serverThreads, players, changeRow, true, Clock::duration::zero(), std::chrono::seconds(4),
                 std::chrono::milliseconds(200), kRedisClients, /*favour=*/true);
      uploads += state.counters["uploads"];
      if (round == 0 || state.counters["uploads_per_s"] > best["uploads_per_s"]) best = state.counters;
    }
    state.counters = best;
  }
  const auto waitedAfter = waited();
  // What Redis itself spends on an upload: the bound once the servers no longer wait on it,
  // since it runs every server's scripts on one thread.
  const double redisCpu = redis.CpuSeconds() - redisCpuBefore;
  const Clock::duration ran = Clock::now() - began;
  for (auto& h : hosts) h->Stop();
  for (auto& t : threads) t.join();
  // Each costs a read of the whole board: a copy taking the log should need none, but for the
  // reads after the first server's rounds alone (one per round for each of the others).
  int copyReads = -copyReadsBefore;
  for (auto& h : hosts) copyReads += h->board().CopyReads();
  state.counters["copy_reads"] = copyReads;
  const double rate = state.counters["uploads_per_s"];
  state.counters["reference_eval_per_s"] = evalRate;
  state.counters["reference_eval_free_per_s"] = reference.free;
  state.counters["reference_eval_pinned_per_s"] = reference.pinned;
  const double seconds = std::chrono::duration<double>(ran).count();
  state.counters["redis_core_busy"] = redisCpu / seconds;
  // The share of the run a server's thread (on average) or Redis was ready but had no core.
  state.counters["server_cpu_wait"] = (waitedAfter.first - waitedBefore.first) / seconds / servers;
  state.counters["redis_cpu_wait"] = (waitedAfter.second - waitedBefore.second) / seconds;
  if (uploads > 0) state.counters["redis_cpu_us_per_upload"] = 1e6 * redisCpu / uploads;
  state.counters["vs_reference"] = evalRate > 0 ? rate / evalRate : 0;
  // Against one server on the same rows, measured earlier in this run.
  static std::map<std::pair<int, int>, double> oneServer;
  if (servers == 1) oneServer[{players, changeRow}] = rate;
  if (servers > 1 && oneServer.count({players, changeRow}))
    state.counters["vs_one_server"] = rate / oneServer[{players, changeRow}];
  if (servers > 1 && alone > 0) {
    state.counters["one_server_alongside_per_s"] = alone;
    state.counters["vs_one_server_alongside"] = rate / alone;
  }
}

// --- attacks ---------------------------------------------------------------------------

// A blocking loopback socket bound to a source address, so each attacker is a machine of
// its own to the server. -1 when the connection is not up within the timeout.
int ConnectFrom(const char* from, int port, std::chrono::milliseconds timeout, bool wait = true) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in src{};
  src.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
    ::close(fd);
    return -1;
  }
  const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
  if (rc != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  if (!wait) return fd;
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
      err != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const net::Bytes& b) {
  std::size_t at = 0;
  while (at < b.size()) {
    const ssize_t n = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) == 1) continue;
    }
    return false;
  }
  return true;
}

// Reads one frame within the deadline; its return code, or -1.
int ReadAnswer(int fd, net::FrameReader& reader, Clock::time_point until) {
  std::uint8_t buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) != 1) return -1;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return -1;
    std::size_t off = 0;
    while (off < static_cast<std::size_t>(n)) {
      off += reader.Feed(buf + off, static_cast<std::size_t>(n) - off);
      if (reader.Failed()) return -1;
      if (auto f = reader.Take()) {
        if (off < static_cast<std::size_t>(n)) return -1;  // more than one frame: not expected here
        return f->returnCode;
      }
    }
  }
}

// An account request as the game sends it: name and sealed password (and a birth date to register).
net::Bytes AccountFrame(std::int16_t op, const std::string& key, const std::string& name, const std::string& password) {
  net::ParameterMap p;
  p.emplace(account::kParamClientId, std::string("legions"));
  p.emplace(account::kParamName, name);
  p.emplace(account::kParamPassword, AccountClient::Seal(password, key));
  if (op == account::kOpRegister) p.emplace(account::kParamBirthDate, std::string("1990-01-01"));
  return net::Encode(net::MakeRequest(op, p));
}

std::string Loopback(int a, int b) { return "127.0." + std::to_string(a) + "." + std::to_string(b); }

bool Closed(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  char c;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) || ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void BM_UnderAttack(benchmark::State& state) {
  const int attack = static_cast<int>(state.range(0));
  constexpr int kPlayers = 1000;
  constexpr int kNormal = 10;  // players, each uploading every 100 ms through a fresh connection
  const auto duration = std::chrono::seconds(5);
  spdlog::set_level(spdlog::level::err);

  const auto dir = std::filesystem::temp_directory_path() / ("legions-bench-attack-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PreFill((dir / "leaderboard.db").string(), kPlayers);
  lb::ServerSettings settings;  // the shipped limits
  settings.net.port = 0;
  settings.dataDir = dir.string();
  lb::ServerHost host;
  std::string error;
  if (!host.Open(settings, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  host.RunInBackground();
  const int port = host.Port();
  const std::size_t rowsBefore = host.board().Size();

  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::atomic<long> attackUploads{0}, attackConnections{0};

    if (attack == 1) {
      for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
          for (long round = 0; !stop && round < 100000; ++round) {
            const int fd = ConnectFrom("127.0.0.2", port, std::chrono::milliseconds(500));
            if (fd < 0) continue;
            ++attackConnections;
            net::Bytes burst;
            for (int i = 0; i < 20; ++i) {
              const std::string name = "洪" + std::to_string(t) + "-" + std::to_string(round) + "-" + std::to_string(i);
              const net::Bytes one = net::Encode(net::MakeRequest(
                  leaderboard::kOpUpload, {{1, name + "|100|99999|20"}, {2, TokenOf(100000 + t)}}));
              burst.insert(burst.end(), one.begin(), one.end());
            }
            if (SendAll(fd, burst)) {
              net::FrameReader reader(64u << 20);
              for (int i = 0; i < 20; ++i)
                if (ReadAnswer(fd, reader, Clock::now() + std::chrono::milliseconds(500)) < 0) break;
              attackUploads += 20;
            }
            ::close(fd);
          }
        });
      }
    } else if (attack == 2) {
      // 2,000 sockets kept open from one address: whatever the server closes is opened again.
      threads.emplace_back([&] {
        std::vector<int> fds(2000, -1);
        while (!stop) {
          for (int& fd : fds) {
            if (fd >= 0 && !Closed(fd)) continue;
            if (fd >= 0) ::close(fd);
            fd = ConnectFrom("127.0.0.3", port, std::chrono::milliseconds(0), /*wait=*/false);
            ++attackConnections;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int fd : fds)
          if (fd >= 0) ::close(fd);
      });
      // 1,000 more trickling a valid upload at a byte a second.
      threads.emplace_back([&] {
        const net::Bytes frame = net::Encode(
            net::MakeRequest(leaderboard::kOpUpload, {{1, std::string("慢|1|1|0")}, {2, TokenOf(200000)}}));
        struct Trickle {
          int fd = -1;
          std::size_t at = 0;
        };
        std::vector<Trickle> ts(1000);
        auto next = Clock::now();
        while (!stop) {
          for (Trickle& t : ts) {
            if (t.fd >= 0 && Closed(t.fd)) {
              ::close(t.fd);
              t.fd = -1;
            }
            if (t.fd < 0) {
              t.fd = ConnectFrom("127.0.0.4", port, std::chrono::milliseconds(0), /*wait=*/false);
              t.at = 0;
              ++attackConnections;
            }
          }
          if (Clock::now() >= next) {
            next += std::chrono::seconds(1);
            for (Trickle& t : ts)
              if (t.fd >= 0 && ::send(t.fd, &frame[t.at % frame.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++t.at;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (Trickle& t : ts)
          if (t.fd >= 0) ::close(t.fd);
      });
    }

    const std::string key = host.accounts() ? host.accounts()->PublicKey() : std::string();
    std::atomic<long> accountAnswers{0};
    // Sends one account request on a fresh connection from `from` and waits for its answer.
    auto accountCall = [&](const std::string& from, const net::Bytes& request) {
      const int fd = ConnectFrom(from.c_str(), port, std::chrono::milliseconds(1000));
      if (fd < 0) return;
      ++attackConnections;
      net::FrameReader reader(1u << 20);
      if (SendAll(fd, request) && ReadAnswer(fd, reader, Clock::now() + std::chrono::seconds(10)) >= 0) ++accountAnswers;
      ::close(fd);
    };
    if (attack == 3) {
      // 200 sign-ins at once, every second: 4 from each of 50 addresses.
      for (int a = 0; a < 50; ++a)
        for (int i = 0; i < 4; ++i)
          threads.emplace_back([&, a, i] {
            for (int round = 0; !stop && round < 100; ++round) {
              const auto next = Clock::now() + std::chrono::seconds(1);
              accountCall(Loopback(2, a + 1), AccountFrame(account::kOpSignIn, key, "burst" + std::to_string(i), "password1"));
              std::this_thread::sleep_until(next);
            }
          });
    } else if (attack == 4) {
      // Registrations as fast as the server answers, from one address.
      for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
          for (int n = 0; !stop && n < 100000; ++n)
            accountCall("127.0.3.1", AccountFrame(account::kOpRegister, key,
                                                  "flood" + std::to_string(t) + "x" + std::to_string(n), "password1"));
        });
    } else if (attack == 5) {
      // 50 addresses, each trying a password on 100 names.
      for (int a = 0; a < 50; ++a)
        threads.emplace_back([&, a] {
          for (int n = 0; !stop && n < 100; ++n)
            accountCall(Loopback(4, a + 1), AccountFrame(account::kOpSignIn, key, "guess" + std::to_string(n), "123456"));
        });
    } else if (attack == 6 || attack == 7) {
      // 60 addresses, 20 connections each, idle or trickling an upload a byte a second;
      // whatever the server closes is opened again.
      threads.emplace_back([&] {
        const net::Bytes frame = net::Encode(
            net::MakeRequest(leaderboard::kOpUpload, {{1, std::string("慢|1|1|0")}, {2, TokenOf(200000)}}));
        struct Held {
          std::string from;
          int fd = -1;
          std::size_t at = 0;
        };
        std::vector<Held> held;
        for (int a = 0; a < 60; ++a)
          for (int i = 0; i < 20; ++i) held.push_back(Held{Loopback(5, a + 1)});
        auto next = Clock::now();
        while (!stop) {
          for (Held& h : held) {
            if (h.fd >= 0 && Closed(h.fd)) {
              ::close(h.fd);
              h.fd = -1;
            }
            if (h.fd < 0) {
              h.fd = ConnectFrom(h.from.c_str(), port, std::chrono::milliseconds(0), /*wait=*/false);
              h.at = 0;
              ++attackConnections;
            }
          }
          if (attack == 7 && Clock::now() >= next) {
            next += std::chrono::seconds(1);
            for (Held& h : held)
              if (h.fd >= 0 && ::send(h.fd, &frame[h.at % frame.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++h.at;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (Held& h : held)
          if (h.fd >= 0) ::close(h.fd);
      });
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(attack ? 1000 : 0));  // the attack is under way first
    std::mutex m;
    std::vector<double> latencies;
    std::atomic<int> attempts{0}, answered{0};
    std::vector<std::thread> normal;
    const auto start = Clock::now();
    for (int c = 0; c < kNormal; ++c) {
      normal.emplace_back([&, c] {
        const int player = c * 97;
        const std::string text = NameOf(player) + "|" + std::to_string(1 + player % 100) + "|" +
                                 std::to_string(1 + (player * 7) % 500) + "|" + std::to_string(player % 21);
        const net::Bytes request = net::Encode(net::MakeRequest(
            leaderboard::kOpUpload, {{1, text}, {2, TokenOf(player)}, {leaderboard::kParamCompact, true}}));
        auto due = start + std::chrono::milliseconds(10 * c);
        while (Clock::now() - start < duration) {
          std::this_thread::sleep_until(due);
          due += std::chrono::milliseconds(100);
          ++attempts;
          const auto t0 = Clock::now();
          // A player's upload waits at most 2 s before it counts as not served.
          const auto until = t0 + std::chrono::seconds(2);
          const int fd = ConnectFrom("127.0.0.1", port, std::chrono::milliseconds(2000));
          if (fd < 0) continue;
          net::FrameReader reader(64u << 20);
          const bool ok = SendAll(fd, request) && ReadAnswer(fd, reader, until) == 0;
          ::close(fd);
          if (!ok) continue;
          ++answered;
          std::lock_guard lock(m);
          latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    }
    for (auto& t : normal) t.join();
    stop = true;
    for (auto& t : threads) t.join();

    state.counters["normal_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["normal_p99_ms"] = Percentile(latencies, 0.99);
    state.counters["normal_served"] = answered.load();
    state.counters["normal_tried"] = attempts.load();
    state.counters["attack_connections"] = static_cast<double>(attackConnections.load());
    state.counters["attack_uploads"] = static_cast<double>(attackUploads.load());
    state.counters["attack_account_answers"] = static_cast<double>(accountAnswers.load());
    state.counters["normal_served_pct"] = attempts ? 100.0 * answered.load() / attempts.load() : 0.0;
  }
  host.Stop();
  host.Join();
  state.counters["rows_added"] = static_cast<double>(host.board().Size() - rowsBefore);
  state.counters["new_names_per_hour"] = settings.net.limits.newNamesPerHour;
  std::filesystem::remove_all(dir);
}

}  // namespace

// Arguments: stored players, how each upload changes its row (0 not at all, 1 climbing to the
// top by floor, 2 by one floor in place), the offered rate (0: as fast as the answers come
// back), whether the clients ask for the compact answer.
BENCHMARK(BM_Uploads)
    ->ArgNames({"players", "changed", "rate", "compact"})
    ->Args({1000, 1, 0, 0})
    ->Args({1000, 0, 0, 0})
    ->Args({1000, 1, 5000, 0})
    ->Args({100000, 1, 0, 0})
    ->Args({100000, 0, 0, 0})
    ->Args({100000, 1, 100, 0})
    ->Args({1000000, 1, 0, 1})
    ->Args({1000000, 0, 0, 1})
    ->Args({1000000, 1, 5000, 1})
    ->Args({1000000, 2, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_StartMillion)->ArgNames({"players"})->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: stored players, servers sharing the Redis store (the clients spread over them),
// how uploads change their rows (1: each climbs to the top by floor, 2: each moves by one
// floor in the middle of the board).
BENCHMARK(BM_UploadsRedis)
    ->ArgNames({"players", "servers", "changed"})
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 2})
    ->Args({100000, 2, 2})
    ->Args({100000, 4, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_UnderAttack)
    ->ArgNames({"attack"})
    ->Arg(0)  // none: the normal players alone
    ->Arg(1)  // name flood
    ->Arg(2)  // connection exhaustion
    ->Arg(3)  // a burst of 200 sign-ins a second from 50 addresses
    ->Arg(4)  // a registration flood from one address
    ->Arg(5)  // password guessing from 50 addresses, 100 names each
    ->Arg(6)  // 60 addresses x 20 idle connections
    ->Arg(7)  // 60 addresses x 20 connections trickling a frame
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  // The attack holds 3,000 sockets and the server one for each it accepts.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFills();
  return 0;
}
