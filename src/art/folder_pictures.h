#pragma once
// The picture files a song's folder may hold for its album art.
//
// Thread: any.

#include <string>
#include <string_view>
#include <vector>

namespace qv::art {

// Full paths of the folder's picture files in the order they are tried:
// Folder.jpg, then cover.jpg, then front.jpg, each found whatever the letter
// case of its name. Several spellings of one name (on a case-sensitive file
// system) are tried in the program's name order, the exact spelling first.
// folder ends with '/'. A folder that cannot be listed is tried for the
// exact names alone.
std::vector<std::u16string> folderPictureFiles(std::u16string_view folder);

}  // namespace qv::art
