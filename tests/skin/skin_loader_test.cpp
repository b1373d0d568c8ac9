// Loading skin files with their messages, and the start-up choice of skin.

#include "skin/skin_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "skin/skin_builders.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::skin {
namespace {

// Records each message with its kind, in order, instead of showing it, so a test can compare the
// whole sequence.
class RecordingMessages : public SkinMessages {
 public:
  void show(MessageKind kind, std::u16string_view text) override {
    shown.emplace_back(kind, std::u16string(text));
  }
  std::vector<std::pair<MessageKind, std::u16string>> shown;
};

using Shown = std::vector<std::pair<MessageKind, std::u16string>>;

// A skin recognisable by its face width.
std::vector<uint8_t> skinWithFaceWidth(uint16_t width) {
  // Takes the small skin and swaps in a solid grey background of the given width, so the face
  // width tells which file was loaded.
  SkinFile file = test::smallSkinFile();
  file.background = test::solidPicture(width, 30, test::kGrey555);
  return writeSkinFile(file);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps the bytes exactly as given.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is not fixed, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LoadSkin, LoadsAFileAndReportsWhatItRefuses) {
  test::TempFolder folder;
  writeFile(folder.path() + "good.sk2", skinWithFaceWidth(41));
  writeFile(folder.path() + "other.sk2", skinWithFaceWidth(42));
  std::vector<uint8_t> wrongVersion = skinWithFaceWidth(43);
  // 2000 is 0x07D0 stored low byte first, so putting 0xCF in place of 0xD0 gives 1999.
  wrongVersion[0] = 0xCF;  // 1999
  writeFile(folder.path() + "old.sk2", wrongVersion);
  // Version 2000 followed by an absent background: the file parses, but the Skin has no face.
  writeFile(folder.path() + "faceless.sk2", {0xD0, 0x07, 0, 0, 0});

  Skin skin;
  RecordingMessages messages;
  ASSERT_TRUE(loadSkin(skin, messages, folder.path16() + u"good.sk2", false));
  EXPECT_EQ(skin.faceWidth(), 41);
  EXPECT_EQ(skin.elementCount(), 5u);
  EXPECT_TRUE(messages.shown.empty());

  // Refused files leave the loaded skin as it was.
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16() + u"missing.sk2", false));
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16() + u"old.sk2", false));
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16() + u"faceless.sk2", false));
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16(), false));  // a folder
  EXPECT_EQ(skin.faceWidth(), 41);
  // There is one error per refusal, in order. The missing file and the folder give the not-found
  // text; the old version and the faceless file give the version text.
  EXPECT_EQ(messages.shown, (Shown{{MessageKind::Error, std::u16string(kSkinNotFoundText)},
                                   {MessageKind::Error, std::u16string(kSkinVersionText)},
                                   {MessageKind::Error, std::u16string(kSkinVersionText)},
                                   {MessageKind::Error, std::u16string(kSkinNotFoundText)}}));

  messages.shown.clear();
  // With the last argument true, the same refusals show no message.
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16() + u"old.sk2", true));
  EXPECT_FALSE(loadSkin(skin, messages, folder.path16() + u"missing.sk2", true));
  EXPECT_TRUE(messages.shown.empty());

  // A later load replaces everything, pressed states included.
  skin.element(0).pressState = 1;
  // Press state and wheel angle are changed first, so the checks below show that loading builds
  // fresh elements rather than keeping the old ones.
  skin.element(2).angle = 1.5;
  ASSERT_TRUE(loadSkin(skin, messages, folder.path16() + u"other.sk2", true));
  EXPECT_EQ(skin.faceWidth(), 42);
  EXPECT_EQ(skin.element(0).pressState, 0);
  EXPECT_EQ(skin.element(2).angle, 0.0);
}

// One start-up: whether the settings were read, the screen size, the stored name and the files
// written, then the expected result, face width, chosen name, remaining files and messages.
struct StartupCase {
  std::string name;
  bool settingsRead;
  int screenWidth, screenHeight;
  std::u16string storedName;
  std::vector<std::pair<std::string, int>> files;  // name, face width (0: not a skin)
  bool loads;
  int faceWidth;
  std::u16string chosenName;
  std::vector<std::string> filesAfter;
  Shown messages;
};

