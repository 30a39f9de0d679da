#pragma once

// The application's version, fixed at build time: a plain form for machines and a display
// form for people.
namespace AppVersion {

inline constexpr char current[] = "1.243.0-rc6";
inline constexpr char display[] = "v1.243.0-rc6";

}  // namespace AppVersion
