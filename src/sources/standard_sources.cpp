#include "sources/standard_sources.h"

#include "engine/plugin_source.h"
#include "engine/wav_source.h"
#include "sources/mp3_file_source.h"
#include "sources/ogg_file_source.h"

namespace qv::sources {

engine::SourceFactory makeStandardSources(StandardSourceOptions options) {
  return [options](engine::Player& player) {
    std::vector<std::unique_ptr<engine::Source>> sources;
    sources.push_back(std::make_unique<engine::PluginSource>(player, options.pluginFolder));
    sources.push_back(std::make_unique<Mp3FileSource>(player));
    sources.push_back(std::make_unique<OggFileSource>(player));
    sources.push_back(std::make_unique<engine::WavSource>(player));
    return sources;
  };
}

}  // namespace qv::sources
