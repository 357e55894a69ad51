#pragma once

#include <string>
#include <vector>

namespace e2e {

// Collects the failed expectations of one scenario; the scenario fails when
// any was recorded.
class Checks {
  public:
    bool Expect(bool condition, const std::string& what);
    const std::vector<std::string>& Failures() const { return failures_; }

  private:
    std::vector<std::string> failures_;
};

// Shows "\r\n" and other control bytes so that texts read well in a log.
std::string Printable(const std::string& text);

}  // namespace e2e
