/*
 * Checks how failures travel as exceptions and come out as result codes with a message, and how
 * the texts for them are formatted. Exceptions carry a code of their own or get one from their
 * type where RunGuarded catches them.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"

namespace {

TEST(QuennaException, KeepsMessageAndCodeThroughCopiesAndBases) {
    try {
        throw quenna::db::DatabaseException("Failed to open.", quenna::QUENNA_E_DB_CONNECTION);
    } catch (const quenna::QuennaException& error) {
        // Copies a DatabaseException into its base type, which cuts off the derived part, so the
        // message and code survive only if the base holds them.
        const quenna::QuennaException copy = error;
        EXPECT_STREQ("Failed to open.", copy.what());
        EXPECT_EQ(quenna::QUENNA_E_DB_CONNECTION, copy.GetResult());
    }
}

TEST(RunGuarded, TurnsEveryExceptionIntoAResultCode) {
    // The bodies are plain function pointers, so the lambdas capture nothing. Those that only
    // throw must spell out HRESULT, or their return type would be deduced as void. An allocation
    // failure is a standard exception too, yet must give E_OUTOFMEMORY and not the general E_FAIL.
    const struct {
        const char* name;
        HRESULT (*body)();
        HRESULT expected;
        const char* message;
    } cases[] = {
        {"plain result", [] { return S_FALSE; }, S_FALSE, ""},
        {"framework exception",
         []() -> HRESULT { throw quenna::config::ConfigurationException("bad", quenna::QUENNA_E_CONFIG_INVALID); },
         quenna::QUENNA_E_CONFIG_INVALID, "bad"},
        {"allocation failure", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, "std::bad_alloc"},
        {"standard exception", []() -> HRESULT { throw std::runtime_error("odd"); }, E_FAIL, "odd"},
        {"anything else", []() -> HRESULT { throw 42; }, E_FAIL, "unknown exception"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(c.expected, quenna::RunGuarded(c.body, &message)) << c.name;
        EXPECT_EQ(c.message, message) << c.name;
    }
}

TEST(FormatText, FormatsTextsOfAnyLength) {
    EXPECT_EQ("[0xA0030003] x", quenna::FormatText("[0x%08X] %s", static_cast<unsigned>(0xA0030003u), "x"));
    // The result is 5002 characters long, so a formatter that cut its text at a smaller fixed
    // buffer would fail here.
    const std::string longText(5000, 'z');
    EXPECT_EQ("<" + longText + ">", quenna::FormatText("<%s>", longText.c_str()));
    EXPECT_EQ("", quenna::FormatText("%s", ""));
}

}  // namespace
