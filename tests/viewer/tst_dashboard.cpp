// The live multiview under a virtual display against the local deployment's
// live encoders: stream addresses, the live feed list and its snapshots, the
// dashboard's layouts, strips, swaps and enlargement, its players, and the
// stream-view report walk.
#include "live/dashboardplayerwidget.h"
#include "live/dashboardsourcewidget.h"
#include "live/dashboardwidget.h"
#include "live/livefeedselectionwidget.h"
#include "openglwidgetrenderer.h"
#include "qtovcoreapiframework.h"
#include "sandboxinspector.h"
#include "viewertestsupport.h"
#include "serverenvironment.h"
#include "session/globalmanager.h"
#include "session/settings.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using Api = QtOVCoreAPIFramework;

namespace {

// Builds a stream source with only the protocol, host, port and passphrase set. The passphrase
// defaults to empty, which the mpeg-ts rows rely on, and every other field keeps its default.
SharedStreamSource source(const QString &protocol, const QString &host, int port,
                          const QString &passphrase = {})
{
    SharedStreamSource s;
    s.streamProtocol = protocol;
    s.host = host;
    s.port = port;
    s.passphrase = passphrase;
    return s;
}

} // namespace

// Registers the source vector as a metatype so that QTest::addColumn and QFETCH can carry it
// through the data rows of streamAddress.
Q_DECLARE_METATYPE(QVector<SharedStreamSource>)

class TestDashboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void streamAddress_data();
    void streamAddress();
    void streamStatus();
    void liveFeedListFollowsSnapshots();
    void fourUpShowsFourMovingPictures();
    void layoutsOffered_data();
    void layoutsOffered();
    void swapFromTheStrip();
    void doubleClickEnlargesAndReturns();
    void reportWalk();
    void lostStreamReturnsByItself();

private:
    Camera camera(const QString &id) const;
    SharedWorkspace spaceOf(const QStringList &cameraIds) const;
    std::unique_ptr<DashboardWidget> openDashboard(const SharedWorkspace &space, LayoutPreference layout);
    bool tilesPlay(DashboardWidget *dashboard, int count, int timeoutMs = 30000);

    // The temporary directory becomes XDG_CONFIG_HOME in initTestCase, so configuration stored
    // through that variable during the run lands here. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_config;
    OVTVProduction m_environment;
    // Owned here and handed out as a raw pointer to GlobalManager and to every DashboardWidget, so
    // it must outlive all the dashboards the tests open.
    std::unique_ptr<Api> m_client;
    std::unique_ptr<SandboxInspector> m_inspector;
    // Holds the workspaces of both companies, appended in load order by initTestCase. camera() and
    // spaceOf() search this list.
    QVector<SharedWorkspace> m_workspaces;
};

// The order of steps matters here. The configuration directory is set first, then the inspector is
// checked, then the client signs in, and only after that are the company shares and each company's
// sources loaded.
void TestDashboard::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    m_inspector = std::make_unique<SandboxInspector>();
    QVERIFY2(m_inspector->isValid(), qPrintable(m_inspector->errorText()));
    // The first argument is a function that returns its text unchanged.
    m_client = std::make_unique<Api>([](QString text) { return text; }, &m_environment);
    // A non-empty result from signIn is taken as a successful sign-in; an empty one fails the
    // whole test case.
    QVERIFY(!ViewerTestSupport::signIn(m_client.get(), "ann@orvane.test", "orvane-demo-1").isEmpty());

    GlobalManager *manager = GlobalManager::sharedInstance();
    manager->setFramework(m_client.get());
    // Only the arrival of the signal is awaited here, within 15 s. Its error argument is not
    // checked, unlike the source loads below.
    QSignalSpy shares(manager, &GlobalManager::companySharesLoadedWithError);
    manager->loadCompanyShares();
    QVERIFY(shares.wait(15000));
    // Live sources of two companies: acme's (two secured over SRT, one over TCP)
    // and zephyr's roof camera (TCP).
    for (const QString slug : {"zephyr", "acme"}) {
        QSignalSpy loaded(manager, &GlobalManager::sharedSourcesLoadedWithError);
        manager->setCompanySlug(slug);
        manager->loadAllSharedSources();
        QVERIFY(loaded.wait(15000));
        // The signal's first argument is an error text, and an empty string means the load
        // succeeded.
        QCOMPARE(loaded.first().first().toString(), QString());
        m_workspaces += manager->getSharedWorkspaces();
    }
    // Gives the manager the combined list of both companies' workspaces.
    manager->setSharedWorkspaces(m_workspaces);
}

