#pragma once
// Decoder plug-ins: the libraries of the program folder that export
// mapGetDecoder, checked at load and kept until the Player goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/dynamic_library.h"
#include "quorvane/decoder_plugin.h"

namespace qv::engine {

// One accepted plug-in. init has run; the destructor runs deinit and then
// unloads the library, which owns the table.
class DecoderPlugin {
 public:
  DecoderPlugin(platform::DynamicLibrary library, const DecoderInterface& table);
  ~DecoderPlugin();
  DecoderPlugin(const DecoderPlugin&) = delete;
  DecoderPlugin& operator=(const DecoderPlugin&) = delete;

  const DecoderInterface& table() const { return table_; }
  uint32_t capabilities() const { return capabilities_; }
  bool has(uint32_t capability) const { return (capabilities_ & capability) != 0; }
  // The file-name patterns of its optional mapGetFilePatterns export; empty without it.
  const std::vector<std::u16string>& filePatterns() const { return filePatterns_; }

 private:
  platform::DynamicLibrary library_;  // declared first: unloaded after deinit
  const DecoderInterface& table_;
  uint32_t capabilities_ = 0;
  std::vector<std::u16string> filePatterns_;
};

// In load order: the order in which openFile is offered files.
using PluginList = std::vector<std::unique_ptr<DecoderPlugin>>;

// A table the Player may use: the version and type it was built for, and every
// entry from init to streamClose present.
bool isAcceptableTable(const DecoderInterface* table);

// The patterns of a mapGetFilePatterns text: split at ';', read up to its zero
// or DECODER_PATTERNS_MAX_UNITS units (a text without a zero there is cut),
// without empty patterns and "*" alone (which would list every file). Null
// gives none.
std::vector<std::u16string> parseFilePatterns(const char16_t* text);

// Loads every acceptable plug-in among the "*.so" regular files of folder
// (ending in '/'), in the order of their names; folders, pipes and devices of
// that name are passed over. Libraries without the export or with an
// unacceptable table are unloaded again. An empty folder loads nothing.
PluginList loadPlugins(const std::u16string& folder);

// Releases the plug-ins first to last; the list is empty afterwards.
void unloadPlugins(PluginList& plugins);

}  // namespace qv::engine
