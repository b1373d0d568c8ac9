#include "engine/plugin_loader.h"

#include <algorithm>

#include "platform/system/files.h"

namespace qv::engine {

DecoderPlugin::DecoderPlugin(platform::DynamicLibrary library, const DecoderInterface& table)
    : library_(std::move(library)), table_(table) {
  table_.init();
  capabilities_ = table_.capabilities();
  if (auto patterns = library_.function<MapGetFilePatternsFunction>(DECODER_PATTERNS_EXPORT_NAME))
    filePatterns_ = parseFilePatterns(patterns());
}

DecoderPlugin::~DecoderPlugin() {
  table_.deinit();
}

bool isAcceptableTable(const DecoderInterface* t) {
  if (!t || t->version != DECODER_INTERFACE_VERSION || t->interfaceType != DECODER_INTERFACE_TYPE)
    return false;
  return t->init && t->deinit && t->capabilities && t->unused1 && t->setEqualizer && t->unused2 &&
         t->unused3 && t->unused4 && t->unused5 && t->openFile && t->seek && t->start &&
         t->decode && t->rewind && t->close && t->unused6 && t->unused7 && t->streamOpen &&
         t->streamDecode && t->streamClose;
}

std::vector<std::u16string> parseFilePatterns(const char16_t* text) {
  std::vector<std::u16string> patterns;
  if (!text) return patterns;
  std::u16string pattern;
  const auto finish = [&] {
    if (!pattern.empty() && pattern != u"*") patterns.push_back(pattern);
    pattern.clear();
  };
  for (size_t i = 0; i < DECODER_PATTERNS_MAX_UNITS && text[i] != 0; ++i) {
    if (text[i] == u';')
      finish();
    else
      pattern += text[i];
  }
  finish();
  return patterns;
}

namespace {

// The plug-in in the library at path, or none (the library is then unloaded).
std::unique_ptr<DecoderPlugin> loadPlugin(const std::u16string& path) {
  platform::DynamicLibrary library = platform::DynamicLibrary::load(path);
  if (!library) return nullptr;
  auto getDecoder = library.function<MapGetDecoderFunction>(DECODER_EXPORT_NAME);
  if (!getDecoder) return nullptr;
  const DecoderInterface* table = getDecoder();
  if (!isAcceptableTable(table)) return nullptr;
  return std::make_unique<DecoderPlugin>(std::move(library), *table);
}

}  // namespace

// Names are sorted because directory order on Linux follows the file system's
// hashing: sorted, the same program folder offers files in the same order
// wherever it is copied, and the user can choose the order by naming.
PluginList loadPlugins(const std::u16string& folder) {
  PluginList plugins;
  if (folder.empty()) return plugins;
  std::vector<platform::FolderEntry> entries;
  platform::listFolder(folder + u"*.so", entries);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& entry : entries) {
    // Opening a pipe or a device would block or fail; only files are libraries.
    if (!entry.isFile) continue;
    if (auto plugin = loadPlugin(folder + entry.name)) plugins.push_back(std::move(plugin));
  }
  return plugins;
}

void unloadPlugins(PluginList& plugins) {
  while (!plugins.empty()) plugins.erase(plugins.begin());
}

}  // namespace qv::engine
