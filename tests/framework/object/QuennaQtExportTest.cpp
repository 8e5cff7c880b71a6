#include <gtest/gtest.h>

#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"

namespace {

TEST(QuennaQtExport, AnswersTheQtFreeRowsToo) {
    quenna::ComPtr<quenna::IErrorInfo> info;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_ErrorInfo, quenna::IErrorInfo::Iid, info.PutVoid()));
    EXPECT_EQ(S_FALSE, info->HasDescription());
}

}  // namespace
