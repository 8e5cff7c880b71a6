#pragma once

// The sequence, high-resolution and downloader repositories: they create
// their tables when opened and make their (property-less) records.

#include "model/Repository/Repository.h"
#include "model/Repository/SecondaryInterfaces.h"

namespace Corvane::Model::Repository {

class SequenceRepository final : public RepositoryOf<ISequenceRepository> {
public:
    static constexpr int32_t TypeCode = 2;

    SequenceRepository() : RepositoryOf(TypeCode) {}

protected:
    // Management, Sequence, VideoTrack, VideoItem, AudioTrack, AudioItem, Request.
    HRESULT CreateTables(quenna::db::IDatabase* database) override;
    // Record types 5 to 10.
    quenna::ComPtr<IRepositoryData> CreateRecord(int32_t type) override;
};

class HiResRepository final : public RepositoryOf<IHiResRepository> {
public:
    static constexpr int32_t TypeCode = 3;

    HiResRepository() : RepositoryOf(TypeCode) {}

protected:
    // Management, Media, Shot, Metadata, Clip: not the proxy tables of the
    // same names, so the two repositories cannot share a file.
    HRESULT CreateTables(quenna::db::IDatabase* database) override;
    // Record types 11 to 14.
    quenna::ComPtr<IRepositoryData> CreateRecord(int32_t type) override;
};

class DownloaderRepository final : public RepositoryOf<IDownloaderRepository> {
public:
    static constexpr int32_t TypeCode = 4;

    DownloaderRepository() : RepositoryOf(TypeCode) {}

    HRESULT Placeholder1() override { return E_NOTIMPL; }
    HRESULT Placeholder2() override { return E_NOTIMPL; }
    HRESULT Placeholder3() override { return E_NOTIMPL; }
    HRESULT Placeholder4() override { return E_NOTIMPL; }
    HRESULT Placeholder5() override { return E_NOTIMPL; }
    HRESULT Placeholder6() override { return E_NOTIMPL; }
    HRESULT Placeholder7() override { return E_NOTIMPL; }
    HRESULT Placeholder8() override { return E_NOTIMPL; }
    HRESULT Placeholder9() override { return E_NOTIMPL; }

protected:
    // Management, Downloaddata.
    HRESULT CreateTables(quenna::db::IDatabase* database) override;
    // Record type 15.
    quenna::ComPtr<IRepositoryData> CreateRecord(int32_t type) override;
};

}  // namespace Corvane::Model::Repository
