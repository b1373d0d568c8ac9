#pragma once
// Path and name helpers. Paths are UTF-16 with '/' as the separator; a folder
// path ends with '/', and the root is "/".

#include <string>
#include <string_view>

namespace qv::util {

inline constexpr char16_t kPathSeparator = u'/';

// Everything up to and including the last separator among the first 260 code
// units; the whole path when those hold no separator.
std::u16string folderOfPath(std::u16string_view path);

// The part after the last separator that is not the final code unit (so a
// folder path keeps its trailing separator); the whole path when there is no
// such separator.
std::u16string fileNameOfPath(std::u16string_view path);

// The folder that holds a folder path: "/a/b/" gives "/a/". A path of one code
// unit (the root) and a path without a separator before its final unit are
// returned unchanged.
std::u16string ParentFolder(std::u16string_view path);

// The name of the last folder of a folder path: "/a/b/" gives "b" (the final
// unit is dropped). A path of one code unit, or without a separator before its
// final unit, is returned whole.
std::u16string LastFolderName(std::u16string_view path);

// The program's name order: code unit by code unit with only 'A'..'Z' folded to
// lower case; a prefix sorts first. Negative, zero or positive.
int CompareNames(std::u16string_view a, std::u16string_view b);

}  // namespace qv::util
