/*
 * Answers account requests that arrive as frames: registering, signing in, profiles, play-time
 * verdicts and cloud saves, with the records held by an AccountStore. Open must succeed first, as
 * it loads the key pair that passwords are sealed to and sets the store. Handle then refuses
 * unknown clients and dispatches on the operation code. Register and SignIn split their work in
 * two, a slow password hash that a HashPool may run and a follow-up that touches the store and
 * replies; the other operations answer at once. Those made on behalf of a player start by turning
 * the token into an account.
 */
#include "Accounts.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <nlohmann/json.hpp>

#include "HashPool.h"
#include "platform/services/AccountProtocol.h"

namespace lb {

namespace proto = account;

namespace {

// sodium_bin2hex writes two digits a byte and a closing NUL, so the buffer has one character more
// than the result and the NUL is dropped at the end. The bytes 0a ff need a buffer of 5 and give
// "0aff".
std::string Hex(const unsigned char* p, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), p, n);
  out.pop_back();
  return out;
}

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  return Hex(b.data(), b.size());
}

// Tokens are kept only as a hash: a copy of the file signs nobody in.
std::string TokenHash(const std::string& token) {
  // No key or salt goes in: the same token must give the same 64 digits each time, because the
  // store finds accounts by this value.
  unsigned char h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return Hex(h, sizeof h);
}

const std::string* Text(const net::Frame& r, std::int16_t key) { return net::TextAt(r.parameters, key); }

// The message is added even when empty, as the kOk answers pass it, so callers put only their
// other parameters in more.
net::Frame Answer(std::int16_t op, std::int16_t rc, const std::string& message, net::ParameterMap more = {}) {
  more.emplace(proto::kParamMessage, message);
  return net::MakeResponse(op, rc, std::move(more));
}

// Account names: 3 to 32 letters, digits, "_", "-" or ".", so they read the same everywhere.
bool ValidName(const std::string& n) {
  if (n.size() < 3 || n.size() > 32) return false;
  return std::all_of(n.begin(), n.end(), [](char ch) {
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast.
    const auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

std::string ProfileJson(const std::string& unionid, const std::string& name) {
  return nlohmann::json{{"unionid", unionid}, {"name", name}}.dump();
}

// sodium_memcmp reads the same number of bytes from both sides, so the sizes must be compared
// first. Its time does not depend on where the bytes differ, as that of == may.
bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Accounts::Accounts(asio::io_context& io, AccountSettings settings) : io_(io), settings_(std::move(settings)) {
  // sodium_init returns 1 when the library was already started, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

Accounts::~Accounts() {
  // The waits capture this. Cancelling makes their handlers run with an error code, on which they
  // return before using it.
  for (auto& [id, w] : watches_)
    if (w.timer) w.timer->cancel();
}

// The file is the secret key followed by the public key, 32 + 32 = 64 bytes, with no header. A
// readable file of another size, even an empty one, is an error and is left as it is: a new pair
// would not open what clients sealed to the old public key.
bool Accounts::LoadOrCreateKey(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.is_open() && bytes.size() == crypto_box_SECRETKEYBYTES + crypto_box_PUBLICKEYBYTES) {
    secretKey_ = bytes.substr(0, crypto_box_SECRETKEYBYTES);
    publicKey_ = bytes.substr(crypto_box_SECRETKEYBYTES);
    return true;
  }
  if (in.is_open()) {
    if (error) *error = "the key file " + path + " is damaged; move it away to make a new key";
    return false;
  }
  unsigned char pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
  crypto_box_keypair(pk, sk);
  // O_EXCL makes the call fail when the path exists, so a key file that is there but could not be
  // read above is never overwritten. Mode 0600 applies from the moment of creation.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot create the key file " + path;
    return false;
  }
  const std::string out = std::string(reinterpret_cast<char*>(sk), sizeof sk) + std::string(reinterpret_cast<char*>(pk), sizeof pk);
  sodium_memzero(sk, sizeof sk);
  // The keys are taken into use only once they are on disk. After a short write or a failed fsync
  // the file is removed, since the next start would otherwise find it damaged and refuse it.
  const bool ok = ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    if (error) *error = "cannot write the key file " + path;
    return false;
  }
  secretKey_ = out.substr(0, crypto_box_SECRETKEYBYTES);
  publicKey_ = out.substr(crypto_box_SECRETKEYBYTES);
  return true;
}

// Gives nullopt alike for a missing parameter, one that is not a blob, a size out of range and a
// box that does not open, so callers cannot tell these apart.
std::optional<std::string> Accounts::OpenPassword(const net::Frame& r) const {
  auto it = r.parameters.find(proto::kParamPassword);
  const net::Blob* sealed = it == r.parameters.end() ? nullptr : std::get_if<net::Blob>(&it->second);
  // A sealed box is 48 bytes longer than its content: an 8-byte password arrives as 56 bytes. The
  // bounds admit contents of 1 to 256 bytes, which also keeps the subtraction below from wrapping;
  // callers set tighter limits on the password itself.
  if (!sealed || sealed->data.size() <= crypto_box_SEALBYTES || sealed->data.size() > crypto_box_SEALBYTES + 256)
    return std::nullopt;
  std::string plain(sealed->data.size() - crypto_box_SEALBYTES, '\0');
  if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()), sealed->data.data(), sealed->data.size(),
                           reinterpret_cast<const unsigned char*>(publicKey_.data()),
                           reinterpret_cast<const unsigned char*>(secretKey_.data())) != 0)
    return std::nullopt;
  return plain;
}

