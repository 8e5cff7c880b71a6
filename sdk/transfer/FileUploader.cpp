/*
 * Sends one local file as a POST on a thread of its own and keeps state, progress and the last
 * error for callers to poll. StartUpload launches RunUpload, which turns whatever SendFile returns
 * or raises into a final state. The HTTP client's progress reports come back through
 * UploadListener to OnProgress, whose answer is also the way a stop request reaches the transfer.
 * Where both locks are needed, controlMutex_ is taken before stateMutex_, and the thread is joined
 * without stateMutex_, because its last step takes that lock.
 */
#include "sdk/transfer/FileUploader.h"

#include <utility>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ErrorInfo.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "sdk/element/SplitString.h"
#include "sdk/webservice/ServiceConnection.h"

namespace Corvane::SDK {

using quenna::ComPtr;
using quenna::FormatText;
using quenna::net::NetworkException;

namespace {

constexpr const char* ErrorSource = "FileUploader::StartUpload";

// What the HTTP client holds during an upload. Were that the uploader itself,
// its last reference could go on the client's network thread, whose
// destructor would then wait for the transfer thread that waits for that
// very thread.
class UploadListener final : public quenna::Implements<quenna::net::IHttpUploadEventListener> {
public:
    explicit UploadListener(quenna::net::IHttpUploadEventListener& uploader) : uploader_(uploader) {}

    HRESULT ReadData(void* buffer, int64_t maxLength, uint32_t* bytesRead, uint32_t* totalSize) override {
        return uploader_.ReadData(buffer, maxLength, bytesRead, totalSize);
    }
    // The answer must go back unchanged: a 1 from the uploader is what makes the client end the
    // transfer.
    HRESULT OnProgress(int64_t sentBytes, int64_t totalBytes) override {
        return uploader_.OnProgress(sentBytes, totalBytes);
    }

private:
    // Outlives every upload: the uploader joins its thread before it goes.
    quenna::net::IHttpUploadEventListener& uploader_;
};

// The file name goes into the form's part header as a quoted string: only
// printable ASCII without blank, and without the quote and the backslash,
// which the service would read as the end of the name or an escape.
void CheckFileName(const std::string& localFile) {
    const std::vector<std::string> parts = SplitString(localFile, "/");
    // back() below is undefined on an empty vector, so this check has to come first.
    if (parts.empty()) {
        throw NetworkException("The local path names no file.", quenna::QUENNA_E_FILE_OPERATION);
    }
    for (const char c : parts.back()) {
        // The cast gives 0 to 255 whether or not char is signed: a UTF-8 byte 0xC3 reads as 195,
        // above 0x7E, and is refused. A blank (0x20) and DEL (0x7F) fall just outside the range
        // and get the same message.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E) {
            throw NetworkException("Files with double-byte characters in the file name cannot be uploaded.",
                                   quenna::QUENNA_E_FILE_OPERATION);
        }
        if (c == '"' || c == '\\') {
            throw NetworkException("Files with '\"' or '\\' in the file name cannot be uploaded.",
                                   quenna::QUENNA_E_FILE_OPERATION);
        }
    }
}

}  // namespace

FileUploader::FileUploader(ComPtr<WebService> webService) : webService_(std::move(webService)) {}

// The transfer thread works on a plain this pointer, so it must have ended before the members go;
// destroying a joinable std::thread would also terminate the program.
FileUploader::~FileUploader() {
    std::lock_guard<std::mutex> control(controlMutex_);
    JoinAfterStop();
}

int32_t FileUploader::GetState() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_;
}

FileUploadProgress FileUploader::GetProgress() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return progress_;
}

HRESULT FileUploader::GetErrorInfo(quenna::IErrorInfo** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_ == FileUploadNone || state_ == FileUploadRunning) return quenna::QUENNA_E_WRONG_STATE;
    if (state_ != FileUploadFailed || !error_) return S_FALSE;
    return error_.CopyTo(out);
}

HRESULT FileUploader::StartUpload(const char* path, bool absoluteUrl, const char* localFile) {
    if (path == nullptr || localFile == nullptr) return E_POINTER;
    if (*path == '\0' || *localFile == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        std::lock_guard<std::mutex> control(controlMutex_);
        if (GetState() == FileUploadRunning) return S_FALSE;
        // The thread of an upload that has ended.
        if (thread_.joinable()) thread_.join();
        {
            // Set before the thread exists. Set afterwards, Running could overwrite the final
            // state of an upload that failed at once, and each later start would return S_FALSE.
            std::lock_guard<std::mutex> lock(stateMutex_);
            error_.Reset();
            state_ = FileUploadRunning;
        }
        // Cleared only after the old thread is joined; a flag left over from an earlier Stop would
        // end the new upload at its first progress report.
        stopRequested_ = false;
        try {
            // The strings are copied because the caller's pointers need not outlive this call.
            thread_ = std::thread([this, path = std::string(path), absoluteUrl, localFile = std::string(localFile)] {
                RunUpload(path, absoluteUrl, localFile);
            });
        } catch (...) {
            // No thread runs to leave Running, so the state is put back here; otherwise no further
            // start would be accepted.
            std::lock_guard<std::mutex> lock(stateMutex_);
            state_ = FileUploadNone;
            throw;
        }
        return S_OK;
    });
}

