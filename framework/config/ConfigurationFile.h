#pragma once

#include <string>
#include <string_view>

namespace quenna::config {

// The file's whole content. Throws ConfigurationException with
// QUENNA_E_CONFIG_FILE_IO: an empty message when the file cannot be opened,
// a message naming the failure when it cannot be read (a folder, say).
std::string ReadConfigurationFile(const std::string& path);

// Replaces the file at path by text so that a reader sees either the old or
// the new content and a failure leaves the old file as it was: text goes to a
// new file beside it (owner read and write only, as the file may hold
// passwords), is flushed to the disk, then renamed over path. Throws
// ConfigurationException with QUENNA_E_CONFIG_FILE_IO: an empty message when
// the new file cannot be created, a message naming the step otherwise.
void ReplaceConfigurationFile(const std::string& path, std::string_view text);

}  // namespace quenna::config
