// How code page 437 glyphs go to a terminal or a stream.
#pragma once

namespace murmlix {

// kUtf8: each CP437 byte as the UTF-8 of its glyph. kRaw: the byte itself, except the control
// bytes 00h-1Fh and 7Fh, which become '?' so that nothing shown can drive the terminal.
enum class Charset { kUtf8, kRaw };

}  // namespace murmlix
