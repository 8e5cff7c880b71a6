#pragma once

#include <QIODevice>

#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"

namespace quenna::net {

// A sequential, read-only device over an upload listener: reading pulls
// bytes through the listener's ReadData. Opening asks the listener for the
// total size once; a listener that cannot tell leaves the size unknown (0).
class QtUploadEventCallback final : public QIODevice {
public:
    explicit QtUploadEventCallback(IHttpUploadEventListener* listener, QObject* parent = nullptr);

    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return totalSize_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 readLineData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    ComPtr<IHttpUploadEventListener> listener_;
    qint64 totalSize_ = 0;
};

}  // namespace quenna::net
