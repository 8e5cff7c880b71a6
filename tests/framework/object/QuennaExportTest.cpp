/*
 * Calls the exported creation function directly and checks its result codes, its out pointer and
 * the count of live objects. A table of class and interface pairs covers success, an interface the
 * class lacks and an unknown class, and a null out pointer is tried at the end. Further tests
 * follow a created object from its IUnknown to its own interface, and show that the library linked
 * here refuses the Qt class ids.
 */
#include <gtest/gtest.h>

#include "framework/Quenna.h"
#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"
#include "tests/framework/object/TestInterfaces.h"

namespace {

using quenna::ComPtr;

constexpr GUID UnknownClass = MakeGuid("{12345678-1234-1234-1234-123456789ABC}");

TEST(QuennaExport, AnswersByTheTable) {
    const struct {
        const char* name;
        const GUID* classId;
        const GUID* iid;
        HRESULT expected;
    } cases[] = {
        {"known class, IUnknown", &quenna::CLSID_ErrorInfo, &IUnknown::Iid, S_OK},
        {"known class, own interface", &quenna::CLSID_ErrorInfo, &quenna::IErrorInfo::Iid, S_OK},
        {"known class, foreign interface", &quenna::CLSID_ErrorInfo, &objecttest::IUnused::Iid, E_NOINTERFACE},
        {"unknown class", &UnknownClass, &IUnknown::Iid, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, so an object leaked by one row is reported under that row's
        // name and does not upset the next.
        const int32_t liveBefore = quenna::LiveObjectCount();
        // Starts as a non-null junk value; with nullptr here, the check after E_NOINTERFACE would
        // pass even if the function never touched the pointer.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.expected, Quenna_CreateInstance(*c.classId, *c.iid, &out)) << c.name;
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(nullptr, out) << c.name;
            // One reference, owned by the caller.
            EXPECT_EQ(0u, static_cast<IUnknown*>(out)->Release()) << c.name;
        } else if (c.expected == E_NOINTERFACE) {
            // Only the E_NOINTERFACE row demands a cleared pointer. For an unknown class the test
            // checks the result code alone and leaves the value of out open.
            EXPECT_EQ(nullptr, out) << c.name;
        }
        EXPECT_EQ(liveBefore, quenna::LiveObjectCount()) << c.name;
    }
    EXPECT_EQ(E_POINTER, Quenna_CreateInstance(quenna::CLSID_ErrorInfo, IUnknown::Iid, nullptr));
}

TEST(QuennaExport, InnerUnknownLeadsToTheInterface) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_ErrorInfo, IUnknown::Iid, unknown.PutVoid()));
    ComPtr<quenna::IErrorInfo> info;
    // As queries the same object for its other interface, so unknown and info each hold one
    // reference from here on.
    ASSERT_EQ(S_OK, unknown.As(info));
    EXPECT_EQ(3u, info->AddRef());  // the two held references and this one
    EXPECT_EQ(2u, info->Release());
}

TEST(QuennaExport, QtFreeLibraryHasNoQtClasses) {
    const GUID* qtClasses[] = {&quenna::CLSID_QtSqliteDatabase, &quenna::CLSID_QtPgSqlDatabase,
                               &quenna::CLSID_QtMySqlDatabase,  &quenna::CLSID_QtHttpClient,
                               &quenna::CLSID_QtFileOperation,  &quenna::CLSID_QtProcessOperation};
    for (const GUID* classId : qtClasses) {
        void* out = nullptr;
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Quenna_CreateInstance(*classId, IUnknown::Iid, &out))
            << FormatGuid(*classId);
    }
}

}  // namespace