TEST(ChooseStartupSkin, Cases) {
  const std::u16string defaultName = u"default-240-320.sk2";
  // The information message shown when the first choice fails and another skin is tried.
  const auto info = std::make_pair(MessageKind::Message, std::u16string(kTryingOtherSkinText));
  // A first run with a default for the screen deletes the other default-W-H files, whatever their
  // case, while other skins stay. With no matching default, default-240-320 is used and nothing is
  // deleted; without that file, another valid skin loads after the information message. A .SK2
  // name in capitals still counts as a skin file, which decides between the two final errors.
  const std::vector<StartupCase> cases = {
      {"first run on 480 x 640 keeps its default and deletes the others",
       false,
       480,
       640,
       defaultName,
       {{"default-240-320.sk2", 240},
        {"default-480-640.sk2", 480},
        {"DEFAULT-120-160.SK2", 120},
        {"mine.sk2", 77}},
       true,
       480,
       u"default-480-640.sk2",
       {"default-480-640.sk2", "mine.sk2"},
       {}},
      {"first run on a screen without a default uses default-240-320 and deletes nothing",
       false,
       800,
       600,
       defaultName,
       {{"default-240-320.sk2", 240}, {"default-480-640.sk2", 480}},
       true,
       240,
       defaultName,
       {"default-240-320.sk2", "default-480-640.sk2"},
       {}},
      {"first run without a fitting default falls back with the information message",
       false,
       800,
       600,
       defaultName,
       {{"broken.sk2", 0}, {"default-480-640.sk2", 480}},
       true,
       480,
       u"default-480-640.sk2",
       {"broken.sk2", "default-480-640.sk2"},
       {info}},
      {"later runs load the stored skin and delete nothing",
       true,
       480,
       640,
       u"mine.sk2",
       {{"default-240-320.sk2", 240}, {"default-480-640.sk2", 480}, {"mine.sk2", 77}},
       true,
       77,
       u"mine.sk2",
       {"default-240-320.sk2", "default-480-640.sk2", "mine.sk2"},
       {}},
      {"a stored skin that is gone falls back",
       true,
       240,
       320,
       u"gone.sk2",
       {{"notes.txt", 0}, {"mine.sk2", 77}},
       true,
       77,
       u"mine.sk2",
       {"mine.sk2", "notes.txt"},
       {info}},
      {"no skin files at all",
       true,
       240,
       320,
       defaultName,
       {{"notes.txt", 0}},
       false,
       0,
       defaultName,
       {"notes.txt"},
       {info, {MessageKind::Error, std::u16string(kNoSkinFilesText)}}},
      {"only broken skin files",
       false,
       240,
       320,
       defaultName,
       {{"a.sk2", 0}, {"b.SK2", 0}},
       false,
       0,
       defaultName,
       {"a.sk2", "b.SK2"},
       {info, {MessageKind::Error, std::u16string(kNoValidSkinText)}}},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    // Each case gets a fresh folder; width 0 writes ten bytes that cannot parse as a skin.
    for (const auto& [name, width] : c.files)
      writeFile(folder.path() + name,
                width > 0 ? skinWithFaceWidth(static_cast<uint16_t>(width))
                          : std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 's', 'k', 'i', 'n'});
    // A folder named like a skin must be neither loaded nor deleted, so it is added to every
    // expected listing below.
    std::filesystem::create_directory(folder.path() + "folder.sk2");  // never a skin

    Skin skin;
    RecordingMessages messages;
    // chooseStartupSkin both reads the stored name and overwrites it with the name of the skin it
    // loads.
    std::u16string skinFileName = c.storedName;
    const StartupSkinContext context{folder.path16(), c.screenWidth, c.screenHeight,
                                     c.settingsRead};
    EXPECT_EQ(chooseStartupSkin(skin, messages, context, skinFileName), c.loads);
    // Face width and chosen name are checked only when a skin loads.
    if (c.loads) {
      EXPECT_EQ(skin.faceWidth(), c.faceWidth);
      EXPECT_EQ(skinFileName, c.chosenName);
    }
    std::vector<std::string> expectedFiles = c.filesAfter;
    expectedFiles.push_back("folder.sk2");
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesIn(folder.path()), expectedFiles);
    EXPECT_EQ(messages.shown, c.messages);
  }
}

