// The codec module is loaded only for compressed WAV: a copy of the program
// folder without it (or with a module that cannot load) still plays every
// other format, and refuses compressed WAV as a file no source opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

enum class Module { Present, Missing, Damaged };

// The decode tool and the FLAC plug-in copied into a folder of their own, with
// the codec module as asked.
class CopiedProgram {
 public:
  explicit CopiedProgram(Module module) {
    if (!folder_.created()) return;
    const fs::path from(programDir());
    std::error_code error;
    for (const char* file : {"quorvane-decode", "flac.so"})
      if (!error) fs::copy_file(from / file, folder_.path() + file, error);
    if (!error && module == Module::Present)
      fs::copy_file(from / "codecs.mod", folder_.path() + "codecs.mod", error);
    if (module == Module::Damaged) std::ofstream(folder_.path() + "codecs.mod") << "not a library";
    ready_ = !error;
  }
  bool ready() const { return ready_; }
  int decode(const std::string& fixture) const {
    TempFolder out;
    return runCommand(folder_.path() + "quorvane-decode " + fixturePath(fixture) + " " +
                      out.path() + "out.wav 2>/dev/null")
        .exitCode;
  }

 private:
  TempFolder folder_;
  bool ready_ = false;
};

TEST(CodecModule, OnlyCompressedWavNeedsIt) {
  struct Case {
    const char* fixture;
    int withModule, withoutModule;
  };
  const Case cases[] = {
      {"mp3_cbr128_stereo_44k.mp3", 0, 0},  {"ogg_stereo_44k.ogg", 0, 0},
      {"wav_pcm16_stereo_44k.wav", 0, 0},   {"flac_16bit_stereo_44k.flac", 0, 0},
      {"wav_ima_adpcm_8k.wav", 0, 1},       {"wav_alaw_8k.wav", 0, 1},
      {"wav_extensible_s24_11k.wav", 0, 1},
  };
  for (Module module : {Module::Present, Module::Missing, Module::Damaged}) {
    CopiedProgram program(module);
    ASSERT_TRUE(program.ready());
    for (const Case& c : cases) {
      const int expected = module == Module::Present ? c.withModule : c.withoutModule;
      EXPECT_EQ(program.decode(c.fixture), expected)
          << c.fixture << " with the module " << static_cast<int>(module);
    }
  }
}

}  // namespace
}  // namespace qv::test
