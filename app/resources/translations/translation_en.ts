<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>AppSettingPanel</name>
    <message>
        <source>AllDataDelete</source>
        <translation>All Clear</translation>
    </message>
    <message>
        <source>AllDataDeleteConfirmMsg</source>
        <translation>Delete all data except the setting information and exit the application.
Is it OK?</translation>
    </message>
    <message>
        <source>ApplicationInfoBlankErrorMsg</source>
        <translation>Application infomation is Empty.
Please Check Text Box.</translation>
    </message>
    <message>
        <source>ApplicationInfoSettingDateErrorMsg</source>
        <translation>The start date is set later than the end date.</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>AutoTranscode</source>
        <translation>Transcode shot after download</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>ClipConnect</source>
        <translation>Combine clips after download</translation>
    </message>
    <message>
        <source>ClipSetting</source>
        <translation>Clip Setting</translation>
    </message>
    <message>
        <source>DBClearErrorMsg</source>
        <translation>Failed to clear the database.</translation>
    </message>
    <message>
        <source>DatabaseClear</source>
        <translation>All DB Clear</translation>
    </message>
    <message>
        <source>DatabaseClear2</source>
        <translation>Period DB Clear</translation>
    </message>
    <message>
        <source>DatabaseClearConfirmMsg1</source>
        <translation>Delete all the data in the database.
Is it OK?</translation>
    </message>
    <message>
        <source>DatabaseClearConfirmMsg2</source>
        <translation>Deletes the specified range of data in the database.
Is it OK?</translation>
    </message>
    <message>
        <source>DoAutoDownload</source>
        <translation>Auto Download :Term(CreateDate) -&gt;</translation>
    </message>
    <message>
        <source>DownloadEndDate</source>
        <translation>End Date</translation>
    </message>
    <message>
        <source>DownloadFolder</source>
        <translation>Download Folder</translation>
    </message>
    <message>
        <source>DownloadRunningApplyErrorMsg</source>
        <translation>Cannot be set because the download is in progress.
Please stop the download and then set it again.</translation>
    </message>
    <message>
        <source>DownloadRunningDataDeleteErrorMsg</source>
        <translation>It cannot be deleted because the download is in progress.
Please stop the download and try again.</translation>
    </message>
    <message>
        <source>DownloadStartDate</source>
        <translation>Start Date</translation>
    </message>
    <message>
        <source>FileName</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>FolderSelect</source>
        <translation>Folder selection</translation>
    </message>
    <message>
        <source>FolderStructure</source>
        <translation>Folder Structure</translation>
    </message>
    <message>
        <source>FolderStructure.Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>FolderStructure.CreateDate</source>
        <translation>Create Date</translation>
    </message>
    <message>
        <source>FolderStructure.DeviceModelName</source>
        <translation>Device Model Name</translation>
    </message>
    <message>
        <source>FolderStructure.None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>GetGPS</source>
        <translation>Get Location</translation>
    </message>
    <message>
        <source>MonitoringInterval</source>
        <translation>Monitoring Interval</translation>
    </message>
    <message>
        <source>NotAutoDownload</source>
        <translation>Not Auto Download</translation>
    </message>
    <message>
        <source>ProxyAutoDownload</source>
        <translation>Auto Download Setting</translation>
    </message>
    <message>
        <source>ProxyFileName</source>
        <translation>Clip Name Setting after Combine/Transcode</translation>
    </message>
    <message>
        <source>SpecifiedName</source>
        <translation>Specified Name</translation>
    </message>
    <message>
        <source>SpecifiedNameInvalidErrorMsg</source>
        <translation>The input character in Specified Name is invalid.
Please Check Text Box.</translation>
    </message>
    <message>
        <source>ThreadNumber</source>
        <translation>Parallel Downloads</translation>
    </message>
    <message>
        <source>UnitSec</source>
        <translation>sec</translation>
    </message>
    <message>
        <source>UnsetEndDateErrorMsg</source>
        <translation>The end date is not set.</translation>
    </message>
    <message>
        <source>UnsetStartDateErrorMsg</source>
        <translation>The start date is not set.</translation>
    </message>
    <message>
        <source>UserClipName</source>
        <translation>User Clip Name</translation>
    </message>