std::string Accounts::PublicKeyHex() const {
  return Hex(reinterpret_cast<const unsigned char*>(publicKey_.data()), publicKey_.size());
}

LockRules Accounts::LockRulesOf(const AccountSettings& s) {
  // maxLockSeconds is not among the settings copied, so it stays at the default of LockRules, 900
  // seconds.
  LockRules r;
  r.failuresBeforeLock = s.failuresBeforeLock;
  r.lockSeconds = s.lockSeconds;
  r.failuresPerAddressMinute = s.failuresPerAddressMinute;
  return r;
}

// Turns a StoreError into false with its reason, then passes the same path on as the key path of
// the other overload.
bool Accounts::Open(const std::string& path, std::string* error) {
  std::unique_ptr<AccountStore> store;
  try {
    store = OpenSqliteAccountStore(path, LockRulesOf(settings_));
  } catch (const StoreError& e) {
    if (error) *error = e.what();
    return false;
  }
  return Open(path, std::move(store), error);
}

bool Accounts::Open(const std::string& keyPath, std::unique_ptr<AccountStore> store, std::string* error) {
  if (!OpenKey(keyPath, error)) return false;
  store_ = std::move(store);
  // Makes the hash that SignIn checks against when a name is unknown. It uses the configured cost,
  // so that checking it takes as long as checking an account hashed at that cost, and it shows at
  // start-up whether the memory for one hash can be had.
  const std::string sample = RandomHex(16);
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, sample.data(), sample.size(), static_cast<unsigned long long>(settings_.hashOps),
                        static_cast<std::size_t>(settings_.hashMemoryKib) * 1024) != 0) {
    if (error) *error = "cannot hash passwords with the configured cost (out of memory?)";
    return false;
  }
  dummyHash_ = hash;
  return true;
}

// A range test, so an operation numbered outside these two codes needs the bounds moved. A code
// inside them without a case in Handle is answered with kUnknownOperation.
bool Accounts::Handles(std::int16_t op) { return op >= proto::kOpRegister && op <= proto::kOpCloudGet; }

bool Accounts::ClientKnown(const net::Frame& r) const {
  const std::string* id = Text(r, proto::kParamClientId);
  if (!id || *id != settings_.clientId) return false;
  // With no client token configured, the identifier alone is enough.
  if (settings_.clientToken.empty()) return true;
  const std::string* token = Text(r, proto::kParamClientToken);
  return token && SameSecret(*token, settings_.clientToken);
}

