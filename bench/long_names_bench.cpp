// What long listings and long names cost on the user-interface thread: the
// browser's listing of one flat folder of N files (read and sorted by name),
// and the fitting of an N-unit name into a row with an ellipsis.
// Run by hand: long-names-bench [FILES] [UNITS]. The folder is made under
// the system's temporary folder and removed at the end.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lists/media_browser.h"
#include "platform/graphics/text_layout.h"
#include "util/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names in an order the sort has to work on: descending numbers, mixed case.
void makeFolder(const fs::path& folder, int files) {
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    const std::string name = (i % 2 ? "Song " : "song ") + std::to_string(files - i) + ".mp3";
    std::ofstream(folder / name) << "x";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
  const int units = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16000;
  const fs::path folder =
      fs::temp_directory_path() / ("qv-names-bench-" + std::to_string(getpid()));
  makeFolder(folder, files);

  const std::u16string path = qv::util::fromUtf8(folder.string() + "/");
  auto start = Clock::now();
  qv::lists::FolderContents contents = qv::lists::readFolder(path, {u"*.mp3"});
  qv::lists::sortByName(contents.folders);
  qv::lists::sortByName(contents.songs);
  std::printf("listing %zu files: %.3f s\n", contents.songs.size(), secondsSince(start));
  fs::remove_all(folder);

  // A measure that, like a font's, costs a step per unit.
  const auto measure = [](std::u16string_view text) {
    int width = 0;
    for (char16_t unit : text) width += unit == u' ' ? 3 : 6;
    return width;
  };
  std::u16string words;
  while (words.size() < static_cast<size_t>(units)) words += u"word ";
  const std::u16string word(static_cast<size_t>(units), u'x');
  start = Clock::now();
  qv::platform::fitWithEllipsis(words, 200, false, measure);
  qv::platform::fitWithEllipsis(word, 200, false, measure);
  std::printf("fitting two %d-unit names: %.3f s\n", units, secondsSince(start));
  return 0;
}
