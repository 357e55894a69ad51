#pragma once

#include <windows.h>

namespace e2e {

// A point in time that every wait of the driver runs against.
class Deadline {
  public:
    explicit Deadline(DWORD milliseconds) : end_(GetTickCount64() + milliseconds) {}
    bool passed() const { return GetTickCount64() >= end_; }

  private:
    ULONGLONG end_;
};

}  // namespace e2e