void TestDashboard::init()
{
    // Every test starts with four-up stored. The layoutsOffered rows depend on this, because they
    // open with a stored four-up and expect it to be replaced.
    Settings::sharedInstance()->setLayoutPref(FourUp);
}

void TestDashboard::cleanup()
{
    // Stops the snapshot pushes that liveFeedListFollowsSnapshots starts, so that they do not run
    // on into the tests that follow.
    GlobalManager::sharedInstance()->stopUpdatingSnapshots();
}

Camera TestDashboard::camera(const QString &id) const
{
    // A linear search over the workspaces in load order, in which the first camera with a matching
    // id wins.
    for (const SharedWorkspace &workspace : m_workspaces)
        for (const Camera &candidate : workspace.sharedCameras)
            if (candidate.id == id)
                return candidate;
    // An unknown id yields a default Camera. spaceOf then adds that empty camera instead of
    // failing.
    return Camera();
}

SharedWorkspace TestDashboard::spaceOf(const QStringList &cameraIds) const
{
    SharedWorkspace space;
    // The id "41" reaches the stream-view reports. reportWalk expects shareId 41 in the body it
    // inspects.
    space.id = "41";
    space.name = "North Site";
    for (const QString &id : cameraIds)
        space.sharedCameras << camera(id);
    return space;
}

// Stores the requested layout before constructing the dashboard, so the dashboard starts from that
// stored preference. It returns nullptr if the window is never exposed, and the callers then fail
// on QVERIFY.
std::unique_ptr<DashboardWidget> TestDashboard::openDashboard(const SharedWorkspace &space,
                                                              LayoutPreference layout)
{
    Settings::sharedInstance()->setLayoutPref(layout);
    auto dashboard
        = std::make_unique<DashboardWidget>(nullptr, space, "ann@orvane.test", User(), m_client.get());
    dashboard->resize(1280, 760);
    dashboard->show();
    if (!QTest::qWaitForWindowExposed(dashboard.get()))
        return nullptr;
    // Playback starts only after the window is exposed, so the tiles already have a visible
    // surface to render into.
    dashboard->start();
    return dashboard;
}

// Polls until at least count of the four slots hold a visible tile whose renderer has shown more
// than five frames. Only slots 0 to 3 are checked, and the function returns false when timeoutMs
// expires.
bool TestDashboard::tilesPlay(DashboardWidget *dashboard, int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            int playing = 0;
            for (int slot = 0; slot < 4; ++slot) {
                DashboardPlayerWidget *tile = dashboard->slotTile(slot);
                // Null or hidden slots are skipped. More than five frames are required so that a
                // single decoded frame does not count as playing.
                if (tile && !tile->isHidden() && tile->videoRenderer()->shownFrames() > 5)
                    ++playing;
            }
            return playing >= count;
        },
        timeoutMs);
}

