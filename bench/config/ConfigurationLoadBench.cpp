// Loads a configuration file of many properties (default 100,000) into a new
// configuration, and once more over the loaded one (every property
// redefined), and prints the time per 10,000 properties of each.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/object/ComPtr.h"

namespace {

using quenna::ComPtr;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

// Properties of every value type, as the shipped files hold them.
std::string FileText(int properties) {
    static const char* const types[][2] = {{"string", "C:/Corvane/Download"}, {"int", "30"}, {"bool", "true"},
                                          {"double", "0.250000"}, {"ulong", "1073741824"}};
    std::string text = "[\n";
    for (int i = 0; i < properties; ++i) {
        const auto& type = types[i % 5];
        text += std::string(i == 0 ? "" : ",\n") + "  {\n    \"comment\": \"Setting number " + std::to_string(i) +
                "\",\n    \"encrypt\": false,\n    \"id\": \"Local.Section" + std::to_string(i / 100) + ".Key" +
                std::to_string(i) + "\",\n    \"readOnly\": false,\n    \"value\": \"" + type[1] +
                "\",\n    \"valueType\": \"" + type[0] + "\"\n  }";
    }
    return text + "\n]\n";
}

// Seconds the load took, or a negative value when it failed.
double TimedLoad(IConfigurationLoader* loader, const std::string& path, IConfiguration* configuration) {
    const auto start = std::chrono::steady_clock::now();
    const HRESULT result = loader->Load(path.c_str(), configuration, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (FAILED(result)) std::fprintf(stderr, "Load failed: 0x%08X\n", static_cast<unsigned>(result));
    return FAILED(result) ? -1.0 : took.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int properties = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int Rounds = 5;
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (properties < 1 || mkdtemp(pattern) == nullptr) return 2;
    const std::string path = std::string(pattern) + "/Corvane.config.json";
    std::ofstream(path) << FileText(properties);

    ComPtr<IConfigurationLoader> loader;
    if (FAILED(Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid,
                                     loader.PutVoid()))) {
        return 1;
    }
    // The best of a few rounds: the least disturbed by other work on the machine.
    double fresh = 1e9;
    double over = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        ComPtr<IConfiguration> configuration;
        if (FAILED(Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()))) {
            return 1;
        }
        const double first = TimedLoad(loader.Get(), path, configuration.Get());
        const double second = TimedLoad(loader.Get(), path, configuration.Get());
        if (first < 0 || second < 0) return 1;
        fresh = std::min(fresh, first);
        over = std::min(over, second);
    }
    std::filesystem::remove_all(pattern);

    const double per10000 = 10000.0 / properties * 1000.0;
    std::printf("%d properties, best of %d rounds\n", properties, Rounds);
    std::printf("into a new configuration:           %8.1f ms  (%6.1f ms per 10,000)\n", fresh * 1000,
                fresh * per10000);
    std::printf("over the same properties once more: %8.1f ms  (%6.1f ms per 10,000)\n", over * 1000,
                over * per10000);
    return 0;
}
