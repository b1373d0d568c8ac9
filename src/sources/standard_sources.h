#pragma once
// The source kinds of the player in the order open tries them.

#include <string>

#include "engine/player.h"

namespace qv::sources {

struct StandardSourceOptions {
  std::u16string pluginFolder;  // searched for decoder plug-ins; ends in '/'; empty: none
};

engine::SourceFactory makeStandardSources(StandardSourceOptions options);

}  // namespace qv::sources
