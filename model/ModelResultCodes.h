#pragma once

// The model library's own failure codes: 0xA101nnnn. The framework's codes
// are in framework/object/ResultCodes.h, the standard ones in platform/WinTypes.h.

#include "platform/WinTypes.h"

namespace Corvane::Model {

// Free physical memory below the configured lower limit: a clip download waits.
constexpr HRESULT CORVANE_E_MEMORY_LOW = MakeResult(0xA1010003u);
// A shot, clip or download shot that is not stored; the clip chain names a
// clip that is not there; the ffmpeg program is missing.
constexpr HRESULT CORVANE_E_NOT_FOUND = MakeResult(0xA1010100u);
// A repository without a database or outside a transaction; a service in the wrong state.
constexpr HRESULT CORVANE_E_WRONG_STATE = MakeResult(0xA1010101u);
// A service or task thread has not ended within the stop's time-out; the caller asks again.
constexpr HRESULT CORVANE_E_STOP_TIMEOUT = MakeResult(0xA1010105u);
// The shot of a clip download is suspended (between the download manager and its clip tasks).
constexpr HRESULT CORVANE_E_SHOT_SUSPENDED = MakeResult(0xA1010106u);
// No server URL, or the cloud service refused the network settings or the login.
constexpr HRESULT CORVANE_E_LOGIN_FAILED = MakeResult(0xA1010108u);
// Settings that a service cannot work with.
constexpr HRESULT CORVANE_E_INVALID_SETTINGS = MakeResult(0xA1010109u);
// The download directory is missing.
constexpr HRESULT CORVANE_E_NO_DOWNLOAD_DIRECTORY = MakeResult(0xA101010Au);
// Not enough free space on the drive of a download.
constexpr HRESULT CORVANE_E_DOWNLOAD_DISK_FULL = MakeResult(0xA101010Bu);
// Not enough free space on the drive of a transcode.
constexpr HRESULT CORVANE_E_TRANSCODE_DISK_FULL = MakeResult(0xA101010Cu);
// ffmpeg found no space left on the drive of a combine.
constexpr HRESULT CORVANE_E_COMBINE_DISK_FULL = MakeResult(0xA101010Du);
// ffmpeg's failures, by the text of its error line.
constexpr HRESULT CORVANE_E_FFMPEG_INVALID_DATA = MakeResult(0xA101010Eu);
constexpr HRESULT CORVANE_E_FFMPEG_INVALID_ARGUMENT = MakeResult(0xA101010Fu);
// A folder or file of the services could not be created; ffmpeg's "Device not configured".
constexpr HRESULT CORVANE_E_CANNOT_CREATE = MakeResult(0xA1010110u);
constexpr HRESULT CORVANE_E_FFMPEG_INPUT_NOT_OPENED = MakeResult(0xA1010111u);
constexpr HRESULT CORVANE_E_FFMPEG_PERMISSION_DENIED = MakeResult(0xA1010112u);
// Any other error line of ffmpeg, or an ffmpeg that failed without a word
// (an exit code other than 0, or killed by a signal).
constexpr HRESULT CORVANE_E_FFMPEG_FAILED = MakeResult(0xA1010113u);
// The cloud service gives no answer at all (refused, timed out, not found,
// untrusted): said once when it begins; the work goes on by itself once it answers.
constexpr HRESULT CORVANE_E_SERVICE_UNREACHABLE = MakeResult(0xA1010120u);

}  // namespace Corvane::Model
