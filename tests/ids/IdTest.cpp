// One check over the ids of the four libraries: no two ids alike, every id
// written in their sources has a row, and each class table creates its own
// classes alone, each answering its own interfaces and refusing every other id.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "tests/ids/IdChecks.h"
#include "tests/ids/IdRows.h"

namespace corvane::test {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// ClassRow. Without it a failing case would show its parameter as raw bytes instead of the row's
// name.
void PrintTo(const ClassRow& row, std::ostream* out) { *out << row.name; }

}  // namespace corvane::test

namespace {

using namespace corvane::test;
using quenna::ComPtr;

// Compares each row with the later ones alone, so a pair is reported once and no row is held
// against itself. ADD_FAILURE does not end the test, so one run lists every clash.
TEST(Ids, NoTwoRowsShareAnId) {
    const std::vector<NamedId> ids = EveryId();
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            if (ids[i].id == ids[j].id) {
                ADD_FAILURE() << ids[i].name << " and " << ids[j].name << " share " << FormatGuid(ids[i].id);
            }
        }
    }
}

// An id without a row would escape every other check here.
TEST(Ids, EveryIdWrittenInTheLibrariesHasARow) {
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(nullptr, root) << "CORVANE_SOURCE_DIR is not set";
    const std::regex idText(R"(\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\})");
    // Guards against an empty pass: with a wrong root or a pattern that matches nothing, the loops
    // would check no id and the test would still succeed.
    bool foundAny = false;
    for (const char* folder : {"platform", "framework", "sdk", "model"}) {
        // This iterator throws when the folder does not exist, so a renamed library folder fails
        // the test instead of being skipped.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            // The text needs a name of its own because the regex iterators and their matches point
            // into it while the loop runs.
            const std::string content = text.str();
            for (auto match = std::sregex_iterator(content.begin(), content.end(), idText);
                 match != std::sregex_iterator(); ++match) {
                foundAny = true;
                const std::optional<GUID> id = ParseGuid(match->str());
                // Fatal, since the next check dereferences the optional. A missing row is only an
                // EXPECT, so the scan goes on and reports the others too.
                ASSERT_TRUE(id.has_value()) << match->str();
                EXPECT_NE("", NameOfId(*id)) << entry.path().string() << ": " << match->str()
                                             << " has no row in tests/ids/IdRows.cpp";
            }
        }
    }
    EXPECT_TRUE(foundAny) << "no id found below " << root;
}

class ClassTableRow : public ::testing::TestWithParam<ClassRow> {};

// Runs once for each class row and offers its class id to every export linked into this
// executable, those that must refuse it included.
TEST_P(ClassTableRow, IsMadeByItsOwnExportAloneAndAnswersItsInterfacesOnly) {
    const ClassRow& row = GetParam();
    for (const GUID* answer : row.answers) {
        EXPECT_NE("", NameOfId(*answer)) << FormatGuid(*answer) << " has no interface row";
    }
    for (const LinkedExport& library : LinkedExports()) {
        // An export may answer several libraries, so ownership is a search in its list. Where it
        // lists Library::Quenna alone, a QuennaQt row is not its own and must be refused.
        const bool own = std::find(library.libraries.begin(), library.libraries.end(), row.library) !=
                         library.libraries.end();
        ComPtr<IUnknown> object;
        const HRESULT result = library.create(*row.classId, IUnknown::Iid, object.PutVoid());
        // A refusal needs both the exact code and an out pointer left null; an export that fails
        // but still hands out an object does not pass.
        if (!own) {
            EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, result) << library.name;
            EXPECT_FALSE(object) << library.name;
            continue;
        }
        ASSERT_EQ(S_OK, result) << library.name;
        // Both checks are fatal because the object is handed on as a raw pointer next.
        ASSERT_TRUE(object) << library.name;
        ExpectToAnswerExactly(object.Get(), row.answers);
    }
}

// GoogleTest accepts only letters, digits and underscores in case names and needs them unique, so
// two row names must not become alike once CaseName has dropped the other characters.
INSTANTIATE_TEST_SUITE_P(Every, ClassTableRow, ::testing::ValuesIn(ClassRows()),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(ReservedClassIds, AreMadeByNoExport) {
    for (const ReservedClassRow& row : ReservedClassRows()) {
        for (const LinkedExport& library : LinkedExports()) {
            ComPtr<IUnknown> object;
            // Once a class table starts to create the class this fails, and the message says where
            // the row then belongs.
            EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, library.create(*row.classId, IUnknown::Iid, object.PutVoid()))
                << library.name << " makes " << row.name << ": move its row to ClassRows with what it answers";
        }
    }
}

}  // namespace