HRESULT FileUploader::Stop() {
    std::lock_guard<std::mutex> control(controlMutex_);
    // An upload that ended by itself still has a thread to join, so the first Stop after it gives
    // S_OK and leaves the final state as it is; a second Stop gives S_FALSE.
    if (!thread_.joinable()) return S_FALSE;
    JoinAfterStop();
    return S_OK;
}

// The caller holds controlMutex_. The flag is read only in OnProgress, so the join lasts until the
// client next reports progress or the upload ends by itself.
void FileUploader::JoinAfterStop() {
    if (!thread_.joinable()) return;
    stopRequested_ = true;
    thread_.join();
}

HRESULT FileUploader::ReadData(void*, int64_t, uint32_t*, uint32_t*) { return E_UNEXPECTED; }

HRESULT FileUploader::OnProgress(int64_t sentBytes, int64_t totalBytes) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    progress_.sentBytes = sentBytes;
    progress_.totalBytes = totalBytes;
    // Skips a division by zero while the total is unknown. With 512 of 2048 bytes sent, percent
    // becomes 25.
    if (totalBytes > 0) {
        progress_.percent =
            static_cast<float>(static_cast<double>(sentBytes) * 100.0 / static_cast<double>(totalBytes));
    }
    return stopRequested_ ? 1 : 0;
}

// The transfer thread.
void FileUploader::RunUpload(const std::string& path, bool absoluteUrl, const std::string& localFile) {
    std::string failure;
    const HRESULT result = quenna::RunGuarded([&] { return SendFile(path, absoluteUrl, localFile); }, &failure);
    ComPtr<quenna::ErrorInfo> info;
    if (FAILED(result)) {
        // Built before stateMutex_ is taken, to keep outside calls out of the lock. A path without
        // a file name gives "[0xA0010106] The local path names no file."
        info = quenna::MakeObject<quenna::ErrorInfo>();
        info->SetSource(ErrorSource);
        info->SetDescription(FormatText("[0x%08X] %s", static_cast<uint32_t>(result), failure.c_str()).c_str());
    }
    // Error and state change under one lock, so a getter that sees Failed also finds the error
    // object. The result decides, not the stop flag: an upload that finishes before the client
    // learns of the stop is Completed.
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (FAILED(result)) {
        error_ = ComPtr<quenna::IErrorInfo>(info.Get());
        state_ = FileUploadFailed;
    } else {
        // 1: the client ended the transfer because Stop asked it to.
        state_ = result == 1 ? FileUploadStopped : FileUploadCompleted;
    }
}

HRESULT FileUploader::SendFile(const std::string& path, bool absoluteUrl, const std::string& localFile) {
    // Comes first, so that a bad name fails before any request is built.
    CheckFileName(localFile);
    const ServiceConnection connection = webService_->Connect();
    ComPtr<quenna::net::IHttpRequest> request;
    HRESULT result = connection.CreateRequest(quenna::net::HttpMethodPost, path, absoluteUrl, request.Put());
    if (SUCCEEDED(result)) result = request->AddFile(localFile.c_str());
    if (FAILED(result)) throw NetworkException("Failed to create HTTP request.", result);

    const auto listener = quenna::MakeObject<UploadListener>(*this);
    HttpExchange exchange;
    exchange.result = connection.Client()->Upload(request.Get(), listener.Get(), exchange.response.Put());
    if (!exchange.response) {
        // A success code without a response still has to end as a failure, hence E_FAIL in its
        // place.
        throw NetworkException("Failed to send HTTP request. : 0 ", FAILED(exchange.result) ? exchange.result : E_FAIL);
    }
    if (FAILED(exchange.result)) ServiceConnection::RaiseSendFailure(exchange);
    // FAILED(1) is false, so a stop needs its own check, ahead of the status check, which would
    // otherwise judge a transfer that was cut short.
    if (exchange.result == 1) return 1;
    if (!IsSuccessResponse(exchange.response.Get())) ServiceConnection::RaiseStatusFailure(exchange.response.Get());
    return S_OK;
}

}  // namespace Corvane::SDK
