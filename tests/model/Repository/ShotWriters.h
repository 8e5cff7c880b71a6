#pragma once

// Shots registered through the proxy repository as the download services do
// it: each shot with its clip metadata and four clips, one save per record,
// by several threads on one file. Shared by the repository tests and the
// repository benchmarks; it uses gtest nowhere.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"

namespace corvane::test {

constexpr int ClipsPerShot = 4;
// The shot, its metadata and its clips.
constexpr int RowsPerShot = 2 + ClipsPerShot;

// The values of shot number n and its clips.
struct ShotRow {
    std::string name;
    std::string globalClipId;
    std::string assetPath;
    std::string memo;
};

inline ShotRow ShotRowOf(int number) {
    const std::string text = std::to_string(100000 + number);
    return {"https://service.example/Shots/" + text, "urn:clip:" + text, "shots/" + text,
            "Registered by a writer, shot " + text};
}

inline std::string ClipNameOf(const ShotRow& shot, int clip) { return shot.name + "/Clips/" + std::to_string(clip); }

// What one writer's calls came to. A writer stops at its first failed call.
struct WriterOutcome {
    HRESULT failure = S_OK;
    std::string failedCall;
    int shotsSaved = 0;
    std::chrono::steady_clock::duration longestCall{};

    // Runs one call, keeps its time and, when it fails, its code; true on success.
    template <class Call>
    bool Run(const char* what, Call&& call) {
        const auto start = std::chrono::steady_clock::now();
        const HRESULT result = call();
        longestCall = std::max(longestCall, std::chrono::steady_clock::now() - start);
        if (SUCCEEDED(result)) return true;
        failure = result;
        failedCall = what;
        return false;
    }
};

// Saves shots first .. first + count - 1 with their metadata and clips.
inline void RegisterShots(Corvane::Model::Repository::IProxyRepository* repository, int first, int count,
                          WriterOutcome& outcome) {
    using namespace Corvane::Model;
    using namespace Corvane::Model::Repository;
    using quenna::ComPtr;
    static constexpr DateTimeOffset created{2021, 5, 1, 12, 0, 0, 0};
    for (int n = first; n < first + count; ++n) {
        const ShotRow row = ShotRowOf(n);
        ComPtr<IProxyShotData> shot;
        if (!outcome.Run("CreateDataAs", [&] {
                return repository->CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
            })) {
            return;
        }
        shot->SetName(row.name.c_str());
        shot->SetCreateDateAndTime(&created);
        shot->SetDuration(1800 + n);
        shot->SetGlobalClipID(row.globalClipId.c_str());
        shot->SetAssetPath(row.assetPath.c_str());
        shot->SetStatus(ShotStatus::Requested);
        if (!outcome.Run("SaveShot", [&] { return repository->SaveShot(shot.Get()); })) return;

        ComPtr<IProxyMetadata> metadata;
        if (!outcome.Run("CreateDataAs", [&] {
                return repository->CreateDataAs(ProxyMetadataType, IProxyMetadata::Iid, metadata.PutVoid());
            })) {
            return;
        }
        metadata->SetClipName(row.name.c_str());
        metadata->SetMemo(row.memo.c_str());
        metadata->SetSceneNumber(static_cast<uint32_t>(n));
        if (!outcome.Run("SaveMetadata", [&] { return repository->SaveMetadata(shot->GetId(), metadata.Get()); })) {
            return;
        }

        for (int c = 0; c < ClipsPerShot; ++c) {
            ComPtr<IProxyClipData> clip;
            if (!outcome.Run("CreateDataAs", [&] {
                    return repository->CreateDataAs(ProxyClipType, IProxyClipData::Iid, clip.PutVoid());
                })) {
                return;
            }
            const std::string name = ClipNameOf(row, c);
            clip->SetShotID(shot->GetId());
            clip->SetName(name.c_str());
            clip->SetcIndex(c);
            clip->SetGlobalClipID(row.globalClipId.c_str());
            clip->SetDuration(450);
            clip->SetContentSize(int64_t{1} << 30);
            clip->SetAssetPath(name.c_str());
            if (!outcome.Run("SaveClip", [&] { return repository->SaveClip(clip.Get()); })) return;
        }
        ++outcome.shotsSaved;
    }
}

// A proxy repository bound to a database object of its own and opened on
// the file at path; null when either step failed (outcome says which).
inline quenna::ComPtr<Corvane::Model::Repository::IProxyRepository> OpenProxyRepository(const std::string& path,
                                                                                        WriterOutcome& outcome) {
    using Corvane::Model::Repository::IProxyRepository;
    quenna::ComPtr<quenna::db::IDatabase> database;
    quenna::ComPtr<IProxyRepository> repository;
    const auto createDatabase = [&] {
        return Quenna_CreateInstance(quenna::CLSID_QtSqliteDatabase, quenna::db::IDatabase::Iid, database.PutVoid());
    };
    const auto createRepository = [&] {
        return CorvaneModel_CreateInstance(Corvane::Model::CLSID_ProxyRepository, IProxyRepository::Iid,
                                           repository.PutVoid());
    };
    const auto open = [&] {
        repository->SetDatabase(database.Get());
        return repository->Open(nullptr, path.c_str(), nullptr, nullptr);
    };
    const bool opened = outcome.Run("creating the database", createDatabase) &&
                        outcome.Run("creating the repository", createRepository) && outcome.Run("Open", open);
    return opened ? repository : nullptr;
}

// How a group of writer threads reaches the file.
struct WritersSetup {
    const char* name;
    int threads;
    int shotsPerThread;
    // One repository object for every thread, or one per thread (each with a
    // database object of its own).
    bool sharedRepository;
    // Each thread's saves in one transaction of its own, or each save on its own.
    bool transactionPerThread;
};

// Runs the writers on the file at path, whose tables exist; thread t saves
// shots t * shotsPerThread onwards. The outcomes are in thread order.
inline std::vector<WriterOutcome> RunWriters(const std::string& path, const WritersSetup& setup) {
    using Corvane::Model::Repository::IProxyRepository;
    std::vector<WriterOutcome> outcomes(static_cast<size_t>(setup.threads));
    WriterOutcome sharedOpen;
    const quenna::ComPtr<IProxyRepository> shared =
        setup.sharedRepository ? OpenProxyRepository(path, sharedOpen) : nullptr;
    if (setup.sharedRepository && !shared) {
        std::fill(outcomes.begin(), outcomes.end(), sharedOpen);
        return outcomes;
    }
    const auto write = [&](int thread) {
        WriterOutcome& outcome = outcomes[static_cast<size_t>(thread)];
        const quenna::ComPtr<IProxyRepository> repository = shared ? shared : OpenProxyRepository(path, outcome);
        if (!repository) return;
        if (setup.transactionPerThread &&
            !outcome.Run("BeginTransaction", [&] { return repository->BeginTransaction(); })) {
            return;
        }
        RegisterShots(repository.Get(), thread * setup.shotsPerThread, setup.shotsPerThread, outcome);
        if (!setup.transactionPerThread) return;
        if (FAILED(outcome.failure)) {
            repository->RollbackTransaction();
            return;
        }
        outcome.Run("CommitTransaction", [&] { return repository->CommitTransaction(); });
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < setup.threads; ++t) threads.emplace_back(write, t);
    for (std::thread& thread : threads) thread.join();
    return outcomes;
}

}  // namespace corvane::test
