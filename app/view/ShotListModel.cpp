#include "app/view/ShotListModel.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <algorithm>

#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

constexpr int kThumbnailColumn = 0;
constexpr int kPublishColumn = 1;
constexpr int kStatusColumn = 2;
constexpr int kProgressColumn = 3;
constexpr int kThumbnailSize = 50;
constexpr int64_t kPlaceholderShotId = -999;

// QString::asprintf writes a decimal point whatever the user's locale.
bool ShowsDownload(const ShotInfo& shot) { return shot.progress >= 0.0f && shot.status == ShotStatus::Downloading; }

std::string ProgressText(const ShotInfo& shot) {
    if (!ShowsDownload(shot)) {
        return {};
    }
    return QString::asprintf("%d/%d : %.2f%%", shot.downloadedClips, shot.totalClips,
                             static_cast<double>(shot.progress) * 100.0)
        .toStdString();
}

std::string SpeedText(const ShotInfo& shot) {
    if (!ShowsDownload(shot)) {
        return {};
    }
    return shot.speed < 0 ? "--- Mbps" : QString::asprintf("%.1f Mbps", shot.speed / 1048576.0).toStdString();
}

std::string RemainingTimeText(const ShotInfo& shot) {
    if (!ShowsDownload(shot)) {
        return {};
    }
    if (shot.remainTime < 0) {
        return "--:--:--";
    }
    const int32_t seconds = shot.remainTime;
    return QString::asprintf("%02d:%02d:%02d", std::min(seconds / 3600, 99), (seconds / 60) % 60, seconds % 60)
        .toStdString();
}

std::string DeviceText(const ShotMetadata& metadata) {
    return metadata.deviceManufacturer + "_" + metadata.deviceModelName + "_" + metadata.deviceSerialNumber;
}

// The rate as a number, then "p" for progressive or "i" for interlaced scanning.
std::string FrameRateText(const ShotMetadata& metadata) {
    if (metadata.frameRateDenominator < 1) {
        return {};
    }
    const std::string number =
        metadata.frameRateDenominator == 1
            ? std::to_string(metadata.frameRateNumerator)
            : QString::asprintf("%.2f", static_cast<double>(static_cast<float>(metadata.frameRateNumerator) /
                                                            static_cast<float>(metadata.frameRateDenominator)))
                  .toStdString();
    return number + (metadata.scanningMethod == 0 ? "p" : "i");
}

std::string FlagText(bool flag) { return flag ? "true" : "false"; }
std::string NumberText(int32_t number) { return number == 0 ? std::string() : std::to_string(number); }

using TextOf = std::string (*)(const ShotInfo&);
using NumberOf = double (*)(const ShotInfo&);

// One column: its header text id (context "StatusMonitorPanel"), the text it
// shows and, for a column that sorts by number, that number. A text column
// sorts by its text.
struct Column {
    const char* headerId;
    TextOf text;
    NumberOf number;
};

#define CORVANE_TEXT(expression) [](const ShotInfo& shot) -> std::string { return expression; }
#define CORVANE_NUMBER(expression) [](const ShotInfo& shot) -> double { return expression; }

