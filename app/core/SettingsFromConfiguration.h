#pragma once

// The settings records built from the configuration, in the one way that
// start-up and the settings panels share.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/AppSettings.h"
#include "framework/config/ConfigInterfaces.h"
#include "model/Repository/DateTimeOffset.h"

namespace Corvane {

// Both read every key they name through ConfigurationHelper::GetValue and
// throw as it does (a missing key, another type).
ApplicationSettings ReadApplicationSettings(quenna::config::IConfiguration* configuration);
NetworkSettings ReadNetworkSettings(quenna::config::IConfiguration* configuration);

// "Local.Transcode.TransFormat": 2 for exactly "MP4", 3 for exactly "MXF", else 1 (HLS).
int32_t TranscodeFormatOfText(std::string_view text);

// The day of a "yyyy/MM/dd" text (year, month and day set, the rest 0); all
// zero when the text is not a valid date in that form.
Model::DateTimeOffset DayOfDateText(const std::string& text);

// The two-letter language of a Windows locale id ("LocaleID"): the table of
// the languages the program knows of, else the system locale's language.
std::string GetLanguageCode(int32_t localeId);

}  // namespace Corvane
