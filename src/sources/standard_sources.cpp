/*
 * Builds the factory that gives each caller a fresh list of sources in the order open tries them:
 * plug-ins first, then MP3, Ogg Vorbis, and WAV last.
 */
#include "sources/standard_sources.h"

#include "engine/plugin_source.h"
#include "engine/wav_source.h"
#include "sources/mp3_file_source.h"
#include "sources/ogg_file_source.h"

namespace qv::sources {

engine::SourceFactory makeStandardSources(StandardSourceOptions options) {
  // The options are captured by value, so every call builds new sources from the same plug-in
  // folder.
  return [options] {
    std::vector<std::unique_ptr<engine::Source>> sources;
    sources.push_back(std::make_unique<engine::PluginSource>(options.pluginFolder));
    sources.push_back(std::make_unique<Mp3FileSource>());
    sources.push_back(std::make_unique<OggFileSource>());
    sources.push_back(std::make_unique<engine::WavSource>());
    return sources;
  };
}

}  // namespace qv::sources
