// Play-time compliance: adults may always play; minors only inside the configured play
// windows (by default the statutory hour, 20:00 to 21:00 on Fridays, Saturdays, Sundays and
// holidays), counted on the configured time zone.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace lb {

struct PlayWindow {
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int startSecond = 0;  // of the day, included
  int endSecond = 0;    // of the day, excluded; after startSecond
};

struct ComplianceRules {
  int utcOffsetMinutes = 8 * 60;  // [Limit: -720..840] the time zone the windows are in
  int adultAge = 18;              // [Limit: 1..150]
  std::vector<PlayWindow> windows;      // by weekday
  std::vector<std::string> holidays;    // "YYYY-MM-DD": these days have holidayWindow
  int holidayStart = 20 * 3600;
  int holidayEnd = 21 * 3600;
};

// The statutory windows.
ComplianceRules DefaultComplianceRules();

// "Fri 20:00-21:00" (seconds optional: "Fri 20:00:00-20:59:30"); nothing when malformed.
std::optional<PlayWindow> ParsePlayWindow(const std::string& text);
// "20:00-21:00"; false when malformed.
bool ParseTimeRange(const std::string& text, int& start, int& end);

struct Civil {
  int year = 0, month = 0, day = 0;
};
// "YYYY-MM-DD" of a real day; nothing otherwise.
std::optional<Civil> ParseCivilDate(const std::string& text);

struct Verdict {
  int code = 0;                // 500 or 1000
  std::time_t until = 0;       // while 500 for a minor: when the window closes; 0 for adults
  std::string message;
};

// The verdict for an account born on `birth`, at `now`.
Verdict Judge(const ComplianceRules& rules, const Civil& birth, std::time_t now);
// Whole years of age on the local day of `now`.
int AgeOn(const ComplianceRules& rules, const Civil& birth, std::time_t now);

}  // namespace lb
