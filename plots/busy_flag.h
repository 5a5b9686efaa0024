// The plots' busy rule: a flag set while a sample is taken, so that a tick
// arriving meanwhile (from inside a message box) skips, and the handlers can
// tell that the plot is in the middle of a sample.
#pragma once

namespace kvx {

class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace kvx
