#include "skin/skin_loader.h"

#include <algorithm>
#include <vector>

#include "platform/system/files.h"
#include "skin/skin_format.h"
#include "util/text.h"

namespace qv::skin {

namespace {

// Reads up to kMaxSkinFileBytes; false when the file cannot be opened or read.
bool readSkinBytes(std::u16string_view path, std::vector<uint8_t>& bytes) {
  platform::File file = platform::File::openForReading(path);
  if (!file) return false;
  bytes.clear();
  const int64_t size = file.size();
  if (size > 0) bytes.reserve(static_cast<size_t>(std::min<int64_t>(size, kMaxSkinFileBytes)));
  uint8_t buffer[64 * 1024];
  while (bytes.size() < kMaxSkinFileBytes) {
    const size_t wanted = std::min(sizeof buffer, kMaxSkinFileBytes - bytes.size());
    const int64_t got = file.read(buffer, wanted);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return true;
}

bool sameNameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (util::toLowerAscii(a[i]) != util::toLowerAscii(b[i])) return false;
  return true;
}

// Regular files (or links to them) in folder matching pattern, in the file
// system's order: a pipe would block the loader.
std::vector<std::u16string> listFiles(const std::u16string& folder, std::u16string_view pattern) {
  std::vector<platform::FolderEntry> entries;
  platform::listFolder(folder + std::u16string(pattern), entries);
  std::vector<std::u16string> names;
  for (auto& entry : entries)
    if (entry.isFile) names.push_back(std::move(entry.name));
  return names;
}

// Deletes every default skin whose name is not keep.
void deleteOtherDefaults(const std::u16string& folder, std::u16string_view keep) {
  for (const auto& name : listFiles(folder, u"default*.sk2"))
    if (!sameNameIgnoringAsciiCase(name, keep)) platform::deleteFile(folder + name);
}

class SilentMessages : public SkinMessages {
 public:
  void show(MessageKind, std::u16string_view) override {}
};

bool loadQuietly(Skin& skin, const std::u16string& path) {
  SilentMessages silent;
  return loadSkin(skin, silent, path, true);
}

}  // namespace

bool loadSkin(Skin& skin, SkinMessages& messages, std::u16string_view path, bool quiet) {
  std::vector<uint8_t> bytes;
  if (!readSkinBytes(path, bytes)) {
    if (!quiet) messages.show(MessageKind::Error, kSkinNotFoundText);
    return false;
  }
  SkinFile file;
  Skin loaded;
  if (parseSkinFile(bytes, file) == SkinParseResult::Ok) {
    bytes = {};  // the pictures are copied out; keep one copy at a time
    loaded = Skin(file);
  }
  // A skin without a face would leave the program with nothing to show or
  // tap, start after start; it is refused like a file of another version.
  if (!loaded.hasFace()) {
    if (!quiet) messages.show(MessageKind::Error, kSkinVersionText);
    return false;
  }
  skin = std::move(loaded);
  return true;
}

std::u16string defaultSkinName(int screenWidth, int screenHeight) {
  return u"default-" + util::decimal(screenWidth) + u"-" + util::decimal(screenHeight) + u".sk2";
}

bool chooseStartupSkin(Skin& skin, SkinMessages& messages, const StartupSkinContext& context,
                       std::u16string& skinFileName) {
  const std::u16string& folder = context.skinsFolder;
  if (!context.settingsRead) {
    const std::u16string name = defaultSkinName(context.screenWidth, context.screenHeight);
    if (loadQuietly(skin, folder + name)) {
      skinFileName = name;
      if (!context.settingsFileFound && context.mayDeleteDefaults)
        deleteOtherDefaults(folder, name);
      return true;
    }
  }
  const std::u16string& user = context.userSkinsFolder;
  if (!user.empty() && loadQuietly(skin, user + skinFileName)) return true;
  if (loadQuietly(skin, folder + skinFileName)) return true;

  messages.show(MessageKind::Message, kTryingOtherSkinText);
  std::vector<std::u16string> paths;
  for (const std::u16string* from : {&user, &folder})
    if (!from->empty())
      for (const auto& name : listFiles(*from, u"*.sk2")) paths.push_back(*from + name);
  if (paths.empty()) {
    messages.show(MessageKind::Error, kNoSkinFilesText);
    return false;
  }
  for (const auto& path : paths) {
    if (loadQuietly(skin, path)) {
      skinFileName = path.substr(path.rfind(u'/') + 1);
      return true;
    }
  }
  messages.show(MessageKind::Error, kNoValidSkinText);
  return false;
}

}  // namespace qv::skin
