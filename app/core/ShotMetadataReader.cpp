#include "app/core/ShotMetadataReader.h"

namespace Corvane {
namespace {

void Assign(std::string& field, const char* text) { field = text != nullptr ? text : ""; }

// The record keeps a few numbers with another signedness than the view's field.
template <class Field, class Value>
void Assign(Field& field, Value value) {
    field = static_cast<Field>(value);
}

}  // namespace

void ReadShotMetadata(Model::Repository::IProxyMetadata& record, ShotMetadata& metadata) {
#define CORVANE_READ_SHOT_METADATA_FIELD(field, type, column) Assign(metadata.field, record.Get##column());
    CORVANE_SHOT_METADATA_FIELDS(CORVANE_READ_SHOT_METADATA_FIELD)
#undef CORVANE_READ_SHOT_METADATA_FIELD
}

}  // namespace Corvane
