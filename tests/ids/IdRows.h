#pragma once

// Every class id and interface id of the four libraries, one row each, and
// what each class answers. A new interface or class is covered by adding its
// row in IdRows.cpp; an object that a class hands out, in ObjectRows.cpp.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace corvane::test {

// Whose class table holds a row. Quenna's rows are the Qt-free classes, which
// Quenna.Qt answers too.
enum class Library { Quenna, QuennaQt, Sdk, Model };

struct InterfaceRow {
    const char* name;
    const GUID* iid;
};

// A row of a library's class table and the interfaces its objects answer
// besides IUnknown.
struct ClassRow {
    const char* name;
    Library library;
    const GUID* classId;
    std::vector<const GUID*> answers;
};

// A class id that is declared for callers but no class table creates yet.
struct ReservedClassRow {
    const char* name;
    const GUID* classId;
};

const std::vector<InterfaceRow>& InterfaceRows();
const std::vector<ClassRow>& ClassRows();
const std::vector<ReservedClassRow>& ReservedClassRows();

using CreateInstance = HRESULT (*)(const GUID& classId, const GUID& iid, void** out);

// An export linked into the test executable and the rows it answers.
struct LinkedExport {
    const char* name;
    CreateInstance create;
    std::vector<Library> libraries;
};

// Defined once per test executable, by what it links.
const std::vector<LinkedExport>& LinkedExports();

// The name of the row that holds id (interface or class), or "".
std::string NameOfId(const GUID& id);

// Names a test case after a row name: letters and digits only.
std::string CaseName(const std::string& rowName);

}  // namespace corvane::test
