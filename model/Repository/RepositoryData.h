#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "framework/object/Implements.h"
#include "model/Repository/FormatString.h"
#include "model/Repository/RepositoryDataProperty.h"
#include "model/Repository/RepositoryException.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

// The property bag behind every record: a type code and one property per
// column, all added by the derived constructor. Records answer their
// interfaces through RecordOf below.
class RepositoryData : public quenna::Unknown {
public:
    // The operations of IRepositoryData.
    int32_t GetType() const { return type_; }
    HRESULT GetValue(int32_t id, void* buffer, int32_t size, int32_t* needed) const;
    HRESULT SetValue(int32_t id, const void* value, int32_t size);

protected:
    explicit RepositoryData(int32_t type) : type_(type) {}

    // Throws std::invalid_argument "Already exist." for an id that is present.
    template <class T>
    void AddProperty(int32_t id, T initial = T{}) {
        if (properties_.count(id) != 0) throw std::invalid_argument("Already exist.");
        properties_.emplace(id, std::make_unique<RepositoryDataPropertyT<T>>(std::move(initial)));
    }

    // The value of a property by its size: 1 (bool), 4 (32-bit numbers and
    // status values), 8 (int64_t, or const char* for text) or 28
    // (DateTimeOffset). Throws RepositoryException for a missing id or a
    // failed read.
    template <class T>
    T GetPropertyValue(int32_t id) const {
        const RepositoryDataProperty* property = Find(id);
        if (property == nullptr) {
            throw RepositoryException(FormatString("Not found property value. -> ID:%d", id), E_INVALIDARG);
        }
        T value{};
        if (FAILED(property->GetValue(&value, int32_t{sizeof(T)}, nullptr))) {
            throw RepositoryException(FormatString("Failed to get property value. -> ID:%d", id), E_INVALIDARG);
        }
        return value;
    }

    // The typed setters of the records: a text or a date-time goes as the
    // caller's pointer, any other value as its own bytes.
    template <class T>
    HRESULT SetPropertyValue(int32_t id, const T& value) {
        if constexpr (std::is_same_v<T, const char*>) {
            return SetValue(id, value, int32_t{sizeof(const char*)});
        } else if constexpr (std::is_same_v<T, const DateTimeOffset*>) {
            return SetValue(id, value, int32_t{sizeof(DateTimeOffset)});
        } else {
            return SetValue(id, &value, int32_t{sizeof(T)});
        }
    }

private:
    const RepositoryDataProperty* Find(int32_t id) const;
    RepositoryDataProperty* Find(int32_t id);

    const int32_t type_;
    std::map<int32_t, std::unique_ptr<RepositoryDataProperty>> properties_;
};

// A record class answering its record interface and IRepositoryData with
// one vtable: the record interface derives from IRepositoryData and begins
// with its slots.
template <class RecordInterface>
class RecordOf : public quenna::ImplementsOn<RepositoryData, RecordInterface, IRepositoryData> {
    static_assert(std::is_base_of_v<IRepositoryData, RecordInterface>, "a record interface extends IRepositoryData");
    using Base = quenna::ImplementsOn<RepositoryData, RecordInterface, IRepositoryData>;

public:
    int32_t GetType() override { return RepositoryData::GetType(); }
    HRESULT GetValue(int32_t id, void* buffer, int32_t size, int32_t* needed) override {
        return RepositoryData::GetValue(id, buffer, size, needed);
    }
    HRESULT SetValue(int32_t id, const void* value, int32_t size) override {
        return RepositoryData::SetValue(id, value, size);
    }

protected:
    explicit RecordOf(int32_t type) : Base(type) {}
};

// A record with no properties, for the repositories whose tables nothing reads.
template <class RecordInterface, int32_t TypeCode>
class EmptyRecord final : public RecordOf<RecordInterface> {
public:
    EmptyRecord() : RecordOf<RecordInterface>(TypeCode) {}
};

}  // namespace Corvane::Model::Repository
