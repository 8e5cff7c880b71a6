#pragma once

#include <atomic>
#include <cstdint>

#include "framework/object/BaseObject.h"
#include "platform/WinTypes.h"

namespace quenna {

// The inner unknown: never handed out under an interface id of its own.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t NonDelegatingAddRef() = 0;
    virtual uint32_t NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Reference counting and identity for every framework object. Concrete
// classes do not derive from it directly but through Implements<...>
// (framework/object/Implements.h), which adds the interfaces they answer.
class Unknown : public BaseObject, public INonDelegatingUnknown {
public:
    Unknown();
    ~Unknown() override;

    // Runs once after construction when the object is made with
    // MakeInitializedObject (framework/object/ComPtr.h); a failure destroys it.
    virtual HRESULT Initialize();

    // Answers IUnknown with the inner unknown; every other id is E_NOINTERFACE.
    HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
    uint32_t NonDelegatingAddRef() override;
    uint32_t NonDelegatingRelease() override;

    // The object's identity: the same pointer from every interface.
    IUnknown* InnerUnknown() { return &inner_; }

protected:
    IUnknown* ControllingUnknown() const { return controllingUnknown_; }

private:
    // A real IUnknown in front of the non-delegating operations, so that the
    // inner unknown can be handed out without reinterpreting another type.
    class InnerUnknownAdapter final : public IUnknown {
    public:
        explicit InnerUnknownAdapter(Unknown& owner) : owner_(owner) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override {
            return owner_.NonDelegatingQueryInterface(iid, out);
        }
        uint32_t AddRef() override { return owner_.NonDelegatingAddRef(); }
        uint32_t Release() override { return owner_.NonDelegatingRelease(); }

    private:
        Unknown& owner_;
    };

    std::atomic<int32_t> referenceCount_{0};
    IUnknown* controllingUnknown_;
    InnerUnknownAdapter inner_;
};

}  // namespace quenna