// The form that returns its answer. With pool_ set aside, Hash runs both halves before it returns,
// so answer is filled by the time it is read; with the pool in place a registration or sign-in
// could still be waiting.
net::Frame Accounts::Handle(const AccountCaller& c, const net::Frame& r) {
  std::optional<net::Frame> answer;
  HashPool* pool = std::exchange(pool_, nullptr);
  Handle(c, r, [&](net::Frame f) { answer = std::move(f); });
  pool_ = pool;
  return std::move(*answer);
}

// reply may be called after this returns, when a hash goes through the pool, so what it captures
// must outlive the call.
void Accounts::Handle(const AccountCaller& c, const net::Frame& r, Reply reply) {
  if (!settings_.enabled || !store_) return reply(Answer(r.code, proto::kAccountsOff, "this server serves no accounts"));
  if (!ClientKnown(r)) {
    spdlog::warn("{}: account request {} from an unknown client", c.peer, r.code);
    return reply(Answer(r.code, proto::kUnknownClient, "the client identifier or client token is not this server's"));
  }
  std::optional<net::Frame> answer;
  try {
    switch (r.code) {
      // These two take reply with them and return, because their answer may come later; the other
      // cases fill answer, which is sent after the try block.
      case proto::kOpRegister: return Register(c, r, reply);
      case proto::kOpSignIn: return SignIn(c, r, reply);
      case proto::kOpProfile: answer = Profile(r); break;
      case proto::kOpComplianceStart: answer = ComplianceStart(c, r); break;
      case proto::kOpComplianceEnter: answer = ComplianceEnter(c, r); break;
      case proto::kOpSignOut: answer = SignOut(r); break;
      case proto::kOpCloudPut: answer = CloudPut(c, r); break;
      case proto::kOpCloudGet: answer = CloudGet(r); break;
      // Needs no sign-in: a client must have this key before it can seal its first password.
      case proto::kOpServerKey: {
        net::Blob key;
        key.data.assign(publicKey_.begin(), publicKey_.end());
        answer = Answer(r.code, proto::kOk, "", {{proto::kParamServerKey, std::move(key)}});
        break;
      }
      default: answer = Answer(r.code, proto::kUnknownOperation, "unknown operation"); break;
    }
  } catch (const std::exception& e) {
    // The exception's text goes to the log only; the client gets a general message. Exceptions
    // from a follow-up that runs later are caught in Hash instead.
    spdlog::error("{}: account request {} failed: {}", c.peer, r.code, e.what());
    answer = Answer(r.code, proto::kServerError, "the server could not answer; try again later");
  }
  reply(std::move(*answer));
}

// Runs work, then then. The two share results through a shared_ptr, and work should capture copies
// only, nothing of this, so that it can run on another thread. then uses registering_ and the
// store without a lock of its own, so it has to run where Handle is called.
void Accounts::Hash(const AccountCaller& c, std::int16_t op, std::function<void()> work, std::function<void()> then,
                    const Reply& reply) {
  // Holds copies of the peer, the operation and reply, since the caller and the frame may be gone
  // when it runs. The catch turns a failure of then into an answer, which would otherwise never be
  // sent.
  auto guarded = [peer = c.peer, op, then = std::move(then), reply] {
    try {
      then();
    } catch (const std::exception& e) {
      spdlog::error("{}: account request {} failed: {}", peer, op, e.what());
      reply(Answer(op, proto::kServerError, "the server could not answer; try again later"));
    }
  };
  if (!pool_) {
    work();
    return guarded();
  }
  // A false result means the pool did not take the job: neither work nor then will run, so the
  // answer is given here, with a retry after one second.
  if (!pool_->Run(c.address, std::move(work), std::move(guarded)))
    reply(Answer(op, proto::kBusy, "too many sign-ins are waiting; try again shortly",
                 {{proto::kParamRetryAfter, std::int32_t{1}}}));
}

namespace {
constexpr std::chrono::seconds kRegistrationHour{3600};
// 87,600 hours, ten years of 365 days: long enough for the sliding window to serve as a lifetime
// total.
constexpr std::chrono::seconds kRegistrationsForGood{std::chrono::hours(24 * 3650)};
std::string RegisteredHourKey(const std::string& address) { return "registered-hour:" + address; }
std::string RegisteredKey(const std::string& address) { return "registered:" + address; }
}  // namespace

