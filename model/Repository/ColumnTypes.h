#pragma once

// The value kinds of record properties, and what a record's getter and
// setter of each kind take and return.

#include <cstdint>
#include <string>

#include "model/Repository/DateTimeOffset.h"

namespace Corvane::Model::Repository {

// Shot.Status, and DownloadShot.Status where it holds the combine state
// (there 1 means combine requested). The repository stores the numbers
// without interpreting them.
enum class ShotStatus : int32_t {
    None = 0,
    Requested = 1,
    Downloading = 2,
    Downloaded = 3,
    Combining = 4,
    Combined = 5,
    Error = 6,
};

// Clip.Status.
enum class ClipStatus : int32_t {
    NotDownloaded = 0,
    Downloading = 1,
    Downloaded = 2,
};

// DownloadShot.TranscodeStatus.
enum class TranscodeStatus : int32_t {
    None = 0,
    Requested = 1,
    Transcoding = 2,
    Transcoded = 3,
};

enum class ColumnKind {
    Int64,
    Text,
    DateTime,
    Bool,
    Int32,
    UInt32,
    ShotStatus,
    ClipStatus,
    TranscodeStatus,
};

// How a row reader takes a column from a query result. It mostly follows the
// kind, but flags are read as integers (one as a bool) and unsigned numbers
// are stored as text.
enum class ColumnRead {
    Int64,
    Int32,
    Bool,
    Text,
    DateTime,
    UnsignedText,
};

// Stored: the property's value type. Get/Set: what a record interface's
// getter returns and its setter takes.
template <class T>
struct PlainColumnValue {
    using Stored = T;
    using Get = T;
    using Set = T;
};

template <ColumnKind Kind>
struct ColumnValue;
template <>
struct ColumnValue<ColumnKind::Int64> : PlainColumnValue<int64_t> {};
template <>
struct ColumnValue<ColumnKind::Bool> : PlainColumnValue<bool> {};
template <>
struct ColumnValue<ColumnKind::Int32> : PlainColumnValue<int32_t> {};
template <>
struct ColumnValue<ColumnKind::UInt32> : PlainColumnValue<uint32_t> {};
template <>
struct ColumnValue<ColumnKind::ShotStatus> : PlainColumnValue<ShotStatus> {};
template <>
struct ColumnValue<ColumnKind::ClipStatus> : PlainColumnValue<ClipStatus> {};
template <>
struct ColumnValue<ColumnKind::TranscodeStatus> : PlainColumnValue<TranscodeStatus> {};
// The getter lends the record's own text; the setter copies the caller's.
template <>
struct ColumnValue<ColumnKind::Text> {
    using Stored = std::string;
    using Get = const char*;
    using Set = const char*;
};
template <>
struct ColumnValue<ColumnKind::DateTime> {
    using Stored = DateTimeOffset;
    using Get = DateTimeOffset;
    using Set = const DateTimeOffset*;
};

}  // namespace Corvane::Model::Repository
