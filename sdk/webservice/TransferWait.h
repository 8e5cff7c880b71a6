#pragma once

// How the blocking operations of the web service wait for the file
// transfers they start: until the transfer's state is final, with no time
// limit of their own (the transfers end on their own time-outs), then they
// stop the transfer, which joins its threads.

#include <cstdint>

#include "sdk/transfer/IFileDownloader.h"
#include "sdk/transfer/IFileUploader.h"

namespace Corvane::SDK {

// What a download that was stopped or never started is reported as.
constexpr const char* IncompleteDownload = "The download ended before the file was complete.";

// The final state of a started download, after Stop.
int32_t AwaitDownload(IFileDownloader& downloader);
// The final state of a started upload, after Stop.
int32_t AwaitUpload(IFileUploader& uploader);

// Only Completed is success. Raises, with E_FAIL, the transfer's own error
// description when it Failed, and `incomplete` when it ended otherwise
// (stopped, or never started).
void RaiseUnlessCompleted(IFileDownloader& downloader, int32_t state, const char* incomplete);
void RaiseUnlessCompleted(IFileUploader& uploader, int32_t state, const char* incomplete);

}  // namespace Corvane::SDK