// Returns 0 when the address may register now, a positive number of seconds to wait, or -1 when
// waiting will not help: its total is used up, or the hourly allowance is zero or less.
int Accounts::RegistrationWait(const std::string& address) {
  const auto t = now();
  auto it = registering_.find(address);
  // Registrations still being hashed are not in the store yet, so they are added to both counts.
  // Otherwise several requests sent together would all see the same free place. With an hourly
  // allowance of 5, 3 stored and 2 in flight make 5, and a sixth must wait.
  const int inFlight = it == registering_.end() ? 0 : it->second;
  if (store_->CountEvents(RegisteredKey(address), kRegistrationsForGood, t) + inFlight >= settings_.accountsPerAddress)
    return -1;
  // Has to come before the division at the end as well, which would fail on zero.
  if (settings_.registrationsPerHour <= 0) return -1;
  if (store_->CountEvents(RegisteredHourKey(address), kRegistrationHour, t) + inFlight < settings_.registrationsPerHour)
    return 0;
  // The hour slides: about one place comes back each hour / allowance.
  return std::max(1, static_cast<int>(kRegistrationHour.count()) / settings_.registrationsPerHour);
}

std::optional<Accounts::Account> Accounts::FindByName(const std::string& name) { return store_->FindByName(name); }

std::optional<Accounts::Account> Accounts::FindByToken(const std::string& token) {
  // IssueToken makes tokens of 64 characters, so longer input is turned away without hashing it or
  // asking the store.
  if (token.empty() || token.size() > 256) return std::nullopt;
  return store_->FindByToken(TokenHash(token), now());
}

// The token itself exists only in the returned string; the store gets its hash and an expiry
// tokenDays from now.
std::string Accounts::IssueToken(const std::string& unionid) {
  const std::string token = RandomHex(32);
  const auto t = now();
  store_->AddToken(TokenHash(token), unionid, t + std::chrono::hours(24) * settings_.tokenDays, t);
  return token;
}

// The cheap checks come first, so a request that fails one never costs a password hash.
void Accounts::Register(const AccountCaller& c, const net::Frame& r, const Reply& reply) {
  const std::string* name = Text(r, proto::kParamName);
  const std::optional<std::string> sealed = OpenPassword(r);
  const std::string* password = sealed ? &*sealed : nullptr;
  const std::string* birth = Text(r, proto::kParamBirthDate);
  if (!name || !ValidName(*name))
    return reply(Answer(r.code, proto::kBadRequest, "the account name must be 3 to 32 letters, digits, _ - or ."));
  if (!password) return reply(Answer(r.code, proto::kBadRequest, "the password must be sealed to this server's key"));
  // Bytes are counted, not characters: two Chinese characters of three UTF-8 bytes each already
  // reach 6.
  if (password->size() < 6 || password->size() > 128)
    return reply(Answer(r.code, proto::kBadRequest, "the password must be 6 to 128 bytes"));
  const std::optional<Civil> born = birth ? ParseCivilDate(*birth) : std::nullopt;
  // AgeOn is negative for a birth date still to come.
  if (!born || AgeOn(settings_.compliance, *born, Clock::to_time_t(now())) < 0)
    return reply(Answer(r.code, proto::kBadRequest, "the birth date must be a real day, YYYY-MM-DD, not in the future"));
  // Spares the hash for a name plainly taken; Create in the follow-up has the final say.
  if (FindByName(*name)) return reply(Answer(r.code, proto::kNameTaken, "the account name is taken"));
  if (const int wait = RegistrationWait(c.address); wait != 0) {
    spdlog::warn("{}: registration refused: {}", c.peer,
                 wait < 0 ? "the address has made its accounts" : "the address has registered its accounts for the hour");
    net::ParameterMap more;
    // A negative wait sends no retry time, as trying later would not help.
    if (wait > 0) more.emplace(proto::kParamRetryAfter, static_cast<std::int32_t>(wait));
    return reply(Answer(r.code, proto::kTooManyAccounts, "too many accounts registered from this address", std::move(more)));
  }

  // Written by work and read by the follow-up; still empty afterwards means that hashing failed.
  auto hash = std::make_shared<std::string>();
  auto work = [hash, password = *password, ops = settings_.hashOps, kib = settings_.hashMemoryKib] {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), static_cast<unsigned long long>(ops),
                          static_cast<std::size_t>(kib) * 1024) == 0)
      *hash = out;
  };
  // Raised before Hash is called, because without a pool the follow-up runs inside that call and
  // lowers it again.
  ++registering_[c.address];
  auto then = [this, c, op = r.code, hash, name = *name, birth = *birth, reply] {
    // Comes first, so the place in flight is given back whether the rest succeeds, finds the name
    // taken or throws.
    if (--registering_[c.address] <= 0) registering_.erase(c.address);
    if (hash->empty()) throw std::runtime_error("hashing the password failed");
    const std::string unionid = RandomHex(16);
    // The name may have been taken (here or by another server) since it was looked up.
    if (!store_->Create(Account{name, *hash, birth, unionid}, now()))
      return reply(Answer(op, proto::kNameTaken, "the account name is taken"));
    // Counted only once the account exists, so a refused name uses up none of the address's
    // allowance.
    store_->AddEvent(RegisteredHourKey(c.address), kRegistrationHour, now());
    store_->AddEvent(RegisteredKey(c.address), kRegistrationsForGood, now());
    spdlog::info("{}: account \"{}\" registered", c.peer, name);
    reply(Answer(op, proto::kOk, "",
                 {{proto::kParamToken, IssueToken(unionid)}, {proto::kParamProfile, ProfileJson(unionid, name)}}));
  };
  // This wrapper sees only the answers Hash gives itself. On kBusy the follow-up never ran, so the
  // place in flight is given back here. On kServerError the follow-up has already given it back,
  // and lowering it twice would undercount the others.
  Hash(c, r.code, std::move(work), std::move(then), [this, address = c.address, reply](net::Frame f) {
    if (f.returnCode == proto::kBusy && --registering_[address] <= 0) registering_.erase(address);
    reply(std::move(f));
  });
}

