// The skin compiler as a skin maker runs it, and the default skins it builds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/png_writer.h"
#include "skin/skin_builders.h"
#include "skin/skin_format.h"
#include "skin/skin_loader.h"
#include "skin/skin_model.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

namespace qv::test {
namespace {

using skin::ElementKind;
using skin::Skin;
using skin::SkinFile;

// Standard output and standard error together.
ToolRun sk2tool(const std::string& arguments) {
  // Passing true makes the run capture standard error along with standard output, so the refusal
  // messages checked below can be found in one string.
  return runProgram("sk2tool", arguments, true);
}

// Writes the vector's bytes exactly as given in binary mode; the tests use this for skin files,
// including deliberately truncated ones.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Default skins are looked up in the skins folder beside the built program, not among the test
// fixtures.
std::string defaultSkinPath(const std::string& name) {
  return test::programDir() + "/skins/" + name;
}

// unpack, then build: the same bytes again.
void expectRoundTrip(const std::string& skinPath) {
  // Tags every failure below with the skin's path, so the two default skins and the hand-made one
  // can be told apart in the log.
  SCOPED_TRACE(skinPath);
  TempFolder folder;
  // Unpacking writes a folder of sources whose SKIN.json is what the build step reads back.
  const ToolRun unpacked = sk2tool("unpack " + skinPath + " " + folder.path() + "src");
  // These ASSERTs return from this helper only, so a failed round trip of one skin still lets the
  // caller try the next.
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
  const ToolRun built =
      sk2tool("build " + folder.path() + "src/SKIN.json " + folder.path() + "again.sk2");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  const std::vector<uint8_t> original = readFileBytes(skinPath);
  // An empty original would make the comparison pass against an empty rebuild, so an unreadable
  // file must fail here instead.
  ASSERT_FALSE(original.empty());
  EXPECT_TRUE(readFileBytes(folder.path() + "again.sk2") == original);
}

TEST(Sk2tool, UnpackThenBuildGivesTheSameFile) {
  expectRoundTrip(defaultSkinPath("default-240-320.sk2"));
  expectRoundTrip(defaultSkinPath("default-480-640.sk2"));

  // A hand-made skin with everything the JSON must carry over unchanged.
  SkinFile file = smallSkinFile();
  // Each edit below puts a value into the file that falls outside the ordinary builders' output,
  // so the round trip proves the JSON keeps unusual data byte for byte instead of normalising it.
  file.background.presentFlag = 2;
  file.elements[0].bitmaps[1].data.push_back(7);  // stored data longer than the rows
  file.elements[0].bitmaps[2].data[1] |= 0x80;    // bit 15 set
  file.elements[0].params.push_back(-5);          // an extra parameter
  file.elements[1].params[6] = static_cast<int32_t>(0xFF000000);  // not a plain colour
  file.elements[3].params[4] = 7;                                 // thumb neither 0 nor 1
  file.elements[3].bitmaps.push_back(absentPicture());            // a picture beyond b1
  file.elements[3].bitmaps.push_back(solidPicture(1, 1, kRed555));
  // Elements with a kind number outside the known kinds, with too few parameters, or with more
  // than the usual ones must also survive unpacking and rebuilding.
  file.elements.push_back({0, {solidPicture(2, 2, kBlue555)}, {1, 2, 3}});  // short of params
  file.elements.push_back({42, {absentPicture(), solidPicture(3, 1, kGreen555)}, {9}});
  file.elements.push_back(
      {2, {solidPicture(20, 20, kGrey555)}, {20, 15, 10, 4, 5, 6, 1, 2, 7, 8, 3, 2}});
  skin::SkinFileBitmap broken = solidPicture(4, 4, kRed555);
  broken.data.resize(5);  // shorter than its rows
  file.icons.push_back(broken);
  file.icons.push_back(absentPicture());
  file.listColours.push_back(0x01020304);
  file.listMetrics[3] = -28;
  // Bytes after the last section must come back too.
  file.trailing = {0xCA, 0xFE};
  TempFolder folder;
  writeBytes(folder.path() + "hand-made.sk2", skin::writeSkinFile(file));
  expectRoundTrip(folder.path() + "hand-made.sk2");
}

// Writes a 4 x 2 PNG: magenta, a colour that rounds to magenta, red, white on
// top; a blue row below.
void writeTestPicture(const std::string& path) {
  platform::Surface surface(4, 2);
  surface.setPixel(0, 0, {255, 0, 255});
  surface.setPixel(1, 0, {255, 4, 255});
  surface.setPixel(2, 0, {255, 0, 0});
  surface.setPixel(3, 0, {255, 255, 255});
  surface.fill(platform::Rect{0, 1, 4, 2}, {0, 0, 255});
  ASSERT_TRUE(platform::savePng(surface, path));
}

// Builds from a JSON source at scale 2 and loads the result with the application's own loader,
// checking which values the scale doubles and which it leaves alone.
TEST(Sk2tool, BuildsFromNamesAndPictures) {
  TempFolder folder;
  writeTestPicture(folder.path() + "picture.png");
  {
    platform::Surface face(40, 30);
    face.fill({10, 20, 30});
    ASSERT_TRUE(platform::savePng(face, folder.path() + "face.png"));
  }
  writeText(folder.path() + "SKIN.json", R"({
    "background": "face.png",
    "elements": [
      {"kind": "Button", "left": 2, "top": 3, "width": 4, "height": 2, "command": "PlayPause",
       "pictures": {"normal": "picture.png", "active": {"file": "picture.png", "crop": [1, 0, 1, 1]}}},
      {"kind": "TextBox", "left": 1, "top": 1, "width": 20, "height": 8, "slot": "ClockText",
       "fontHeight": 9, "colour": "#102030", "align": "right", "valign": "bottom", "bold": true},
      {"kind": "ArtBox", "left": 0, "top": 0, "width": 5, "height": 5, "reserved": 0}
    ],
    "listColours": {"background": "#ff0000", "checkFill": "#0000ff"},
    "listMetrics": {"rowHeight": 11, "scrollMark": "#00ff00"},
    "iconSize": 3,
    "icons": {"arrow": "picture.png"}
  })");
  const ToolRun built =
      sk2tool("build --scale 2 " + folder.path() + "SKIN.json " + folder.path() + "out.sk2");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  Skin skin;
  // The loader's messages are discarded here; only its return value and the loaded content are
  // checked.
  class Ignore : public skin::SkinMessages {
    void show(skin::MessageKind, std::u16string_view) override {}
  } messages;
  ASSERT_TRUE(skin::loadSkin(skin, messages, util::fromUtf8(folder.path() + "out.sk2"), false));

