/*
 * Ties class ids to the functions that create the objects, for the classes that need no Qt. A
 * factory export hands the rows to CreateFromClassTable along with the ids its caller passed;
 * Quenna.Qt first joins them with its own rows at compile time.
 */
#pragma once

// The rows that both framework libraries answer: Quenna has exactly these,
// Quenna.Qt has them first and its Qt-based classes after them.

#include <array>

#include "framework/Quenna.h"
#include "framework/config/Configuration.h"
#include "framework/config/JsonConfigurationLoader.h"
#include "framework/object/ClassTable.h"
#include "framework/logging/CallbackLogSink.h"
#include "framework/logging/ConsoleLogSink.h"
#include "framework/logging/DebugLogSink.h"
#include "framework/logging/FileLogSink.h"
#include "framework/logging/LogManager.h"
#include "framework/object/ErrorInfo.h"

namespace quenna {

// A row holds a display name, the address of the class id and a creator function. The size is
// written out, so a new class needs a row and a higher number: a ninth row under 8 does not
// compile.
inline constexpr std::array<ClassTableEntry, 8> QtFreeClassRows = {{
    {"Error Information", &CLSID_ErrorInfo, &CreateObject<ErrorInfo>},
    {"Configuration", &CLSID_Configuration, &CreateObject<config::Configuration>},
    {"JSON Configuration Loader", &CLSID_JsonConfigurationLoader, &CreateObject<config::JsonConfigurationLoader>},
    {"Log Manager", &CLSID_LogManager, &CreateObject<logging::LogManager>},
    {"Console Log Sink", &CLSID_ConsoleLogSink, &CreateObject<logging::ConsoleLogSink>},
    {"File Log Sink", &CLSID_FileLogSink, &CreateObject<logging::FileLogSink>},
    {"Debug Log Sink", &CLSID_DebugLogSink, &CreateObject<logging::DebugLogSink>},
    {"Callback Log Sink", &CLSID_CallbackLogSink, &CreateObject<logging::CallbackLogSink>},
}};

}  // namespace quenna
