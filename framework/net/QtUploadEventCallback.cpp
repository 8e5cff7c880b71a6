/*
 * Lets Qt read an upload body straight from a listener, which is asked for its total on opening
 * and for bytes on each read.
 */
#include "framework/net/QtUploadEventCallback.h"

#include <algorithm>
#include <limits>

namespace quenna::net {

QtUploadEventCallback::QtUploadEventCallback(IHttpUploadEventListener* listener, QObject* parent)
    : QIODevice(parent), listener_(listener) {}

bool QtUploadEventCallback::open(OpenMode mode) {
    // Only plain ReadOnly is accepted; even ReadOnly combined with Unbuffered fails.
    if (mode != ReadOnly || listener_ == nullptr) return false;
    uint32_t total = 0;
    totalSize_ = SUCCEEDED(listener_->ReadData(nullptr, 0, nullptr, &total)) ? total : 0;
    return QIODevice::open(mode);
}

qint64 QtUploadEventCallback::readData(char* data, qint64 maxSize) {
    // The listener reports lengths in 32 bits, so a larger request is cut to 4294967295 bytes.
    const qint64 asked = std::min<qint64>(maxSize, std::numeric_limits<uint32_t>::max());
    uint32_t read = 0;
    uint32_t total = 0;
    if (FAILED(listener_->ReadData(data, asked, &read, &total))) return -1;
    return std::min<qint64>(read, asked);
}

qint64 QtUploadEventCallback::readLineData(char*, qint64) { return -1; }

qint64 QtUploadEventCallback::writeData(const char*, qint64) { return -1; }

}  // namespace quenna::net
