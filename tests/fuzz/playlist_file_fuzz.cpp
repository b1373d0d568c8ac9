// libFuzzer entry for playlist.qpl: the bytes read from the program folder as
// at start-up. The entries read are all the bytes can hold, the stored current
// comes through unchanged, and the playlist writes back to a file that reads
// the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/playlist/playlist_file.h"
#include "fuzz_input.h"
#include "util/little_endian.h"
#include "util/utf.h"

namespace {

using namespace qv;
using fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeInput(std::string(util::toUtf8(app::kPlaylistFileName)), data, size);
  app::Playlist playlist;
  app::loadPlaylist(util::fromUtf8(fuzz::inputFolder()), playlist);
  if (size < 4) {
    if (!playlist.empty()) fail("entries from a file without a header");
    return 0;
  }
  // Each entry takes its two length bytes and its units from the file.
  size_t held = 4;
  for (const std::u16string& entry : playlist.entries()) held += 2 + 2 * entry.size();
  if (held > size || playlist.count() > util::loadU16(data)) fail("more entries than stored");
  if (playlist.current() != util::loadU16(data + 2)) fail("current changed");

  const std::vector<uint8_t> written = app::encodePlaylistFile(playlist);
  const app::Playlist again = app::decodePlaylistFile(written);
  if (again.entries() != playlist.entries() || again.current() != playlist.current())
    fail("no round trip");
  if (playlist.holds(playlist.current())) (void)playlist.entry(playlist.current());
  return 0;
}
