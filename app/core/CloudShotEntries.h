#pragma once

// What the controller reads from the cloud service's shot entries: the shot
// number, the thumbnail file name, the clip metadata of the status monitor's
// rows. Every text of an entry is outside input: numbers go through the one
// checked reader, names through a strict check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "sdk/element/AtomEntryInterfaces.h"

namespace Corvane {

// The longest memo the Metadata table keeps, in bytes.
inline constexpr size_t MemoLimit = 260;

// The item at index of a list of the cloud service as the interface T; null
// when there is none or it does not answer T.
template <class T>
quenna::ComPtr<T> ElementAt(SDK::IDataElementList* list, int32_t index) {
    quenna::ComPtr<T> item;
    if (list != nullptr) quenna::QueryInterfaceAs(list->GetItem(index), item.Put());
    return item;
}

// The shot number that the entry's title is (util::ReadShotNumber); -1 when
// there is no entry or the title is no shot number.
int32_t ShotNumberOfEntry(SDK::IShotEntryElement* entry);

// Whether text may stand as one file name in a folder of ours as it is:
// letters, digits, ".", "_" and "-" only, and neither "." nor "..".
bool IsPlainFileName(std::string_view text);

// The thumbnail file name of an entry: the global clip id of its clip, then
// "." and the extension of its icon's media type when it has one ("jpg",
// "bmp"), shortened as every file name (SafePathComponent) when that is
// longer than a name may be. Empty when the entry carries no clip id or one
// that is not a plain file name.
std::string ThumbnailFileNameOf(SDK::IShotEntryElement& entry);

// text cut to at most maxBytes bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string_view text, size_t maxBytes);

// The rate part of a clip's frame rate text (the text without its scanning
// letter): numerator and denominator, or false for a rate without a fixed pair.
bool FrameRateOf(std::string_view rate, uint32_t& numerator, int32_t& denominator);

// Fills a new metadata record (texts empty, numbers 0) from the entry's clip
// metadata: ShotID = shotId, ShotMark true unless the clip metadata says
// otherwise, then every column the entry has. False when the entry holds no
// clip.
bool FillMetadataFromEntry(SDK::IShotEntryElement& entry, Model::Repository::IProxyMetadata& record,
                           int64_t shotId);

}  // namespace Corvane