// The rows set out the selection rule. A secured stream takes an srt source and an unsecured one
// takes mpeg-ts, which is sent as tcp. Among several matches the last one wins, and with no match
// the first source is used.
void TestDashboard::streamAddress_data()
{
    QTest::addColumn<bool>("secured");
    QTest::addColumn<QVector<SharedStreamSource>>("sources");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("address");
    const auto srt = source("srt", "10.0.0.5", 9000, "pass-42");
    const auto ts = source("mpeg-ts", "10.0.0.6", 8000);
    QTest::newRow("secured takes srt") << true << QVector<SharedStreamSource>{ts, srt} << 500
                                       << "srt://10.0.0.5:9000/?passphrase=pass-42&latency=500";
    QTest::newRow("unsecured takes mpeg-ts")
        << false << QVector<SharedStreamSource>{srt, ts} << 500 << "tcp://10.0.0.6:8000";
    // A port of 0 drops the ":port" part, leaving only the scheme and host.
    QTest::newRow("port 0: host alone")
        << false << QVector<SharedStreamSource>{source("mpeg-ts", "cam.example", 0)} << 500
        << "tcp://cam.example";
    QTest::newRow("last match wins") << true
                                     << QVector<SharedStreamSource>{source("srt", "a", 1, "x"), ts,
                                                                    source("srt", "b", 2, "y")}
                                     << 500 << "srt://b:2/?passphrase=y&latency=500";
    // With no srt source, the first source (the mpeg-ts one) is formatted as srt, carrying its
    // empty passphrase.
    QTest::newRow("no match: the first")
        << true << QVector<SharedStreamSource>{ts} << 500 << "srt://10.0.0.6:8000/?passphrase=&latency=500";
    QTest::newRow("latency is the stored delay") << true << QVector<SharedStreamSource>{srt} << 1200
                                                 << "srt://10.0.0.5:9000/?passphrase=pass-42&latency=1200";
    // The passphrase is percent-encoded: a blank becomes %20, & becomes %26 and % becomes %25.
    // This keeps the & from splitting the query.
    QTest::newRow("passphrase with blanks and &")
        << true << QVector<SharedStreamSource>{source("srt", "h", 5, "Secret Pass & 42%")} << 500
        << "srt://h:5/?passphrase=Secret%20Pass%20%26%2042%25&latency=500";
    // An empty source list gives an empty address.
    QTest::newRow("no sources") << true << QVector<SharedStreamSource>{} << 500 << "";
}

// Besides comparing the whole string, this checks every srt address for a single latency item and
// for a decoded passphrase equal to the last srt candidate's. That passphrase is empty when no
// candidate is srt, as in the "no match" row.
void TestDashboard::streamAddress()
{
    QFETCH(bool, secured);
    QFETCH(QVector<SharedStreamSource>, sources);
    QFETCH(int, delay);
    QFETCH(QString, address);
    SharedStream stream;
    stream.secured = secured;
    stream.sharedStreamSources = sources;
    PlayerSettings settings;
    settings.delay = delay;
    QCOMPARE(DashboardPlayerWidget::streamAddress(stream, settings), address);
    if (address.startsWith("srt://")) {
        // Exactly one latency, and the player gets the passphrase back intact.
        QCOMPARE(address.count("latency="), 1);
        const QString passphrase = QUrlQuery(QUrl(address)).queryItemValue("passphrase", QUrl::FullyDecoded);
        QString chosen;
        // The loop keeps overwriting chosen, so the last srt source wins, matching the "last match
        // wins" row.
        for (const SharedStreamSource &candidate : sources)
            if (candidate.streamProtocol == "srt")
                chosen = candidate.passphrase;
        QCOMPARE(passphrase, chosen);
    }
}

