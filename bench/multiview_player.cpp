// The viewer's own multiview: the real dashboard in four-up, its tiles playing
// the live TCP addresses given on the command line (each as one camera of a
// space, at the live edge), in a 1920x1080 window.
// Prints one JSON object with what it measured over the measured span:
//   orvane-bench-multiview --warmup S --seconds S URL...
#include "avplayer.h"
#include "live/dashboardplayerwidget.h"
#include "live/dashboardwidget.h"
#include "openglwidgetrenderer.h"
#include "processusage.h"
#include "session/globalmanager.h"
#include "session/settings.h"
#include "ui/helpers.h"
#include "ui/theme.h"

#include <QTemporaryDir>
#include <QUrl>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace OrvaneAV;

int main(int argc, char *argv[])
{
    OrvaneAV::prepareApplication();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("warmup"), QStringLiteral("seconds before measuring"),
                      QStringLiteral("s"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("seconds measured"), QStringLiteral("s"),
                      QStringLiteral("20")});
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("live addresses, up to four"));
    parser.process(app);
    // Addresses past the fourth are dropped, since the dashboard is put in its four-up layout
    // below.
    const QStringList urls = parser.positionalArguments().mid(0, 4);
    const double warmup = parser.value(QStringLiteral("warmup")).toDouble();
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    // An empty list prints help and exits with status 2; a warmup or seconds value that is not a
    // number reads as 0.
    if (urls.isEmpty())
        parser.showHelp(2);

    // The viewer's settings of this run stay in a folder of its own.
    QTemporaryDir config;
    // The settings written below (player settings, layout) go into the temporary folder, which
    // QTemporaryDir removes when config leaves scope at the end of main.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Helpers::initResources();
    Theme::installFonts();

    SharedWorkspace space;
    space.id = QStringLiteral("bench");
    space.name = QStringLiteral("Benchmark");
    // Each address becomes one online camera with a single MPEG-TS source. Only host and port are
    // taken from the URL, so its scheme and path play no part. Two addresses give cam-1/str-1 and
    // cam-2/str-2.
    for (int i = 0; i < urls.size(); ++i) {
        const QUrl url(urls[i]);
        Camera camera;
        camera.id = QStringLiteral("cam-%1").arg(i + 1);
        camera.name = QStringLiteral("Camera %1").arg(i + 1);
        camera.sharedStream.id = QStringLiteral("str-%1").arg(i + 1);
        camera.sharedStream.status = QStringLiteral("online");
        SharedStreamSource source;
        source.streamProtocol = QStringLiteral("mpeg-ts");
        source.host = url.host();
        // An address without a port yields -1 from QUrl::port().
        source.port = url.port();
        camera.sharedStream.sharedStreamSources = {source};
        space.sharedCameras << camera;
        // At the live edge, as the peers play.
        PlayerSettings settings;
        settings.autoDelay = true;
        // Stored under the same workspace and stream id the camera carries into the dashboard.
        GlobalManager::sharedInstance()->setPlayerSettings(space, camera.sharedStream.id, settings);
    }
    Settings::sharedInstance()->setLayoutPref(FourUp);

    DashboardWidget window(nullptr, space, QString(), User(), nullptr);
    window.setWindowTitle(QStringLiteral("Orvane multiview benchmark"));
    window.resize(1920, 1080);
    QList<AVPlayer *> players;
    QList<OpenGLWidgetRenderer *> renderers;
    QVector<qint64> firstFrameMs(urls.size(), -1);
    QElapsedTimer clock;
    // With BENCH_HIDDEN set to any value the window is never shown, so the tiles are not painted
    // on screen.
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        window.show();

    QVector<qint64> shownAtStart(urls.size()), droppedAtStart(urls.size()), drawnAtStart(urls.size()),
        unseenAtStart(urls.size());
    double cpuAtStart = 0;
    qint64 drainAtStart = 0;
    // The clock starts just before window.start(), so each first_frame_ms includes opening its
    // stream.
    clock.start();
    window.start();
    for (int i = 0; i < urls.size(); ++i) {
        // Each slot's player and renderer are captured once, after start(), and both timers below
        // read these same objects.
        DashboardPlayerWidget *tile = window.slotTile(i);
        AVPlayer *player = tile->currentPlayer();
        QObject::connect(player, &AVPlayer::firstFrameRendered,
                         [&, i] { firstFrameMs[i] = clock.elapsed(); });
        QObject::connect(player, &AVPlayer::error, [url = urls[i]](const AVError &e) {
            std::fprintf(stderr, "error on %s: %s\n", qPrintable(url), qPrintable(e.string()));
        });
        players << player;
        renderers << tile->videoRenderer();
    }

    // Baselines are taken after the warm-up, so start-up and buffering fall outside the measured
    // span; every counter below is a difference from them.
    QTimer::singleShot(int(warmup * 1000), [&] {
        cpuAtStart = processCpuSeconds();
        drainAtStart = AVPlayer::eventDrainNanoseconds();
        for (int i = 0; i < urls.size(); ++i) {
            const OrvaneAV::Statistics statistics = players[i]->statistics();
            shownAtStart[i] = renderers[i]->shownFrames();
            droppedAtStart[i] = statistics.video_only.droppedFrames;
            drawnAtStart[i] = statistics.video_only.displayedFrames;
            unseenAtStart[i] = statistics.video_only.unseenFrames;
        }
    });
    // Per-stream differences are summed into one total per counter. shown comes from what each
    // renderer put on screen, while drawn, dropped and unseen come from the player's own
    // statistics.
    QTimer::singleShot(int((warmup + seconds) * 1000), [&] {
        const double cpu = processCpuSeconds() - cpuAtStart;
        qint64 shown = 0, dropped = 0, drawn = 0, unseen = 0;
        QJsonArray firsts;
        for (int i = 0; i < urls.size(); ++i) {
            const OrvaneAV::Statistics statistics = players[i]->statistics();
            shown += renderers[i]->shownFrames() - shownAtStart[i];
            dropped += statistics.video_only.droppedFrames - droppedAtStart[i];
            drawn += statistics.video_only.displayedFrames - drawnAtStart[i];
            unseen += statistics.video_only.unseenFrames - unseenAtStart[i];
            firsts.append(firstFrameMs[i]);
        }
        const QJsonObject result{
            {QStringLiteral("cpu_seconds"), cpu},
            // What reading mpv's events cost the GUI thread, all four players together.
            {QStringLiteral("event_drain_seconds"),
             double(AVPlayer::eventDrainNanoseconds() - drainAtStart) / 1e9},
            {QStringLiteral("displayed_frames"), shown},
            {QStringLiteral("dropped_frames"), dropped},
            {QStringLiteral("drawn_frames"), drawn},
            // Drawn, then replaced before the tile was repainted: a skip on screen.
            {QStringLiteral("unseen_frames"), unseen},
            {QStringLiteral("peak_rss_kib"), double(processPeakKiB())},
            {QStringLiteral("first_frame_ms"), firsts},
            {QStringLiteral("seconds"), seconds},
        };
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        // Playback is stopped while the event loop still runs, before quitting, so the players
        // shut down while the window exists.
        window.stop();
        app.quit();
    });
    return app.exec();
}
