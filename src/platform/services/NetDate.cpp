#include "platform/services/NetDate.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void EnsureCurl() {
  static CurlGlobal global;  // initialised once, before any worker runs
}

bool EqualsNoCase(const char* a, std::size_t n, const char* b) {
  if (std::strlen(b) != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Collects the value of every "Date" header line; the last one wins.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t n = size * count;
  auto* result = static_cast<std::string*>(user);
  const char* colon = static_cast<const char*>(std::memchr(data, ':', n));
  if (!colon) return n;
  // Header names are case-insensitive (HTTP/2 sends them in lower case).
  if (!EqualsNoCase(data, static_cast<std::size_t>(colon - data), "Date")) return n;
  const char* v = colon + 1;
  const char* end = data + n;
  while (v < end && (*v == ' ' || *v == '\t')) ++v;
  while (end > v && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t')) --end;
  result->assign(v, end);
  return n;
}

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

NetDate::NetDate() { EnsureCurl(); }

NetDate::~NetDate() {
  for (auto& t : workers_)
    if (t.joinable()) t.join();
}

std::string NetDate::FetchDateHeader(const std::string& url, int timeoutMs) {
  std::string date;
  CURL* curl = curl_easy_init();
  if (!curl) return date;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: we are on a thread
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &date);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // A failure keeps what had arrived before it, as the header walk would have seen it;
  // only an error status throws the headers away.
  if (rc == CURLE_HTTP_RETURNED_ERROR) date.clear();
  return date;
}

void NetDate::Get(const std::string& url, int timeoutMs, Callback done) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++pending_;
  if (url.empty()) {
    done_.push_back(Done{std::move(done), std::string()});
    return;
  }
  workers_.emplace_back([this, url, timeoutMs, done = std::move(done)]() mutable {
    std::string date = FetchDateHeader(url, timeoutMs);
    std::lock_guard<std::mutex> lock(mutex_);
    done_.push_back(Done{std::move(done), std::move(date)});
  });
}

void NetDate::Deliver() {
  std::vector<Done> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(done_);
    pending_ -= static_cast<int>(ready.size());
  }
  for (auto& d : ready)
    if (d.callback) d.callback(d.date);
}

int NetDate::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_;
}

std::optional<std::time_t> ParseHttpDate(const std::string& text) {
  // curl reads the date; it also takes other forms and rolls an impossible day over (29 Feb
  // 2025 reads as 1 Mar) without looking at the weekday. Servers must send IMF-fixdate, so
  // the text must be exactly that form of the moment it stands for:
  // "Sun, 06 Nov 1994 08:49:37 GMT".
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (text.size() != 29) return std::nullopt;
  const std::time_t t = curl_getdate(text.c_str(), nullptr);
  if (t < 0) return std::nullopt;
  std::tm g{};
  if (!gmtime_r(&t, &g)) return std::nullopt;
  char fixdate[40];
  std::snprintf(fixdate, sizeof fixdate, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[static_cast<std::size_t>(g.tm_wday)],
                g.tm_mday, kMonths[static_cast<std::size_t>(g.tm_mon)], g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
  if (text != fixdate) return std::nullopt;
  return t;
}

CivilDate LocalDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