const Column kColumns[ShotListModel::kColumnCount] = {
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"ShotListColumn.Status", nullptr, CORVANE_NUMBER(static_cast<double>(shot.status))},
    {"ShotListColumn.Progress", ProgressText,
     CORVANE_NUMBER(shot.status == ShotStatus::Downloaded ? 0.0 : shot.progress)},
    {"ShotListColumn.DownloadSpeed", SpeedText,
     CORVANE_NUMBER(shot.status == ShotStatus::Downloaded ? 0.0 : shot.speed)},
    {"ShotListColumn.LeftTime", RemainingTimeText, CORVANE_NUMBER(shot.remainTime)},
    {"ShotListColumn.Updated", CORVANE_TEXT(shot.uploadDate), nullptr},
    {"ShotListColumn.CreateDate", CORVANE_TEXT(shot.metadata.createDate), nullptr},
    {"ShotListColumn.Media", CORVANE_TEXT(shot.metadata.media), nullptr},
    {"ShotListColumn.Author", CORVANE_TEXT(shot.metadata.author), nullptr},
    {"ShotListColumn.Device", CORVANE_TEXT(DeviceText(shot.metadata)), nullptr},
    {"ShotListColumn.ShotMark", CORVANE_TEXT(FlagText(shot.metadata.isShotMark)),
     CORVANE_NUMBER(shot.metadata.isShotMark)},
    {"ShotListColumn.Duration", CORVANE_TEXT(shot.metadata.duration), nullptr},
    {"ShotListColumn.StartTC", CORVANE_TEXT(shot.metadata.startTC), nullptr},
    {"ShotListColumn.FrameRate", CORVANE_TEXT(FrameRateText(shot.metadata)), nullptr},
    {"ShotListColumn.DropFrame", CORVANE_TEXT(FlagText(shot.metadata.isDropFrame)),
     CORVANE_NUMBER(shot.metadata.isDropFrame)},
    {"ShotListColumn.AspectRatio", CORVANE_TEXT(shot.metadata.aspectRatio), nullptr},
    {"ShotListColumn.UserClipName", CORVANE_TEXT(shot.metadata.userClipName), nullptr},
    {"ShotListColumn.StreamURL", CORVANE_TEXT(shot.metadata.streamURL), nullptr},
    {"ShotListColumn.Video", CORVANE_TEXT(shot.metadata.videoCodec), nullptr},
    {"ShotListColumn.ClipName", CORVANE_TEXT(shot.metadata.clipName), nullptr},
    {"ShotListColumn.GlobalClipID", CORVANE_TEXT(shot.globalClipID), nullptr},
    {"ShotListColumn.Creator", CORVANE_TEXT(shot.metadata.creator), nullptr},
    {"ShotListColumn.Shooter", CORVANE_TEXT(shot.metadata.shooter), nullptr},
    {"ShotListColumn.Place", CORVANE_TEXT(shot.metadata.place), nullptr},
    {"ShotListColumn.Latitude", CORVANE_TEXT(shot.metadata.latitude), nullptr},
    {"ShotListColumn.Longitude", CORVANE_TEXT(shot.metadata.longitude), nullptr},
    {"ShotListColumn.Altitude", CORVANE_TEXT(shot.metadata.altitude), nullptr},
    {"ShotListColumn.ProgramName", CORVANE_TEXT(shot.metadata.programName), nullptr},
    {"ShotListColumn.SceneNum", CORVANE_TEXT(NumberText(shot.metadata.sceneNum)),
     CORVANE_NUMBER(shot.metadata.sceneNum)},
    {"ShotListColumn.TakeNum", CORVANE_TEXT(NumberText(shot.metadata.takeNum)), CORVANE_NUMBER(shot.metadata.takeNum)},
    {"ShotListColumn.Reporter", CORVANE_TEXT(shot.metadata.reporter), nullptr},
    {"ShotListColumn.Purpose", CORVANE_TEXT(shot.metadata.purpose), nullptr},
    {"ShotListColumn.Target", CORVANE_TEXT(shot.metadata.target), nullptr},
    {"ShotListColumn.ProxyFormat", CORVANE_TEXT(shot.metadata.proxyFormat), nullptr},
    {"ShotListColumn.ProxyBitRate", CORVANE_TEXT(shot.metadata.proxyBitRate), nullptr},
    {"ShotListColumn.Memo", CORVANE_TEXT(shot.metadata.memo), nullptr},
};

#undef CORVANE_TEXT
#undef CORVANE_NUMBER

constexpr int kDeviceColumn = 10;
constexpr int kShotMarkColumn = 11;
constexpr int kDropFrameColumn = 15;

bool IsColumn(int column) { return column >= 0 && column < ShotListModel::kColumnCount; }

