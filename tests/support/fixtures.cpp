/*
 * Builds paths from folders compiled in as QV_TEST_* macros, so nothing is looked up at run time.
 */
#include "support/fixtures.h"

namespace qv::test {

std::string fixturePath(const std::string& name) {
  return std::string(QV_TEST_FIXTURES) + "/" + name;
}

std::string programDir() {
  return QV_TEST_PROGRAM_DIR;
}

std::string buildDir() {
  return QV_TEST_BUILD_DIR;
}

}  // namespace qv::test
