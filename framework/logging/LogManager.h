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