int StatusIconIndex(ShotStatus status) {
    switch (status) {
        case ShotStatus::Requested:
            return 1;
        case ShotStatus::Downloading:
            return 2;
        case ShotStatus::Downloaded:
            return 3;
        case ShotStatus::Suspended:
            return 4;
        case ShotStatus::Error:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

ShotListModel::ShotListModel(QObject* parent)
    : QAbstractTableModel(parent),
      statusIcons_{QPixmap(QStringLiteral(":/Resource/Image/Status_Normal.png")),
                   QPixmap(QStringLiteral(":/Resource/Image/Status_Requested.png")),
                   QPixmap(QStringLiteral(":/Resource/Image/Status_Downloading.png")),
                   QPixmap(QStringLiteral(":/Resource/Image/Status_Downloaded.png")),
                   QPixmap(QStringLiteral(":/Resource/Image/Status_Suspended.png")),
                   QPixmap(QStringLiteral(":/Resource/Image/Status_Error.png"))},
      unpublishedMark_(QPixmap(QStringLiteral(":/Resource/Image/Incomplete.png"))
                           .scaled(10, 10, Qt::KeepAspectRatio, Qt::SmoothTransformation)) {}

int ShotListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ShotListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

bool ShotListModel::IsPlaceholder(const ShotInfo& shot) { return shot.shotID == kPlaceholderShotId; }

std::string ShotListModel::ColumnText(const ShotInfo& shot, int column) {
    if (!IsColumn(column) || kColumns[column].text == nullptr) {
        return {};
    }
    if (IsPlaceholder(shot) && (column == kDeviceColumn || column == kShotMarkColumn || column == kDropFrameColumn)) {
        return {};
    }
    return kColumns[column].text(shot);
}

bool ShotListModel::LessInColumn(int column, const ShotInfo& a, const ShotInfo& b) {
    if (column < kStatusColumn || !IsColumn(column)) {
        return false;
    }
    const Column& key = kColumns[column];
    if (key.number != nullptr) {
        return key.number(a) < key.number(b);
    }
    // std::string compares as unsigned bytes: a prefix comes first.
    return key.text(a) < key.text(b);
}

QVariant ShotListModel::Decoration(const ShotInfo& shot, int column) const {
    if (IsPlaceholder(shot)) {
        return {};
    }
    switch (column) {
        case kThumbnailColumn:
            return LoadPixmap(shot.thumbnailPath, kThumbnailSize, kThumbnailSize);
        case kPublishColumn:
            return shot.isPublished ? QPixmap() : unpublishedMark_;
        case kStatusColumn:
            return statusIcons_[static_cast<size_t>(StatusIconIndex(shot.status))];
        default:
            return {};
    }
}

QVariant ShotListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ShotInfo& shot = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::TextAlignmentRole:
            return column <= kProgressColumn && column != kPublishColumn
                       ? static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter)
                       : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DisplayRole:
            if (column <= kStatusColumn) {
                return {};
            }
            return QString::fromStdString(ColumnText(shot, column));
        case Qt::ToolTipRole: {
            if (column <= kStatusColumn) {
                return {};
            }
            // A tooltip that looks like markup would be rendered as rich
            // text; the service's texts must show as they are.
            const QString text = QString::fromStdString(ColumnText(shot, column));
            return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
        }
        case Qt::DecorationRole:
            return Decoration(shot, column);
        default:
            return {};
    }
}

QVariant ShotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    if (section < kStatusColumn || !IsColumn(section)) {
        return QString();
    }
    QString text = QCoreApplication::translate("StatusMonitorPanel", kColumns[section].headerId);
    if (sortMarkColumn_ == section) {
        if (sortMarkOrder_ == 1) {
            text += QCoreApplication::translate("StatusMonitorPanel", "ShotListColumn.Ascending");
        } else if (sortMarkOrder_ == 2) {
            text += QCoreApplication::translate("StatusMonitorPanel", "ShotListColumn.Descending");
        }
    }
    return text;
}

Qt::ItemFlags ShotListModel::flags(const QModelIndex& index) const {
    if (index.isValid() && checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) &&
        IsPlaceholder(rows_[static_cast<size_t>(index.row())])) {
        return Qt::ItemIsEnabled;
    }
    return QAbstractTableModel::flags(index);
}

void ShotListModel::AppendRow(const ShotInfo& shot) { SetRows({shot}); }

void ShotListModel::SetRows(const std::vector<ShotInfo>& shots) {
    if (shots.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(shots.size()) - 1);
    rows_.insert(rows_.end(), shots.begin(), shots.end());
    endInsertRows();
}

void ShotListModel::ClearRows() {
    if (rows_.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
}

void ShotListModel::RefreshRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {});
}

void ShotListModel::SetSortIndicator(int column, int order) {
    sortMarkColumn_ = column;
    sortMarkOrder_ = order;
}

}  // namespace Corvane
