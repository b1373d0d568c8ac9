#pragma once
// UTF-8 <-> UTF-16 at the system boundary. File names on Linux are byte strings
// that need not be valid UTF-8; every byte that does not belong to a valid
// sequence becomes a lone surrogate U+DC80..U+DCFF (the byte plus 0xDC00) and
// turns back into the same byte, so toUtf8(fromUtf8(b)) == b for every byte
// string b, and such files can still be opened, played and saved in lists.

#include <string>
#include <string_view>

namespace qv::util {

// Decodes UTF-8. Rejected as invalid, and therefore escaped byte by byte:
// overlong forms, encoded surrogates (ED A0..BF xx), values above U+10FFFF,
// stray continuation bytes and truncated sequences.
std::u16string fromUtf8(std::string_view bytes);

// Encodes UTF-16. Surrogate pairs become one 4-byte sequence; a lone
// U+DC80..U+DCFF becomes its escaped byte; any other lone surrogate (which
// fromUtf8 never produces) becomes U+FFFD, so the output never holds an
// encoded surrogate.
std::string toUtf8(std::u16string_view text);

// Encodes UTF-16 for a reader that needs valid UTF-8 (the session bus, a
// display): as toUtf8, but every lone surrogate, escaped bytes included,
// becomes U+FFFD, so a name that is not valid UTF-8 reads with replacement
// characters.
std::string toReadableUtf8(std::u16string_view text);

// A file:// URL of an absolute path: the path's bytes (as toUtf8 gives them,
// so escaped bytes come back) with every byte other than the unreserved ASCII
// characters and '/' percent-encoded. Always ASCII.
std::string fileUrl(std::u16string_view path);

}  // namespace qv::util
