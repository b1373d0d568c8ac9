// quorvane-decode: the playback engine without a screen. Opens a file with the
// Player, plays it through the offline device as fast as it decodes, and writes
// exactly the PCM that reached the device to a WAV file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/system/files.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "util/path.h"
#include "util/utf.h"

namespace {

using namespace qv;

// Process exit statuses. A refused output file or refused output settings also end with kUsage.
enum ExitCode { kEndedNormally = 0, kOpenFailed = 1, kRunFailed = 2, kUsage = 3 };

// Each optional field stays empty unless its flag was given, so only given settings change the
// player's defaults. An empty output means no WAV is written.
struct Options {
  std::string input;
  std::string output;
  std::optional<engine::EqualizerSettings> equalizer;
  std::optional<int32_t> seekMs;
  std::optional<int32_t> queueMs;
  std::optional<int32_t> prebufferPercent;
  std::optional<std::string> pluginFolder;
};

int usage() {
  std::fprintf(stderr,
               "usage: quorvane-decode [options] INPUT [OUTPUT.wav]\n"
               "  --eq E,P,B1,...,B10     equalizer settings handed to the player before play\n"
               "  --seek MS               seek while stopped, before play\n"
               "  --queue MS              output queue length\n"
               "  --prebuffer PERCENT     output prebuffer\n"
               "  --plugins DIR           folder searched for decoder plug-ins\n"
               "                          (default: the tool's own folder)\n");
  return kUsage;
}

// Rejects an empty field, trailing text such as "12ms", and values outside int32_t. For example,
// "-7" parses, while "" and "7x" fail.
bool parseInt(const char* text, int32_t& value) {
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

// Splits on every comma, so an empty field fails the integer parse: "1,,2" and a trailing comma
// both fail. Exactly 12 numbers are needed, in the order enabled, preamp, then bands 0 to 9.
bool parseEqualizer(const std::string& text, engine::EqualizerSettings& eq) {
  std::vector<int32_t> values;
  size_t start = 0;
  // The <= lets a trailing comma yield one last empty field, which is then refused instead of
  // being ignored.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string field =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t value = 0;
    if (!parseInt(field.c_str(), value)) return false;
    values.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != 12) return false;
  eq.enabled = values[0];
  eq.preamp = values[1];
  for (size_t i = 0; i < 10; ++i) eq.band[i] = values[i + 2];
  return true;
}

// --eq and --plugins take their text as it is. Every other name must first parse as an integer, so
// an unknown option fails whether or not its value is a number.
bool parseOptionValue(Options& options, const std::string& name, const char* value) {
  int32_t number = 0;
  if (name == "--eq") {
    engine::EqualizerSettings eq;
    if (!parseEqualizer(value, eq)) return false;
    options.equalizer = eq;
  } else if (name == "--plugins") {
    options.pluginFolder = value;
  } else if (!parseInt(value, number)) {
    return false;
  } else if (name == "--seek") {
    options.seekMs = number;
  } else if (name == "--queue") {
    options.queueMs = number;
  } else if (name == "--prebuffer") {
    options.prebufferPercent = number;
  } else {
    return false;
  }
  return true;
}

bool parseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Any "--" argument takes the next argument as its value, even one that starts with "--". An
    // option given last has no value, so parsing fails.
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc || !parseOptionValue(options, arg, argv[++i])) return false;
    } else {
      positional.push_back(arg);
    }
  }
  // Needs one input and at most one output. A second output, like a missing input, goes to usage.
  if (positional.empty() || positional.size() > 2) return false;
  options.input = positional[0];
  if (positional.size() == 2) options.output = positional[1];
  return true;
}

// With no --plugins, it uses the program's folder when that folder has skins/ or when
// lib/quorvane/ does not exist, and otherwise the installed lib folder. A folder that was given
// always ends with '/', so an empty one becomes "/".
std::u16string pluginFolderFor(const Options& options) {
  if (!options.pluginFolder) {
    // Installed under a prefix, the plug-ins live in lib/quorvane/ beside bin/.
    const std::u16string here = platform::programFolder();
    const std::u16string installed = here + u"../lib/quorvane/";
    return platform::nameExists(here + u"skins/") || !platform::nameExists(installed) ? here
                                                                                      : installed;
  }
  std::u16string folder = util::fromUtf8(*options.pluginFolder);
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  return folder;
}