void Accounts::SignIn(const AccountCaller& c, const net::Frame& r, const Reply& reply) {
  const std::string* name = Text(r, proto::kParamName);
  const std::optional<std::string> sealed = OpenPassword(r);
  const std::string* password = sealed ? &*sealed : nullptr;
  if (!name || !password || name->size() > 64 || password->size() > 128)
    return reply(Answer(r.code, proto::kBadRequest, "an account name and a password sealed to this server's key are needed"));
  // Checked before the hash, so a locked name or address costs no hashing, and even the right
  // password is refused until the lock ends.
  if (int wait = store_->LockedFor(*name, c.address, now()); wait > 0)
    return reply(Answer(r.code, proto::kTooManyAttempts, "too many wrong passwords; try again later",
                        {{proto::kParamRetryAfter, static_cast<std::int32_t>(wait)}}));
  std::optional<Account> a = FindByName(*name);
  // An unknown name costs the same hash as a known one, so the time does not tell them apart.
  auto ok = std::make_shared<bool>(false);
  // Must be built before the follow-up below, which moves a away; it takes its own copy of the
  // hash and the password.
  auto work = [ok, hash = a ? a->hash : dummyHash_, password = *password] {
    *ok = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  };
  auto then = [this, c, op = r.code, ok, a = std::move(a), name = *name, reply] {
    // The test of a is needed beside the result: with an unknown name the password was checked
    // against dummyHash_, and there is no account to sign in to.
    if (!*ok || !a) {
      // Unknown names are counted too, so a lock does not show whether a name exists.
      if (const double locked = store_->Failed(name, c.address, now()); locked > 0)
        spdlog::warn("sign-in of \"{}\" locked for {} s after repeated wrong passwords", name, locked);
      spdlog::info("{}: sign-in of \"{}\" refused: wrong name or password", c.peer, name);
      return reply(Answer(op, proto::kWrongPassword, "wrong account name or password"));
    }
    // Comes only after a right password, and clears the name's count; otherwise scattered mistakes
    // would add up to a lock.
    store_->Succeeded(name);
    spdlog::info("{}: \"{}\" signed in", c.peer, name);
    reply(Answer(op, proto::kOk, "",
                 {{proto::kParamToken, IssueToken(a->unionid)}, {proto::kParamProfile, ProfileJson(a->unionid, a->name)}}));
  };
  Hash(c, r.code, std::move(work), std::move(then), reply);
}

