/*
 * Talks to the account service over one connection for sign-in, registration, profile, play-time
 * verdicts and the cloud save. Public calls build a parameter map and hand it to Send, which
 * queues the callback in waiting_; an answer goes to the front of that queue. Results that need no
 * answer travel through local_ instead. Service() must run regularly, since it drives the
 * connection, the timeout, the keep-alive and local_. The token file ties the calls together:
 * signing in writes it, later requests read it afresh, and an invalid-token answer to a profile or
 * cloud request deletes it.
 */
#include "platform/services/AccountClient.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/AccountProtocol.h"

namespace proto = account;

namespace {

// Accepts 16 to 256 hex digits and nothing else, so a damaged or foreign file is treated as no
// sign-in.
bool LooksLikeToken(const std::string& t) {
  if (t.size() < 16 || t.size() > 256) return false;
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Turns a raw answer into a result; a null response means the request got no answer. Message,
// profile and retry time are copied before the return code is looked at, so a refusal carries them
// too.
AccountResult ResultOf(const ReceiveResponse* r) {
  AccountResult out;
  if (!r) {
    out.error = AccountError::Unreachable;
    out.message = "the account service cannot be reached";
    return out;
  }
  if (const std::string* m = net::TextAt(r->parameters, proto::kParamMessage)) out.message = *m;
  if (const std::string* p = net::TextAt(r->parameters, proto::kParamProfile)) out.profileJson = *p;
  if (auto it = r->parameters.find(proto::kParamRetryAfter); it != r->parameters.end())
    if (auto* v = std::get_if<std::int32_t>(&it->second)) out.retryAfter = *v;
  if (r->returnCode != 0) {
    out.error = AccountError::Refused;
    out.code = r->returnCode;
  }
  return out;
}

}  // namespace

std::string DescribeAccountResult(const AccountResult& r) {
  switch (r.error) {
    case AccountError::None: return "";
    case AccountError::Unreachable: return "账号服务无法连接,请检查网络后重试";
    case AccountError::NotSignedIn: return "请登录";
    // A refusal leaves this switch, and the service's own code picks the text below.
    case AccountError::Refused: break;
  }
  switch (r.code) {
    case proto::kWrongPassword: return "账号或密码错误";
    case proto::kTooManyAttempts: return "密码错误次数过多,请 " + std::to_string(r.retryAfter) + " 秒后再试";
    case proto::kNameTaken: return "账号名已被注册";
    case proto::kInvalidToken: return "登录已过期,请重新登录";
    case proto::kBadRequest: return "账号名须为 3 到 32 个字母或数字,密码至少 6 位,出生日期如 2000-01-31";
    case proto::kUnknownClient: return "游戏未获账号服务认可,请更新游戏";
    case proto::kAccountsOff: return "服务器未开启账号服务";
    case proto::kTooManyAccounts: return "此网络注册的账号过多,请稍后再试";
    // At least one second is shown, so an answer without a retry time (retryAfter 0) reads as 1
    // second rather than 0.
    case proto::kBusy: return "登录的人太多,请 " + std::to_string(std::max(1, r.retryAfter)) + " 秒后再试";
    case proto::kSaveNotNewer: return "云端已有更新的存档,本机存档没有上传";
    case proto::kSaveTooLarge: return "存档太大,无法保存到云端";
    case proto::kNoCloudSave: return "云端还没有存档";
    default: return "账号服务暂时不可用,请稍后重试";
  }
}

namespace {

PeerBase::Options ConnectionOf(const AccountSettings& s) {
  PeerBase::Options o;
  // A pin alone turns TLS on, since it can be checked only against a key shown in a TLS handshake.
  o.tls = s.tls || !s.tlsPin.empty();
  o.tlsPin = s.tlsPin;
  return o;
}

}  // namespace

// The base class is initialised first, so ConnectionOf reads settings before they are moved into
// settings_. Swapping that order would hand it emptied strings.
AccountClient::AccountClient(AccountSettings settings) : PeerBase(ConnectionOf(settings)), settings_(std::move(settings)) {
  if (sodium_init() < 0) Log::Error("libsodium cannot start: passwords cannot be sealed");
  // Two hex digits make one byte, so the 32-byte key needs exactly 64 digits. The decoded length
  // is checked as well before the key is kept.
  if (settings_.serverKey.size() == 2 * crypto_box_PUBLICKEYBYTES) {
    std::string raw(crypto_box_PUBLICKEYBYTES, '\0');
    std::size_t len = 0;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), settings_.serverKey.data(),
                       settings_.serverKey.size(), nullptr, &len, nullptr) == 0 &&
        len == raw.size())
      serverKey_ = raw;
  }
}

