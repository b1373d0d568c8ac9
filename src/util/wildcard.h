#pragma once
// File name patterns as folder listings take them: '*' matches any run of code
// units (also none), '?' exactly one; ASCII letters match without regard to
// case, everything else must be equal.

#include <string_view>

namespace qv::util {

bool matchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace qv::util
