#pragma once

// The names of the files and folders beside the program.

namespace Corvane {

inline constexpr const char DefaultConfigurationFileName[] = "Corvane.config.json";
inline constexpr const char UserConfigurationFileName[] = "Corvane.config.user.json";
// The key that enciphers the configuration's secret values; readable by its owner only.
inline constexpr const char ConfigurationKeyFileName[] = "Corvane.config.key";
inline constexpr const char DatabaseFileName[] = "ProxyDB.sqlite";
inline constexpr const char LogFolderName[] = "log";
inline constexpr const char LogFilePrefix[] = "Corvane_";
inline constexpr const char ThumbnailFolderName[] = "thumbnail";
// The services' work folders lie below it.
inline constexpr const char TempFolderName[] = "temp";

}  // namespace Corvane