void TestDashboard::streamStatus()
{
    // Without stored settings the delay is 500 ms.
    const Camera north = camera("cam-1");
    // The settings come from the manager for a space holding cam-1. In the fresh configuration
    // directory nothing is stored, so the delay in the address is 500.
    const QString address = DashboardPlayerWidget::streamAddress(
        north.sharedStream,
        GlobalManager::sharedInstance()->getPlayerSettings(spaceOf({"cam-1"}), north.sharedStream.id));
    QVERIFY2(address.startsWith("srt://") && address.endsWith("&latency=500"), qPrintable(address));

    SharedStream offline = camera("cam-3").sharedStream;
    // cam-3 is still reported Offline even with a non-empty preview. Below, cam-2 is Online with
    // none, so the status does not follow from the preview image.
    offline.previewImage = "\xff\xd8\xff";
    QCOMPARE(DashboardPlayerWidget::statusForStream(offline), DashboardPlayerWidget::Offline);
    SharedStream waiting = camera("cam-2").sharedStream;
    waiting.previewImage.clear();
    QCOMPARE(DashboardPlayerWidget::statusForStream(waiting), DashboardPlayerWidget::Online);

    // An online stream without a picture shows the loading animation until it plays.
    DashboardPlayerWidget tile;
    tile.resize(640, 360);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    // One player is shared by both tiles in this test.
    OrvaneAV::AVPlayer player;
    Camera crane = camera("cam-2");
    crane.sharedStream.previewImage.clear();
    // With no preview image, the tile shows the loading-animation resource as its still image
    // until the player delivers pictures.
    tile.playSourceUsingPlayer(crane, &player, PlayerSettings());
    QVERIFY(tile.isShowingLoadingAnimation());
    QVERIFY(tile.stillImage().startsWith(":/LoadingAnimation"));
    QTRY_VERIFY_WITH_TIMEOUT(tile.isPlaying() && tile.stillImage().isEmpty(), 20000);
    QVERIFY(!tile.isShowingLoadingAnimation());
    // A player that already plays is shown at once by another tile.
    DashboardPlayerWidget second;
    // The second tile is never shown. Its still image stays empty because the player it is given
    // already plays.
    second.playSourceUsingPlayer(crane, &player, PlayerSettings());
    QVERIFY(second.stillImage().isEmpty());
    tile.stop();
}

