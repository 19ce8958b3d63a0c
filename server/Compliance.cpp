/*
 * Decides whether an account may play now, from its birth date and a set of local-time windows,
 * and parses the text forms of those windows and dates. Judge settles adults by age first, then
 * looks for a holiday or weekday window holding the present second, and otherwise asks NextWindow
 * for a time to put in the refusal. The present day and second come from Local, so the rules'
 * offset decides them, not the server's own zone. No state is kept between calls.
 */
#include "Compliance.h"

#include <cstdio>

namespace lb {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool ParseClock(const std::string& t, int& seconds) {
  int h = 0, m = 0, s = 0;
  char extra = 0;
  const int n = std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &extra);
  if (n == 2 || n == 3) {
    // sscanf stops quietly; make sure the text was exactly HH:MM or HH:MM:SS.
    if (t.size() != (n == 2 ? 5u : 8u)) return false;
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    seconds = h * 3600 + m * 60 + s;
    // Hours have no bound of their own; this limit caps them. "24:00" gives 86400 and passes, so a
    // window can run to the end of the day, while "24:01" fails.
    return seconds <= 24 * 3600;
  }
  return false;
}

struct LocalTime {
  Civil date;
  int weekday = 0;
  int second = 0;
};

LocalTime Local(const ComplianceRules& rules, std::time_t now) {
  // Shifting the instant and then reading it as UTC yields the rules' wall clock. With an offset
  // of 480, Friday 16:30 UTC becomes Saturday 00:30.
  const std::time_t shifted = now + static_cast<std::time_t>(rules.utcOffsetMinutes) * 60;
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  return LocalTime{{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_wday,
                   tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

std::string DateText(const Civil& d) {
  char buf[40];  // room for any int in each field, so the text is never cut
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// The start of the next play window after `now` (within a year), or 0 when there is none.
std::time_t NextWindow(const ComplianceRules& rules, std::time_t now) {
  const int todaySecond = Local(rules, now).second;
  for (int day = 0; day <= 366; ++day) {
    // The offset is fixed, so every local day has 86400 seconds and midnights can be counted by
    // plain addition. Day 0 is today, whose window may still lie ahead.
    const std::time_t midnight = now - todaySecond + static_cast<std::time_t>(day) * 86400;
    const LocalTime t = Local(rules, midnight + 12 * 3600);  // noon: the day itself
    std::time_t best = 0;
    auto consider = [&](int start) {
      const std::time_t at = midnight + start;
      if (at > now && (best == 0 || at < best)) best = at;
    };
    for (const std::string& h : rules.holidays)
      if (h == DateText(t.date)) consider(rules.holidayStart);
    for (const PlayWindow& w : rules.windows)
      if (w.weekday == t.weekday) consider(w.startSecond);
    // Days are tried in order, so the first one with a start after now holds the answer. With the
    // default rules, Friday 21:30 skips Friday's past start and gives Saturday 20:00.
    if (best != 0) return best;
    if (rules.windows.empty() && rules.holidays.empty()) return 0;
  }
  return 0;
}

// "12月26日（周五）20:00", in the rules' time zone.
std::string WhenText(const ComplianceRules& rules, std::time_t at) {
  static constexpr const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  const LocalTime t = Local(rules, at);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%d月%d日（%s）%02d:%02d", t.date.month, t.date.day, kWeekdays[t.weekday],
                t.second / 3600, t.second / 60 % 60);
  return buf;
}

}  // namespace

ComplianceRules DefaultComplianceRules() {
  ComplianceRules r;
  for (int day : {5, 6, 0}) r.windows.push_back(PlayWindow{day, 20 * 3600, 21 * 3600});
  return r;
}

bool ParseTimeRange(const std::string& text, int& start, int& end) {
  const auto dash = text.find('-');
  if (dash == std::string::npos) return false;
  // As start must come before end, a range cannot cross midnight: 22:00 to 01:00 takes two windows
  // on two weekdays. The outputs may have been written even when this returns false.
  return ParseClock(text.substr(0, dash), start) && ParseClock(text.substr(dash + 1), end) && start < end;
}

std::optional<PlayWindow> ParsePlayWindow(const std::string& text) {
  // The length test comes first, so text[3] and substr(4) stay within the string.
  if (text.size() < 5 || text[3] != ' ') return std::nullopt;
  int day = -1;
  for (int i = 0; i < 7; ++i)
    if (text.compare(0, 3, kDays[i]) == 0) day = i;
  PlayWindow w;
  w.weekday = day;
  if (day < 0 || !ParseTimeRange(text.substr(4), w.startSecond, w.endSecond)) return std::nullopt;
  return w;
}

std::optional<Civil> ParseCivilDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Digits are checked before sscanf because %d would also take signs and leading spaces.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d);
  static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDaysIn[m - 1] || (m == 2 && d == 29 && !leap)) return std::nullopt;
  return Civil{y, m, d};
}

int AgeOn(const ComplianceRules& rules, const Civil& birth, std::time_t now) {
  const Civil today = Local(rules, now).date;
  int age = today.year - birth.year;
  // The year difference is one too many until the birthday comes. Born 2008-03-10, a player is 17
  // on 2026-03-09 and 18 the next day; one born on 29 February turns a year older on 1 March in a
  // common year.
  if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --age;
  return age;
}

Verdict Judge(const ComplianceRules& rules, const Civil& birth, std::time_t now) {
  if (AgeOn(rules, birth, now) >= rules.adultAge) return Verdict{500, 0, "成年用户"};
  const LocalTime t = Local(rules, now);
  auto inside = [&](int start, int end) { return t.second >= start && t.second < end; };
  // At 20:45:00 in a window ending 21:00, this is now plus 75600 - 74700, that is 900 seconds.
  auto until = [&](int end) { return now + (end - t.second); };
  // Holidays go before weekly windows, so where both hold the present second, the holiday's end is
  // the one reported.
  for (const std::string& h : rules.holidays)
    if (h == DateText(t.date) && inside(rules.holidayStart, rules.holidayEnd))
      return Verdict{500, until(rules.holidayEnd), "未成年人游戏时段"};
  for (const PlayWindow& w : rules.windows)
    if (w.weekday == t.weekday && inside(w.startSecond, w.endSecond))
      return Verdict{500, until(w.endSecond), "未成年人游戏时段"};
  // The player is told when play is next allowed, so they need not try again and again.
  if (const std::time_t next = NextWindow(rules, now))
    return Verdict{1000, 0, "未成年人仅可在规定时段游戏，下次可玩时间：" + WhenText(rules, next)};
  return Verdict{1000, 0, "未成年人仅可在规定时段游戏"};
}

}  // namespace lb
