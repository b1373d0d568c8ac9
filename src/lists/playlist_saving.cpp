/*
 * Saves a playlist as an M3U8 file. savePlaylistAsM3u8 asks the host for a name, rejects an empty
 * name or one containing the path separator with an error, adds the extension, asks before
 * replacing an existing file, then writes atomically, returning false on any refusal or failure.
 */
#include "lists/playlist_saving.h"

#include "lists/m3u_pls_file.h"
#include "lists/media_browser.h"
#include "platform/system/files.h"
#include "util/path.h"

namespace qv::lists {

namespace {
constexpr std::u16string_view kExtension = u".m3u8";
}  // namespace

std::u16string playlistFileName(std::u16string_view typed) {
  std::u16string name(typed);
  // The size test comes first so substr is never given a start past the end: "Mix" is shorter than
  // ".m3u8" and becomes "Mix.m3u8".
  const bool hasExtension =
      name.size() >= kExtension.size() &&
      util::CompareNames(std::u16string_view(name).substr(name.size() - kExtension.size()),
                         kExtension) == 0;
  if (!hasExtension) name += kExtension;
  return name;
}

std::u16string replaceQuestion(std::u16string_view fileName) {
  return u"The file \"" + std::u16string(fileName) + u"\" exists. Replace it?";
}

bool savePlaylistAsM3u8(BrowserHost& host, const std::vector<std::u16string>& entries,
                        std::u16string_view folder) {
  std::u16string typed;
  if (!host.askPlaylistName(typed)) return false;
  if (typed.empty()) {
    host.showError(kEmptyPlaylistNameText);
    return false;
  }
  if (typed.find(util::kPathSeparator) != std::u16string::npos) {
    host.showError(kBadPlaylistNameText);
    return false;
  }
  const std::u16string name = playlistFileName(typed);
  const std::u16string path = std::u16string(folder) + name;
  // If the user declines, nothing is written and the old file stays.
  if (platform::nameExists(path) && !host.askYesNo(replaceQuestion(name))) return false;
  if (!platform::replaceFileAtomically(path, m3u8Bytes(entries, folder))) {
    host.showError(kPlaylistNotSavedText);
    return false;
  }
  return true;
}

}  // namespace qv::lists
