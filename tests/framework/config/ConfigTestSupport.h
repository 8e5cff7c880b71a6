/*
 * Turns the result codes and out pointers of the configuration interfaces into plain return values
 * for the tests. Objects come from the framework's export, properties are added or looked up as
 * counted pointers, and texts are read into strings. A call that fails is recorded as a test
 * failure without stopping the test, so callers get their value back in either case and should
 * expect a null pointer or an empty text after a failure.
 */
#pragma once

// Small helpers shared by the configuration tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/TextBuffer.h"

namespace configtest {

using quenna::ComPtr;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;
using quenna::config::IConfigurationProperty;
using quenna::config::IConfigurationPropertyEnumerator;

inline ComPtr<IConfiguration> NewConfiguration() {
    ComPtr<IConfiguration> configuration;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    return configuration;
}

inline ComPtr<IConfigurationLoader> NewLoader() {
    ComPtr<IConfigurationLoader> loader;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid,
                                          loader.PutVoid()));
    return loader;
}

// The type comes before the two flags here, while AddProperty takes the flags first. It is a plain
// number so that tests can loop over the types.
inline ComPtr<IConfigurationProperty> Add(IConfiguration* configuration, const char* id, int32_t valueType,
                                          bool readOnly = false, bool encrypt = false) {
    ComPtr<IConfigurationProperty> property;
    EXPECT_EQ(S_OK, configuration->AddProperty(id, readOnly, encrypt, valueType, property.Put())) << id;
    return property;
}

inline ComPtr<IConfigurationProperty> Get(IConfiguration* configuration, const char* id) {
    ComPtr<IConfigurationProperty> property;
    EXPECT_EQ(S_OK, configuration->GetProperty(id, property.Put())) << id;
    return property;
}

inline std::string IdOf(IConfigurationProperty* property) {
    std::string text;
    // ReadText supplies the buffer, its size and the place for the length; the lambda only ties
    // them to the getter of this property.
    EXPECT_EQ(S_OK, quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetId(b, n, o); }, text));
    return text;
}

inline std::string StringOf(IConfigurationProperty* property) {
    std::string text;
    EXPECT_EQ(S_OK,
              quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetString(b, n, o); }, text));
    return text;
}

inline std::string CommentOf(IConfigurationProperty* property) {
    std::string text;
    EXPECT_EQ(S_OK,
              quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetComment(b, n, o); }, text));
    return text;
}

// The ids in enumeration order.
inline std::vector<std::string> IdsInOrder(IConfiguration* configuration) {
    std::vector<std::string> ids;
    ComPtr<IConfigurationPropertyEnumerator> enumerator;
    EXPECT_EQ(S_OK, configuration->GetEnumerator(enumerator.Put()));
    for (;;) {
        // A new pointer in each round, so the reference from the round before is released before
        // Next stores another.
        ComPtr<IConfigurationProperty> property;
        // Asking for one item makes the fetched count optional, hence the null.
        const HRESULT result = enumerator->Next(1, property.Put(), nullptr);
        EXPECT_TRUE(result == S_OK || result == S_FALSE) << result;
        // S_FALSE is the normal end. An error ends the loop as well, since it could otherwise
        // repeat without end.
        if (result != S_OK) break;
        ids.push_back(IdOf(property.Get()));
    }
    return ids;
}

}  // namespace configtest
