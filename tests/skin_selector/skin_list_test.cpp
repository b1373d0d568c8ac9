// The skin selector's list of a skins folder: every *.sk2 file in name
// order, the stored skin's row selected, the user's skins joined in.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "skin_selector/skin_selector.h"
#include "support/skin_file_order.h"
#include "support/temp_folder.h"
#include "util/utf.h"

using namespace qv;
using test::nameOrder;
using test::names;

namespace {

// A one-byte file: the list reads names only.
void writeByte(const std::string& path) {
  std::ofstream(path, std::ios::binary).put('\0');
}

TEST(SkinList, TheLastRowEqualToTheStoredNameApartFromCaseIsSelected) {
  test::TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string skins = folder.path() + "skins/";
  std::filesystem::create_directories(skins);
  for (const char* name : {"Mine.sk2", "MINE.sk2", "other.sk2", "mine.sk2x"})
    writeByte(skins + name);
  ASSERT_EQ(::mkfifo((skins + "pipe.sk2").c_str(), 0600), 0);  // would block the loader
  const std::vector<std::u16string> order = nameOrder(skins);
  const auto lastOf = [&](std::vector<std::u16string> equal) {
    int32_t last = -1;
    for (size_t i = 0; i < order.size(); ++i)
      if (std::find(equal.begin(), equal.end(), order[i]) != equal.end())
        last = static_cast<int32_t>(i);
    return last;
  };
  struct Case {
    std::u16string stored;
    int32_t selected;
  };
  for (const Case& c : std::vector<Case>{{u"mine.SK2", lastOf({u"Mine.sk2", u"MINE.sk2"})},
                                         {u"OTHER.SK2", lastOf({u"other.sk2"})},
                                         {u"other", -1},
                                         {u"other.sk2 ", -1},
                                         {u"", -1}}) {
    lists::ListModel model;
    model.selected = 2;
    model.scroll = 40;
    skin_selector::fillSkinList(model, folder.path16() + u"skins/", c.stored);
    EXPECT_EQ(names(model), order);
    EXPECT_EQ(model.selected, c.selected) << util::toUtf8(c.stored);
    EXPECT_EQ(model.scroll, 0);
  }
  lists::ListModel none;
  skin_selector::fillSkinList(none, folder.path16() + u"missing/", u"mine.sk2");
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.selected, -1);
}

// An installed program lists the user's skins beside the shipped ones; a
// user's file named like a shipped one is listed once.
TEST(SkinList, TheUsersSkinsJoinTheShippedOnesOnce) {
  test::TempFolder shipped, user;
  ASSERT_TRUE(shipped.created() && user.created());
  for (const char* name : {"b.sk2", "d.sk2"}) writeByte(shipped.path() + name);
  for (const char* name : {"a.sk2", "d.sk2"}) writeByte(user.path() + name);
  lists::ListModel model;
  skin_selector::fillSkinList(model, shipped.path16(), u"d.sk2", user.path16());
  EXPECT_EQ(names(model), (std::vector<std::u16string>{u"a.sk2", u"b.sk2", u"d.sk2"}));
  EXPECT_EQ(model.selected, 2);
}

}  // namespace
