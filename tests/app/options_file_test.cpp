/*
 * Tests how OptionsFile reads "key = value" lines and boolean flags, how set() rewrites its text
 * while keeping every other line, and how loadOptions and saveOptions move that text through
 * options.txt in a folder.
 */
#include "app/settings/options_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_folder.h"

using qv::app::OptionsFile;

namespace {

TEST(OptionsFile, ReadsKeysAndFlags) {
  struct Case {
    const char* text;
    bool swapped;  // swap_a_b, false when missing or unreadable
  };
  const Case cases[] = {
      {"swap_a_b = 1\n", true},
      {"  swap_a_b=Yes  \r\n", true},
      {"swap_a_b = on", true},  // no line end at the end of the file
      {"swap_a_b = TRUE\n", true},
      {"swap_a_b = no\n", false},
      {"swap_a_b = maybe\n", false},
      {"# swap_a_b = 1\n", false},
      {"swap_a_b\n", false},
      {"swap_a_b = 1\nswap_a_b = 0\n", false},  // the last line wins
      {"swap_a_b_x = 1\nSWAP_A_B = 1\n", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OptionsFile::parse(c.text).flag(qv::app::kSwapABOption, false), c.swapped) << c.text;
  // The default passed to flag() comes back when the value is not a recognised word: "maybe" is
  // neither yes nor no, so true is returned here.
  EXPECT_TRUE(OptionsFile::parse("swap_a_b = maybe").flag(qv::app::kSwapABOption, true));
  // Only the first '=' splits key from value, so the value keeps its inner '=' and spaces.
  EXPECT_EQ(OptionsFile::parse("a = b = c\n").value("a"), "b = c");
}

TEST(OptionsFile, RewritingKeepsEveryOtherLineInItsPlace) {
  OptionsFile options =
      OptionsFile::parse("# pads\r\nswap_a_b = 0\n\nfuture_option = x y\nnot an option\n");
  options.set("swap_a_b", "1");
  options.set("added", "2");
  // The "\r\n" of the first line comes back as "\n", an existing key is changed in its place, and
  // a new key is added at the end as "key = value".
  EXPECT_EQ(options.text(),
            "# pads\nswap_a_b = 1\n\nfuture_option = x y\nnot an option\nadded = 2\n");
}

TEST(OptionsFile, LoadsAndSavesBesideTheSettings) {
  qv::test::TempFolder folder;
  ASSERT_TRUE(folder.created());
  EXPECT_EQ(qv::app::loadOptions(folder.path16()).text(), "");  // missing: no options

  OptionsFile options = OptionsFile::parse("kept = 1\n");
  options.set("swap_a_b", "yes");
  ASSERT_TRUE(qv::app::saveOptions(folder.path16(), options));
  EXPECT_EQ(qv::app::loadOptions(folder.path16()).text(), "kept = 1\nswap_a_b = yes\n");

  // Too large to be an options file: not read at all.
  std::ofstream(folder.path() + "options.txt")
      << "swap_a_b = 1\n"
      << std::string(qv::app::kMaxOptionsFileBytes, '#') << "\n";
  // The file does hold "swap_a_b = 1", yet the flag reads false, because the file is larger than
  // kMaxOptionsFileBytes and loadOptions yields no options.
  EXPECT_FALSE(qv::app::loadOptions(folder.path16()).flag(qv::app::kSwapABOption, false));
}

}  // namespace
