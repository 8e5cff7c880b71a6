/*
 * Moves configuration properties between a JSON array and an IConfiguration. Loading parses the
 * whole text first; LoadElement then checks one object, deciphers its value where asked, replaces
 * the property of that id, and StoreValueText turns the text into a typed value. Saving enumerates
 * the properties, lets SavedObject turn those that are not read-only back into text, and replaces
 * the file once the complete text exists. One table of type names serves both directions, and the
 * helpers report failures by throwing ConfigurationException, so no result code has to be passed
 * up by hand.
 */
#include "framework/config/JsonConfigurationLoader.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/config/ConfigurationFile.h"
#include "framework/config/ValueCipher.h"
#include "framework/config/ValueText.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "framework/object/TextFormat.h"

namespace quenna::config {
namespace {

using Json = nlohmann::json;

constexpr const char* InvalidValueText = "'value' value is invalid string.";

// The noreturn mark lets callers such as ValueTextOf and RunJson end in this call without a return
// value after it.
[[noreturn]] void ThrowInvalid(const std::string& description) {
    throw ConfigurationException(description, QUENNA_E_CONFIG_INVALID);
}

// A failure of the configuration's own operations ends the load or save with
// their code and no description.
void Check(HRESULT result) {
    // FAILED is false for every success code, so S_FALSE passes through here. SaveFile relies on
    // that and tests for the end of the enumeration itself.
    if (FAILED(result)) throw ConfigurationException("", result);
}

struct ValueTypeName {
    const char* name;
    ConfigurationValueType type;
};

// The names read; the first name of each type is the one written.
constexpr ValueTypeName ValueTypeNames[] = {
    {"int", ConfigurationValueTypeInt},     {"short", ConfigurationValueTypeInt},
    {"uint", ConfigurationValueTypeUInt},   {"ushort", ConfigurationValueTypeUInt},
    {"long", ConfigurationValueTypeLong},   {"ulong", ConfigurationValueTypeULong},
    {"float", ConfigurationValueTypeFloat}, {"double", ConfigurationValueTypeDouble},
    {"bool", ConfigurationValueTypeBool},   {"string", ConfigurationValueTypeString},
};

// The comparison is exact and case-sensitive: "Int" has no value, while "short" gives the same
// type as "int".
std::optional<ConfigurationValueType> ValueTypeOfName(const std::string& name) {
    for (const ValueTypeName& entry : ValueTypeNames) {
        if (name == entry.name) return entry.type;
    }
    return std::nullopt;
}

// The first match wins, so a property loaded as "ushort" is saved as "uint". The result is null
// for a type outside the table; SavedObject asks only after ValueTextOf has thrown for such a
// type.
const char* NameOfValueType(ConfigurationValueType type) {
    for (const ValueTypeName& entry : ValueTypeNames) {
        if (type == entry.type) return entry.name;
    }
    return nullptr;
}

// ---- Reading -------------------------------------------------------------

// prefix is "[id] " once the id is known, so that the user can find the entry.
const Json& Member(const Json& element, const char* name, const std::string& prefix) {
    // The returned reference points into the element, so it is valid only as long as the parsed
    // document lives.
    const auto found = element.find(name);
    if (found == element.end()) ThrowInvalid(prefix + "'" + name + "' member is missing.");
    return *found;
}

// Texts reach the configuration as C strings, which would end at a NUL: "a\u0000b"
// would become "a", another property's id or a cut value.
void CheckHasNoNul(const std::string& text, const std::string& what) {
    // std::string keeps its own length, so the search sees past a NUL where a C string function
    // would stop.
    if (text.find('\0') != std::string::npos) ThrowInvalid(what + " value contains a NUL character.");
}

// Keeps two failures apart: a text that gives no value throws here, while a refusal by the
// property comes back as a result code for Check. For numbers, no value means out of range, since
// "abc" reads as 0; for booleans it means anything but the two exact words.
template <class T, class Setter>
HRESULT StoreParsed(const std::optional<T>& value, Setter&& setter) {
    if (!value.has_value()) ThrowInvalid(InvalidValueText);
    return setter(*value);
}

void StoreValueText(IConfigurationProperty& property, ConfigurationValueType type, const std::string& text) {
    // Stays in place if the type matches no case, so that Check throws instead of leaving the
    // property silently without a value.
    HRESULT result = E_UNEXPECTED;
    switch (type) {
        case ConfigurationValueTypeInt:
            result = StoreParsed(ParseNumberText<int32_t>(text), [&](int32_t v) { return property.SetInt32(v); });
            break;
        case ConfigurationValueTypeUInt:
            result = StoreParsed(ParseNumberText<uint32_t>(text), [&](uint32_t v) { return property.SetUInt32(v); });
            break;
        case ConfigurationValueTypeLong:
            result = StoreParsed(ParseNumberText<int64_t>(text), [&](int64_t v) { return property.SetInt64(v); });
            break;
        case ConfigurationValueTypeULong:
            result = StoreParsed(ParseNumberText<uint64_t>(text), [&](uint64_t v) { return property.SetUInt64(v); });
            break;
        case ConfigurationValueTypeFloat:
            result = StoreParsed(ParseNumberText<float>(text), [&](float v) { return property.SetFloat(v); });
            break;
        case ConfigurationValueTypeDouble:
            result = StoreParsed(ParseNumberText<double>(text), [&](double v) { return property.SetDouble(v); });
            break;
        case ConfigurationValueTypeBool:
            result = StoreParsed(ParseBoolText(text), [&](bool v) { return property.SetBool(v); });
            break;
        case ConfigurationValueTypeString:
            // The text passes unparsed; LoadElement's NUL checks ensure that the C string carries
            // all of it.
            result = property.SetString(text.c_str());
            break;
    }
    Check(result);
}

// Checks run in a fixed order: the id comes first because the prefix of the later messages is
// built from it. Each type check must also stand before the matching get_ref or get, which throw
// the library's own, less specific error on a mismatch.
void LoadElement(const Json& element, size_t index, IConfiguration& configuration, const std::string& key) {
    if (!element.is_object())
        ThrowInvalid(FormatText("Element %zu of the configuration array is not an object.", index));

    const Json& idMember = Member(element, "id", "");
    if (!idMember.is_string()) ThrowInvalid("'id' value type is not string.");
    // A reference into the parsed document, not a copy; LoadFile keeps the root alive during the
    // call.
    const std::string& id = idMember.get_ref<const std::string&>();
    if (id.empty()) ThrowInvalid("'id' value is empty string.");
    CheckHasNoNul(id, "'id'");
    const std::string prefix = "[" + id + "] ";

    const Json& readOnlyMember = Member(element, "readOnly", prefix);
    if (!readOnlyMember.is_boolean()) ThrowInvalid(prefix + "'readOnly' value type is not boolean.");
    const Json& encryptMember = Member(element, "encrypt", prefix);
    if (!encryptMember.is_boolean()) ThrowInvalid(prefix + "'encrypt' value type is not boolean.");

    const Json& valueTypeMember = Member(element, "valueType", prefix);
    if (!valueTypeMember.is_string()) ThrowInvalid("'valueType' value type is not string.");
    const std::string& valueTypeName = valueTypeMember.get_ref<const std::string&>();
    if (valueTypeName.empty()) ThrowInvalid("'valueType' value is empty string.");
    const std::optional<ConfigurationValueType> valueType = ValueTypeOfName(valueTypeName);
    if (!valueType.has_value()) ThrowInvalid("'valueType' value is invalid. -> " + valueTypeName);

    const Json& valueMember = Member(element, "value", prefix);
    // Numbers and booleans must be quoted too: "value": "5" is accepted for an int, "value": 5 is
    // not.
    if (!valueMember.is_string()) ThrowInvalid("'value' value type is not string.");
    CheckHasNoNul(valueMember.get_ref<const std::string&>(), prefix + "'value'");
    const Json& commentMember = Member(element, "comment", prefix);
    if (!commentMember.is_string()) ThrowInvalid("'comment' value type is not string.");
    CheckHasNoNul(commentMember.get_ref<const std::string&>(), prefix + "'comment'");

    const bool readOnly = readOnlyMember.get<bool>();
    const bool encrypt = encryptMember.get<bool>();
    std::string value = valueMember.get<std::string>();
    // Without a key an enciphered text is kept as it stands.
    if (encrypt && !value.empty() && !key.empty()) {
        // An empty value skips this step because SavedObject writes an empty value without
        // enciphering it, and DecipherValue would refuse the empty text.
        std::optional<std::string> plain = DecipherValue(value, key);
        if (!plain.has_value()) ThrowInvalid(InvalidValueText);
        // The earlier check saw only the enciphered text; a NUL inside the plain value shows up
        // only now.
        CheckHasNoNul(*plain, prefix + "'value'");
        value = std::move(*plain);
    }

    // A file redefines a property as a whole: flags, type, value and comment.
    configuration.RemoveProperty(id.c_str());
    // The result of the removal is not checked, so an id that is not there yet does not stop the
    // load. If a file holds the same id twice, the later object replaces the earlier one. Failures
    // found above leave the old property in place; the value text is parsed only after the new
    // property exists.
    ComPtr<IConfigurationProperty> property;
    Check(configuration.AddProperty(id.c_str(), readOnly, encrypt, *valueType, property.Put()));
    Check(property->SetComment(commentMember.get_ref<const std::string&>().c_str()));
    StoreValueText(*property, *valueType, value);
}

// ---- Writing -------------------------------------------------------------

template <class T, class Getter>
std::string FormatGot(Getter&& getter) {
    // Check throws before the formatting, so the initial zero is never written in place of a value
    // that could not be read.
    T value{};
    Check(getter(&value));
    return FormatNumberText(value);
}

// The type must be the one the property reports, because it selects the getter. The texts are made
// by the counterparts of the parsers used in StoreValueText, so a saved value loads back as the
// same value.
std::string ValueTextOf(IConfigurationProperty& property, ConfigurationValueType type, const std::string& id) {
    switch (type) {
        case ConfigurationValueTypeInt:
            return FormatGot<int32_t>([&](int32_t* v) { return property.GetInt32(v); });
        case ConfigurationValueTypeUInt:
            return FormatGot<uint32_t>([&](uint32_t* v) { return property.GetUInt32(v); });
        case ConfigurationValueTypeLong:
            return FormatGot<int64_t>([&](int64_t* v) { return property.GetInt64(v); });
        case ConfigurationValueTypeULong:
            return FormatGot<uint64_t>([&](uint64_t* v) { return property.GetUInt64(v); });
        case ConfigurationValueTypeFloat:
            return FormatGot<float>([&](float* v) { return property.GetFloat(v); });
        case ConfigurationValueTypeDouble:
            return FormatGot<double>([&](double* v) { return property.GetDouble(v); });
        case ConfigurationValueTypeBool: {
            bool value = false;
            Check(property.GetBool(&value));
            return FormatBoolText(value);
        }
        case ConfigurationValueTypeString: {
            std::string text;
            Check(ReadText([&](char* b, int32_t n, int32_t* o) { return property.GetString(b, n, o); }, text));
            return text;
        }
    }
    // Reached only for a type that no case handles, as every case returns or throws.
    ThrowInvalid(FormatText("[%s] value type %d is invalid.", id.c_str(), static_cast<int>(type)));
}

Json SavedObject(IConfigurationProperty& property, const std::string& key) {
    std::string id;
    Check(ReadText([&](char* b, int32_t n, int32_t* o) { return property.GetId(b, n, o); }, id));
    ConfigurationValueType type = 0;
    Check(property.GetValueType(&type));
    // The HRESULT serves as a yes or no, and only S_OK means yes. SUCCEEDED would be the wrong
    // test, since it is true for S_FALSE as well.
    const bool encrypt = property.IsEncrypt() == S_OK;
    std::string value = ValueTextOf(property, type, id);
    // Must stay the same condition as in LoadElement, or a saved file could not be read back.
    // Without a key, a string that was loaded in enciphered form is written out unchanged rather
    // than enciphered a second time.
    if (encrypt && !value.empty() && !key.empty()) value = EncipherValue(value, key);
    std::string comment;
    Check(ReadText([&](char* b, int32_t n, int32_t* o) { return property.GetComment(b, n, o); }, comment));

    // The library's default object type sorts its keys, so the members come out alphabetically
    // whatever the order of these assignments.
    Json object = Json::object();
    object["comment"] = std::move(comment);
    object["encrypt"] = encrypt;
    object["id"] = std::move(id);
    // A constant is enough here because SaveFile passes over read-only properties before calling
    // this function.
    object["readOnly"] = false;
    object["value"] = std::move(value);
    object["valueType"] = NameOfValueType(type);
    return object;
}

// The reader's and serializer's own failures (syntax, text that is not
// UTF-8) end the operation with their message.
template <class Body>
HRESULT RunJson(Body&& body) {
    try {
        // Only the library's exceptions are translated; a ConfigurationException thrown inside the
        // body passes through with its own code and description.
        return body();
    } catch (const Json::exception& error) {
        ThrowInvalid(error.what());
    }
}

}  // namespace

JsonConfigurationLoader::JsonConfigurationLoader() : ConfigurationLoader("JsonConfigurationLoader") {}

HRESULT JsonConfigurationLoader::LoadFile(const std::string& path, IConfiguration& configuration,
                                          const std::string& key) {
    const std::string content = ReadConfigurationFile(path);
    return RunJson([&] {
        // The stream reader: strict JSON, a leading byte-order mark skipped,
        // text after the value not examined.
        std::istringstream stream(content);
        // Parsing finishes before any element is applied, so a syntax error leaves the
        // configuration unchanged.
        Json root;
        stream >> root;
        if (!root.is_array()) ThrowInvalid("Invalid configuration file format.");
        // Elements take effect one by one in file order: if the one at index 2 fails, those at 0
        // and 1 are already stored. The index serves the message for an element that has no
        // readable id.
        for (size_t index = 0; index < root.size(); ++index) LoadElement(root[index], index, configuration, key);
        return S_OK;
    });
}

HRESULT JsonConfigurationLoader::SaveFile(const std::string& path, IConfiguration& configuration,
                                          const std::string& key) {
    std::string text;
    // The returned code can be ignored: the body either returns S_OK or throws.
    RunJson([&] {
        Json root = Json::array();
        ComPtr<IConfigurationPropertyEnumerator> enumerator;
        Check(configuration.GetEnumerator(enumerator.Put()));
        for (;;) {
            // Declared inside the loop so that each round starts with an empty pointer and lets go
            // of the previous property.
            ComPtr<IConfigurationProperty> property;
            const HRESULT fetched = enumerator->Next(1, property.Put(), nullptr);
            Check(fetched);
            // A success code other than S_OK means that no further property was fetched, so the
            // pointer must not be used.
            if (fetched != S_OK) break;
            if (property->IsReadOnly() == S_OK) continue;
            root.push_back(SavedObject(*property, key));
        }
        // The whole text is made before the file is touched, so that text the
        // serializer refuses leaves the old file as it was.
        text = root.dump(2) + "\n";
        return S_OK;
    });
    // Reached only when every property was converted and serialized, as any failure before it
    // leaves by exception.
    ReplaceConfigurationFile(path, text);
    return S_OK;
}

}  // namespace quenna::config
