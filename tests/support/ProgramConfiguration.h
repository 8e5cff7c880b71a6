#pragma once

// Points a Corvane program folder at a cloud service, as a user would on the
// network settings page: writes the folder's user configuration file over its
// default file, with the password enciphered under the folder's own key file.

#include <cstdint>
#include <string>

namespace corvane::test {

struct ProgramServiceSettings {
    std::string url;
    std::string user;
    std::string password;
    // Set only when the folder's configuration names no download folder yet.
    std::string downloadFolder;
};

// programFolder holds "Corvane.config.json" and "Corvane.config.key"; an
// existing "Corvane.config.user.json" keeps every other value it holds.
// Throws std::runtime_error when a file cannot be read or written.
void PointProgramAtService(const std::string& programFolder, const ProgramServiceSettings& settings);

// Sets a yes/no key of the folder's user configuration (over its default file).
void SetProgramFlag(const std::string& programFolder, const char* id, bool value);

// Sets a whole-number key of the folder's user configuration (over its default file).
void SetProgramNumber(const std::string& programFolder, const char* id, int32_t value);

// Sets a text key of the folder's user configuration (over its default file).
void SetProgramText(const std::string& programFolder, const char* id, const std::string& value);

// The value of a text key as the program would read it (default file, then
// user file over it); "" when neither names it.
std::string ReadProgramText(const std::string& programFolder, const char* id);

}  // namespace corvane::test
