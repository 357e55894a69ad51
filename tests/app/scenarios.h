#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "patch_session.h"

namespace e2e {

struct Scenario {
    std::string_view name;
    std::string_view what;
    void (*run)(const DriverSettings&, Checks&);
};

const std::vector<Scenario>& Scenarios();

}  // namespace e2e
