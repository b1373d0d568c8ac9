#pragma once
// Loading a .sk2 file into the skin, and the choice of skin at start-up.
//
// Thread: user-interface thread only.

#include <cstddef>
#include <string>
#include <string_view>

#include "skin/skin_model.h"

namespace qv::skin {

// Caption and icon of a message box.
enum class MessageKind {
  Error,    // "Error", error icon
  Warning,  // "Warning", warning icon
  Message,  // "Message", information icon
};

// Where the loader's messages go: the main window shows them as message boxes
// it owns; tests record them.
class SkinMessages {
 public:
  virtual ~SkinMessages() = default;
  virtual void show(MessageKind kind, std::u16string_view text) = 0;
};

inline constexpr std::u16string_view kSkinNotFoundText =
    u"The skin file was not found in the directory of the application.";
inline constexpr std::u16string_view kSkinVersionText =
    u"The version of the skin file is not compatible with the application.";
inline constexpr std::u16string_view kTryingOtherSkinText =
    u"Could not load the selected skin file. Quorvane will attempt to load another skin from the "
    u"\"skins\" directory.";
inline constexpr std::u16string_view kNoSkinFilesText =
    u"There are no skin files in the \"skins\" directory.";
inline constexpr std::u16string_view kNoValidSkinText =
    u"None of the files in the \"skins\" directory seem to be valid skin files.";

// Files longer than this are read up to it; the rest counts as missing. A face
// of 480 x 640 takes about 600 KB.
inline constexpr size_t kMaxSkinFileBytes = 32u << 20;

// Reads the file at path into skin. A file that cannot be opened, and one
// whose version is not 2000 or that has no loadable background picture (no
// face to show), leaves skin as it was and, unless quiet, shows the not-found
// or the version message. A file cut short loads as far as it goes, silently.
bool loadSkin(Skin& skin, SkinMessages& messages, std::u16string_view path, bool quiet);

// Everything the start-up choice needs. skinsFolder ends with '/'.
struct StartupSkinContext {
  std::u16string skinsFolder;
  int screenWidth = 0;
  int screenHeight = 0;
  // Whether a valid settings file was read; without one this is the first run.
  bool settingsRead = false;
  // Whether a settings file was there, read or not. The other default skins
  // are deleted only on a first run without one: a file that could not be
  // read says nothing about which skins the user wants.
  bool settingsFileFound = false;
  // Whether the other default skins may be deleted from skinsFolder at all:
  // never from a folder that is not the user's own.
  bool mayDeleteDefaults = true;
  // The user's own skins, looked in before skinsFolder; empty for none.
  std::u16string userSkinsFolder = {};
};

// Loads the start-up skin into skin. On the first run the default skin named
// for the screen size is preferred and, without any settings file, the other
// default skins are deleted;
// then the stored skinFileName; then any *.sk2 in the folder, with messages.
// skinFileName (the setting) is updated to the file that was loaded. False
// when no skin could be loaded; the program then ends.
bool chooseStartupSkin(Skin& skin, SkinMessages& messages, const StartupSkinContext& context,
                       std::u16string& skinFileName);

// "default-W-H.sk2" for a screen of W x H pixels.
std::u16string defaultSkinName(int screenWidth, int screenHeight);

}  // namespace qv::skin
