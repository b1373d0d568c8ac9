// The file-name patterns a decoder plug-in announces through its optional
// second export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/plugin_loader.h"

using qv::engine::parseFilePatterns;

TEST(PluginPatterns, SplitAtSemicolonsWithoutEmptyOrCatchAllPatterns) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> patterns;
  };
  const std::vector<Case> cases = {
      {nullptr, {}},
      {u"", {}},
      {u"*.flac", {u"*.flac"}},
      {u"*.flac;*.fla", {u"*.flac", u"*.fla"}},
      {u";;*.ape;;", {u"*.ape"}},
      {u"*;*.x;*", {u"*.x"}},  // "*" alone would list every file
  };
  for (const Case& c : cases) EXPECT_EQ(parseFilePatterns(c.text), c.patterns);
}

TEST(PluginPatterns, ATextWithoutItsZeroIsCutAtTheLimit) {
  // No terminating zero within the limit: nothing past it is read.
  std::u16string text(DECODER_PATTERNS_MAX_UNITS + 8, u'a');
  text[0] = u'*';
  text[DECODER_PATTERNS_MAX_UNITS - 1] = u';';
  text[DECODER_PATTERNS_MAX_UNITS] = u'b';
  const std::vector<std::u16string> patterns = parseFilePatterns(text.c_str());
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(patterns[0].size(), DECODER_PATTERNS_MAX_UNITS - 1u);
}
