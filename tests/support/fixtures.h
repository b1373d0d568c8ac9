#pragma once
#include <string>

namespace qv::test {
// Path of a committed fixture file under tests/fixtures.
std::string fixturePath(const std::string& name);
}  // namespace qv::test