void printInfo(const engine::Player& player) {
  const engine::StreamInfo& info = player.streamInfo();
  std::printf(
      "kind=%d mpegVersion=%d layer=%d channels=%d sampleRate=%d bitrate=%d frameBytes=%d "
      "samplesPerFrame=%d totalSamples=%u durationMs=%d\n",
      static_cast<int>(player.kind()), info.mpegVersion, info.layer, info.channels, info.sampleRate,
      info.bitrate, info.frameBytes, info.samplesPerFrame, player.totalSamples(),
      player.duration());
  // Flushed so the stream line is out before the long playback run starts.
  std::fflush(stdout);
}

// Reads the player's current output settings and overwrites only the given fields. Whether the
// player accepts the result decides the return value.
bool applySettings(engine::Player& player, const Options& options) {
  if (options.equalizer) player.setEqualizer(*options.equalizer);
  engine::OutputSettings output = player.getOutputSettings();
  if (options.queueMs) output.queueLengthMs = *options.queueMs;
  if (options.prebufferPercent) output.prebufferPercent = *options.prebufferPercent;
  return player.setOutputSettings(output);
}

// Plays to the end and answers whether the run ended with the failure flag.
bool playToEnd(engine::Player& player, platform::MessageQueue& messages) {
  // Failing to start counts as a failed run.
  if (!player.play()) return true;
  for (;;) {
    // The predicate accepts any message, so this only waits, up to the given timeout, for the
    // queue to have something. The loop below then picks out what matters.
    messages.waitFor([](const platform::PostedMessage&) { return true; }, 1000);
    for (const auto& m : messages.take()) {
      // Only a state change to Stopped ends the loop. Its second value says how the run ended, and
      // every other message is dropped.
      if (m.message == engine::MsgStateChanged &&
          m.first == static_cast<uintptr_t>(engine::PlayerState::Stopped))
        return m.second == static_cast<intptr_t>(engine::RunEnd::Failed);
    }
  }
}

int run(const Options& options) {
  platform::WavFileWriter writer;
  // The output file is created before anything is decoded, so an unwritable path fails without
  // decoding first.
  if (!options.output.empty() && !writer.open(options.output)) {
    std::fprintf(stderr, "quorvane-decode: cannot create %s\n", options.output.c_str());
    return kUsage;
  }
  platform::OfflineAudioOptions audio;
  // The WAV sink is attached only when an output was given.
  if (writer.isOpen()) audio.sink = writer.sink();
  platform::MessageQueue messages;
  bool failed = false;
  {
    auto player = engine::Player::create(
        {platform::makeOfflineAudioBackend(audio),
         sources::makeStandardSources({.pluginFolder = pluginFolderFor(options)})});
    if (!player) return kRunFailed;
    player->setNotifyWindow(&messages);
    if (!applySettings(*player, options)) {
      std::fprintf(stderr, "quorvane-decode: the output settings were refused\n");
      return kUsage;
    }
    if (!player->open(util::fromUtf8(options.input))) {
      std::fprintf(stderr, "quorvane-decode: no source can open %s\n", options.input.c_str());
      return kOpenFailed;
    }
    printInfo(*player);
    // A seek is tried while the player is stopped, before play. A refused seek only warns, and
    // playback then starts from where it is.
    if (options.seekMs && !player->seek(*options.seekMs))
      std::fprintf(stderr, "quorvane-decode: seek to %d ms refused\n", *options.seekMs);
    failed = playToEnd(*player, messages);
  }
  if (writer.isOpen() && !writer.close()) {
    std::fprintf(stderr, "quorvane-decode: writing %s failed\n", options.output.c_str());
    return kRunFailed;
  }
  // A run that reached its end but was flagged as failed still closes its WAV first, then exits
  // with kRunFailed.
  return failed ? kRunFailed : kEndedNormally;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) return usage();
  return run(options);
}
