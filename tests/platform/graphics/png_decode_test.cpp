// PNG decoding of hostile headers: what a chunk's length or the picture's
// declared size claims must not become an allocation before the bytes that
// back it are there. Each decode runs in a child process, whose peak address
// space starts at its size when forked, so the peak shows every allocation
// the decode made, even one freed again or never touched.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/image_decode.h"

namespace qv::platform {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void putChunk(Bytes& png, const char* id, const Bytes& body) {
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
  };
  put32(static_cast<uint32_t>(body.size()));
  const size_t start = png.size();
  png.insert(png.end(), id, id + 4);
  png.insert(png.end(), body.begin(), body.end());
  put32(crc32(png.data() + start, png.size() - start));
}

// A header declaring a width x height interlaced RGBA picture, then a few
// bytes of image data and the end.
Bytes interlacedHeaderOnly(uint32_t width, uint32_t height) {
  Bytes png = fromHex("89504e470d0a1a0a");
  Bytes ihdr;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 1});  // 8-bit RGBA, Adam7
  putChunk(png, "IHDR", ihdr);
  putChunk(png, "IDAT", fromHex("789c6360000000020001"));
  putChunk(png, "IEND", {});
  return png;
}

int64_t peakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmPeak:", 0) == 0) return std::stoll(line.substr(7));
  return -1;
}

// The growth of the address space's peak, in kB, while decoding bytes at
// their full size in a child; -1 when the child did not report.
int64_t decodePeakGrowth(const Bytes& bytes) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int64_t before = peakKilobytes();
    const ImageLimits limits{40'000'000, 100, 512 << 20};
    (void)decodePngBytes(bytes, {{1 << 16, 1 << 16}, limits});
    const int64_t growth = peakKilobytes() - before;
    (void)!write(pipeFds[1], &growth, sizeof growth);
    _exit(0);
  }
  close(pipeFds[1]);
  int64_t growth = -1;
  if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

TEST(PngDecode, HostileHeadersAllocateNoMoreThanTheBytesBack) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      // An sPLT chunk whose length claims 671 MB, 63 bytes in all (found by fuzzing).
      {"sPLT length past the file",
       fromHex("89504e470d0a1a0a0000000d4948445200000010000000100802000000909168360000000973424954"
               "c0773c02dff90584c93188db2b2800090973504c5445")},
      // 36 million pixels, within the budget, behind 11 bytes of image data.
      {"6000 x 6000 interlaced from a few bytes", interlacedHeaderOnly(6000, 6000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t growth = decodePeakGrowth(c.bytes);
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, 4 * 1024) << "kB";
  }
}

}  // namespace
}  // namespace qv::platform