void TestDashboard::liveFeedListFollowsSnapshots()
{
    LiveFeedSelectionWidget list(nullptr, spaceOf({"cam-1", "cam-2", "cam-3", "cam-4"}));
    list.resize(1100, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // One source tile is created per camera, in spaceOf order, so the first tile is cam-1.
    QCOMPARE(list.sourceTiles().size(), 4);
    QVERIFY(list.findChild<QWidget *>("multiViewWidget")->isVisible());
    QVERIFY(list.findChild<QWidget *>("fourUpButton")->isVisible());
    DashboardSourceWidget *north = list.sourceTiles().first();
    QCOMPARE(north->cameraId(), QString("cam-1"));
    // The picture is captured before any snapshot push, so a later change can be told apart.
    const QImage before = north->picture().toImage();

    QSignalSpy chosen(&list, &LiveFeedSelectionWidget::cameraSelected);
    // A single click emits cameraSelected exactly once, carrying the clicked Camera as a QVariant.
    QTest::mouseClick(north, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().value<Camera>().id, QString("cam-1"));

    // Snapshots pushed over Socket.IO change the tile's picture.
    GlobalManager::sharedInstance()->startUpdatingSnapshots();
    // The test first waits until the tile's camera data has received a preview, then until the
    // rendered picture differs from the earlier one.
    QTRY_VERIFY_WITH_TIMEOUT(!north->currentCamera().sharedStream.previewImage.isEmpty(), 20000);
    QTRY_VERIFY(north->picture().toImage() != before);
    // Gives the window time to repaint before the screenshot is saved.
    QTest::qWait(300);
    ViewerTestSupport::saveScreenshot(&list, "live-feed-list");

    LiveFeedSelectionWidget single(nullptr, spaceOf({"cam-8"}));
    // With a single camera the multi-view part is hidden. The list is never shown, so isHidden is
    // checked instead of isVisible.
    QVERIFY(single.findChild<QWidget *>("multiViewWidget")->isHidden());
}

void TestDashboard::fourUpShowsFourMovingPictures()
{
    auto dashboard = openDashboard(spaceOf({"cam-1", "cam-2", "cam-5", "cam-8"}), FourUp);
    QVERIFY(dashboard);
    QCOMPARE(dashboard->layout(), FourUp);
    QVERIFY(dashboard->toolbarShown());
    // All four tiles must be playing before the reference frames are grabbed.
    QVERIFY(tilesPlay(dashboard.get(), 4));
    QVector<QImage> first;
    for (int slot = 0; slot < 4; ++slot)
        first << dashboard->slotTile(slot)->videoRenderer()->grabFrame();
    // After 1.5 s every slot's frame must differ from its first grab. A frozen slot fails with its
    // index in the message.
    QTest::qWait(1500);
    for (int slot = 0; slot < 4; ++slot) {
        const QImage later = dashboard->slotTile(slot)->videoRenderer()->grabFrame();
        QVERIFY(!later.isNull());
        QVERIFY2(later != first.at(slot), qPrintable(QString("slot %1 did not move").arg(slot)));
    }
    // One player per stream.
    QVERIFY(dashboard->playerForStream("str-1") != dashboard->playerForStream("str-2"));
    ViewerTestSupport::saveScreenshot(dashboard.get(), "dashboard-four-up");

    // The spy is attached before stop(), which must emit playerFPSChanged exactly once, with -1
    // for both arguments.
    QSignalSpy rate(dashboard.get(), &DashboardWidget::playerFPSChanged);
    dashboard->stop();
    QCOMPARE(rate.count(), 1);
    QCOMPARE(rate.first(), (QVariantList{-1, -1}));
}

// Both rows store four-up, yet the dashboard opens in three-up for three sources and for two. The
// layout strip offers one button per source count, named LayoutOne upward.
void TestDashboard::layoutsOffered_data()
{
    QTest::addColumn<QStringList>("cameras");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("stored four-up, three sources") << QStringList{"cam-1", "cam-2", "cam-8"} << int(ThreeUp)
                                                   << QStringList{"LayoutOne", "LayoutTwo", "LayoutThree"};
    QTest::newRow("two sources") << QStringList{"cam-2", "cam-8"} << int(ThreeUp)
                                 << QStringList{"LayoutOne", "LayoutTwo"};
}

void TestDashboard::layoutsOffered()
{
    QFETCH(QStringList, cameras);
    QFETCH(int, opened);
    QFETCH(QStringList, offered);
    auto dashboard = openDashboard(spaceOf(cameras), FourUp);
    QVERIFY(dashboard);
    QCOMPARE(int(dashboard->layout()), opened);
    dashboard->layoutButtonClicked();
    QCOMPARE(dashboard->state(), DashboardWidget::showingLayouts);
    QCOMPARE(dashboard->stripLayouts(), offered);
    // Choosing a layout keeps the strip open and marks the new layout.
    QTest::mouseClick(dashboard->findChild<QToolButton *>("LayoutTwo"), Qt::LeftButton);
    QCOMPARE(dashboard->layout(), TwoUp);
    QCOMPARE(dashboard->state(), DashboardWidget::showingLayouts);
    // The previews are numbered so that in two-up preview(2) is shown and preview(3) is not.
    // Four-up uses preview(4) and the enlarged view uses preview(1).
    QVERIFY(dashboard->preview(2)->isVisible());
    QVERIFY(!dashboard->preview(3)->isVisible());
    // The keys 1 to 4 choose the layouts offered, and a key of one not offered
    // leaves the layout as it is.
    const LayoutPreference byKey[] = {OneUp, TwoUp, ThreeUp, FourUp};
    for (int key = 0; key < 4; ++key) {
        const LayoutPreference before = dashboard->layout();
        QTest::keyClick(dashboard.get(), Qt::Key(Qt::Key_1 + key));
        // With two sources, for example, keys 1 and 2 select OneUp and TwoUp. Keys 3 and 4 then
        // leave TwoUp as it is.
        QCOMPARE(dashboard->layout(), key < offered.size() ? byKey[key] : before);
    }
    dashboard->stop();

    // One source: no toolbar.
    auto single = openDashboard(spaceOf({"cam-8"}), TwoUp);
    QVERIFY(!single->toolbarShown());
    single->stop();
}

void TestDashboard::swapFromTheStrip()
{
    auto dashboard = openDashboard(spaceOf({"cam-2", "cam-8"}), TwoUp);
    QVERIFY(dashboard);
    QVERIFY(tilesPlay(dashboard.get(), 2));
    QCOMPARE(dashboard->slotTile(0)->currentSource().id, QString("cam-2"));
    QCOMPARE(dashboard->slotTile(1)->currentSource().id, QString("cam-8"));
    // Opening the source strip selects the first slot, and the strip entry of the source that slot
    // shows is highlighted.
    dashboard->sourcesButtonClicked();
    QCOMPARE(dashboard->state(), DashboardWidget::showingSources);
    QVERIFY(dashboard->slotTile(0)->isHighlighted());
    QCOMPARE(dashboard->stripSources().size(), 2);
    QVERIFY(dashboard->stripSources().at(0)->isHighlighted());

    // The first tile takes the roof camera that the second showed: they swap.
    QTest::mouseClick(dashboard->stripSources().at(1), Qt::LeftButton);
    QCOMPARE(dashboard->slotTile(0)->currentSource().id, QString("cam-8"));
    QCOMPARE(dashboard->slotTile(1)->currentSource().id, QString("cam-2"));
    QVERIFY(dashboard->stripSources().at(1)->isHighlighted());
    QVERIFY(!dashboard->stripSources().at(0)->isHighlighted());
    // Both keep their players, so the pictures come at once.
    QCOMPARE(dashboard->slotTile(0)->currentPlayer(), dashboard->playerForStream("str-8"));
    QVERIFY(dashboard->slotTile(0)->isPlaying());
    QVERIFY(dashboard->slotTile(1)->isPlaying());
    dashboard->stop();
}

void TestDashboard::doubleClickEnlargesAndReturns()
{
    auto dashboard = openDashboard(spaceOf({"cam-1", "cam-2", "cam-5", "cam-8"}), FourUp);
    QVERIFY(dashboard);
    DashboardPlayerWidget *third = dashboard->slotTile(2);
    const QString shown = third->currentSource().id;
    // A double click at the center of the third tile (slot 2) switches to one-up. That tile's
    // source is then shown in preview(1).
    QTest::mouseDClick(third, Qt::LeftButton, {}, third->rect().center());
    QCOMPARE(dashboard->layout(), OneUp);
    QVERIFY(!dashboard->preview(2)->isVisible());
    QCOMPARE(dashboard->preview(1)->currentSource().id, shown);
    // Esc (or a second double click) brings the four tiles back.
    QTest::keyClick(dashboard.get(), Qt::Key_Escape);
    QCOMPARE(dashboard->layout(), FourUp);
    QVERIFY(dashboard->preview(4)->isVisible());
    QCOMPARE(dashboard->slotTile(3)->currentSource().id, QString("cam-8"));
    dashboard->stop();
}

void TestDashboard::reportWalk()
{
    auto dashboard = openDashboard(spaceOf({"cam-2", "cam-8"}), TwoUp);
    QVERIFY(dashboard);
    QVERIFY(tilesPlay(dashboard.get(), 2));
    // The test drives the ticks itself.
    auto *timer = dashboard->findChild<QTimer *>();
    QVERIFY(timer);
    timer->stop();
    // The test waits until str-2 reports a video bit rate, so that bytes are being counted before
    // any report.
    QTRY_VERIFY_WITH_TIMEOUT(dashboard->playerForStream("str-2")->statistics().video.bit_rate > 0, 15000);
    // Both the settings and the manager are switched to acme, so the reports go under
    // /api/v1.0/acme/views/.
    Settings::sharedInstance()->setCompanySlug("acme");
    GlobalManager::sharedInstance()->setCompanySlug("acme");

    // Earlier requests are cleared, so the request counts below start from zero.
    m_inspector->clearRequests();
    // The first report of str-2 fails; str-8's goes through.
    m_inspector->queueFault({{"path", "/api/v1.0/acme/views/str-2"}, {"kind", "status"}, {"status", 500}});
    QSignalSpy responses(m_client.get(), &Api::gotStreamViewResponse);
    // Up to the tick before a report; the report's tick counts and then sends.
    while ((dashboard->ticksSinceReport() + 1) % 15 != 0)
        dashboard->streamTimerTick();
    QCOMPARE(m_inspector->requests("/api/v1.0/acme/views/").size(), 0);
    dashboard->streamTimerTick();
    QCOMPARE(dashboard->ticksSinceReport(), 0);
    // This snapshot holds the counts at report time, which the str-8 body must match.
    const QMap<QString, qint64> counted = dashboard->watchedBytes();
    QVERIFY(counted.value("str-2") > 0 && counted.value("str-8") > 0);
    QVERIFY(responses.wait(10000));
    // Counted while the second report is on its way: kept for the next one.
    dashboard->streamTimerTick();
    const qint64 later = dashboard->watchedBytes().value("str-8") - counted.value("str-8");
    QVERIFY(later > 0);
    // Both reports get a response, the failed one included.
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 2, 10000);

    const auto views = m_inspector->requests("/api/v1.0/acme/views/");
    QCOMPARE(views.size(), 2);
    // The reports are sent in stream order, str-2 before str-8.
    QCOMPARE(views.at(0).path, QString("/api/v1.0/acme/views/str-2"));
    QCOMPARE(views.at(1).path, QString("/api/v1.0/acme/views/str-8"));
    const QJsonObject body = QJsonDocument::fromJson(views.at(1).body.toUtf8()).object();
    // totalBytes is the count at report time, not including what was counted later. shareId comes
    // from the space id "41" set in spaceOf.
    QCOMPARE(body.value("totalBytes").toVariant().toLongLong(), counted.value("str-8"));
    QCOMPARE(body.value("shareId").toInt(), 41);
    // The failed stream keeps all it counted; the other only what came after.
    QVERIFY(dashboard->watchedBytes().value("str-2") >= counted.value("str-2"));
    QCOMPARE(dashboard->watchedBytes().value("str-8"), later);
    dashboard->stop();
}