net::Blob AccountClient::Seal(const std::string& password, const std::string& key) {
  net::Blob b;
  if (key.size() != crypto_box_PUBLICKEYBYTES) return b;
  // A sealed box is longer than its content by crypto_box_SEALBYTES (48): a password of 8 bytes
  // becomes 56.
  b.data.resize(password.size() + crypto_box_SEALBYTES);
  if (crypto_box_seal(b.data.data(), reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                      reinterpret_cast<const unsigned char*>(key.data())) != 0)
    b.data.clear();
  return b;
}

void AccountClient::WithServerKey(std::function<void(std::optional<std::string>, const AccountResult&)> then) {
  if (serverKey_) {
    // Even with the key at hand the callback waits for the next Service(), so callers see the same
    // order of events as when the server is asked: the call returns first, then the callback runs.
    local_.push_back([then = std::move(then), key = *serverKey_] { then(key, AccountResult{}); });
    return;
  }
  Send(proto::kOpServerKey, {}, [this, then = std::move(then)](const ReceiveResponse* r) {
    // Without a response the iterator is a placeholder; the test of r on the next line keeps it
    // from being compared or read.
    auto it = r ? r->parameters.find(proto::kParamServerKey) : net::ParameterMap::const_iterator{};
    const net::Blob* key = r && it != r->parameters.end() ? std::get_if<net::Blob>(&it->second) : nullptr;
    if (!key || key->data.size() != crypto_box_PUBLICKEYBYTES) {
      AccountResult why = ResultOf(r);
      // An answer that reports success but holds no usable key is turned into a refusal, so a
      // caller that gets nullopt also gets a reason that is not ok().
      if (why.ok()) {
        why.error = AccountError::Refused;
        why.code = proto::kServerError;
      }
      return then(std::nullopt, why);
    }
    // Kept for the rest of the client's life, so later sign-ins skip this request.
    serverKey_ = std::string(key->data.begin(), key->data.end());
    then(serverKey_, AccountResult{});
  });
}

AccountClient::~AccountClient() = default;

net::ParameterMap AccountClient::ClientParams() const {
  net::ParameterMap p;
  p.emplace(proto::kParamClientId, settings_.clientId);
  if (!settings_.clientToken.empty()) p.emplace(proto::kParamClientToken, settings_.clientToken);
  p.emplace(proto::kParamRegion, settings_.region);
  return p;
}

void AccountClient::Send(std::int16_t op, net::ParameterMap params, std::function<void(const ReceiveResponse*)> done) {
  // With no host configured the request fails like an unreachable service, but still from
  // Service() and not from inside the caller's own call.
  if (!Enabled()) {
    local_.push_back([done] { done(nullptr); });
    return;
  }
  // connecting_ stops a second Connect while the first is under way. The connected, exception and
  // disconnect handlers and the timeout clear it, which lets a later request connect again.
  if (!IsConnected() && !connecting_) {
    connecting_ = true;
    Connect(settings_.host, settings_.port);
  }
  // emplace leaves an existing key alone, so a value set by the caller wins over the client's
  // common one.
  for (auto& [k, v] : ClientParams()) params.emplace(k, v);
  if (!SendRequest(op, params)) {
    local_.push_back([done] { done(nullptr); });
    return;
  }
  lastSent_ = std::chrono::steady_clock::now();
  // Queued only after SendRequest accepted it. Answers are matched by position, so an entry for a
  // request that never went out would shift each later answer to the wrong callback.
  waiting_.push_back(Waiting{op, std::move(done), lastSent_});
}

void AccountClient::Service() {
  PeerBase::Service();
  // The front entry is the oldest, so checking it covers the queue. With the default limit of
  // 10000 ms, a request sent 10.5 s ago drops the connection and fails the younger ones with it,
  // as their answers would have come over that connection.
  if (!waiting_.empty() && std::chrono::steady_clock::now() - waiting_.front().sentAt > settings_.answerTimeout) {
    Log::Info("account service: no answer in {} ms", settings_.answerTimeout.count());
    DisConnect();
    connecting_ = false;
    FailAll();
  }
  // The server closes quiet connections, and with the connection goes the watch that tells
  // a minor's game when its play window closes: speak now and then while it matters.
  if (!watchedUnionid_.empty() && std::chrono::steady_clock::now() - lastSent_ > kKeepAlive) {
    // On a live connection a profile request is traffic enough and its result is ignored. After a
    // break the watch itself is gone, so compliance is started again, which also reconnects.
    if (IsConnected())
      GetProfile([](const AccountResult&) {});
    else
      StartCompliance(watchedUnionid_);
  }
  // The queue is emptied before the callbacks run, because a callback may call the client again
  // and push to local_. Such additions wait for the next Service() and do not disturb this loop.
  auto local = std::move(local_);
  local_.clear();
  for (auto& fn : local) fn();
}

