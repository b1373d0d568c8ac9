#pragma once
// "Save playlist as M3U8...": asks a name, writes the playlist into a folder
// as an M3U8 file with relative paths, replacing an existing file only after
// the user agrees, and atomically, so a failed write leaves the old file.
//
// Thread: user-interface thread only (it runs modal dialogs).

#include <string>
#include <string_view>
#include <vector>

namespace qv::lists {

class BrowserHost;

inline constexpr std::u16string_view kEmptyPlaylistNameText =
    u"You must specify a name for the playlist.";
inline constexpr std::u16string_view kBadPlaylistNameText =
    u"A playlist name cannot contain \"/\".";
inline constexpr std::u16string_view kPlaylistNotSavedText = u"The playlist could not be saved.";

// The file name a typed name gives: ".m3u8" added unless it ends so already
// (any letter case).
std::u16string playlistFileName(std::u16string_view typed);
// The question asked before an existing file is replaced.
std::u16string replaceQuestion(std::u16string_view fileName);

// Asks the host for a name and writes entries into folder (ending in '/');
// true when a file was written.
bool savePlaylistAsM3u8(BrowserHost& host, const std::vector<std::u16string>& entries,
                        std::u16string_view folder);

}  // namespace qv::lists