void TestDashboard::lostStreamReturnsByItself()
{
    auto dashboard = openDashboard(spaceOf({"cam-8"}), OneUp);
    QVERIFY(dashboard);
    DashboardPlayerWidget *tile = dashboard->slotTile(0);
    QVERIFY(tilesPlay(dashboard.get(), 1));
    // The inspector tells the deployment to stop the encoder of str-8.
    m_inspector->post("/live/stop", {{"stream", "str-8"}});
    // Offline at once (no picture from the player) ...
    QTRY_VERIFY_WITH_TIMEOUT(!tile->isPlaying(), 20000);
    QCOMPARE(tile->stillImage(), QString(":/CameraOffline.png"));
    // The frame count is recorded so that new frames later show that playback really resumed.
    const qint64 shownBefore = tile->videoRenderer()->shownFrames();
    m_inspector->post("/live/start", {{"stream", "str-8"}});
    // ... and playing again by itself once the encoder is back.
    QTRY_VERIFY_WITH_TIMEOUT(tile->isPlaying() && tile->stillImage().isEmpty(), 40000);
    // More than five new frames must arrive, not merely the playing flag.
    QTRY_VERIFY_WITH_TIMEOUT(tile->videoRenderer()->shownFrames() > shownBefore + 5, 20000);
    dashboard->stop();
}

// QTEST_MAIN supplies main() with the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
