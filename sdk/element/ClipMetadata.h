#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "framework/object/Implements.h"
#include "sdk/element/IClipMetadata.h"
#include "sdk/element/SharedTextMembers.h"

namespace Corvane::SDK {

// A text that may be absent, with a limit on its length in bytes.
class OptionalTextProperty {
public:
    explicit OptionalTextProperty(size_t limit = std::numeric_limits<size_t>::max()) : limit_(limit) {}
    // Null when absent.
    const char* Get() const noexcept { return value_ ? value_->c_str() : nullptr; }
    // Null makes the text absent; a text over the limit is E_INVALIDARG and changes nothing.
    HRESULT Set(const char* text) noexcept;

private:
    std::optional<std::string> value_;
    size_t limit_;
};

// Made by the cloud client with every text absent and both numbers 0. The
// limits are those of the service's fields; the coordinates have none.
class ClipMetadata final : public PositionTexts<quenna::Implements<IClipMetadata>, OptionalTextProperty> {
public:
    const char* GetUserClipName() override { return userClipName_.Get(); }
    HRESULT SetUserClipName(const char* value) override { return userClipName_.Set(value); }
    const char* GetCreator() override { return creator_.Get(); }
    HRESULT SetCreator(const char* value) override { return creator_.Set(value); }
    const char* GetShooter() override { return shooter_.Get(); }
    HRESULT SetShooter(const char* value) override { return shooter_.Set(value); }
    const char* GetPlaceName() override { return placeName_.Get(); }
    HRESULT SetPlaceName(const char* value) override { return placeName_.Set(value); }
    const char* GetProgramName() override { return programName_.Get(); }
    HRESULT SetProgramName(const char* value) override { return programName_.Set(value); }
    int32_t GetSceneNo() override { return sceneNo_; }
    HRESULT SetSceneNo(int32_t value) override {
        sceneNo_ = value;
        return S_OK;
    }
    int32_t GetTakeNo() override { return takeNo_; }
    HRESULT SetTakeNo(int32_t value) override {
        takeNo_ = value;
        return S_OK;
    }
    const char* GetReporter() override { return reporter_.Get(); }
    HRESULT SetReporter(const char* value) override { return reporter_.Set(value); }
    const char* GetPurpose() override { return purpose_.Get(); }
    HRESULT SetPurpose(const char* value) override { return purpose_.Set(value); }
    const char* GetObject() override { return object_.Get(); }
    HRESULT SetObject(const char* value) override { return object_.Set(value); }

private:
    OptionalTextProperty userClipName_{100};
    OptionalTextProperty creator_{30};
    OptionalTextProperty shooter_{30};
    OptionalTextProperty placeName_{100};
    OptionalTextProperty programName_{100};
    int32_t sceneNo_ = 0;
    int32_t takeNo_ = 0;
    OptionalTextProperty reporter_{30};
    OptionalTextProperty purpose_{100};
    OptionalTextProperty object_{100};
};

}  // namespace Corvane::SDK
