#include "support/fixtures.h"

#include <cstdlib>

namespace qv::test {

std::string fixturePath(const std::string& name) {
  const char* dir = std::getenv("QV_FIXTURES");
  return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

}  // namespace qv::test
