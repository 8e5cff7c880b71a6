// Adds a page of 100 shots (full metadata, a thumbnail each) to a shown
// status monitor panel and paints its table, many times, and prints the
// median and the slowest time from the call to the end of the paint. Runs
// on the offscreen platform unless QT_QPA_PLATFORM names another.

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/view/Resources.h"
#include "app/view/ShotListModel.h"
#include "app/view/StatusMonitorPanel.h"
#include "app/view/ViewContext.h"
#include "app/view/ViewController.h"
#include "tests/app/view/FakeAppController.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using Corvane::ShotInfo;
using Corvane::ShotStatus;

// Builds 100 shots whose fields cycle with different periods, so neighbouring rows differ while
// each run gets the same data. The rows share one thumbnail path.
std::vector<ShotInfo> Page(const std::string& thumbnail) {
    std::vector<ShotInfo> shots;
    for (int i = 0; i < 100; ++i) {
        ShotInfo shot;
        shot.shotID = i + 1;
        shot.shotNum = 1000 + i;
        // The same i % 4 drives the status, the clip count and the progress, so the last two
        // agree: i = 3 gives 3 of 4 clips and 0.75.
        shot.status = static_cast<ShotStatus>(i % 4);
        // Shots 0, 3, 6 and so on are unpublished, 34 of the 100.
        shot.isPublished = i % 3 != 0;
        shot.totalClips = 4;
        shot.downloadedClips = i % 4;
        shot.progress = 0.25f * static_cast<float>(i % 4);
        shot.speed = 1048576 * (i % 7);
        shot.remainTime = 37 * i;
        shot.globalClipID = "GCID-" + std::to_string(i);
        shot.thumbnailPath = thumbnail;
        // 10 + i % 50 runs from 10 to 59, so the seconds keep two digits and stay valid: i = 49
        // gives 59 and i = 50 gives 10 again.
        shot.uploadDate = "2026/12/13 01:02:" + std::to_string(10 + i % 50);
        Corvane::ShotMetadata& m = shot.metadata;
        m.createDate = "2026/12/12";
        m.media = "Card" + std::to_string(i % 5);
        m.author = "author" + std::to_string(i % 9);
        m.deviceManufacturer = "Maker";
        m.deviceModelName = "Model";
        m.deviceSerialNumber = std::to_string(4000 + i);
        m.duration = "00:00:30:00";
        m.startTC = "01:00:00:00";
        // 30000 / 1001 is the NTSC rate of about 29.97 frames per second.
        m.frameRateNumerator = 30000;
        m.frameRateDenominator = 1001;
        m.aspectRatio = "16:9";
        m.userClipName = "Clip " + std::to_string(i);
        m.streamURL = "https://stream.test/" + std::to_string(i);
        m.videoCodec = "AVC";
        m.clipName = "C" + std::to_string(i);
        m.place = "Harbour";
        m.latitude = "N35.68123";
        m.longitude = "E139.76712";
        m.altitude = "+40";
        m.sceneNum = i;
        m.takeNum = i % 3;
        m.memo = "A memo of some length for shot " + std::to_string(i);
        shots.push_back(shot);
    }
    return shots;
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a value that is already set. This has to come before QApplication,
    // which picks its platform plugin while it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Corvane::InitializeResources();
    // At least one run is needed, because the median and the slowest time are read from the list
    // without a test for empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    corvane::test::TemporaryDirectory folder;
    const std::string thumbnail = folder.Path() + "/thumbnail.png";
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(QString::fromStdString(thumbnail));

    Corvane::test::FakeAppController controller;
    Corvane::ViewContext context;
    // The lambda holds a reference, so the controller must outlive the view and the panel.
    // Declared first, it is destroyed after them.
    context.appController = [&controller]() -> Corvane::IAppController& { return controller; };
    Corvane::ViewController view(std::move(context));
    Corvane::StatusMonitorPanel panel(&view, nullptr);
    panel.show();
    // Handles the events of the first show here, so that their cost does not fall into the first
    // measured run.
    QCoreApplication::processEvents();
    // Found by object name, so the string must match the name the panel gives its table.
    auto* table = panel.findChild<QTableView*>(QStringLiteral("tblShot"));
    const std::vector<ShotInfo> page = Page(thumbnail);

    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        // Clearing and the events it leaves behind are done before the clock starts, so each run
        // adds to an emptied list and the removal is not timed.
        panel.ClearShotList();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        panel.AddShot(page);
        QCoreApplication::processEvents();  // the view's delayed layout
        // repaint paints before it returns, whereas update would only queue a paint and the end
        // time could be taken too early.
        table->viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Sorting puts the median in the middle and the slowest at the back. For an even count the
    // upper middle one is taken: 50 runs give index 25, the 26th value.
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("100 shots added and painted, %d runs: median %.1f ms, slowest %.1f ms (goal 300 ms)\n", runs,
                milliseconds[milliseconds.size() / 2], milliseconds.back());
    // The slowest run decides the exit code, so a single run above 300 ms gives 1 even when the
    // median is well below.
    return milliseconds.back() <= 300.0 ? 0 : 1;
}
