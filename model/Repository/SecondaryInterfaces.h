/*
 * Declares an interface for each of the three repositories and for each record kind they create,
 * together with the type codes that select a record kind. A caller passes a code to the
 * repository's CreateData or CreateDataAs and works with the result through the slots of
 * IRepositoryData.
 */
#pragma once

// The sequence, high-resolution and downloader repositories: their tables
// are created, but no operation of the system reads or writes them. Their
// records carry no properties; only GetType tells them apart.

#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

// Adds an identifier and no slots, so its vtable layout is that of IRepository.
struct ISequenceRepository : IRepository {
    static constexpr GUID Iid = MakeGuid("{6689E43C-9EDE-4B51-8F02-6B5DC89B1665}");

protected:
    // Protected and non-virtual: a caller cannot delete through the interface and has to release
    // its reference, and the destructor takes no vtable slot.
    ~ISequenceRepository() = default;
};

struct IHiResRepository : IRepository {
    static constexpr GUID Iid = MakeGuid("{FE9DA65E-6FD8-47D1-B640-4DB4901871CF}");

protected:
    ~IHiResRepository() = default;
};

// Nine operations reserved after those of IRepository; each answers E_NOTIMPL.
struct IDownloaderRepository : IRepository {
    static constexpr GUID Iid = MakeGuid("{5D085956-18FB-4BAF-84B6-76434A58D86D}");

    // The declaration order fixes the slot numbers. Adding, removing or moving one of the nine
    // shifts those behind it for callers built against the old layout.
    virtual HRESULT Placeholder1() = 0;
    virtual HRESULT Placeholder2() = 0;
    virtual HRESULT Placeholder3() = 0;
    virtual HRESULT Placeholder4() = 0;
    virtual HRESULT Placeholder5() = 0;
    virtual HRESULT Placeholder6() = 0;
    virtual HRESULT Placeholder7() = 0;
    virtual HRESULT Placeholder8() = 0;
    virtual HRESULT Placeholder9() = 0;

protected:
    ~IDownloaderRepository() = default;
};

// Each use defines a record interface with its own Iid and no slots beyond those of
// IRepositoryData.
#define CORVANE_EMPTY_RECORD_INTERFACE(Name, iid)  \
    struct Name : IRepositoryData {                \
        static constexpr GUID Iid = MakeGuid(iid); \
                                                   \
    protected:                                     \
        ~Name() = default;                         \
    };

CORVANE_EMPTY_RECORD_INTERFACE(ISequenceData, "{77F8B64C-7928-4187-9781-68686271E2D7}")
CORVANE_EMPTY_RECORD_INTERFACE(ISequenceVideoTrackData, "{30E8AC71-B70A-46B5-9084-B5A037508184}")
CORVANE_EMPTY_RECORD_INTERFACE(ISequenceVideoItemData, "{E8CB962D-5807-48AE-93F5-443512D753C6}")
CORVANE_EMPTY_RECORD_INTERFACE(ISequenceAudioTrackData, "{9818FF76-7CA4-4195-97F4-C1697A30EB56}")
CORVANE_EMPTY_RECORD_INTERFACE(ISequenceAudioItemData, "{8056BA0F-CBCE-42AA-9FAD-C49013DEC6A4}")
CORVANE_EMPTY_RECORD_INTERFACE(IRequestData, "{55BF3B5B-C794-4A08-AA7C-3F8A4B7141B8}")
CORVANE_EMPTY_RECORD_INTERFACE(IHiResMediaData, "{C6E58DBE-2107-4C4E-B5E9-82DDD254BDD4}")
CORVANE_EMPTY_RECORD_INTERFACE(IHiResShotData, "{6C308258-5BF2-4C42-80B5-7F973C63D04D}")
CORVANE_EMPTY_RECORD_INTERFACE(IHiResMetadata, "{7EEC500A-06AF-4B0F-B4F9-8AB6C991D279}")
CORVANE_EMPTY_RECORD_INTERFACE(IHiResClipData, "{A60A111D-8AB5-4087-8954-207346CAFBC6}")
CORVANE_EMPTY_RECORD_INTERFACE(IDownloadData, "{61325894-812D-445B-961C-3763AE447664}")

#undef CORVANE_EMPTY_RECORD_INTERFACE

// Record type codes of the three repositories.
constexpr int32_t SequenceDataType = 5;
// Codes 5 to 10 belong to the sequence repository, and no code is used twice across the three.
constexpr int32_t SequenceVideoTrackDataType = 6;
constexpr int32_t SequenceVideoItemDataType = 7;
constexpr int32_t SequenceAudioTrackDataType = 8;
constexpr int32_t SequenceAudioItemDataType = 9;
constexpr int32_t RequestDataType = 10;
// Codes 11 to 14 belong to the high-resolution repository.
constexpr int32_t HiResMediaDataType = 11;
constexpr int32_t HiResShotDataType = 12;
constexpr int32_t HiResMetadataType = 13;
constexpr int32_t HiResClipDataType = 14;
// The downloader repository creates this one kind.
constexpr int32_t DownloadDataType = 15;

}  // namespace Corvane::Model::Repository