</context>
<context>
    <name>Common</name>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>ConfigurationErrorMsg</source>
        <translation>The settings could not be read or saved.
Please check the configuration files.</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Don't show again</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>DownloadMonitorPanel</name>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ApplicationInfoSettingDateErrorMsg</source>
        <translation>The start date is set later than the end date.</translation>
    </message>
    <message>
        <source>Combine</source>
        <translation>Combine</translation>
    </message>
    <message>
        <source>ContextMenu.EditMetadata</source>
        <translation>Edit metadata</translation>
    </message>
    <message>
        <source>ContextMenu.OpenFolder</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>DownloadRunningDataDeleteErrorMsg</source>
        <translation>It cannot be deleted because the download is in progress.
Please stop the download and try again.</translation>
    </message>
    <message>
        <source>Filtering</source>
        <translation>Filtering</translation>
    </message>
    <message>
        <source>FROM</source>
        <translation>FROM</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>ShotListColumn.Altitude</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>ShotListColumn.AspectRatio</source>
        <translation>AspectRatio</translation>
    </message>
    <message>
        <source>ShotListColumn.Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>ShotListColumn.ClipName</source>
        <translation>ClipName</translation>
    </message>
    <message>
        <source>ShotListColumn.CreateDate</source>
        <translation>CreateDate</translation>
    </message>
    <message>
        <source>ShotListColumn.Creator</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>ShotListColumn.Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>ShotListColumn.DropFrame</source>
        <translation>DropFrame</translation>
    </message>
    <message>
        <source>ShotListColumn.Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>ShotListColumn.FrameRate</source>
        <translation>FrameRate</translation>
    </message>
    <message>
        <source>ShotListColumn.GlobalClipID</source>
        <translation>GlobalClipID</translation>
    </message>
    <message>
        <source>ShotListColumn.Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>ShotListColumn.Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>ShotListColumn.Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>ShotListColumn.Memo</source>
        <translation>Memo</translation>
    </message>
    <message>
        <source>ShotListColumn.Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>ShotListColumn.ProgramName</source>
        <translation>Program name</translation>
    </message>
    <message>
        <source>ShotListColumn.ProxyBitRate</source>
        <translation>ProxyBitRate</translation>
    </message>
    <message>
        <source>ShotListColumn.ProxyFormat</source>
        <translation>ProxyFormat</translation>
    </message>
    <message>
        <source>ShotListColumn.Purpose</source>
        <translation>Purpose</translation>
    </message>
    <message>
        <source>ShotListColumn.Reporter</source>
        <translation>Reporter</translation>
    </message>
    <message>
        <source>ShotListColumn.SceneNum</source>
        <translation>Scene No.</translation>
    </message>
    <message>
        <source>ShotListColumn.Shooter</source>
        <translation>Shooter</translation>
    </message>
    <message>
        <source>ShotListColumn.ShotMark</source>
        <translation>ShotMark</translation>
    </message>
    <message>
        <source>ShotListColumn.StartTC</source>
        <translation>StartTC</translation>
    </message>
    <message>
        <source>ShotListColumn.Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>ShotListColumn.StoryID</source>
        <translation>StoryID</translation>
    </message>
    <message>
        <source>ShotListColumn.StreamURL</source>
        <translation>StreamURL</translation>
    </message>
    <message>
        <source>ShotListColumn.TakeNum</source>
        <translation>Take No.</translation>
    </message>
    <message>
        <source>ShotListColumn.Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>ShotListColumn.Updated</source>
        <translation>UploadDate</translation>
    </message>
    <message>
        <source>ShotListColumn.UserClipName</source>
        <translation>UserClipName</translation>
    </message>
    <message>
        <source>ShotListColumn.Video</source>
        <translation>VideoCodec</translation>
    </message>
    <message>
        <source>ShotStatus</source>
        <translation>Shot status</translation>
    </message>
    <message>
        <source>ShotStatus.Combined</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>ShotStatus.Combining</source>
        <translation>Combining</translation>
    </message>
    <message>
        <source>ShotStatus.Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>ShotStatus.None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>ShotStatus.Requested</source>
        <translation>Requested</translation>
    </message>
    <message>
        <source>ShotStatus.Suspended</source>
        <translation>Suspended</translation>
    </message>
    <message>
        <source>ShotStatus.Transcoded</source>
        <translation>Transcoded</translation>
    </message>
    <message>
        <source>SortOrder</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>SortOrder.Duration.Ascending</source>
        <translation>Duration(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.Duration.Descending</source>
        <translation>Duration(descending)</translation>
    </message>
    <message>
        <source>SortOrder.StartTC.Ascending</source>
        <translation>StartTimecode(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.StartTC.Descending</source>
        <translation>StartTimecode(descending)</translation>
    </message>
    <message>
        <source>SortOrder.Upload.Ascending</source>
        <translation>Upload(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.Upload.Descending</source>
        <translation>Upload(descending)</translation>
    </message>
    <message>
        <source>SortOrder.UserClipName.Ascending</source>
        <translation>UserClipName(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.UserClipName.Descending</source>
        <translation>UserClipName(descending)</translation>
    </message>
    <message>
        <source>Storage:</source>
        <translation>Storage:</translation>
    </message>
    <message>
        <source>TO</source>
        <translation>TO</translation>
    </message>
    <message>
        <source>ToolTip.ClipCombine</source>
        <translation>Combines the selected shots.</translation>
    </message>
    <message>
        <source>TotalShots</source>
        <translation>Total shots</translation>
    </message>
    <message>
        <source>Transcode</source>
        <translation>Transcode</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>UploadDate</source>
        <translation>UploadDate</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>～</source>
        <translation>～</translation>
    </message>
</context>
<context>
    <name>LogPanel</name>
    <message>
        <source>AutoScroll</source>
        <translation>Auto scroll</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear Log</translation>
    </message>
    <message>
        <source>LogListColumn.Content</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>LogListColumn.Number</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>LogListColumn.Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>LogListColumn.Timestamp</source>
        <translation>Timestamp</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open Log Folder</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>AutoDownloadAppSettingErrorMsg</source>
        <translation>Download location not found.
Please check your application settings.</translation>
    </message>
    <message>
        <source>AutoDownloadInvalidDirErrorMsg</source>
        <translation>Please check the existence of the destination folder and access rights.</translation>
    </message>
    <message>
        <source>AutoDownloadNetworkSettingErrorMsg</source>
        <translation>Network connection failed.
Please check your network or network settings.</translation>
    </message>
    <message>
        <source>AutoDownloadOutOfMemoryWarningMsg</source>
        <translation>Download cannot start.
Allocate free space of the specified size or more in the physical memory.
Regulation size:</translation>
    </message>
    <message>
        <source>AutoDownloadPeriod</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>AutoDownloadStartErrorMsg</source>
        <translation>Failed to start the download.
Check the application settings and network settings.</translation>
    </message>
    <message>
        <source>AutoDownloadState</source>
        <translation>Auto Download</translation>
    </message>
    <message>
        <source>CorvaneDatabaseErrorMsg</source>
        <translation>The download was paused due to a database error.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegDeviceNotConfigureErrorMsg</source>
        <translation>There is a problem with the output destination.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegImpossibleToOpenErrorMsg</source>
        <translation>Original file does not exist or cannot be opened.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegInvalidArgumentErrorMsg</source>
        <translation>The output path contains invalid characters.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegInvalidDataErrorMsg</source>
        <translation>The original file is broken.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegPermissionDeniedErrorMsg</source>
        <translation>No permission for file.</translation>
    </message>
    <message>
        <source>CorvaneFFmpegUnexpectedErrorMsg</source>
        <translation>An unexpected error has occurred.</translation>
    </message>
    <message>
        <source>CorvaneNetworkErrorMsg</source>
        <translation>The download was paused due to a network error.
Please check your network or network settings.</translation>
    </message>
    <message>
        <source>CorvaneSaveDirErrorMsg</source>
        <translation>Destination folder not found.
Please check your application settings.</translation>
    </message>
    <message>
        <source>CorvaneStorageLessCombineErrorMsg</source>
        <translation>The Combine was failed due to insufficient space on the save destination drive.</translation>
    </message>
    <message>
        <source>CorvaneStorageLessErrorMsg</source>
        <translation>The download was paused due to insufficient space on the save destination drive.</translation>
    </message>
    <message>
        <source>CorvaneStorageLessTransCodeErrorMsg</source>
        <translation>The Conversion was failed due to insufficient space on the save destination drive.</translation>
    </message>
    <message>
        <source>DownloadFolder</source>
        <translation>Download Folder</translation>
    </message>
    <message>
        <source>DownloadRunningCloseErrorMsg</source>
        <translation>It cannot be closed because the download is in progress.
Please stop the download and try again.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>from</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>PanelTitle.ApplicationSetting</source>
        <translation>Application Setting</translation>
    </message>
    <message>
        <source>PanelTitle.DownloadedList</source>
        <translation>Downloaded list</translation>
    </message>
    <message>
        <source>PanelTitle.Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>PanelTitle.NetworkSetting</source>
        <translation>Network Setting</translation>
    </message>
    <message>
        <source>PanelTitle.StatusMonitor</source>
        <translation>Status Monitor</translation>
    </message>
    <message>
        <source>PanelTitle.SupportInfo</source>
        <translation>Support Info</translation>
    </message>
    <message>
        <source>ServerURL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>StopCombineAndTranscodeConfirmMsg</source>
        <translation>Are you sure you want to abort the join or conversion process that is in progress?</translation>
    </message>
    <message>
        <source>To</source>
        <translation>to</translation>
    </message>
    <message>
        <source>TopMost</source>
        <translation>Foreground display</translation>
    </message>
    <message>
        <source>UserID</source>
        <translation>User ID</translation>
    </message>
</context>
<context>
    <name>MetaDataEditDialog</name>
    <message>
        <source>Message.MetadataInputError</source>
        <translation>There is a place where an invalid value is entered.</translation>
    </message>
    <message>
        <source>Message.MetadataInputNone</source>
        <translation>Enter your metadata settings.</translation>
    </message>
    <message>
        <source>Message.MetadataLoadError</source>
        <translation>Failed to get shot metadata.</translation>
    </message>
    <message>
        <source>Message.MetadataSaveError</source>
        <translation>Failed to set shot metadata.</translation>
    </message>
    <message>
        <source>Message.MetadataUpdateConfirm</source>
        <translation>Update the metadata.
Is it OK?</translation>
    </message>
    <message>
        <source>Metadata.Altitude</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>Metadata.Creator</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>Metadata.Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Metadata.Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Metadata.Object</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Metadata.PlaceName</source>
        <translation>Place name</translation>
    </message>
    <message>
        <source>Metadata.ProgramName</source>
        <translation>Program name</translation>
    </message>
    <message>
        <source>Metadata.Purpose</source>
        <translation>Purpose</translation>
    </message>
    <message>
        <source>Metadata.Reporter</source>
        <translation>Reporter</translation>
    </message>
    <message>
        <source>Metadata.SceneNo</source>
        <translation>Scene No.</translation>
    </message>
    <message>
        <source>Metadata.Shooter</source>
        <translation>Shooter</translation>
    </message>
    <message>
        <source>Metadata.TakeNo</source>
        <translation>Take No.</translation>
    </message>
    <message>
        <source>Metadata.UserClipName</source>
        <translation>User clip name</translation>
    </message>
    <message>
        <source>WindowTitle</source>
        <translation>Edit metadata</translation>
    </message>
</context>
<context>
    <name>NetworkSettingPanel</name>
    <message>
        <source>AccountBlankErrorMsg</source>
        <translation>Account infomation is Empty.
Please Check Text Box.</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>DownloadRunningApplyErrorMsg</source>
        <translation>Cannot be set because the download is in progress. 
Please stop the download and then set it again.</translation>
    </message>
    <message>
        <source>FTP URL</source>
        <translation>FTP URL</translation>
    </message>
    <message>
        <source>LoginErrorMsg</source>
        <translation>Failed to login.
Check the URL, user ID and password.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>ProxyPassword</source>
        <translation>Proxy Password</translation>
    </message>
    <message>
        <source>ProxyURL</source>
        <translation>Proxy URL</translation>
    </message>
    <message>
        <source>ProxyUserID</source>
        <translation>Proxy User ID</translation>
    </message>
    <message>
        <source>ServerURL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>ShotListUpdatingErrorMsg</source>
        <translation>Cannot be set because the display shot list is being updated.
Check the completion of the update on the &quot;Status Monitor&quot;.</translation>
    </message>
    <message>
        <source>UseProxyServer</source>
        <translation>Use Proxy Server</translation>
    </message>
    <message>
        <source>UseSystemProxy</source>
        <translation>Use default proxy</translation>
    </message>
    <message>
        <source>UserID</source>
        <translation>User ID</translation>
    </message>
</context>
<context>
    <name>StatusMonitorPanel</name>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ApplicationInfoSettingDateErrorMsg</source>
        <translation>The start date is set later than the end date.</translation>
    </message>
    <message>
        <source>AutoDownloadAppSettingErrorMsg</source>
        <translation>Download location not found.
Please check your application settings.</translation>
    </message>
    <message>
        <source>AutoDownloadInvalidDirErrorMsg</source>
        <translation>Please check the existence of the destination folder and access rights.</translation>
    </message>
    <message>
        <source>AutoDownloadNetworkSettingErrorMsg</source>
        <translation>Network connection failed.
Please check your network or network settings.</translation>
    </message>
    <message>
        <source>CannotOpenDirectoryErrorMsg</source>
        <translation>Folders that have not started downloading cannot be opened.</translation>
    </message>
    <message>
        <source>ContextMenu.EditMetadata</source>
        <translation>Edit metadata</translation>
    </message>
    <message>
        <source>ContextMenu.OpenFolder</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>DisplayShotRange</source>
        <translation>Display shot range</translation>
    </message>
    <message>
        <source>Filtering</source>
        <translation>Filtering</translation>
    </message>
    <message>
        <source>ForceDownloadConfirmMsg</source>
        <translation>If the selected shot is an error clip, it will be downloaded again.</translation>
    </message>
    <message>
        <source>FROM</source>
        <translation>FROM</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>ShotListColumn.Altitude</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>ShotListColumn.Ascending</source>
        <translation> ▲</translation>
    </message>
    <message>
        <source>ShotListColumn.AspectRatio</source>
        <translation>AspectRatio</translation>
    </message>
    <message>
        <source>ShotListColumn.Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>ShotListColumn.ClipName</source>
        <translation>ClipName</translation>
    </message>
    <message>
        <source>ShotListColumn.CreateDate</source>
        <translation>CreateDate</translation>
    </message>
    <message>
        <source>ShotListColumn.Creator</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>ShotListColumn.Descending</source>
        <translation> ▼</translation>
    </message>
    <message>
        <source>ShotListColumn.Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>ShotListColumn.DownloadSpeed</source>
        <translation>DownloadSpeed</translation>
    </message>
    <message>
        <source>ShotListColumn.DropFrame</source>
        <translation>DropFrame</translation>
    </message>
    <message>
        <source>ShotListColumn.Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>ShotListColumn.FrameRate</source>
        <translation>FrameRate</translation>
    </message>
    <message>
        <source>ShotListColumn.GlobalClipID</source>
        <translation>GlobalClipID</translation>
    </message>
    <message>
        <source>ShotListColumn.Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>ShotListColumn.LeftTime</source>
        <translation>EndTime</translation>
    </message>
    <message>
        <source>ShotListColumn.Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>ShotListColumn.Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>ShotListColumn.Memo</source>
        <translation>Memo</translation>
    </message>
    <message>
        <source>ShotListColumn.Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>ShotListColumn.ProgramName</source>
        <translation>Program name</translation>
    </message>
    <message>
        <source>ShotListColumn.Progress</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>ShotListColumn.ProxyBitRate</source>
        <translation>ProxyBitRate</translation>
    </message>
    <message>
        <source>ShotListColumn.ProxyFormat</source>
        <translation>ProxyFormat</translation>
    </message>
    <message>
        <source>ShotListColumn.Purpose</source>
        <translation>Purpose</translation>
    </message>
    <message>
        <source>ShotListColumn.Reporter</source>
        <translation>Reporter</translation>
    </message>
    <message>
        <source>ShotListColumn.SceneNum</source>
        <translation>Scene No.</translation>
    </message>
    <message>
        <source>ShotListColumn.Shooter</source>
        <translation>Shooter</translation>
    </message>
    <message>
        <source>ShotListColumn.ShotMark</source>
        <translation>ShotMark</translation>
    </message>
    <message>
        <source>ShotListColumn.StartTC</source>
        <translation>StartTC</translation>
    </message>
    <message>
        <source>ShotListColumn.Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>ShotListColumn.StoryID</source>
        <translation>StoryID</translation>
    </message>
    <message>
        <source>ShotListColumn.StreamURL</source>
        <translation>StreamURL</translation>
    </message>
    <message>
        <source>ShotListColumn.TakeNum</source>
        <translation>Take No.</translation>
    </message>
    <message>
        <source>ShotListColumn.Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>ShotListColumn.Updated</source>
        <translation>UploadDate</translation>
    </message>
    <message>
        <source>ShotListColumn.UserClipName</source>
        <translation>UserClipName</translation>
    </message>
    <message>
        <source>ShotListColumn.Video</source>
        <translation>VideoCodec</translation>
    </message>
    <message>
        <source>ShotStatus</source>
        <translation>Shot status</translation>
    </message>
    <message>
        <source>ShotStatus.Downloaded</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>ShotStatus.Downloading</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>ShotStatus.Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>ShotStatus.None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>ShotStatus.Requested</source>
        <translation>Requested</translation>
    </message>
    <message>
        <source>ShotStatus.Suspended</source>
        <translation>Suspended</translation>
    </message>
    <message>
        <source>SortOrder</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>SortOrder.Duration.Ascending</source>
        <translation>Duration(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.Duration.Descending</source>
        <translation>Duration(descending)</translation>
    </message>
    <message>
        <source>SortOrder.StartTC.Ascending</source>
        <translation>StartTimecode(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.StartTC.Descending</source>
        <translation>StartTimecode(descending)</translation>
    </message>
    <message>
        <source>SortOrder.Upload.Ascending</source>
        <translation>Upload(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.Upload.Descending</source>
        <translation>Upload(descending)</translation>
    </message>
    <message>
        <source>SortOrder.UserClipName.Ascending</source>
        <translation>UserClipName(ascending)</translation>
    </message>
    <message>
        <source>SortOrder.UserClipName.Descending</source>
        <translation>UserClipName(descending)</translation>
    </message>
    <message>
        <source>Status Mode</source>
        <translation>Status Mode</translation>
    </message>
    <message>
        <source>Storage:</source>
        <translation>Storage:</translation>
    </message>
    <message>
        <source>TO</source>
        <translation>TO</translation>
    </message>
    <message>
        <source>ToolTip.ShotDownload</source>
        <translation>Downloads the selected shots.</translation>
    </message>
    <message>
        <source>ToolTip.ShotDownloadAgain</source>
        <translation>Downloads the selected shots again.</translation>
    </message>
    <message>
        <source>ToolTip.ShotListRefresh</source>
        <translation>Refreshes the shot list.</translation>
    </message>
    <message>
        <source>ToolTip.ShotPreview</source>
        <translation>Previews the selected shot in the web browser.</translation>
    </message>
    <message>
        <source>ToolTip.SuspendShotDownload</source>
        <translation>Suspends the download of the selected shots.</translation>
    </message>
    <message>
        <source>TotalShots</source>
        <translation>Total shots</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>UploadDate</source>
        <translation>UploadDate</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>～</source>
        <translation>～</translation>
    </message>
</context>
</TS>
