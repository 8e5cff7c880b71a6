#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::logging {

// Hands out named loggers and keeps the sinks of each channel, with a global
// switch and minimum level. Its mutex guards only its own fields: sinks are
// called, and released, outside it.
//
// Threads: any thread may call any operation at any time, and the loggers it
// hands out may be shared by threads as well. A record goes to the sinks of
// its channel as they stood when it was dispatched: a sink removed on another
// thread meanwhile may still receive it, and stays alive until it has. Sinks
// run on the logging thread inside that logger's lock, which keeps one
// logger's records in order: a sink, and a callback it calls, must not log
// through the logger that called it.
class LogManager final : public Implements<ILogManager> {
public:
    HRESULT GetEnabled(bool* out) override;
    HRESULT SetEnabled(bool enabled) override;
    HRESULT GetLevel(int32_t* out) override;
    HRESULT SetLevel(uint32_t level) override;
    HRESULT CreateLogger(const char* name, ILogger** out, int32_t channel) override;
    HRESULT AddSink(ILogSink* sink, int32_t channel) override;
    HRESULT RemoveSink(ILogSink* sink, int32_t channel) override;
    HRESULT RemoveAllSinks(int32_t channel) override;

    // For a logger's dispatch: false when the manager filters a record of
    // level out; otherwise sinks receives, with a reference each, the
    // channel's sinks as they stand now (replacing what it held).
    bool CollectSinks(uint32_t level, int32_t channel, std::vector<ComPtr<ILogSink>>& sinks);

private:
    struct Entry {
        ComPtr<ILogSink> sink;
        IUnknown* identity;  // the sink's IUnknown, valid while the entry holds the sink
    };

    std::mutex mutex_;
    bool enabled_ = true;
    int32_t level_ = static_cast<int32_t>(LogLevelInfo);
    std::map<int32_t, std::vector<Entry>> channels_;
};

}  // namespace quenna::logging
