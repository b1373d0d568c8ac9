/*
 * Tests DynamicLibrary by loading the probe library built for these tests, calling its exported
 * function, and checking that a move or an unload leaves an empty handle whose lookups return
 * null, and that loading refuses anything that is not a library.
 */
#include "platform/system/dynamic_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::platform {
namespace {

using ProbeFunction = int (*)();

TEST(DynamicLibrary, LoadsALibraryAndFindsItsExport) {
  DynamicLibrary library = DynamicLibrary::load(util::fromUtf8(QV_PROBE_LIBRARY));
  ASSERT_TRUE(library);
  const auto answer = library.function<ProbeFunction>("qvProbeAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // A name the library does not export resolves to null without affecting the loaded library.
  EXPECT_EQ(library.symbol("mapGetDecoder"), nullptr);

  DynamicLibrary moved = std::move(library);
  // The moved-from handle goes empty, and only the moved-to handle still resolves the export.
  EXPECT_FALSE(library);
  EXPECT_EQ(library.symbol("qvProbeAnswer"), nullptr);
  EXPECT_NE(moved.symbol("qvProbeAnswer"), nullptr);
  moved.unload();
  EXPECT_FALSE(moved);
  EXPECT_EQ(moved.symbol("qvProbeAnswer"), nullptr);
}

TEST(DynamicLibrary, RefusesWhatIsNotALoadableLibrary) {
  test::TempFolder temp;
  ASSERT_TRUE(temp.created());
  std::ofstream(temp.path() + "fake.so") << "not a library";
  EXPECT_FALSE(DynamicLibrary::load(temp.path16() + u"fake.so"));
  EXPECT_FALSE(DynamicLibrary::load(temp.path16() + u"missing.so"));
  EXPECT_FALSE(DynamicLibrary::load(u""));
}

}  // namespace
}  // namespace qv::platform
