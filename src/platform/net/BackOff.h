// How long to wait before the next connection attempt after a failure.
//
// The first retry goes at once (a server restart is usually over by then); after that the
// wait doubles from `first` up to `max`, so a server that is down costs one attempt every
// `max` seconds instead of one per frame. A successful connection starts over.
#pragma once

class BackOff {
 public:
  explicit BackOff(double firstSeconds = 0.5, double maxSeconds = 30.0) : first_(firstSeconds), max_(maxSeconds) {}

  // The wait before the retry that follows one more failure: 0, first, 2 first, ..., max.
  double NextDelay() {
    const double d = failures_ == 0 ? 0.0 : next_;
    if (failures_ > 0) next_ = next_ * 2 < max_ ? next_ * 2 : max_;
    ++failures_;
    return d;
  }
  void Reset() {
    failures_ = 0;
    next_ = first_;
  }
  int Failures() const { return failures_; }

 private:
  double first_;
  double max_;
  double next_ = first_;
  int failures_ = 0;
};
