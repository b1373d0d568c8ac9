// The options text file: switches read in their spellings, written in place
// or appended, lines it does not know kept, and nothing written over a file
// it could not read.

#include "app/settings/options_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

using namespace qv;

namespace {

class OptionsFileTest : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(tmp_.path() + "options.txt") << text; }
  std::string read() const {
    std::ifstream in(tmp_.path() + "options.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::u16string path() const { return tmp_.path16() + u"options.txt"; }

  test::TempFolder tmp_;
};

TEST_F(OptionsFileTest, SwitchesReadInTheirSpellingsAndFallBackOtherwise) {
  struct Case {
    std::string file;
    bool fallback, want;
  };
  for (const Case& c : std::vector<Case>{
           {"flag = true\n", false, true},
           {"  FLAG=On\r\n", false, true},
           {"flag = yes", false, true},
           {"flag=1\n", false, true},
           {"flag = false\n", true, false},
           {"flag = OFF\n", true, false},
           {"flag = no\n", true, false},
           {"flag = 0\n", true, false},
           {"flag = maybe\n", true, true},
           {"# flag = true\n", false, false},
           {"flags = true\n", false, false},
           {"flag = false\nflag = true\n", true, false},  // the first line counts
           {"", true, true},
       }) {
    write(c.file);
    app::OptionsFile options;
    ASSERT_TRUE(options.load(path()));
    EXPECT_EQ(options.getBool("flag", c.fallback), c.want) << c.file;
  }
}

TEST_F(OptionsFileTest, SettingKeepsEveryOtherLineAndWritesInPlaceOrAtTheEnd) {
  write("# comment\nother = x\nFlag = false\n\nlast line without equals");
  app::OptionsFile options;
  ASSERT_TRUE(options.load(path()));
  options.setBool("flag", true);
  options.setBool("new", false);
  ASSERT_TRUE(options.save(path()));
  EXPECT_EQ(read(), "# comment\nother = x\nflag = true\n\nlast line without equals\nnew = false\n");

  app::OptionsFile missing;
  ASSERT_TRUE(missing.load(tmp_.path16() + u"none.txt"));
  EXPECT_TRUE(missing.getBool("flag", true));
}

TEST_F(OptionsFileTest, AFileThatCouldNotBeReadIsNotWrittenOver) {
  const std::string big(100 * 1024, '#');
  write(big);
  app::OptionsFile options;
  EXPECT_FALSE(options.load(path()));
  options.setBool("flag", true);
  EXPECT_FALSE(options.save(path()));
  EXPECT_EQ(read(), big);
}

}  // namespace
