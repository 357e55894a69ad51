/*
 * Declares the table of named end-to-end scenarios, each with a description and a function run
 * against the driver settings and a Checks collector.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "patch_session.h"

namespace e2e {

struct Scenario {
    std::string_view name;
    std::string_view what;
    std::function<void(const DriverSettings&, Checks&)> run;
};

const std::vector<Scenario>& Scenarios();

}  // namespace e2e