// A settings file that is there but could not be read still prefers the
// screen's default skin, and deletes nothing.
TEST(ChooseStartupSkin, AnUnreadableSettingsFileDeletesNoSkin) {
  test::TempFolder folder;
  writeFile(folder.path() + "default-240-320.sk2", skinWithFaceWidth(240));
  writeFile(folder.path() + "default-480-640.sk2", skinWithFaceWidth(480));
  Skin skin;
  RecordingMessages messages;
  std::u16string skinFileName = u"default-240-320.sk2";
  // settingsRead is false as on a first run, but the fifth field set to true stops the deletion a
  // first run would do. Compare the table's first case, which deletes the other defaults.
  const StartupSkinContext context{folder.path16(), 480, 640, false, true};
  ASSERT_TRUE(chooseStartupSkin(skin, messages, context, skinFileName));
  EXPECT_EQ(skin.faceWidth(), 480);
  EXPECT_EQ(skinFileName, u"default-480-640.sk2");
  EXPECT_EQ(filesIn(folder.path()),
            (std::vector<std::string>{"default-240-320.sk2", "default-480-640.sk2"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(ChooseStartupSkin, DefaultNameFromTheScreenSize) {
  // The default name is default-W-H.sk2, built from the screen width and height.
  EXPECT_EQ(defaultSkinName(240, 320), u"default-240-320.sk2");
  EXPECT_EQ(defaultSkinName(480, 640), u"default-480-640.sk2");
}

// An installed program's skins: the user's folder is looked in first, the
// shipped folder's defaults are never deleted when it is not the user's.
TEST(ChooseStartupSkin, TheUsersSkinsFolderComesFirstAndSharedDefaultsStay) {
  // The shipped folder holds both defaults and a mine.sk2 of width 77, and the user's folder a
  // mine.sk2 of width 99. So the face width shows which folder a skin came from.
  test::TempFolder shipped, user;
  writeFile(shipped.path() + "default-240-320.sk2", skinWithFaceWidth(240));
  writeFile(shipped.path() + "default-480-640.sk2", skinWithFaceWidth(480));
  writeFile(shipped.path() + "mine.sk2", skinWithFaceWidth(77));
  writeFile(user.path() + "mine.sk2", skinWithFaceWidth(99));
  StartupSkinContext context{shipped.path16(), 480, 640, false, false};
  // mayDeleteDefaults false keeps the shipped defaults even on a first run, when the table's first
  // case shows they would otherwise be deleted.
  context.mayDeleteDefaults = false;
  context.userSkinsFolder = user.path16();
  struct Case {
    const char* what;
    bool settingsRead;
    std::u16string stored;
    int faceWidth;
    std::u16string chosen;
  };
  for (const Case& c :
       {Case{"first run: the screen's default, nothing deleted", false, u"default-240-320.sk2", 480,
             u"default-480-640.sk2"},
        Case{"the stored name is taken from the user's folder", true, u"mine.sk2", 99, u"mine.sk2"},
        Case{"a stored skin that is gone: the user's skins first", true, u"gone.sk2", 99,
             u"mine.sk2"}}) {
    SCOPED_TRACE(c.what);
    // The same context is used by every case; only settingsRead changes between them.
    context.settingsRead = c.settingsRead;
    Skin skin;
    RecordingMessages messages;
    std::u16string skinFileName = c.stored;
    ASSERT_TRUE(chooseStartupSkin(skin, messages, context, skinFileName));
    EXPECT_EQ(skin.faceWidth(), c.faceWidth);
    EXPECT_EQ(skinFileName, c.chosen);
    // After every case the shipped folder still holds all three files.
    EXPECT_EQ(filesIn(shipped.path()),
              (std::vector<std::string>{"default-240-320.sk2", "default-480-640.sk2", "mine.sk2"}));
  }
}

}  // namespace
}  // namespace qv::skin
