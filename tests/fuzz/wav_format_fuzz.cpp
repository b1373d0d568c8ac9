// libFuzzer entry for the WAV parse: any bytes give a clean answer, and an
// accepted layout lies inside them. Built only with QV_FUZZ (see README.md);
// QV_FUZZ_REPLAY adds a main that runs the files named on its command line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::engine;
  MemoryWavBytes bytes({data, size});
  WavLayout layout;
  if (parseWav(bytes, layout) != WavParseResult::Ok) return 0;
  const qv::platform::PcmFormat& f = layout.format.fields;
  bool inside =
      layout.dataStart >= 12 && static_cast<uint64_t>(layout.dataStart) + layout.dataLength <= size;
  bool blocks = f.blockAlign > 0 && f.blockAlign <= kMaxWavBlockAlign;
  if (!inside || !blocks || layout.format.extra.size() > size) std::abort();
  (void)wavTotalSamples(layout);
  return 0;
}