  ASSERT_EQ(skin.elementCount(), 3u);
  const skin::ButtonLayout button = skin.element(0).button();
  EXPECT_EQ(button.left, 4);  // lengths doubled, commands not
  EXPECT_EQ(button.width, 8);
  EXPECT_EQ(button.command, 6);
  const skin::SkinBitmap& normal = skin.element(0).bitmap(0);
  // Exact magenta stays the transparent colour, while the near-magenta pixel keeps a green bit of
  // 1, so it stays opaque.
  EXPECT_EQ(normal.pixel555(0, 0), skin::kMagenta555);
  EXPECT_EQ(normal.pixel555(1, 0), skin::kMagenta555 | (1 << 5));  // only magenta is transparent
  EXPECT_EQ(normal.pixel555(2, 0), kRed555);
  // White sets all three 5-bit channels, giving 0x7FFF.
  EXPECT_EQ(normal.pixel555(3, 0), 0x7FFF);
  EXPECT_EQ(normal.pixel555(0, 1), kBlue555);
  // Only normal and active are named; normal fills slot 0 and active slot 2, so slot 1 is absent,
  // and the count stops at three after the last named look.
  EXPECT_FALSE(skin.element(0).bitmap(1).loaded);  // not named, below a named one: absent
  EXPECT_EQ(skin.element(0).bitmap(2).width, 2);   // the crop is doubled with the lengths
  EXPECT_EQ(skin.element(0).bitmap(2).pixel555(0, 1), kBlue555);
  EXPECT_EQ(skin.element(0).bitmapCount(), 3u);

  const skin::TextBoxLayout text = skin.element(1).textBox();
  EXPECT_EQ(text.fontHeight, 18);
  // "#102030" loads as 0x00302010: the red byte ends in the lowest position and blue in the third.
  EXPECT_EQ(text.colour, 0x00302010u);
  EXPECT_EQ(text.horizontal, 2);
  EXPECT_EQ(text.vertical, 2);
  EXPECT_TRUE(text.bold);

