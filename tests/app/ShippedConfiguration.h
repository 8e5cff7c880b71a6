/*
 * Makes an empty configuration and a JSON loader through the framework's factory and fills the one
 * from the other.
 */
#pragma once

// The shipped default configuration, as start-up loads it, for the test
// programs that are given CORVANE_DEFAULT_CONFIGURATION_FILE.

#include <gtest/gtest.h>

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/object/ComPtr.h"

namespace corvane::test {

// Uses EXPECT throughout, since ASSERT cannot be used in a function that returns a value; a failed
// step is reported in the calling test.
inline quenna::ComPtr<quenna::config::IConfiguration> ShippedConfiguration() {
    using quenna::config::IConfiguration;
    quenna::ComPtr<IConfiguration> configuration;
    quenna::ComPtr<quenna::config::IConfigurationLoader> loader;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader,
                                          quenna::config::IConfigurationLoader::Iid, loader.PutVoid()));
    loader->SetEncryptionKey("test-key");
    EXPECT_EQ(S_OK, loader->Load(CORVANE_DEFAULT_CONFIGURATION_FILE, configuration.Get(), nullptr));
    // Only the configuration leaves; the loader's reference is dropped here.
    return configuration;
}

}  // namespace corvane::test