net::Frame Accounts::Profile(const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  const std::optional<Account> a = token ? FindByToken(*token) : std::nullopt;
  if (!a) return Answer(r.code, proto::kInvalidToken, "the sign-in has expired; sign in again");
  return Answer(r.code, proto::kOk, "", {{proto::kParamProfile, ProfileJson(a->unionid, a->name)}});
}

// The return code is kOk even when play is refused; the client must read the verdict parameter.
net::Frame Accounts::ComplianceStart(const AccountCaller& c, const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  const std::string* unionid = Text(r, proto::kParamUnionId);
  const std::optional<Account> a = token ? FindByToken(*token) : std::nullopt;
  const std::optional<Civil> born = a ? ParseCivilDate(a->birth) : std::nullopt;
  auto verdict = [&](int code, const std::string& message) {
    return Answer(r.code, proto::kOk, message, {{proto::kParamVerdict, static_cast<std::int32_t>(code)}});
  };
  // The unionid sent must be the one the token belongs to. A stored birth date that does not parse
  // also ends here, since no age can be worked out from it.
  if (!a || !unionid || *unionid != a->unionid || !born) {
    spdlog::info("{}: compliance: account cannot be verified", c.peer);
    return verdict(proto::kVerdictUnverified, "账号无法验证");
  }
  const Verdict v = Judge(settings_.compliance, *born, Clock::to_time_t(now()));
  spdlog::info("{}: compliance for \"{}\": {}", c.peer, a->name, v.code);
  // Only a permission to play that has an end needs a timer.
  if (v.code == proto::kVerdictPlay && v.until > 0) WatchUntil(c, a->unionid, v.until);
  return verdict(v.code, v.message);
}

void Accounts::WatchUntil(const AccountCaller& c, const std::string& unionid, std::time_t until) {
  // One watch per session: an earlier timer is cancelled first, so asking again does not end the
  // session at the old time.
  SessionClosed(c.session);
  auto timer = std::make_shared<asio::steady_timer>(io_);
  // An end 20 minutes ahead gives 1200 seconds, and one already past gives 0, so the event goes
  // out at once. The wait then runs on the steady clock, so later changes to the system time do
  // not move it.
  const auto left = std::chrono::seconds(std::max<std::time_t>(0, until - Clock::to_time_t(now())));
  timer->expires_after(left);
  const std::uint64_t session = c.session;
  // Copied, because c belongs to the request and the timer fires long after it.
  auto push = c.push;
  timer->async_wait([this, session, push](std::error_code ec) {
    if (ec) return;
    // Removed before the push, so that the table holds only waits still to come.
    watches_.erase(session);
    net::ParameterMap p;
    p.emplace(proto::kParamVerdict, static_cast<std::int32_t>(proto::kVerdictTimeUp));
    p.emplace(proto::kParamMessage, std::string("本时段游戏时间已结束"));
    if (push) push(net::MakeEvent(proto::kEventVerdict, std::move(p)));
  });
  // The table holds the timer's only lasting reference; the handler has none, and destroying the
  // timer would cancel its wait.
  watches_[session] = Watch{unionid, std::move(timer)};
}

// Does nothing for a session without a watch, so it can be called for any session that ends.
void Accounts::SessionClosed(std::uint64_t session) {
  auto it = watches_.find(session);
  if (it == watches_.end()) return;
  if (it->second.timer) it->second.timer->cancel();
  watches_.erase(it);
}

// Checks the token and logs the entry; nothing is stored, and no verdict is asked for again.
net::Frame Accounts::ComplianceEnter(const AccountCaller& c, const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  const std::optional<Account> a = token ? FindByToken(*token) : std::nullopt;
  if (!a) return Answer(r.code, proto::kInvalidToken, "the sign-in has expired; sign in again");
  spdlog::info("{}: \"{}\" entered the game", c.peer, a->name);
  return Answer(r.code, proto::kOk, "");
}

