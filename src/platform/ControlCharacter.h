#pragma once

// The C0 controls the output readers look for in a shell's byte stream.
namespace ControlCharacter {

inline constexpr char bell = 0x07;
inline constexpr char escape = 0x1b;

}  // namespace ControlCharacter
