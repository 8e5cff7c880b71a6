/*
 * Runs the same creation function in a test program where the Qt classes are available too. One
 * test creates an object for each class id in its list, and the other asks for a specific
 * interface of a class that does not depend on Qt.
 */
#include <gtest/gtest.h>

#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"

namespace {

TEST(QuennaQtExport, CreatesEveryClassOfItsTable) {
    // Holds the same fourteen class ids as the Quenna and QuennaQt rows of ClassRows in
    // tests/ids/IdRows.cpp, so a new class has to be entered in both places.
    const GUID* classIds[] = {
        &quenna::CLSID_ErrorInfo,          &quenna::CLSID_Configuration,     &quenna::CLSID_JsonConfigurationLoader,
        &quenna::CLSID_LogManager,         &quenna::CLSID_ConsoleLogSink,    &quenna::CLSID_FileLogSink,
        &quenna::CLSID_DebugLogSink,       &quenna::CLSID_CallbackLogSink,   &quenna::CLSID_QtSqliteDatabase,
        &quenna::CLSID_QtPgSqlDatabase,    &quenna::CLSID_QtMySqlDatabase,   &quenna::CLSID_QtHttpClient,
        &quenna::CLSID_QtFileOperation,    &quenna::CLSID_QtProcessOperation,
    };
    for (const GUID* classId : classIds) {
        quenna::ComPtr<IUnknown> object;
        EXPECT_EQ(S_OK, Quenna_CreateInstance(*classId, IUnknown::Iid, object.PutVoid())) << FormatGuid(*classId);
        EXPECT_TRUE(object) << FormatGuid(*classId);
    }
}

TEST(QuennaQtExport, AnswersTheQtFreeRowsToo) {
    quenna::ComPtr<quenna::IErrorInfo> info;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_ErrorInfo, quenna::IErrorInfo::Iid, info.PutVoid()));
    // S_FALSE is a success code as well, so the exact value is compared: a fresh object answers
    // the call but has no description yet.
    EXPECT_EQ(S_FALSE, info->HasDescription());
}

}  // namespace
