#pragma once
// Where the tests find what the build made and what the repository holds.
// The paths are compiled in, so a test finds them from whatever folder it is
// started in.
#include <string>

namespace qv::test {
// Path of a committed fixture file under tests/fixtures.
std::string fixturePath(const std::string& name);
// The assembled program folder: the executables, the plug-ins and skins/.
std::string programDir();
// The build folder; pictures the tests save for a person to look at go there.
std::string buildDir();
}  // namespace qv::test