  // Only two list colours are named, yet the table holds ten entries; entries inside the table
  // that are not named read as 0.
  EXPECT_EQ(skin.listColourCount(), 10u);
  EXPECT_EQ(skin.listColour(0), 0x000000FFu);
  EXPECT_EQ(skin.listColour(5), 0u);  // inside the table, not named
  EXPECT_EQ(skin.listMetricCount(), 8u);
  // rowHeight 11 is a length and is doubled to 22, while scrollMark "#00ff00" is a colour and is
  // stored unscaled as 0x0000FF00.
  EXPECT_EQ(skin.listMetric(3), 22);
  EXPECT_EQ(skin.listMetric(7), 0x0000FF00);
  // iconSize 3 doubles to 6; the single named icon lands at index 2, the entries before it are
  // null, and the count ends after it.
  EXPECT_EQ(skin.iconSize(), 6);
  EXPECT_EQ(skin.iconCount(), 3u);
  EXPECT_EQ(skin.icon(0), nullptr);
  EXPECT_NE(skin.icon(2), nullptr);

  // info reports the face size unscaled and prints each command by name with its number, matching
  // the 6 checked above.
  const ToolRun info = sk2tool("info " + folder.path() + "out.sk2");
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.output.find("face 40 x 30"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("command=PlayPause(6)"), std::string::npos) << info.output;
}

// File problems end with exit code 1 and a message about the file, while a missing or unknown
// subcommand ends with exit code 2 and usage text.
TEST(Sk2tool, RefusesWithAClearMessage) {
  TempFolder folder;
  // The two tiny files differ in their first two bytes and in length; info gives both the same
  // incompatibility message, while unpack's message names version 2000.
  writeBytes(folder.path() + "old.sk2", {0xCF, 0x07, 0, 0, 0});
  writeBytes(folder.path() + "faceless.sk2", {0xD0, 0x07, 0, 0, 0, 0, 0});
  // The misspelt "lfet" must be reported with the element's index and kind rather than silently
  // ignored.
  writeText(folder.path() + "typo.json",
            R"({"background": null, "elements": [{"kind": "Slider", "lfet": 1}]})");
  writeText(folder.path() + "no-face.json", R"({"background": null})");
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"info " + folder.path() + "missing.sk2", 1,
       "The skin file was not found in the directory of the application."},
      {"info " + folder.path() + "old.sk2", 1,
       "The version of the skin file is not compatible with the application."},
      {"info " + folder.path() + "faceless.sk2", 1,
       "The version of the skin file is not compatible with the application."},
      {"unpack " + folder.path() + "old.sk2 " + folder.path() + "out", 1, "version 2000"},
      {"build " + folder.path() + "typo.json " + folder.path() + "x.sk2", 1,
       "elements[0]: a Slider has no parameter \"lfet\""},
      {"build " + folder.path() + "no-face.json " + folder.path() + "x.sk2", 1,
       "the background picture is missing"},
      {"build " + folder.path() + "missing.json " + folder.path() + "x.sk2", 1, "cannot read"},
      {"", 2, "usage"},
      {"frobnicate a b", 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = sk2tool(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// faceHeight is checked separately from faceWidth, since the face of each default skin is shorter
// than its name's second number.
struct DefaultSkin {
  std::string name;
  int faceWidth, faceHeight, iconSize;
};

// Both default skins hold every kind the face draws, all their pictures and
// icons, and pictures whose sizes fit the way the face is drawn.
TEST(DefaultSkins, LoadAndHoldEverythingTheFaceAndListsUse) {
  for (const DefaultSkin& d : {DefaultSkin{"default-240-320.sk2", 240, 268, 16},
                               DefaultSkin{"default-480-640.sk2", 480, 536, 32}}) {
    SCOPED_TRACE(d.name);
    Skin skin;
    // Any message the loader shows becomes a test failure, so the default skins must load without
    // a single warning.
    class Fail : public skin::SkinMessages {
      void show(skin::MessageKind, std::u16string_view text) override {
        ADD_FAILURE() << util::toUtf8(text);
      }
    } messages;
    ASSERT_TRUE(skin::loadSkin(skin, messages, util::fromUtf8(defaultSkinPath(d.name)), false));
    EXPECT_EQ(skin.faceWidth(), d.faceWidth);
    EXPECT_EQ(skin.faceHeight(), d.faceHeight);

    std::set<ElementKind> kinds;
    std::set<int32_t> commands, slots, values;
    for (size_t i = 0; i < skin.elementCount(); ++i) {
      const skin::SkinElement& e = skin.element(i);
      kinds.insert(e.kind());
      // Every picture the element's stored kind uses must be present; pictures beyond that number
      // are not required.
      for (size_t b = 0; b < skin::picturesUsedByKind(e.storedKind()); ++b)
        EXPECT_TRUE(e.bitmap(b).loaded) << "element " << i << " picture " << b;
      if (e.kind() == ElementKind::Button) {
        commands.insert(e.button().command);
        // The normal look is what the background shows, and it covers every other look.
        const skin::SkinBitmap& normal = e.bitmap(0);
        // All four button looks must match the normal look's size, so drawing any of them fully
        // covers the one shown before.
        for (size_t look = 1; look < 4; ++look) {
          EXPECT_EQ(e.bitmap(look).width, normal.width);
          EXPECT_EQ(e.bitmap(look).height, normal.height);
        }
        // Each opaque pixel of the normal look must equal the background beneath it. An ASSERT
        // here ends the whole test at the first mismatch, so the second skin is not checked after
        // a failure in the first.
        for (int y = 0; y < normal.height; ++y) {
          for (int x = 0; x < normal.width; ++x) {
            if (!normal.opaqueAt(x, y)) continue;
            ASSERT_EQ(normal.pixel555(x, y),
                      skin.background().pixel555(e.button().left + x, e.button().top + y));
          }
        }
      }
      if (e.kind() == ElementKind::TextBox) slots.insert(e.textBox().slot);
      if (e.kind() == ElementKind::Slider) {
        const skin::SliderLayout s = e.slider();
        values.insert(s.value);
        EXPECT_EQ(e.bitmap(0).width, s.width);
        EXPECT_EQ(e.bitmap(0).height, s.height);
        // A thumb taller than the bar would leave trails when the slider is redrawn.
        EXPECT_LE(e.bitmap(1).height, s.height);
      }
      if (e.kind() == ElementKind::Wheel) {
        const skin::WheelLayout w = e.wheel();
        // A wheel adds three commands at once, so commands reachable only from the wheel still
        // count toward the list checked below.
        commands.insert({w.leftCommand, w.rightCommand, w.centreCommand});
        EXPECT_EQ(w.upperRing, static_cast<int32_t>(skin::RingAction::Volume));
        EXPECT_EQ(w.lowerRing, static_cast<int32_t>(skin::RingAction::Seek));
        // The wheel pictures are sized from the layout: both ring pictures span twice the radius,
        // the centre twice the centre radius, and the band pictures twice the band's half height.
        EXPECT_EQ(e.bitmap(0).width, 2 * w.radius);
        EXPECT_EQ(e.bitmap(1).width, 2 * w.radius);
        EXPECT_EQ(e.bitmap(2).width, 2 * w.centreRadius);
        EXPECT_EQ(e.bitmap(6).height, 2 * w.bandHalfHeight);
        EXPECT_EQ(e.bitmap(10).height, 2 * w.bandHalfHeight);
        EXPECT_GT(w.dotCount, 0);
      }
    }
    EXPECT_EQ(kinds,
              (std::set<ElementKind>{ElementKind::Button, ElementKind::TextBox, ElementKind::Wheel,
                                     ElementKind::Slider, ElementKind::ArtBox}));
    using C = skin::Command;
    for (C c : {C::Previous, C::Next, C::PlayPause, C::ToggleShuffle, C::ToggleRepeat,
                C::OpenSleepMode, C::OpenBrowser, C::OpenSettings})
      EXPECT_TRUE(commands.count(static_cast<int32_t>(c))) << static_cast<int>(c);
    // The text boxes together must fill slots 0 to 5, and the sliders must cover values 0 and 1,
    // with no slot or value left out.
    EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(values, (std::set<int32_t>{0, 1}));

    // The tables may hold more entries than the application reads, but never fewer.
    EXPECT_GE(skin.listColourCount(), skin::kListColourCount);
    EXPECT_GE(skin.listMetricCount(), skin::kListMetricCount);
    EXPECT_EQ(skin.iconSize(), d.iconSize);
    ASSERT_EQ(skin.iconCount(), static_cast<size_t>(skin::icon::Count));
    for (int32_t i = 0; i < skin::icon::Count; ++i) {
      ASSERT_NE(skin.icon(i), nullptr) << "icon " << i;
      // An icon may be wider than the skin's icon size but not narrower.
      EXPECT_GE(skin.icon(i)->width, d.iconSize);
    }
  }
}

}  // namespace
}  // namespace qv::test
