#pragma once
// What the system says about the user's own folders: environment variables,
// ownership and write access, and making a folder tree. Any thread.

#include <string>
#include <string_view>

namespace qv::platform {

// The variable's value as UTF-16 (undecodable bytes kept); empty when unset.
std::u16string environmentVariable(const char* name);

// Whether path is a folder this process may create files in.
bool folderWritable(std::u16string_view path);

// Whether path is a folder owned by this process's effective user.
bool folderOwnedByUser(std::u16string_view path);

// Makes path and any missing parents; new folders are private to the user
// (0700). True when path is a folder afterwards.
bool makeFolderTree(std::u16string_view path);

// The absolute form of a path given relative to the working folder; an
// absolute path is returned as it is.
std::u16string absolutePath(std::u16string_view path);

}  // namespace qv::platform
