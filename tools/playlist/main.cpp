// quorvane-playlist: reads and writes playlist.qpl with the player's own code.
//
//   quorvane-playlist show PLAYLIST.qpl
//   quorvane-playlist write PLAYLIST.qpl FILE...
//
// write stores the files' full paths in order, the first one current, and
// replaces the playlist in one step. Exit code 0 on success, 1 on a file that
// cannot be read or written, 2 on wrong usage.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/playlist/playlist_file.h"
#include "platform/system/files.h"
#include "util/utf.h"

namespace {

using namespace qv;

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s show PLAYLIST.qpl\n       %s write PLAYLIST.qpl FILE...\n",
               program, program);
  return 2;
}

int show(const char* path) {
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(util::fromUtf8(path), bytes, app::kMaxPlaylistFileBytes)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const app::Playlist playlist = app::decodePlaylistFile(bytes);
  std::printf("%d entries, current %d\n", playlist.count(), playlist.current());
  for (const std::u16string& entry : playlist.entries())
    std::printf("%s\n", util::toUtf8(entry).c_str());
  return 0;
}

int write(const char* path, int count, char** files) {
  std::vector<std::u16string> entries;
  for (int i = 0; i < count; ++i) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(files[i], error);
    entries.push_back(util::fromUtf8(error ? std::string(files[i]) : full.string()));
  }
  const app::Playlist playlist(std::move(entries), 0);
  if (!platform::replaceFileAtomically(util::fromUtf8(path), app::encodePlaylistFile(playlist))) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "show")) return show(argv[2]);
  if (argc >= 4 && !std::strcmp(argv[1], "write")) return write(argv[2], argc - 3, argv + 3);
  return usage(argv[0]);
}
