// The media browser over a made-up tree of 10 000 songs in 500 folders (25
// artists of 20 albums; one album holds 1018 songs, the others 18): the time
// to list the largest folder and to add the whole tree to the playlist.
// Run by hand: browser-bench [RUNS]. The tree is made under the system's
// temporary folder and removed at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/media_browser.h"
#include "util/utf.h"

namespace fs = std::filesystem;

namespace {

// Keeps the playlist as a plain vector that only appendToPlaylist and replacePlaylist change;
// every other request is ignored or answered with a fixed value, so the timings cover the
// browser's own work on the tree.
class CountingHost : public qv::lists::BrowserHost {
 public:
  void loadPlaylist() override {}
  int32_t entryCount() const override { return static_cast<int32_t>(entries.size()); }
  bool appendToPlaylist(std::u16string path) override {
    // Refuses further entries once 65535 are held; the tree's 10000 songs (1018 + 499 × 18) stay
    // below that.
    if (entries.size() >= 65535) return false;
    entries.push_back(std::move(path));
    return true;
  }
  void playPlaylistEntry(int32_t) override {}
  void setCurrentEntry(int32_t) override {}
  void refreshMainWindow() override {}
  const std::vector<std::u16string>& playlistEntries() const override { return entries; }
  int32_t currentEntry() const override { return 0; }
  int32_t playingEntry() const override { return -1; }
  qv::engine::PlayerState playerState() const override { return qv::engine::PlayerState::Stopped; }
  void replacePlaylist(std::vector<std::u16string> e, int32_t, int32_t) override {
    entries = std::move(e);
  }
  void stopForRemoval() override {}
  bool askPlaylistName(std::u16string&) override { return false; }
  bool askYesNo(std::u16string_view) override { return false; }
  void showError(std::u16string_view) override {}
  std::vector<std::u16string> entries;
};

// One shared buffer: each result of numbered is overwritten by the next call, so it must become a
// path or string before numbered runs again.
char name[64];

const char* numbered(const char* format, int n) {
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Folder n goes to "Artist n/20" / "Album n%20", giving 25 artists of 20 albums; folder 0 holds
// 1018 songs and the others 18 each. Each file holds one byte, and the returned path of the
// largest album ends in '/'.
std::string makeTree(const fs::path& root) {
  int song = 0;
  for (int folder = 0; folder < 500; ++folder) {
    const fs::path album =
        root / numbered("Artist %02d", folder / 20) / numbered("Album %02d", folder % 20);
    fs::create_directories(album);
    const int songs = folder == 0 ? 1018 : 18;
    for (int i = 0; i < songs; ++i, ++song) {
      // The running count picks the type: songs 0, 3, 6 … are .ogg and the rest .mp3.
      const char* pattern = song % 3 == 0 ? "%05d Some Song.ogg" : "%05d Some Song.mp3";
      // Numbers count down so files are made in reverse name order: song 0 is "10000 Some
      // Song.ogg", song 1 "09999 Some Song.mp3", the last "00001 Some Song.mp3".
      std::ofstream(album / numbered(pattern, 10000 - song)) << "x";
    }
  }
  return (root / "Artist 00" / "Album 00").string() + "/";
}

template <typename F>
double millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Takes a copy so the caller's order stays; with an even count it picks the upper middle, index 2
// of 4.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric or zero argument gives atoi 0, raised to 1, so the vectors are never empty.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = fs::temp_directory_path() / "qv-browser-bench";
  // Clears what an earlier run left before the tree is made again.
  fs::remove_all(root);
  const std::string largest = makeTree(root);
  CountingHost host;
  qv::lists::MediaBrowser browser(host);
  browser.setCurrentFolder(qv::util::fromUtf8(root.string() + "/"));
  browser.initialise({u"*.mp3", u"*.ogg", u"*.wav", u"*.flac"});
  std::vector<double> list, tree;
  for (int i = 0; i < runs; ++i) {
    list.push_back(millis([&] { browser.listFolder(qv::util::fromUtf8(largest)); }));
    // Empties the playlist so each addFolderTree run starts from none, and the printed song count
    // is one run's.
    host.entries.clear();
    tree.push_back(millis([&] { browser.addFolderTree(qv::util::fromUtf8(root.string() + "/")); }));
  }
  std::printf("largest folder (%d rows): %.1f ms; whole tree (%zu songs): %.1f ms (median of %d)\n",
              browser.state().browser.count(), median(list), host.entries.size(), median(tree),
              runs);
  fs::remove_all(root);
  return 0;
}