void AccountClient::FailAll() {
  // Taken out first for the same reason: a callback that retries at once adds to the new queue,
  // and its request is not failed along with the old ones. A second call with nothing waiting does
  // nothing.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& w : waiting)
    if (w.done) w.done(nullptr);
}

void AccountClient::OnConnected(std::string) { connecting_ = false; }

void AccountClient::OnException(const PeerError& error) {
  connecting_ = false;
  Log::Info("account service: {}", error.message);
  FailAll();
}

void AccountClient::OnDisConnect(const PeerError& error) {
  connecting_ = false;
  FailAll();
}

void AccountClient::OnOperationResponse(short opCode, const ReceiveResponse& response) {
  // Nothing is waiting for this answer, for instance because its request was already failed by
  // FailAll.
  if (waiting_.empty()) return;
  Waiting w = std::move(waiting_.front());
  // Removed before the callback runs, so a request sent from inside it lands in a queue that no
  // longer holds the answered one.
  waiting_.pop_front();
  if (w.op != opCode) Log::Warn("account service answered operation {} to a request {}", opCode, w.op);
  if (w.done) w.done(&response);
}

// Verdicts the service sends unasked, such as a play window closing, reach the same callback as
// the answer to StartCompliance. An event without a verdict code is dropped; a missing message
// becomes an empty one.
void AccountClient::OnEvent(short eventCode, const net::ParameterMap& parameters) {
  if (eventCode != proto::kEventVerdict) return;
  auto it = parameters.find(proto::kParamVerdict);
  const auto* code = it == parameters.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
  const std::string* message = net::TextAt(parameters, proto::kParamMessage);
  if (code && onVerdict_) onVerdict_(*code, message ? *message : std::string());
}

// --- the stored sign-in ----------------------------------------------------------------------

std::optional<std::string> AccountClient::LoadToken() const {
  if (settings_.tokenFile.empty()) return std::nullopt;
  // Only a small regular file of the player's is a sign-in: a link could point anywhere, a
  // pipe or a device would hang the start, and a huge file would fill the memory.
  constexpr off_t kMaxTokenFile = 4096;
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK lets it return at once on a pipe that
  // has no writer.
  const int fd = ::open(settings_.tokenFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file just means nobody has signed in, so it is not worth a warning.
    if (errno != ENOENT) Log::Warn("{} cannot be read as a sign-in: {}", settings_.tokenFile, std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  char buf[kMaxTokenFile];
  ssize_t got = -1;
  // The checks use the open descriptor, not the path, so the file examined is the one read. If one
  // fails, got stays -1 and is handled below like a failed read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxTokenFile) got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (got < 0) {
    Log::Warn("{} is not a small regular file; it is no sign-in", settings_.tokenFile);
    return std::nullopt;
  }
  std::istringstream in(std::string(buf, static_cast<std::size_t>(got)));
  std::string token;
  // Reading one word drops the newline that StoreToken adds.
  if (!(in >> token) || !LooksLikeToken(token)) return std::nullopt;
  return token;
}

bool AccountClient::HasStoredToken() const { return LoadToken().has_value(); }

void AccountClient::StoreToken(const std::string& token) {
  if (settings_.tokenFile.empty()) return;
  // Written beside the real file and then renamed over it, so a crash or a full disk leaves the
  // earlier sign-in in place instead of half a token.
  const std::string tmp = settings_.tokenFile + ".tmp";
  // Only the player may read it: it signs the player in.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Warn("cannot keep the sign-in in {}", tmp);
    return;
  }
  const std::string line = token + "\n";
  // A short write counts as failure. fsync comes before the rename so that the new name does not
  // reach the disk ahead of its content.
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(tmp.c_str(), settings_.tokenFile.c_str()) != 0) {
    ::unlink(tmp.c_str());
    Log::Warn("cannot keep the sign-in in {}", settings_.tokenFile);
  }
}

void AccountClient::ForgetToken() {
  if (!settings_.tokenFile.empty()) ::unlink(settings_.tokenFile.c_str());
}

void AccountClient::GetAccessToken(std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> token = LoadToken();
  // The token is read now but delivered from the next Service(); a change to the file in between
  // is not seen.
  local_.push_back([done = std::move(done), token] { done(token); });
}