net::Frame Accounts::SignOut(const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  if (!token) return Answer(r.code, proto::kBadRequest, "a token is needed");
  // The token is not looked up first, so signing out with an expired one is answered like any
  // other.
  store_->DropToken(TokenHash(*token));
  return Answer(r.code, proto::kOk, "");
}

namespace {
// Null when the key is absent and also when it holds another type: a save version sent as a 32-bit
// integer counts as missing. The pointer leads into the frame and is good only as long as the
// frame is.
template <typename T>
const T* ValueAt(const net::Frame& r, std::int16_t key) {
  auto it = r.parameters.find(key);
  return it == r.parameters.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

net::Frame Accounts::CloudPut(const AccountCaller& c, const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  const std::optional<Account> a = token ? FindByToken(*token) : std::nullopt;
  if (!a) return Answer(r.code, proto::kInvalidToken, "the sign-in has expired; sign in again");
  const net::Blob* save = ValueAt<net::Blob>(r, proto::kParamSave);
  const std::int64_t* version = ValueAt<std::int64_t>(r, proto::kParamSaveVersion);
  const std::string* date = Text(r, proto::kParamSaveDate);
  const std::int32_t* level = ValueAt<std::int32_t>(r, proto::kParamTeamLevel);
  if (!save || save->data.empty()) return Answer(r.code, proto::kBadRequest, "parameter 14 must hold the save");
  // The limit applies to the bytes as sent, which are still compressed.
  if (save->data.size() > static_cast<std::size_t>(settings_.cloudSaveBytes))
    return Answer(r.code, proto::kSaveTooLarge,
                  "the save is larger than this server keeps (" + std::to_string(settings_.cloudSaveBytes) + " bytes)");
  if (!version || *version < 1) return Answer(r.code, proto::kBadRequest, "parameter 15 must hold the save's version, 1 or more");
  if (!date || date->empty() || date->size() > 32)
    return Answer(r.code, proto::kBadRequest, "parameter 16 must hold the save's date (1 to 32 bytes)");
  if (!level || *level < 1 || *level > 100) return Answer(r.code, proto::kBadRequest, "parameter 17 must hold a team level, 1 to 100");
  CloudSave copy{*version, *date, *level, std::string(save->data.begin(), save->data.end())};
  // Sent back with either outcome. On a refusal it is the version the cloud holds: with 7 kept,
  // sending 7 or 6 is refused and answered with 7, so the game can see which copy is ahead.
  std::int64_t newest = 0;
  if (!store_->PutCloudSave(a->unionid, copy, &newest))
    return Answer(r.code, proto::kSaveNotNewer, "the cloud already holds this save or a newer one",
                  {{proto::kParamSaveVersion, newest}});
  spdlog::info("{}: cloud copy {} of \"{}\" kept ({} bytes)", c.peer, newest, a->name, copy.save.size());
  return Answer(r.code, proto::kOk, "", {{proto::kParamSaveVersion, newest}});
}

net::Frame Accounts::CloudGet(const net::Frame& r) {
  const std::string* token = Text(r, proto::kParamToken);
  const std::optional<Account> a = token ? FindByToken(*token) : std::nullopt;
  if (!a) return Answer(r.code, proto::kInvalidToken, "the sign-in has expired; sign in again");
  const bool* backup = ValueAt<bool>(r, proto::kParamBackup);
  // A missing backup parameter means the newest copy. Asking for the backup after a single upload
  // finds none, as only a second one turns the first into a backup.
  const std::optional<CloudSave> copy = store_->GetCloudSave(a->unionid, backup && *backup);
  if (!copy) return Answer(r.code, proto::kNoCloudSave, "there is no cloud copy of this account's save");
  net::Blob save;
  save.data.assign(copy->save.begin(), copy->save.end());
  return Answer(r.code, proto::kOk, "",
                {{proto::kParamSave, std::move(save)},
                 {proto::kParamSaveVersion, copy->version},
                 {proto::kParamSaveDate, copy->date},
                 {proto::kParamTeamLevel, static_cast<std::int32_t>(copy->teamLevel)}});
}

}  // namespace lb
