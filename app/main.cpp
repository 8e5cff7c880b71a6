#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"

int main() {
    quenna::ComPtr<quenna::IErrorInfo> errorInfo;
    const HRESULT result = Quenna_CreateInstance(quenna::CLSID_ErrorInfo, quenna::IErrorInfo::Iid, errorInfo.PutVoid());
    return SUCCEEDED(result) ? 0 : 1;
}