// Two steps: get the server's key, then send the name with the sealed password. A failure in the
// first step reaches done with its reason, and no password is sent.
void AccountClient::SignIn(const std::string& name, const std::string& password, Callback done) {
  WithServerKey([this, name, password, done = std::move(done)](std::optional<std::string> key, const AccountResult& why) {
    if (!key) return done(why);
    net::ParameterMap p;
    p.emplace(proto::kParamName, name);
    p.emplace(proto::kParamPassword, Seal(password, *key));
    Send(proto::kOpSignIn, std::move(p), [this, done](const ReceiveResponse* r) {
      // Stored before done runs, so the callback can go straight on to calls that need the
      // sign-in.
      if (r && r->returnCode == 0)
        if (const std::string* token = net::TextAt(r->parameters, proto::kParamToken)) StoreToken(*token);
      done(ResultOf(r));
    });
  });
}

void AccountClient::Register(const std::string& name, const std::string& password, const std::string& birthDate,
                             Callback done) {
  // Follows the same two steps as SignIn, with the birth date added, and a successful registration
  // also leaves the player signed in.
  WithServerKey([this, name, password, birthDate, done = std::move(done)](std::optional<std::string> key, const AccountResult& why) {
    if (!key) return done(why);
    net::ParameterMap p;
    p.emplace(proto::kParamName, name);
    p.emplace(proto::kParamPassword, Seal(password, *key));
    p.emplace(proto::kParamBirthDate, birthDate);
    Send(proto::kOpRegister, std::move(p), [this, done](const ReceiveResponse* r) {
      if (r && r->returnCode == 0)
        if (const std::string* token = net::TextAt(r->parameters, proto::kParamToken)) StoreToken(*token);
      done(ResultOf(r));
    });
  });
}

// Moves from done only when it returns nullopt, so the caller must then return without using it.
// When parameters come back, done is untouched and goes into the caller's own request.
std::optional<net::ParameterMap> AccountClient::SignedIn(Callback& done) {
  std::optional<std::string> token = LoadToken();
  if (!token) {
    AccountResult r;
    r.error = AccountError::NotSignedIn;
    local_.push_back([done = std::move(done), r] { done(r); });
    return std::nullopt;
  }
  net::ParameterMap p;
  p.emplace(proto::kParamToken, *token);
  return p;
}

void AccountClient::GetProfile(Callback done) {
  std::optional<net::ParameterMap> signedIn = SignedIn(done);
  if (!signedIn) return;
  net::ParameterMap p = std::move(*signedIn);
  Send(proto::kOpProfile, std::move(p), [this, done = std::move(done)](const ReceiveResponse* r) {
    // Once the file is gone, the next call for the account ends as NotSignedIn without a request.
    if (r && r->returnCode == proto::kInvalidToken) ForgetToken();
    done(ResultOf(r));
  });
}

void AccountClient::SignOut() {
  // Ends the keep-alive in Service(), which would otherwise go on asking for the account that has
  // just left.
  watchedUnionid_.clear();
  // Loaded before the file is deleted, because the service needs the token to end the sign-in. The
  // player is signed out here whatever the service answers.
  std::optional<std::string> token = LoadToken();
  ForgetToken();
  if (!token || !Enabled()) return;
  net::ParameterMap p;
  p.emplace(proto::kParamToken, *token);
  Send(proto::kOpSignOut, std::move(p), [](const ReceiveResponse*) {});
}

void AccountClient::InitCompliance(VerdictCallback onVerdict, ErrorCallback onError) {
  onVerdict_ = std::move(onVerdict);
  onError_ = std::move(onError);
}

void AccountClient::StartCompliance(const std::string& unionid) {
  // Remembered before any answer, so Service() can start the watch again after a lost connection.
  watchedUnionid_ = unionid;
  std::optional<std::string> token = LoadToken();
  net::ParameterMap p;
  p.emplace(proto::kParamToken, token.value_or(""));
  p.emplace(proto::kParamUnionId, unionid);
  Send(proto::kOpComplianceStart, std::move(p), [this](const ReceiveResponse* r) {
    const AccountResult result = ResultOf(r);
    auto it = r ? r->parameters.find(proto::kParamVerdict) : net::ParameterMap::const_iterator{};
    const std::int32_t* code = r && it != r->parameters.end() ? std::get_if<std::int32_t>(&it->second) : nullptr;
    // An answer without a verdict code is an error even when the service reports success: the game
    // cannot decide about play without one.
    if (!result.ok() || !code) {
      if (onError_) onError_(result.ok() ? std::string("no verdict in the answer") : DescribeAccountResult(result));
      return;
    }
    if (onVerdict_) onVerdict_(*code, result.message);
  });
}

