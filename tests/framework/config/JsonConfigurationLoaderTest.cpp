/*
 * Runs a JSON configuration loader against real files in a temporary folder and checks what it
 * reads, refuses, writes and leaves alone. Element texts are built with Members and With, written
 * to disk and passed through the fixture's Load, LoadText and Save, which pack the result code and
 * error information into an Outcome. The tests then look at the configuration through ValueText
 * and the shared helpers, or at the bytes and folder entries on disk. GoogleTest builds a fresh
 * fixture for each test, but inside one test the loader and configuration are shared, so
 * properties pile up over several loads. A key has to be set before a save or load that is meant
 * to encipher or decipher.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/config/ValueCipher.h"
#include "framework/config/ValueText.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/config/CommaDecimalLocale.h"
#include "tests/framework/config/ConfigTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace configtest;
using quenna::IErrorInfo;
using quenna::QUENNA_E_CONFIG_FILE_IO;
using quenna::QUENNA_E_CONFIG_INVALID;
namespace config = quenna::config;

// The wrong-key test uses a key that differs from this one only in its last character, so a change
// here must be carried over there.
constexpr const char* Key = "A1b2C3d4E5f6";

// Binary mode keeps the bytes exactly as given, which the byte order mark and line ending checks
// rely on. The function returns void because ASSERT_TRUE needs that; a failed assertion leaves
// only this function, and the calling test runs on with the failure recorded.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << path;
}

// A file that cannot be opened gives an empty text, not a failure, so callers notice it only by
// comparing with content that is not empty.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lists the direct entries only, by their last path component. They are sorted because
// directory_iterator promises no order, and the tests compare whole lists.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The six members of one element as JSON texts; an empty text leaves the member out.
struct Members {
    // These are raw JSON texts, so the quotes of a string belong to the value. The two characters
    // "" give an empty JSON string, while an empty std::string drops the member. The defaults
    // together form a valid int property named A with the value 1.
    std::string id = R"("A")";
    std::string readOnly = "false";
    std::string encrypt = "false";
    std::string valueType = R"("int")";
    std::string value = R"("1")";
    std::string comment = R"("")";

    std::string Text() const {
        std::string text;
        // Pairs each JSON name with a pointer to its field, so a new member needs a field and an
        // entry here. The order of this table is the order in the text.
        const std::pair<const char*, const std::string*> members[] = {{"id", &id},           {"readOnly", &readOnly},
                                                                      {"encrypt", &encrypt}, {"valueType", &valueType},
                                                                      {"value", &value},     {"comment", &comment}};
        for (const auto& [name, json] : members) {
            if (json->empty()) continue;
            // The comma depends on what has been written so far, not on the position in the table.
            // With id left out the text starts {"readOnly": false, without a stray comma in front.
            text += std::string(text.empty() ? "" : ", ") + "\"" + name + "\": " + *json;
        }
        return "{" + text + "}";
    }
};

// Starts from the valid defaults every time, so an element differs from a loadable one only in
// what the callback changes.
Members With(const std::function<void(Members&)>& change) {
    Members members;
    change(members);
    return members;
}

// A property's value as text in the form the loader writes.
std::string ValueText(IConfigurationProperty* property) {
    int32_t type = 0;
    // EXPECT is used throughout because the ASSERT macros cannot be used in a function that
    // returns a value. After a failed getter the function still returns a text, made from the
    // initial value of the local.
    EXPECT_EQ(S_OK, property->GetValueType(&type));
    switch (type) {
        case config::ConfigurationValueTypeInt: {
            int32_t v = 0;
            EXPECT_EQ(S_OK, property->GetInt32(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeUInt: {
            uint32_t v = 0;
            EXPECT_EQ(S_OK, property->GetUInt32(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeLong: {
            int64_t v = 0;
            EXPECT_EQ(S_OK, property->GetInt64(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeULong: {
            uint64_t v = 0;
            EXPECT_EQ(S_OK, property->GetUInt64(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeFloat: {
            float v = 0;
            EXPECT_EQ(S_OK, property->GetFloat(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeDouble: {
            double v = 0;
            EXPECT_EQ(S_OK, property->GetDouble(&v));
            return config::FormatNumberText(v);
        }
        case config::ConfigurationValueTypeBool: {
            bool v = false;
            EXPECT_EQ(S_OK, property->GetBool(&v));
            return config::FormatBoolText(v);
        }
        default:
            // Strings come through here and are returned without formatting, as does a type that
            // has no case above.
            return StringOf(property);
    }
}

// The result starts as E_UNEXPECTED so that an Outcome nobody filled in cannot pass for success.
// hasInfo is kept apart from description because the loader may hand out error information whose
// description is empty, as it does for a missing file.
struct Outcome {
    HRESULT result = E_UNEXPECTED;
    bool hasInfo = false;
    std::string source;
    std::string description;
};

// Holds one loader, one configuration and one folder for a test, and turns each Load or Save into
// an Outcome. Tests that need a second loader or a null argument call the interface directly.
class JsonConfigurationLoaderTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return folder_.File(name); }

    // Leaving out the configuration selects the test's own one. A null can therefore not reach the
    // loader this way.
    Outcome Load(const std::string& path, IConfiguration* configuration = nullptr) {
        return Run(path, configuration, &IConfigurationLoader::Load);
    }
    Outcome Save(const std::string& path, IConfiguration* configuration = nullptr) {
        return Run(path, configuration, &IConfigurationLoader::Save);
    }
    // Writes text as a file and loads it into the test's configuration.
    Outcome LoadText(const std::string& text) {
        // The same file name is used on each call, so the text of the last call stays on disk as
        // load.json. The configuration is not cleared, and properties from earlier calls remain in
        // it.
        WriteFile(File("load.json"), text);
        return Load(File("load.json"));
    }

    // Declared first and so destroyed last, after the loader and the configuration have been
    // released.
    corvane::test::TemporaryDirectory folder_;
    ComPtr<IConfigurationLoader> loader_ = NewLoader();
    ComPtr<IConfiguration> configuration_ = NewConfiguration();

private:
    // Load and Save have the same signature, so a member pointer lets both share the handling of
    // error information.
    Outcome Run(const std::string& path, IConfiguration* configuration,
                HRESULT (IConfigurationLoader::*operation)(const char*, IConfiguration*, IErrorInfo**)) {
        Outcome outcome;
        ComPtr<IErrorInfo> info;
        outcome.result = (loader_.Get()->*operation)(
            path.c_str(), configuration != nullptr ? configuration : configuration_.Get(), info.Put());
        // The pointer stays empty when the loader hands out no error information; source and
        // description are then left empty and hasInfo stays false.
        if (info) {
            outcome.hasInfo = true;
            quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetSource(b, n, o); }, outcome.source);
            quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetDescription(b, n, o); },
                             outcome.description);
        }
        return outcome;
    }
};

TEST_F(JsonConfigurationLoaderTest, ChecksItsArguments) {
    EXPECT_EQ(E_POINTER, loader_->SetEncryptionKey(nullptr));
    EXPECT_EQ(E_INVALIDARG, loader_->SetEncryptionKey(""));
    EXPECT_EQ(S_OK, loader_->SetEncryptionKey(Key));
    // Both operations have to check their arguments alike, so the same three calls run through a
    // member pointer for each.
    for (auto operation : {&IConfigurationLoader::Load, &IConfigurationLoader::Save}) {
        // The configuration is null in all three calls. A null path gives E_POINTER and an empty
        // one E_INVALIDARG, which shows that the path is judged before the configuration.
        EXPECT_EQ(E_POINTER, (loader_.Get()->*operation)(nullptr, nullptr, nullptr));
        EXPECT_EQ(E_INVALIDARG, (loader_.Get()->*operation)("", nullptr, nullptr));
        // With a usable path the null configuration is reported as E_POINTER and not with the file
        // code, so it is found before the file is opened.
        EXPECT_EQ(E_POINTER, (loader_.Get()->*operation)("x.json", nullptr, nullptr));
    }
}

// Descriptions are compared word for word, including whether the id stands in front. A missing
// 'valueType' is reported with "[A]", a 'valueType' of the wrong JSON type without it. Changing a
// message in the loader means changing it here too.
TEST_F(JsonConfigurationLoaderTest, MalformedFilesEndTheLoadWithCodeAndDescription) {
    const struct {
        const char* name;
        std::string text;
        HRESULT result;
        std::string description;  // a description ending in "..." is matched by its beginning
    } cases[] = {
        {"empty file", "", QUENNA_E_CONFIG_INVALID, "[json.exception.parse_error.101] ..."},
        {"broken JSON", "[{\"id\": ]", QUENNA_E_CONFIG_INVALID, "[json.exception.parse_error.101] ..."},
        {"comment", "// defaults\n[]", QUENNA_E_CONFIG_INVALID, "[json.exception.parse_error.101] ..."},
        {"root object", "{}", QUENNA_E_CONFIG_INVALID, "Invalid configuration file format."},
        {"root string", "\"[]\"", QUENNA_E_CONFIG_INVALID, "Invalid configuration file format."},
        {"element not an object", "[" + Members().Text() + ", 1]", QUENNA_E_CONFIG_INVALID,
         "Element 1 of the configuration array is not an object."},
        {"id missing", "[" + With([](Members& m) { m.id = ""; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'id' member is missing."},
        {"id a number", "[" + With([](Members& m) { m.id = "1"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'id' value type is not string."},
        {"id empty", "[" + With([](Members& m) { m.id = R"("")"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'id' value is empty string."},
        {"readOnly a number", "[" + With([](Members& m) { m.readOnly = "1"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "[A] 'readOnly' value type is not boolean."},
        {"readOnly missing", "[" + With([](Members& m) { m.readOnly = ""; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "[A] 'readOnly' member is missing."},
        {"readOnly before valueType",
         "[" + With([](Members& m) {
                   // Two members are wrong at once, and the expected message names readOnly. This
                   // pins the order of the checks: readOnly is judged before valueType.
                   m.readOnly = "null";
                   m.valueType = "3";
               }).Text() +
             "]",
         QUENNA_E_CONFIG_INVALID, "[A] 'readOnly' value type is not boolean."},
        {"encrypt a text", "[" + With([](Members& m) { m.encrypt = R"("false")"; }).Text() + "]",
         QUENNA_E_CONFIG_INVALID, "[A] 'encrypt' value type is not boolean."},
        {"valueType a number", "[" + With([](Members& m) { m.valueType = "1"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'valueType' value type is not string."},
        {"valueType empty", "[" + With([](Members& m) { m.valueType = R"("")"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'valueType' value is empty string."},
        {"valueType capitalised", "[" + With([](Members& m) { m.valueType = R"("Int")"; }).Text() + "]",
         QUENNA_E_CONFIG_INVALID, "'valueType' value is invalid. -> Int"},
        {"valueType missing", "[" + With([](Members& m) { m.valueType = ""; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "[A] 'valueType' member is missing."},
        {"value a number", "[" + With([](Members& m) { m.value = "1"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'value' value type is not string."},
        {"comment null", "[" + With([](Members& m) { m.comment = "null"; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "'comment' value type is not string."},
        {"comment missing", "[" + With([](Members& m) { m.comment = ""; }).Text() + "]", QUENNA_E_CONFIG_INVALID,
         "[A] 'comment' member is missing."},
        {"value invalid for its type", "[" + With([](Members& m) { m.value = R"("99999999999")"; }).Text() + "]",
         QUENNA_E_CONFIG_INVALID, "'value' value is invalid string."},
    };
    // The configuration is not cleared between cases, and some of them leave property A behind.
    // That does no harm, because only the code and the error information are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = LoadText(c.text);
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_TRUE(outcome.hasInfo);
        EXPECT_EQ("JsonConfigurationLoader", outcome.source);
        // Only the part before the dots is compared, since the rest is the JSON library's own
        // wording. For "[json.exception.parse_error.101] ..." find returns 33, so the first 33
        // characters must agree. A shorter actual description is simply compared whole, as substr
        // stops at the end of the text.
        const size_t dots = c.description.find("...");
        if (dots != std::string::npos) {
            EXPECT_EQ(c.description.substr(0, dots), outcome.description.substr(0, dots)) << outcome.description;
        } else {
            EXPECT_EQ(c.description, outcome.description);
        }
    }
}

// Two ways to fail share one code. A path that does not exist comes with error information but an
// empty description.
TEST_F(JsonConfigurationLoaderTest, FilesThatCannotBeReadGiveTheFileCode) {
    Outcome outcome = Load(File("missing.json"));
    EXPECT_EQ(QUENNA_E_CONFIG_FILE_IO, outcome.result);
    EXPECT_TRUE(outcome.hasInfo);
    EXPECT_EQ("JsonConfigurationLoader", outcome.source);
    EXPECT_EQ("", outcome.description);

    // A folder exists but has no content to read as a file, and here the description does say what
    // failed.
    outcome = Load(folder_.Path());
    EXPECT_EQ(QUENNA_E_CONFIG_FILE_IO, outcome.result);
    EXPECT_NE(std::string::npos, outcome.description.find("Failed to read")) << outcome.description;
}

TEST_F(JsonConfigurationLoaderTest, ReadsStrictJsonButSkipsAByteOrderMarkAndIgnoresTrailingText) {
    // The three bytes are the UTF-8 byte order mark. The bracket after them is no hex digit, so it
    // ends the last escape and is a character of its own.
    EXPECT_EQ(S_OK, LoadText("\xEF\xBB\xBF[" + Members().Text() + "]").result);
    // Reading stops at the end of the first JSON value, so what follows the closing bracket is not
    // parsed and causes no error.
    EXPECT_EQ(S_OK, LoadText("[" + Members().Text() + "] and then some").result);
    EXPECT_EQ(S_OK, LoadText("[]").result);
    int32_t count = 0;
    configuration_->GetCount(&count);
    // The first two loads both define A, the second replacing the first, and the empty array adds
    // and removes nothing. One property is left.
    EXPECT_EQ(1, count);
    // Success hands out no error information.
    IErrorInfo* untouched = reinterpret_cast<IErrorInfo*>(0x1);
    // The marker address is only compared and never dereferenced. It would reveal a loader that
    // wrote anything to the out parameter, even a null. load.json still holds the empty array from
    // the last LoadText.
    EXPECT_EQ(S_OK, loader_->Load(File("load.json").c_str(), configuration_.Get(), &untouched));
    EXPECT_EQ(reinterpret_cast<IErrorInfo*>(0x1), untouched);
    // Nor does a failure when none is asked for.
    EXPECT_EQ(QUENNA_E_CONFIG_FILE_IO, loader_->Load(File("missing.json").c_str(), configuration_.Get(), nullptr));
}

// Numbers are read leniently and limits strictly. Reading stops at the first character that does
// not fit, so "12abc" gives 12, and a text without digits gives 0. "0x1F" is taken as hexadecimal,
// 31. "-1" as uint wraps to 4294967295, but 4294967296 is one too many and is refused, as is 1e39,
// which lies beyond the float range. Bool accepts exactly "true" and "false". The names short and
// ushort produce int and uint properties.
TEST_F(JsonConfigurationLoaderTest, ReadsEachValueTypeFromItsText) {
    const struct {
        const char* valueType;
        const char* text;
        int32_t type;
        const char* stored;  // null: the text is invalid for the type
    } cases[] = {
        {"int", "0x1F", config::ConfigurationValueTypeInt, "31"},
        {"int", "12abc", config::ConfigurationValueTypeInt, "12"},
        {"int", "", config::ConfigurationValueTypeInt, "0"},
        {"int", " -2147483648", config::ConfigurationValueTypeInt, "-2147483648"},
        {"int", "99999999999", config::ConfigurationValueTypeInt, nullptr},
        {"short", "-7", config::ConfigurationValueTypeInt, "-7"},
        {"uint", "-1", config::ConfigurationValueTypeUInt, "4294967295"},
        {"uint", "4294967296", config::ConfigurationValueTypeUInt, nullptr},
        {"ushort", "0x10", config::ConfigurationValueTypeUInt, "16"},
        {"long", "99999999999", config::ConfigurationValueTypeLong, "99999999999"},
        {"long", "9223372036854775808", config::ConfigurationValueTypeLong, nullptr},
        {"ulong", "18446744073709551615", config::ConfigurationValueTypeULong, "18446744073709551615"},
        {"float", "0.5", config::ConfigurationValueTypeFloat, "0.500000"},
        {"float", "1e39", config::ConfigurationValueTypeFloat, nullptr},
        {"double", "2.5e-3xyz", config::ConfigurationValueTypeDouble, "0.002500"},
        {"double", "abc", config::ConfigurationValueTypeDouble, "0.000000"},
        {"bool", "true", config::ConfigurationValueTypeBool, "true"},
        {"bool", "false", config::ConfigurationValueTypeBool, "false"},
        {"bool", "True", config::ConfigurationValueTypeBool, nullptr},
        {"bool", "", config::ConfigurationValueTypeBool, nullptr},
        {"string", " any text ", config::ConfigurationValueTypeString, " any text "},
        {"string", "", config::ConfigurationValueTypeString, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.valueType) + " \"" + c.text + "\"");
        const Members members = With([&](Members& m) {
            // The table texts go between the quotes as they are, so an entry containing a quote or
            // a backslash would have to be escaped for JSON first.
            m.valueType = std::string("\"") + c.valueType + "\"";
            m.value = std::string("\"") + c.text + "\"";
            m.comment = R"("kept")";
        });
        const Outcome outcome = LoadText("[" + members.Text() + "]");
        // Each load redefines A, so the property has to be fetched again; one held from an earlier
        // case would be the replaced one.
        ComPtr<IConfigurationProperty> property = Get(configuration_.Get(), "A");
        ASSERT_TRUE(property);
        int32_t type = 0;
        property->GetValueType(&type);
        EXPECT_EQ(c.type, type);
        // An invalid value leaves the property in place with its initial value and its comment.
        EXPECT_EQ("kept", CommentOf(property.Get()));
        // The expected initial value is not written down but taken from a new property of the same
        // type in a scratch configuration, so the check holds for whatever a type starts with.
        if (c.stored == nullptr) {
            EXPECT_EQ(QUENNA_E_CONFIG_INVALID, outcome.result);
            EXPECT_EQ("'value' value is invalid string.", outcome.description);
            ComPtr<IConfiguration> scratch = NewConfiguration();
            EXPECT_EQ(ValueText(Add(scratch.Get(), "x", type).Get()), ValueText(property.Get()));
        } else {
            EXPECT_EQ(S_OK, outcome.result);
            EXPECT_EQ(c.stored, ValueText(property.Get()));
        }
    }
}

// A load is not undone when it fails. Elements are applied one after another, so those ahead of
// the faulty one stay.
TEST_F(JsonConfigurationLoaderTest, AFailedLoadKeepsWhatCameBefore) {
    const std::string text = "[" + With([](Members& m) { m.id = R"("First")"; }).Text() + ", " +
                             With([](Members& m) {
                                 m.id = R"("Second")";
                                 // The number 0 is not a JSON boolean, so the second element is
                                 // refused before a property is made for it, and the third is
                                 // never reached.
                                 m.readOnly = "0";
                             }).Text() +
                             ", " + With([](Members& m) { m.id = R"("Third")"; }).Text() + "]";
    EXPECT_EQ(QUENNA_E_CONFIG_INVALID, LoadText(text).result);
    EXPECT_EQ((std::vector<std::string>{"First"}), IdsInOrder(configuration_.Get()));
}

// A NUL would cut the text where it reaches the configuration: "a\u0000b" would
// overwrite the property "a", and values and comments would lose their end.
TEST_F(JsonConfigurationLoaderTest, ATextWithANulIsRefusedInsteadOfCut) {
    ASSERT_EQ(S_OK, loader_->SetEncryptionKey(Key));
    // The length 9 counts four letters, the NUL and four letters. Without it the std::string
    // constructor would stop at the NUL and encipher only "pass".
    const std::string enciphered = config::EncipherValue(std::string("pass\0word", 9), Key);
    const struct {
        const char* name;
        Members element;
        std::string description;
    } cases[] = {
        {"id", With([](Members& m) { m.id = R"("a\u0000b")"; }), "'id' value contains a NUL character."},
        {"text value",
         With([](Members& m) {
             m.valueType = R"("string")";
             m.value = R"("first\u0000second")";
         }),
         "[A] 'value' value contains a NUL character."},
        {"number value", With([](Members& m) { m.value = R"("12\u00003")"; }),
         "[A] 'value' value contains a NUL character."},
        {"comment", With([](Members& m) { m.comment = R"("note\u0000")"; }),
         "[A] 'comment' value contains a NUL character."},
        {"enciphered value",
         With([&](Members& m) {
             m.encrypt = "true";
             m.valueType = R"("string")";
             m.value = "\"" + enciphered + "\"";
         }),
         "[A] 'value' value contains a NUL character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, properties from an earlier case could hide that this load failed to
        // add or keep something.
        configuration_->Clear();
        const std::string first = With([](Members& m) {
                                      m.id = R"("a")";
                                      m.valueType = R"("string")";
                                      m.value = R"("kept")";
                                  }).Text();
        const Outcome outcome = LoadText("[" + first + ", " + c.element.Text() + "]");
        EXPECT_EQ(QUENNA_E_CONFIG_INVALID, outcome.result);
        EXPECT_EQ(c.description, outcome.description);
        // Only the first element may be there. Except in the id case, the refused element has the
        // valid id A, so this also shows that no half-built property is left behind.
        EXPECT_EQ((std::vector<std::string>{"a"}), IdsInOrder(configuration_.Get()));
        EXPECT_EQ("kept", ValueText(Get(configuration_.Get(), "a").Get()));
    }
}

// Loading used to copy the whole insertion order at every property and to
// search it for every property a file redefines.
TEST_F(JsonConfigurationLoaderTest, LoadsAHundredThousandPropertiesAndLoadsThemAgainOverThemselves) {
    constexpr int Count = 100000;
    std::string text = "[";
    std::vector<std::string> ids;
    for (int i = 0; i < Count; ++i) {
        ids.push_back("Local.Item" + std::to_string(i));
        // The value of each property is its own index, which lets the samples below be checked
        // without a second table.
        text += std::string(i == 0 ? "" : ",") + R"({"id": ")" + ids.back() +
                R"(", "readOnly": false, "encrypt": false, "valueType": "int", "value": ")" + std::to_string(i) +
                R"(", "comment": ""})";
    }
    WriteFile(File("many.json"), text + "]");

    // The first pass adds the properties and the second redefines all of them. A redefined
    // property moves to the end of the order, and as this happens in file order for every one, the
    // final order is the same as before.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(S_OK, Load(File("many.json")).result);
        int32_t count = 0;
        EXPECT_EQ(S_OK, configuration_->GetCount(&count));
        EXPECT_EQ(Count, count);
        EXPECT_EQ(ids, IdsInOrder(configuration_.Get()));
        // Samples the first, one inner and the last property, as the full list of ids has been
        // compared already.
        for (const int i : {0, 4711, Count - 1}) {
            EXPECT_EQ(std::to_string(i),
                      ValueText(Get(configuration_.Get(), ids[static_cast<size_t>(i)].c_str()).Get()));
        }
    }
}

// Loading a second file merges it into the configuration: ids it names are replaced as a whole,
// the others stay as they were.
TEST_F(JsonConfigurationLoaderTest, AUserFileLoadedOverTheDefaultsReplacesWhatItNames) {
    WriteFile(File("defaults.json"), "[" + With([](Members& m) {
                                               m.id = R"("Shared")";
                                               m.readOnly = "true";
                                               m.value = R"("1")";
                                               m.comment = R"("default")";
                                           }).Text() +
                                         ", " + With([](Members& m) {
                                                    m.id = R"("OnlyDefault")";
                                                    m.valueType = R"("string")";
                                                    m.value = R"("d")";
                                                }).Text() +
                                         ", " + With([](Members& m) {
                                                    // The same id appears twice in one file. That is no
                                                    // error; the later element wins, so the value is 2
                                                    // and the id is listed once.
                                                    m.id = R"("Twice")";
                                                    m.value = R"("1")";
                                                }).Text() +
                                         ", " + With([](Members& m) {
                                                    m.id = R"("Twice")";
                                                    m.value = R"("2")";
                                                }).Text() +
                                         "]");
    WriteFile(File("user.json"), "[" + With([](Members& m) {
                                           m.id = R"("Shared")";
                                           m.encrypt = "false";
                                           m.valueType = R"("uint")";
                                           m.value = R"("7")";
                                           m.comment = R"("user")";
                                       }).Text() +
                                     ", " + With([](Members& m) { m.id = R"("OnlyUser")"; }).Text() + "]");
    ASSERT_EQ(S_OK, Load(File("defaults.json")).result);
    EXPECT_EQ((std::vector<std::string>{"Shared", "OnlyDefault", "Twice"}), IdsInOrder(configuration_.Get()));
    EXPECT_EQ("2", ValueText(Get(configuration_.Get(), "Twice").Get()));
    ASSERT_EQ(S_OK, Load(File("user.json")).result);

    // Shared was first and is now behind Twice, because a redefined property takes a new place at
    // the end. OnlyUser follows it as the next element of the user file. Code that depends on the
    // order has to expect this.
    EXPECT_EQ((std::vector<std::string>{"OnlyDefault", "Twice", "Shared", "OnlyUser"}),
              IdsInOrder(configuration_.Get()));
    ComPtr<IConfigurationProperty> shared = Get(configuration_.Get(), "Shared");
    // The default was read-only, yet the file could replace it, and the flag now comes from the
    // user file too. Type, value and comment below are likewise those of the user file, with
    // nothing left of the old property.
    EXPECT_EQ(S_FALSE, shared->IsReadOnly());
    int32_t type = 0;
    shared->GetValueType(&type);
    EXPECT_EQ(config::ConfigurationValueTypeUInt, type);
    EXPECT_EQ("7", ValueText(shared.Get()));
    EXPECT_EQ("user", CommentOf(shared.Get()));
    EXPECT_EQ("d", ValueText(Get(configuration_.Get(), "OnlyDefault").Get()));
}

// The whole file is compared byte by byte, so indentation, member order, number format and the
// final line break are all fixed here.
TEST_F(JsonConfigurationLoaderTest, WritesTheWritablePropertiesInAFixedLayout) {
    Add(configuration_.Get(), "Local.Count", config::ConfigurationValueTypeInt)->SetInt32(-5);
    // The argument after the type marks the property read-only. Such properties are left out of
    // the file, so Local.Fixed must not appear in the expected text.
    Add(configuration_.Get(), "Local.Fixed", config::ConfigurationValueTypeString, true)->SetString("never saved");
    auto ratio = Add(configuration_.Get(), "Local.Ratio", config::ConfigurationValueTypeDouble);
    ratio->SetDouble(0.1);
    ratio->SetComment("a \"ratio\"");
    // Six decimals are enough for 0.1, which is written as 0.100000. For a third, 0.333333 would
    // read back as a different float, so more digits are expected: 0.33333334.
    Add(configuration_.Get(), "Local.Precise", config::ConfigurationValueTypeFloat)->SetFloat(1.0f / 3.0f);
    Add(configuration_.Get(), "Local.Name", config::ConfigurationValueTypeString)->SetString("K\xC3\xB6ln\n\ttab");
    // Never given a value, it is still written, with its initial false.
    Add(configuration_.Get(), "Local.On", config::ConfigurationValueTypeBool);
    // Without a key an enciphered property is written as it is held.
    Add(configuration_.Get(), "Local.Secret", config::ConfigurationValueTypeString, false, true)->SetString("plain");

    ASSERT_EQ(S_OK, Save(File("user.json")).result);
    // Members stand in alphabetical order, unlike in Members::Text, while the elements keep the
    // order in which they were added. The literal is interrupted for the two bytes of the o umlaut
    // because a raw string does not process escapes. For the same reason the \n and \t after it
    // are a backslash and a letter, as JSON writes them.
    const std::string expected = R"([
  {
    "comment": "",
    "encrypt": false,
    "id": "Local.Count",
    "readOnly": false,
    "value": "-5",
    "valueType": "int"
  },
  {
    "comment": "a \"ratio\"",
    "encrypt": false,
    "id": "Local.Ratio",
    "readOnly": false,
    "value": "0.100000",
    "valueType": "double"
  },
  {
    "comment": "",
    "encrypt": false,
    "id": "Local.Precise",
    "readOnly": false,
    "value": "0.33333334",
    "valueType": "float"
  },
  {
    "comment": "",
    "encrypt": false,
    "id": "Local.Name",
    "readOnly": false,
    "value": "K)"
                                 "\xC3\xB6"
                                 R"(ln\n\ttab",
    "valueType": "string"
  },
  {
    "comment": "",
    "encrypt": false,
    "id": "Local.On",
    "readOnly": false,
    "value": "false",
    "valueType": "bool"
  },
  {
    "comment": "",
    "encrypt": true,
    "id": "Local.Secret",
    "readOnly": false,
    "value": "plain",
    "valueType": "string"
  }
]
)";
    EXPECT_EQ(expected, ReadFile(File("user.json")));
}

// A locale with a decimal comma must neither change what is written nor how it is read back.
TEST_F(JsonConfigurationLoaderTest, NumberTextsDoNotDependOnTheLocale) {
    Add(configuration_.Get(), "Half", config::ConfigurationValueTypeDouble)->SetDouble(0.5);
    Add(configuration_.Get(), "Third", config::ConfigurationValueTypeFloat)->SetFloat(1.0f / 3.0f);
    ASSERT_EQ(S_OK, Save(File("c-locale.json")).result);

    // The save above has to come before this object is created, since its file is the reference
    // for the one written next.
    CommaDecimalLocale locale;
    if (!locale.Available()) GTEST_SKIP() << "no comma-decimal locale is installed";
    ASSERT_EQ(S_OK, Save(File("comma-locale.json")).result);
    EXPECT_EQ(ReadFile(File("c-locale.json")), ReadFile(File("comma-locale.json")));
    // Comparing the two files would not notice if both had a comma, so the decimal point is
    // checked by itself.
    EXPECT_NE(std::string::npos, ReadFile(File("comma-locale.json")).find("\"0.500000\""));

    // Loading into a separate configuration makes sure the numbers come from the file and not from
    // the properties set above.
    ComPtr<IConfiguration> loaded = NewConfiguration();
    ASSERT_EQ(S_OK, Load(File("comma-locale.json"), loaded.Get()).result);
    double half = 0;
    float third = 0;
    Get(loaded.Get(), "Half")->GetDouble(&half);
    Get(loaded.Get(), "Third")->GetFloat(&third);
    // Exact comparison is intended: the written digits must give back the very same numbers,
    // including the third that six decimals could not hold.
    EXPECT_EQ(0.5, half);
    EXPECT_EQ(1.0f / 3.0f, third);
}

// Uses the limits of each integer type, such as -2147483648 for int, where a conversion through a
// narrower or signed type would show.
TEST_F(JsonConfigurationLoaderTest, SavedValuesLoadBackUnchanged) {
    ASSERT_EQ(S_OK, loader_->SetEncryptionKey(Key));
    Add(configuration_.Get(), "i", config::ConfigurationValueTypeInt)->SetInt32(std::numeric_limits<int32_t>::min());
    Add(configuration_.Get(), "u", config::ConfigurationValueTypeUInt)->SetUInt32(std::numeric_limits<uint32_t>::max());
    Add(configuration_.Get(), "l", config::ConfigurationValueTypeLong)->SetInt64(std::numeric_limits<int64_t>::min());
    Add(configuration_.Get(), "ul", config::ConfigurationValueTypeULong)
        ->SetUInt64(std::numeric_limits<uint64_t>::max());
    // With six decimals this would be written as 0.000000 and be lost, and the double below would
    // lose its last digits. Both need the longer form.
    Add(configuration_.Get(), "f", config::ConfigurationValueTypeFloat)->SetFloat(1e-7f);
    Add(configuration_.Get(), "d", config::ConfigurationValueTypeDouble)->SetDouble(0.1234567890123);
    Add(configuration_.Get(), "b", config::ConfigurationValueTypeBool)->SetBool(true);
    auto password = Add(configuration_.Get(), "Network.Password", config::ConfigurationValueTypeString, false, true);
    // Mixes a two-byte UTF-8 character, a space and a quote, so encipherment and JSON writing both
    // have to keep more than plain letters.
    password->SetString("p\xC3\xA4ss w\"rd");
    password->SetComment("enciphered");
    // Encipherment is not limited to strings: here the text of a number is enciphered, and below
    // an empty string.
    Add(configuration_.Get(), "Network.Port", config::ConfigurationValueTypeInt, false, true)->SetInt32(8080);
    Add(configuration_.Get(), "Network.Empty", config::ConfigurationValueTypeString, false, true);
    ASSERT_EQ(S_OK, Save(File("user.json")).result);

    const std::string text = ReadFile(File("user.json"));
    // Searches for a piece of the password without the quote, which JSON would write with a
    // backslash. Searching for the whole password could miss it even if it stood there in clear.
    EXPECT_EQ(std::string::npos, text.find("ss w")) << "the password is in the file in clear";
    EXPECT_EQ(std::string::npos, text.find("8080"));

    ComPtr<IConfiguration> loaded = NewConfiguration();
    ASSERT_EQ(S_OK, Load(File("user.json"), loaded.Get()).result);
    const std::vector<std::string> ids = IdsInOrder(configuration_.Get());
    EXPECT_EQ(ids, IdsInOrder(loaded.Get()));
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        ComPtr<IConfigurationProperty> original = Get(configuration_.Get(), id.c_str());
        ComPtr<IConfigurationProperty> copy = Get(loaded.Get(), id.c_str());
        EXPECT_EQ(ValueText(original.Get()), ValueText(copy.Get()));
        EXPECT_EQ(original->IsEncrypt(), copy->IsEncrypt());
        EXPECT_EQ(CommentOf(original.Get()), CommentOf(copy.Get()));
    }
    // The loop compared values as formatted text. Reading the numbers directly also shows a loss
    // that the formatting itself would hide.
    float f = 0;
    Get(loaded.Get(), "f")->GetFloat(&f);
    EXPECT_EQ(1e-7f, f);
    double d = 0;
    Get(loaded.Get(), "d")->GetDouble(&d);
    EXPECT_EQ(0.1234567890123, d);
}

TEST_F(JsonConfigurationLoaderTest, EncipheredValuesNeedTheirKey) {
    ASSERT_EQ(S_OK, loader_->SetEncryptionKey(Key));
    Add(configuration_.Get(), "Network.Password", config::ConfigurationValueTypeString, false, true)
        ->SetString("secret");
    Add(configuration_.Get(), "Network.User", config::ConfigurationValueTypeString)->SetString("user");
    ASSERT_EQ(S_OK, Save(File("user.json")).result);

    // Without a key the stored text is kept as it stands.
    ComPtr<IConfigurationLoader> keyless = NewLoader();
    ComPtr<IConfiguration> raw = NewConfiguration();
    // Loading without a key succeeds, and no error information is asked for. The property then
    // holds the enciphered text as its value, so success here does not mean that the value is
    // usable.
    ASSERT_EQ(S_OK, keyless->Load(File("user.json").c_str(), raw.Get(), nullptr));
    const std::string stored = ValueText(Get(raw.Get(), "Network.Password").Get());
    EXPECT_NE("secret", stored);
    EXPECT_EQ(24u, stored.size());  // 4 + 6 bytes and padding: two blocks

    // Another key, or a damaged stored text, fails the load instead of giving another password.
    ComPtr<IConfigurationLoader> otherKey = NewLoader();
    // Only the last character differs from Key, so a key that was cut or only partly used would be
    // noticed.
    otherKey->SetEncryptionKey("A1b2C3d4E5f7");
    ComPtr<IConfiguration> other = NewConfiguration();
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(QUENNA_E_CONFIG_INVALID, otherKey->Load(File("user.json").c_str(), other.Get(), info.Put()));
    // The load fails before the property is added, unlike a number text that is invalid for its
    // type, which leaves the property in place.
    EXPECT_EQ(S_FALSE, other->Contains("Network.Password"));

    std::string damaged = ReadFile(File("user.json"));
    // One character is exchanged and the length stays the same. The file is still valid JSON, so
    // the failure comes from deciphering the value and not from parsing. The loader used next has
    // the right key.
    damaged.replace(damaged.find(stored), stored.size(), "!" + stored.substr(1));
    WriteFile(File("damaged.json"), damaged);
    Outcome outcome = Load(File("damaged.json"));
    EXPECT_EQ(QUENNA_E_CONFIG_INVALID, outcome.result);
    EXPECT_EQ("'value' value is invalid string.", outcome.description);
}

// S_FALSE reports that there was nothing to write, which is neither an error nor a saved file.
TEST_F(JsonConfigurationLoaderTest, NothingWritableMeansNoFileIsTouched) {
    // This content is not JSON, so it would not survive if the save wrote anything, even an empty
    // array.
    WriteFile(File("user.json"), "old content");
    EXPECT_EQ(S_FALSE, Save(File("user.json")).result);  // empty configuration
    Add(configuration_.Get(), "Fixed", config::ConfigurationValueTypeInt, true);
    // Read-only and enciphered at once: being read-only is what keeps it out of the file, whatever
    // the other flag says.
    Add(configuration_.Get(), "AlsoFixed", config::ConfigurationValueTypeString, true, true);
    const Outcome outcome = Save(File("user.json"));
    EXPECT_EQ(S_FALSE, outcome.result);
    // No error information comes with S_FALSE, so callers must go by the code.
    EXPECT_FALSE(outcome.hasInfo);
    EXPECT_EQ("old content", ReadFile(File("user.json")));
    EXPECT_EQ(S_FALSE, Save(File("new.json")).result);
    EXPECT_FALSE(std::filesystem::exists(File("new.json")));
}

TEST_F(JsonConfigurationLoaderTest, ReplacesTheFileWholeAndReadableByItsOwnerOnly) {
    // The old content is far longer than the new, so writing over it without cutting the rest off
    // would leave letters x behind. The new text contains none: its names and values have no x in
    // them.
    WriteFile(File("user.json"), std::string(10000, 'x'));
    ::chmod(File("user.json").c_str(), 0644);
    Add(configuration_.Get(), "A", config::ConfigurationValueTypeInt);
    ASSERT_EQ(S_OK, Save(File("user.json")).result);
    struct stat status {};
    ASSERT_EQ(0, ::stat(File("user.json").c_str(), &status));
    // The file was readable by everyone before, so 0600 can only come from the save. The mask also
    // covers the setuid, setgid and sticky bits, which must be clear.
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ(std::string::npos, ReadFile(File("user.json")).find('x'));
    // Nothing but the target may remain, so a temporary file used on the way has to be gone after
    // a successful save too.
    EXPECT_EQ((std::vector<std::string>{"user.json"}), FolderEntries(folder_.Path()));
}

// Each case makes the save fail in its own way; the old file must stay as it
// was and no temporary file may be left behind.
TEST_F(JsonConfigurationLoaderTest, AFailedSaveLeavesTheOldFileIntact) {
    const std::string oldText = "[]\n";
    const struct {
        const char* name;
        // Called after the good property and the old file are in place. The callbacks capture the
        // fixture and not the configuration, so they add to the new one made for their case.
        std::function<std::string()> prepare;  // returns the target path
        HRESULT result;
        bool described;
    } cases[] = {
        {"value not UTF-8",
         [this] {
             // The bytes FF and FE occur nowhere in valid UTF-8, so the value cannot be written as
             // JSON.
             Add(configuration_.Get(), "Bad", config::ConfigurationValueTypeString)->SetString("\xFF\xFE");
             return File("user.json");
         },
         QUENNA_E_CONFIG_INVALID, true},
        {"comment not UTF-8",
         [this] {
             // In UTF-8 the byte E9 opens a sequence of three bytes, but the text ends right after
             // it. The value of the property is fine here; the comment alone makes the save fail.
             Add(configuration_.Get(), "Bad", config::ConfigurationValueTypeInt)->SetComment("caf\xE9");
             return File("user.json");
         },
         QUENNA_E_CONFIG_INVALID, true},
        {"folder missing", [this] { return File("none/user.json"); }, QUENNA_E_CONFIG_FILE_IO, false},
        {"target is a folder",
         [this] {
             std::filesystem::create_directory(File("folder.json"));
             // A regular file cannot take the place of a folder, and the entry inside also means
             // that the folder cannot be removed as an empty one.
             WriteFile(File("folder.json/inside"), "keep");
             return File("folder.json");
         },
         QUENNA_E_CONFIG_FILE_IO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new configuration per case keeps the unwritable property of one case from causing the
        // failure of the next.
        configuration_ = NewConfiguration();
        Add(configuration_.Get(), "Good", config::ConfigurationValueTypeString)->SetString("value");
        WriteFile(File("user.json"), oldText);
        const std::string target = c.prepare();
        // Taken after prepare, which may itself create a folder, and before the save, so that any
        // difference later is the work of the save.
        const std::vector<std::string> entries = FolderEntries(folder_.Path());

        const Outcome outcome = Save(target);
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_EQ("JsonConfigurationLoader", outcome.source);
        // When the folder is missing the description is empty although the source is set, just as
        // when loading a missing file.
        EXPECT_EQ(c.described, !outcome.description.empty()) << outcome.description;
        // In the last two cases the target is another path, and user.json stands by as a file that
        // must not be touched.
        EXPECT_EQ(oldText, ReadFile(File("user.json")));
        EXPECT_EQ(entries, FolderEntries(folder_.Path()));
        // Does nothing when the folder was not created, so it can run after each case and leaves
        // the next one a clean start.
        std::filesystem::remove_all(File("folder.json"));
    }
}

// The file size limit makes the write itself fail, which no folder permission
// can do for a root user.
TEST_F(JsonConfigurationLoaderTest, AFailedWriteLeavesTheOldFileIntact) {
    const std::string oldText = "[]\n";
    WriteFile(File("user.json"), oldText);
    // The value alone is 4096 bytes, well above the limit of 1024 set below, so the write cannot
    // complete whatever the layout around it.
    Add(configuration_.Get(), "Long", config::ConfigurationValueTypeString)->SetString(std::string(4096, 'v').c_str());

    struct rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, which allows the process to raise the
    // soft one again afterwards.
    limited.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write returns an error that the loader can report. This has to be done before the limit is
    // set.
    const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    // Limit and signal handling apply to the whole process, so both are put back directly after
    // the save and before the checks, which may write output of their own.
    const Outcome outcome = Save(File("user.json"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_EQ(QUENNA_E_CONFIG_FILE_IO, outcome.result);
    EXPECT_NE(std::string::npos, outcome.description.find("Failed to write")) << outcome.description;
    EXPECT_EQ(oldText, ReadFile(File("user.json")));
    EXPECT_EQ((std::vector<std::string>{"user.json"}), FolderEntries(folder_.Path()));
}

// The old file itself stays writable; only its folder is closed. A save that wrote straight into
// the existing file would succeed here, so the expected failure shows that it needs to create an
// entry in the folder.
TEST_F(JsonConfigurationLoaderTest, AnUnwritableFolderFailsTheSave) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the root user";
    const std::string oldText = "[]\n";
    WriteFile(File("user.json"), oldText);
    Add(configuration_.Get(), "A", config::ConfigurationValueTypeInt);
    ::chmod(folder_.Path().c_str(), 0500);
    // Mode 0500 still allows listing and entering the folder but not creating or renaming entries.
    // Write permission is given back before the checks, as the folder's contents cannot be deleted
    // without it.
    const Outcome outcome = Save(File("user.json"));
    ::chmod(folder_.Path().c_str(), 0700);
    EXPECT_EQ(QUENNA_E_CONFIG_FILE_IO, outcome.result);
    EXPECT_EQ(oldText, ReadFile(File("user.json")));
    EXPECT_EQ((std::vector<std::string>{"user.json"}), FolderEntries(folder_.Path()));
}

}  // namespace
