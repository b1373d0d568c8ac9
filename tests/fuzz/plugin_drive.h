#pragma once
// Drives a decoder plug-in's table through one input file in the order the
// player calls it: open, start, a few decodes, a seek into the middle, a few
// more decodes, rewind, a few more, close. Aborts (fuzz::fail) when a block is
// filled past its length or with part of a sample frame, or a seek lands
// anywhere but where it was asked to.

#include <cstdint>
#include <string>

#include "quorvane/decoder_plugin.h"

namespace qv::fuzz {

// Called with the format of every file the plug-in opens; aborts on a format
// the plug-in must not report.
using TrackInfoCheck = void (*)(const PluginTrackInfo& info);

// The plug-in's table, initialised on the first call.
const DecoderInterface& initialisedPlugin();

void drivePlugin(const DecoderInterface& plugin, const std::string& path, TrackInfoCheck check);

}  // namespace qv::fuzz