void AccountClient::EnterGame() {
  std::optional<std::string> token = LoadToken();
  if (!token) return;
  net::ParameterMap p;
  p.emplace(proto::kParamToken, *token);
  Send(proto::kOpComplianceEnter, std::move(p), [](const ReceiveResponse*) {});
}

// --- the cloud copy of the save --------------------------------------------------------------

std::string AccountClient::Compress(const std::string& text) {
  // compressBound gives the largest size this text can need. compress2 then overwrites size with
  // the bytes really used, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

std::optional<std::string> AccountClient::Decompress(const std::string& bytes, std::size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  char chunk[16384];
  // Inflates in pieces of 16384 bytes: a text of 40000 bytes arrives as 16384, 16384 and 7232. The
  // limit is tested after each piece, so the output exceeds it by one piece at most before the
  // loop stops.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    // A copy that inflates beyond any save is not one (nor worth the memory).
    if (out.size() > limit || (rc == Z_BUF_ERROR && z.avail_in == 0)) rc = Z_DATA_ERROR;
  }
  inflateEnd(&z);
  // zlib reports the stream's end only after its checksum has matched, so a truncated or altered
  // copy gives nullopt and not a partial text.
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

namespace {
// Null when the key is absent or its value has another type. The pointer refers into the map and
// lasts no longer than the map does.
template <typename T>
const T* ValueAt(const net::ParameterMap& p, std::int16_t key) {
  auto it = p.find(key);
  return it == p.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

void AccountClient::PutCloudSave(const CloudCopy& copy, Callback done) {
  std::optional<net::ParameterMap> signedIn = SignedIn(done);
  if (!signedIn) return;
  net::ParameterMap p = std::move(*signedIn);
  const std::string packed = Compress(copy.save);
  net::Blob save;
  save.data.assign(packed.begin(), packed.end());
  p.emplace(proto::kParamSave, std::move(save));
  p.emplace(proto::kParamSaveVersion, copy.version);
  p.emplace(proto::kParamSaveDate, copy.date);
  // The C++ type selects the parameter's type on the wire; GetCloudSave reads the level back as a
  // 32-bit integer and would take another type for a missing value.
  p.emplace(proto::kParamTeamLevel, static_cast<std::int32_t>(copy.teamLevel));
  Send(proto::kOpCloudPut, std::move(p), [this, done = std::move(done)](const ReceiveResponse* r) {
    if (r && r->returnCode == proto::kInvalidToken) ForgetToken();
    AccountResult result = ResultOf(r);
    // Done for refusals too, since that is how the version of a newer cloud save gets back to the
    // caller. Only the version of this copy is filled in.
    if (r)
      if (const auto* v = ValueAt<std::int64_t>(r->parameters, proto::kParamSaveVersion)) {
        result.copy.emplace();
        result.copy->version = *v;
      }
    done(result);
  });
}

void AccountClient::GetCloudSave(bool backup, Callback done) {
  std::optional<net::ParameterMap> signedIn = SignedIn(done);
  if (!signedIn) return;
  net::ParameterMap p = std::move(*signedIn);
  if (backup) p.emplace(proto::kParamBackup, true);
  Send(proto::kOpCloudGet, std::move(p), [this, done = std::move(done)](const ReceiveResponse* r) {
    if (r && r->returnCode == proto::kInvalidToken) ForgetToken();
    AccountResult result = ResultOf(r);
    // ok() also implies that r is not null, as ResultOf reports a null response as Unreachable.
    if (result.ok()) {
      const auto* save = ValueAt<net::Blob>(r->parameters, proto::kParamSave);
      const auto* version = ValueAt<std::int64_t>(r->parameters, proto::kParamSaveVersion);
      const auto* date = net::TextAt(r->parameters, proto::kParamSaveDate);
      const auto* level = ValueAt<std::int32_t>(r->parameters, proto::kParamTeamLevel);
      // A save inflates to some megabytes at most; 256 MiB is far beyond any.
      std::optional<std::string> text =
          save ? Decompress(std::string(save->data.begin(), save->data.end()), std::size_t{256} << 20) : std::nullopt;
      // The copy is all or nothing: if one field is missing or the text does not inflate, the
      // result becomes a refusal and no partial save is handed to the game.
      if (!text || !version || !date || !level) {
        result.error = AccountError::Refused;
        result.code = proto::kServerError;
        result.message = "the cloud copy is damaged";
      } else {
        result.copy = CloudCopy{*version, *date, *level, std::move(*text)};
      }
    }
    done(result);
  });
}
