#pragma once
// The icons of message boxes, drawn in the device's look (device_look.h).

#include <cstdint>

namespace qv::platform {

enum class MessageIcon : uint32_t { Error, Warning, Information, Question };

}  // namespace qv::platform
