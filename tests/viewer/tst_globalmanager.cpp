// The viewer's session model against the local deployment: shares, workspaces,
// catalogue views, pages of recordings, marked and viewed recordings, images and
// their cache, share permissions and live snapshots.
#include "session/globalmanager.h"
#include "qtovcoreapiframework.h"
#include "loopbackhttpserver.h"
#include "sandboxinspector.h"
#include "viewertestsupport.h"
#include "session/settings.h"
#include "session/tokenstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Api = QtOVCoreAPIFramework;

namespace {

// Looks a workspace up by id among those the manager holds at the moment of the call; with no
// match it returns a default-constructed SharedWorkspace, so a caller after clearAll or before
// loading gets an empty workspace instead of a failure.
SharedWorkspace workspaceNamed(const QString &id)
{
    // The list is asked for on every call, so each test sees the workspaces as the manager holds
    // them then, including the previews the snapshot test writes into them.
    for (const SharedWorkspace &workspace : GlobalManager::sharedInstance()->getSharedWorkspaces())
        if (workspace.id == id)
            return workspace;
    return SharedWorkspace();
}

// Builds an archive with only an id and a name, which is enough for marking and viewing; the tests
// later rebuild the same archive from the same id to query it. For id "v3" the name becomes
// "Recording v3".
Archive archiveWithId(const QString &id)
{
    Archive archive;
    archive.id = id;
    archive.name = "Recording " + id;
    return archive;
}

// Keeps the order of the input, so comparing against a QStringList checks both which recordings
// came back and in what order.
QStringList ids(const QVector<Archive> &archives)
{
    QStringList list;
    for (const Archive &archive : archives)
        list << archive.id;
    return list;
}

} // namespace

// QtTest runs the private slots in the order they are declared here, and every test shares one
// GlobalManager singleton and one config store, so later tests rely on what earlier ones left:
// loaded shares, the selected company, recorded views, marks and player settings.
class TestGlobalManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noCompanySelected();
    void sharesAndWorkspaces();
    void catalogueViews();
    void pageOfRecordings();
    void markedRecordings();
    void recentlyViewedRecordings();
    void imageCache();
    void imageRequestsAnswerTheirOwnWaiters();
    void oversizedPicturesAreCutOff();
    void companyImage();
    void sharePermissions_data();
    void sharePermissions();
    void socketIoUrl_data();
    void socketIoUrl();
    void colourTables();
    void liveSnapshots();
    void clearAllKeepsWhatItMust();

private:
    // Returns the maps of marked and viewed recordings as a separate process reads them back from
    // disk.
    QJsonObject storedMaps();

    // Serves as XDG_CONFIG_HOME for this process and for the probe, so every setting the tests
    // write lands in a directory that is removed with the test object.
    QTemporaryDir m_config;
    // The environment the client starts with; socketIoUrl switches to other environments and
    // always switches back to this one.
    OVTVProduction m_environment;
    // The manager is handed only a raw pointer to this client, so the client has to live as long
    // as the test object.
    std::unique_ptr<Api> m_client;
    // Records the requests that reach the local deployment and queues failures for the next
    // matching request; tests clear its list before they count.
    std::unique_ptr<SandboxInspector> m_inspector;
    GlobalManager *m_manager = nullptr;
};

void TestGlobalManager::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before anything reads settings, so Settings and TokenStore open their store inside the
    // temporary directory and not the user's.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    m_inspector = std::make_unique<SandboxInspector>();
    QVERIFY2(m_inspector->isValid(), qPrintable(m_inspector->errorText()));
    // The first argument is a function from text to text; passing the text through unchanged keeps
    // the strings compared below exactly as written.
    m_client = std::make_unique<Api>([](QString text) { return text; }, &m_environment);
    // A sign-in with a non-empty result is required before the manager can load anything for the
    // account.
    QVERIFY(!ViewerTestSupport::signIn(m_client.get(), "ann@orvane.test", "orvane-demo-1").isEmpty());
    m_manager = GlobalManager::sharedInstance();
    // From here on the manager sends its requests through this client.
    m_manager->setFramework(m_client.get());
}

QJsonObject TestGlobalManager::storedMaps()
{
    // A second process reads the store as the next start of the viewer would.
    QProcess probe;
    // Starts from the current environment and changes only the config location, so the probe reads
    // the same store this process writes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_config.path());
    probe.setProcessEnvironment(environment);
    // The probe sits next to the test binary; "read-maps" asks it to print the stored maps as JSON
    // on standard output.
    probe.start(QCoreApplication::applicationDirPath() + "/settings_probe", {"read-maps"});
    // Waits at most 30 seconds; if the probe fails or hangs, the empty output parses to an empty
    // object, and the comparisons that use it fail instead of blocking.
    probe.waitForFinished(30000);
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

void TestGlobalManager::noCompanySelected()
{
    // An empty slug means that no company is selected.
    m_manager->setCompanySlug(QString());
    // Cleared so the check below sees only requests made by this test.
    m_inspector->clearRequests();
    QSignalSpy loaded(m_manager, &GlobalManager::sharedSourcesLoadedWithError);
    m_manager->loadAllSharedSources();
    // Counted without waiting: with no company, the error is emitted before loadAllSharedSources
    // returns.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().toString(), QString("No company selected"));
    // Gives any request sent later from the event loop time to reach the inspector before the
    // check that none was sent.
    QTest::qWait(200);
    QVERIFY(m_inspector->requests("/api/v1.0/").isEmpty());
}

void TestGlobalManager::sharesAndWorkspaces()
{
    // The spy is made before the call, so an emission during the call is not missed.
    QSignalSpy shares(m_manager, &GlobalManager::companySharesLoadedWithError);
    m_manager->loadCompanyShares();
    QVERIFY(shares.wait(15000));
    // An empty error string means the load succeeded.
    QCOMPARE(shares.first().first().toString(), QString());
    // The four company slugs of the account, in this order.
    QCOMPARE(m_manager->getCompanyShares().keys(), (QStringList{"acme", "beacon", "edition-nord", "zephyr"}));

    m_manager->setCompanySlug("acme");
    // Selecting a company also writes the slug to Settings.
    QCOMPARE(Settings::sharedInstance()->getCompanySlug(), QString("acme"));
    QCOMPARE(m_manager->currentCompanyName(), QString("acme Field Ops"));

    // Made before the sources are loaded, because previews start arriving while the workspaces are
    // still being filled.
    QSignalSpy previews(m_manager, &GlobalManager::archivePreviewLoadedForId);
    QSignalSpy sources(m_manager, &GlobalManager::sharedSourcesLoadedWithError);
    m_manager->loadAllSharedSources();
    QVERIFY(sources.wait(15000));
    QCOMPARE(sources.first().first().toString(), QString());
    // The selected company shares two workspaces with the account.
    QCOMPARE(m_manager->getSharedWorkspaces().size(), 2);
    // The previews of the workspaces' recordings are fetched as they load.
    QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 6, 15000);
    // The second argument of each preview signal carries the decoded image.
    QVERIFY(!previews.first().at(1).value<QImage>().isNull());

    // A failed load still reports, and keeps the earlier shares.
    m_inspector->queueFault({{"path", "/api/v1.1/me/companyShares"}, {"kind", "html"}});
    // Cleared so that first() below is the emission for the failed load and not the earlier one.
    shares.clear();
    m_manager->loadCompanyShares();
    QVERIFY(shares.wait(15000));
    // The failed load reports "Invalid status: " with nothing after it.
    QCOMPARE(shares.first().first().toString(), QString("Invalid status: "));
    // The four shares from the earlier load are still there.
    QCOMPARE(m_manager->getCompanyShares().size(), 4);
}

// Works on the sources that sharesAndWorkspaces loaded; no request is made here.
void TestGlobalManager::catalogueViews()
{
    const SharedWorkspace north = workspaceNamed("41");
    QStringList all;
    // Cameras are gathered workspace by workspace, so a camera shared into two workspaces is
    // listed twice.
    for (const Camera &camera : m_manager->getAllSharedCameras())
        all << camera.id;
    // cam-1 is shared into both workspaces: listed once per workspace.
    QCOMPARE(all, (QStringList{"cam-1", "cam-2", "cam-3", "cam-4", "cam-1", "cam-5"}));
    // With false, every camera of the workspace counts: four here.
    QCOMPARE(m_manager->getSharedCamerasForSpace(north, false).size(), 4);
    QStringList withStreams;
    // With true, only cameras that have a stream are listed, and cam-4 drops out.
    for (const Camera &camera : m_manager->getSharedCamerasForSpace(north, true))
        withStreams << camera.id;
    QCOMPARE(withStreams, (QStringList{"cam-1", "cam-2", "cam-3"}));

    QStringList streams;
    // Each stream is listed once, four in all.
    for (const SharedStream &stream : m_manager->getAllSharedSources())
        streams << stream.id;
    QCOMPARE(streams, (QStringList{"str-1", "str-2", "str-3", "str-5"}));
    const QStringList archives = ids(m_manager->getAllSharedArchives());
    // Building a set from the ids and comparing sizes shows that no recording id is listed twice
    // across the workspaces.
    QCOMPARE(QSet<QString>(archives.begin(), archives.end()).size(), archives.size());
}

void TestGlobalManager::pageOfRecordings()
{
    // Cleared so that the first request found below is the page asked for here.
    m_inspector->clearRequests();
    QSignalSpy page(m_manager, &GlobalManager::gotSharedArchives);
    // The arguments are the workspace, the camera ids, the offset, the first day and the last day.
    m_manager->loadAllSharedArchives(workspaceNamed("41"), {"cam-2"}, 0, QDate(2026, 12, 1),
                                     QDate(2026, 12, 3));
    QVERIFY(page.wait(15000));
    const QVector<Archive> archives = page.first().at(0).value<QVector<Archive>>();
    // A page holds at most ten recordings.
    QVERIFY(!archives.isEmpty() && archives.size() <= 10);
    for (const Archive &archive : archives) {
        QCOMPARE(archive.cameraId, QString("cam-2"));
        // Both ends of the day range are included.
        QVERIFY(archive.createdAt.date() >= QDate(2026, 12, 1)
                && archive.createdAt.date() <= QDate(2026, 12, 3));
    }
    // The third argument is the error text, which is empty on success.
    QCOMPARE(page.first().at(2).toString(), QString());
    const auto request = m_inspector->requests("/api/v1.0/acme/shared/workspaces/41/records").first();
    // The first query item is skipped; the rest must come in this order: the page size, the
    // offset, the camera ids, and both days in year-month-day form.
    QCOMPARE(request.query.mid(1),
             (QList<QPair<QString, QString>>{{"count", "10"},
                                             {"offset", "0"},
                                             {"cameraIds", "cam-2"},
                                             {"dateFrom", "2026-12-01"},
                                             {"dateTo", "2026-12-03"}}));

    // Only one date: no date filter at all. The page still arrives only once.
    page.clear();
    // An invalid last day with a valid first one, an offset of 10 and no camera filter.
    m_manager->loadAllSharedArchives(workspaceNamed("41"), {}, 10, QDate(2026, 12, 1), QDate());
    QVERIFY(page.wait(15000));
    // Waits after the first page, so a second emission of the same page would still be counted.
    QTest::qWait(200);
    QCOMPARE(page.count(), 1);
    // The second argument is a map holding the offset that was asked for and the total, which is
    // 44 for this workspace with no camera or date filter.
    QCOMPARE(page.first().at(1).toMap().value("offset").toInt(), 10);
    QCOMPARE(page.first().at(1).toMap().value("total").toInt(), 44);
}

void TestGlobalManager::markedRecordings()
{
    const SharedWorkspace north = workspaceNamed("41");
    // Two loaded recordings are needed to check the order of the marks.
    QVERIFY(north.sharedRecords.size() >= 2);
    const Archive first = north.sharedRecords.at(0);
    const Archive second = north.sharedRecords.at(1);
    m_manager->markArchiveInWorkspace(first, north);
    m_manager->markArchiveInWorkspace(second, north);
    // An id that is not among the workspace's loaded recordings can still be marked.
    m_manager->markArchiveInWorkspace(archiveWithId("not-loaded"), north);
    QVERIFY(m_manager->isArchiveMarkedInWorkspace(first, north));
    // Ids not among the workspace's recordings are left out, order is the workspace's.
    QCOMPARE(ids(m_manager->getAllMarkedArchives(north)), (QStringList{first.id, second.id}));

    // Unmarking the id that was never loaded must not fail either.
    for (const Archive &archive : {first, second, archiveWithId("not-loaded")})
        m_manager->unmarkArchiveInWorkspace(archive, north);
    QVERIFY(!m_manager->isArchiveMarkedInWorkspace(first, north));
    QVERIFY(m_manager->getAllMarkedArchives(north).isEmpty());
    // The workspace keeps an empty set, also after a restart.
    QCOMPARE(storedMaps().value("marked").toObject(), (QJsonObject{{"41", QJsonArray()}}));
}

void TestGlobalManager::recentlyViewedRecordings()
{
    // Only the id is set; that is enough for views to be recorded for this workspace.
    SharedWorkspace north;
    north.id = "41";
    // Eleven views, with v1 first and v11 last.
    for (int i = 1; i <= 11; ++i)
        m_manager->setArchiveViewedInWorkspace(archiveWithId(QStringLiteral("v%1").arg(i)), north);
    QStringList expected;
    // Ten entries, newest first: v11 down to v2.
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("v%1").arg(i);
    // The eleventh view drops the oldest.
    QCOMPARE(ids(m_manager->getAllRecentlyViewedArchives(north)), expected);

    // Viewing one again moves it to the front without a duplicate.
    m_manager->setArchiveViewedInWorkspace(archiveWithId("v5"), north);
    // With v5 moved to the front, the other nine keep their order.
    expected.removeAll("v5");
    expected.prepend("v5");
    QCOMPARE(ids(m_manager->getAllRecentlyViewedArchives(north)), expected);

    QStringList stored;
    // Each stored view is an object, and its "id" field is read here.
    for (const QJsonValue &value : storedMaps().value("viewed").toObject().value("41").toArray())
        stored << value.toObject().value("id").toString();
    // The stored list has the same ids, in the same order, as the list in memory.
    QCOMPARE(stored, expected);
}

void TestGlobalManager::oversizedPicturesAreCutOff()
{
    // 40 MiB announced and sent: the download is cut off, nothing is cached or
    // shown, and the next picture still loads.
    LoopbackHttpServer server;
    // Listens on a local port; without that there is nothing to download from.
    QVERIFY(server.listen());
    LoopbackHttpServer::Reply huge;
    huge.contentType = "image/jpeg";
    // 40 × 1024 × 1024 = 41,943,040 bytes of filler, served under an image content type.
    huge.body = QByteArray(40 * 1024 * 1024, 'x');
    server.setReply("/huge.jpg", huge);
    QSignalSpy loaded(m_manager, &GlobalManager::loadedImageForUrl);
    // resolved() replaces the path of the server's base address with /huge.jpg.
    const QUrl hugeUrl = server.baseUrl().resolved(QUrl("/huge.jpg"));
    m_manager->loadImage(hugeUrl);
    // The request did reach the server once, so the missing signal below means the download was
    // dropped and not that no request was sent.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    // One second for a late emission to show up before the check that there was none.
    QTest::qWait(1000);
    QCOMPARE(loaded.count(), 0);

    // An address on the deployment whose download has a normal size.
    const QUrl strip("https://media.orvane.tv:443/media/records/rec-012/extended.jpg");
    m_manager->loadImage(strip);
    QVERIFY(loaded.wait(15000));
    // last() is the emission for this address; the cut-off download added none.
    QCOMPARE(loaded.last().at(0).toUrl(), strip);
}

void TestGlobalManager::imageCache()
{
    const QUrl url("https://media.orvane.tv:443/media/records/rec-011/extended.jpg");
    QSignalSpy loaded(m_manager, &GlobalManager::loadedImageForUrl);

    // A failed download is not cached: the next request tries again.
    m_inspector->queueFault({{"path", url.path()}, {"kind", "status"}, {"status", 503}});
    // Cleared so the counts below start at zero.
    m_inspector->clearRequests();
    m_manager->loadImage(url);
    // The failed request was made once.
    QTRY_COMPARE_WITH_TIMEOUT(m_inspector->requests(url.path()).size(), 1, 15000);
    QTest::qWait(300);
    // A failed download emits nothing.
    QCOMPARE(loaded.count(), 0);

    m_manager->loadImage(url);
    QVERIFY(loaded.wait(15000));
    // Two requests in all: the failure was not cached.
    QCOMPARE(m_inspector->requests(url.path()).size(), 2);
    const QImage strip = loaded.first().at(1).value<QImage>();
    // The extended preview is a strip 2560 wide and 90 high.
    QCOMPARE(strip.size(), QSize(2560, 90));

    // A cached address answers before loadImage returns, without a request.
    m_manager->loadImage(url);
    // Checked right after the call without waiting: the cached image is emitted from inside
    // loadImage.
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loaded.last().at(1).value<QImage>(), strip);
    // Still two requests, so the cached image was used.
    QCOMPARE(m_inspector->requests(url.path()).size(), 2);
}

void TestGlobalManager::imageRequestsAnswerTheirOwnWaiters()
{
    const QUrl first("https://media.orvane.tv:443/media/records/rec-013/extended.jpg");
    const QUrl second("https://media.orvane.tv:443/media/records/rec-014/extended.jpg");
    m_inspector->clearRequests();
    QStringList heard;
    // Two receivers that live through the whole test, and one on the heap that is deleted before
    // the answers come.
    QObject one, two;
    auto gone = std::make_unique<QObject>();
    // Three waiters on the first address and one on the second; the first address is still
    // downloaded only once.
    m_manager->requestImage(first, &one, [&](const QImage &image) { heard << "one " + QString::number(image.width()); });
    m_manager->requestImage(first, &two, [&](const QImage &image) { heard << "two " + QString::number(image.width()); });
    m_manager->requestImage(first, gone.get(), [&](const QImage &) { heard << "gone"; });
    m_manager->requestImage(second, &two, [&](const QImage &image) { heard << "second " + QString::number(image.width()); });
    // Deleted before the download finishes, so its callback must not run.
    gone.reset();
    // Three answers are expected: one, two and second.
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 3, 15000);
    // Extra time so that a duplicate or late call would show up before the comparison.
    QTest::qWait(200);
    // Sorted because the two downloads may finish in either order.
    heard.sort();
    // Each waiter once, with its own picture; one download per address; the
    // waiter whose receiver went away is not called.
    QCOMPARE(heard, QStringList({"one 2560", "second 2560", "two 2560"}));
    QCOMPARE(m_inspector->requests(first.path()).size(), 1);
    QCOMPARE(m_inspector->requests(second.path()).size(), 1);
    // Cached: answered before the call returns.
    heard.clear();
    // The first address is cached now, so this callback runs before requestImage returns.
    m_manager->requestImage(first, &one, [&](const QImage &) { heard << "cached"; });
    QCOMPARE(heard, QStringList({"cached"}));

    // A failed download answers nobody, and the next request tries again.
    const QUrl failing("https://media.orvane.tv:443/media/records/rec-015/extended.jpg");
    // The next request on this path is answered with 503.
    m_inspector->queueFault({{"path", failing.path()}, {"kind", "status"}, {"status", 503}});
    heard.clear();
    m_manager->requestImage(failing, &one, [&](const QImage &) { heard << "failed"; });
    QTRY_COMPARE_WITH_TIMEOUT(m_inspector->requests(failing.path()).size(), 1, 15000);
    QTest::qWait(300);
    QVERIFY(heard.isEmpty());
    // The retry sends a new request and reaches its callback.
    m_manager->requestImage(failing, &one, [&](const QImage &) { heard << "again"; });
    QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList({"again"}), 15000);
}

void TestGlobalManager::companyImage()
{
    QImage received;
    bool called = false;
    // The callback captures locals by reference, so the test waits for it below before anything
    // goes out of scope.
    m_manager->loadCompanyImage("acme", 64, [&](QImage image) {
        received = image;
        called = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(called, 15000);
    // Asked for 64, the image comes back 128 by 128.
    QCOMPARE(received.size(), QSize(128, 128));
    // The picture is cut to a circle: the corner is fully transparent and the centre fully opaque.
    QCOMPARE(qAlpha(received.pixel(0, 0)), 0); // outside the circle
    QCOMPARE(qAlpha(received.pixel(64, 64)), 255); // inside it
    // The last request for the company's image went to the host compared here.
    QCOMPARE(m_inspector->requests("/api/v1.1/images/img-acme").last().host, QString("id.orvane.tv:443"));

    // No shares for the slug, or no image: a null image at once.
    called = false;
    // A slug that has no shares.
    m_manager->loadCompanyImage("nobody", 64, [&](QImage image) {
        received = image;
        called = true;
    });
    // No wait is needed: the callback already ran inside loadCompanyImage.
    QVERIFY(called);
    QVERIFY(received.isNull());
    called = false;
    // A slug that has shares but no image.
    m_manager->loadCompanyImage("zephyr", 64, [&](QImage image) {
        received = image;
        called = true;
    });
    QVERIFY(called && received.isNull());
}

void TestGlobalManager::sharePermissions_data()
{
    // Each row selects a company and a share and lists the five answers expected.
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("shareId");
    QTest::addColumn<QVector<bool>>("flags"); // overlay, text, voice, listen only, read only
    QTest::newRow("all options") << "acme"
                                 << "41" << QVector<bool>{true, true, true, false, false};
    QTest::newRow("read and listen only") << "acme"
                                          << "42" << QVector<bool>{false, true, false, true, true};
    // Share 43 is not among the selected company's shares, so nothing is allowed.
    QTest::newRow("share of another company") << "acme"
                                              << "43" << QVector<bool>{false, false, false, false, false};
    QTest::newRow("no share selected") << "acme"
                                       << "" << QVector<bool>{false, false, false, false, false};
    // Without a company every answer is false, even for share 41.
    QTest::newRow("no company") << ""
                                << "41" << QVector<bool>{false, false, false, false, false};
    // A slug with no shares gives false for every flag.
    QTest::newRow("company without shares") << "unknown"
                                            << "41" << QVector<bool>{false, false, false, false, false};
}

void TestGlobalManager::sharePermissions()
{
    QFETCH(QString, slug);
    QFETCH(QString, shareId);
    QFETCH(QVector<bool>, flags);
    // Kept so the slug can be put back, because later tests depend on the selected company.
    const QString previous = m_manager->getCompanySlug();
    m_manager->setCompanySlug(slug);
    // The share is selected through Settings, and the permission getters read it from there.
    Settings::sharedInstance()->setSharedWorkspaceID(shareId);
    // Gathered in the same order as the flags column.
    const QVector<bool> actual{m_manager->shouldShowEmailOverlay(), m_manager->shouldShowTextChat(),
                               m_manager->shouldShowVoiceChat(), m_manager->voiceChatOnlyListenAllowed(),
                               m_manager->textChatOnlyReadAllowed()};
    // Restored before QCOMPARE, because a failing QCOMPARE returns from the test function and
    // would skip the restore.
    m_manager->setCompanySlug(previous);
    QCOMPARE(actual, flags);
}

void TestGlobalManager::socketIoUrl_data()
{
    // Each row names an environment and the socket.io address expected for it.
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("url");
    // The two production environments share one address.
    QTest::newRow("CoreProduction") << "CoreProduction"
                                    << "https://realtime.orvane.tv:443/socket.io";
    QTest::newRow("OVTVProduction") << "OVTVProduction"
                                    << "https://realtime.orvane.tv:443/socket.io";
    QTest::newRow("CoreStaging") << "CoreStaging"
                                 << "https://core-staging.orvane.tv:443/socket.io";
    QTest::newRow("OVTVStaging") << "OVTVStaging"
                                 << "https://api-staging.orvane.tv:9443/socket.io";
    QTest::newRow("OVTVDev") << "OVTVDev"
                             << "https://core-dev.orvane.tv:9443/socket.io";
}

void TestGlobalManager::socketIoUrl()
{
    QFETCH(QString, environment);
    QFETCH(QString, url);
    // One object of each type is made and the name chooses among them; any other name,
    // OVTVProduction here, falls back to the test's own environment.
    CoreProduction coreProduction;
    CoreStaging coreStaging;
    OVTVStaging ovtvStaging;
    OVTVDev ovtvDev;
    ServerEnvironment *chosen = environment == "CoreProduction"
        ? static_cast<ServerEnvironment *>(&coreProduction)
        : environment == "CoreStaging" ? static_cast<ServerEnvironment *>(&coreStaging)
        : environment == "OVTVStaging" ? static_cast<ServerEnvironment *>(&ovtvStaging)
        : environment == "OVTVDev"     ? static_cast<ServerEnvironment *>(&ovtvDev)
                                       : static_cast<ServerEnvironment *>(&m_environment);
    // The manager reads the address from the client's current environment.
    m_client->setServerEnvironment(chosen);
    const QString actual = m_manager->getSocketIoBaseUrl().toString();
    // Switched back before QCOMPARE for the same reason as in sharePermissions: a failed
    // comparison leaves the function.
    m_client->setServerEnvironment(&m_environment);
    QCOMPARE(actual, url);
}

void TestGlobalManager::colourTables()
{
    // Six colour spaces and three colour ranges.
    QCOMPARE(GlobalManager::numColorSpaces(), 6);
    QCOMPARE(GlobalManager::numColorRanges(), 3);
    QCOMPARE(GlobalManager::colorSpaceText(3), QString("HDR P3-D65 PQ"));
    // Indexes outside the table, on either side, read as "Auto" for spaces and ranges alike.
    QCOMPARE(GlobalManager::colorSpaceText(-1), QString("Auto"));
    QCOMPARE(GlobalManager::colorSpaceText(6), QString("Auto"));
    QCOMPARE(GlobalManager::colorRangeText(-1), QString("Auto"));
    QCOMPARE(GlobalManager::colorRangeText(2), QString("Full"));
    QCOMPARE(GlobalManager::colorRangeText(3), QString("Auto"));
    // Profile 5 maps to 9; profile 6, the number of colour spaces, maps to 0.
    QCOMPARE(GlobalManager::colorSpaceForProfile(5), 9);
    QCOMPARE(GlobalManager::colorSpaceForProfile(6), 0);
    // Index 1 maps to 1 and index 7 maps to 2.
    QCOMPARE(GlobalManager::colorRangeForIndex(1), 1);
    QCOMPARE(GlobalManager::colorRangeForIndex(7), 2);

    // Only the id is needed to key the player settings.
    SharedWorkspace north;
    north.id = "41";
    QSignalSpy changed(m_manager, &GlobalManager::playerSettingsChanged);
    // The second argument, 4, is the colour profile that clearAllKeepsWhatItMust checks later.
    m_manager->setPlayerSettings(north, "str-1", PlayerSettings(nullptr, 4, 1, true, 250, false));
    // Emitted once, before setPlayerSettings returns.
    QCOMPARE(changed.count(), 1);
    // The second signal argument is the stream id.
    QCOMPARE(changed.first().at(1).toString(), QString("str-1"));
    QCOMPARE(m_manager->getPlayerSettings(north, "str-1"), PlayerSettings(nullptr, 4, 1, true, 250, false));
}

void TestGlobalManager::liveSnapshots()
{
    QSignalSpy snapshots(m_manager, &GlobalManager::updatedSnapshot);
    // A receiver attached earlier is dropped when the snapshots start.
    int earlier = 0;
    // Connected before the snapshots start; the count must stay at zero.
    connect(m_client.get(), &Api::encoderPreviewUpdated, this, [&earlier] { ++earlier; });
    m_manager->startUpdatingSnapshots();
    // Counts the emissions for cam-1 that carry a picture.
    const auto pushedForCam1 = [&snapshots] {
        return std::count_if(snapshots.begin(), snapshots.end(), [](const QVariantList &arguments) {
            const Camera camera = arguments.first().value<Camera>();
            return camera.id == "cam-1" && !camera.sharedStream.previewImage.isEmpty();
        });
    };
    // cam-1 is in both workspaces: each copy is updated and signalled.
    QTRY_VERIFY_WITH_TIMEOUT(pushedForCam1() >= 2, 20000);
    // The first, empty picture of each subscription comes before the pushed ones.
    QVERIFY(snapshots.first().first().value<Camera>().sharedStream.previewImage.isEmpty());
    // Keeps the last emission that carried a picture.
    Camera camera;
    for (const QVariantList &arguments : snapshots)
        if (!arguments.first().value<Camera>().sharedStream.previewImage.isEmpty())
            camera = arguments.first().value<Camera>();
    // The preview holds the bytes as received: they begin with the three bytes compared here and
    // decode into an image.
    QVERIFY(camera.sharedStream.previewImage.startsWith("\xff\xd8\xff"));
    QVERIFY(!QImage::fromData(camera.sharedStream.previewImage).isNull());
    // The signal is not the only thing updated: the workspaces the manager holds change too, and
    // the first camera of each carries a picture.
    QVERIFY(!workspaceNamed("41").sharedCameras.first().sharedStream.previewImage.isEmpty());
    QVERIFY(!workspaceNamed("42").sharedCameras.first().sharedStream.previewImage.isEmpty());
    QCOMPARE(earlier, 0);

    m_manager->stopUpdatingSnapshots();
    // Lets emissions already on their way arrive before the count is taken.
    QTest::qWait(800);
    const int after = snapshots.count();
    // A further 1.5 seconds must pass with no new emission.
    QTest::qWait(1500);
    QCOMPARE(snapshots.count(), after);
}

void TestGlobalManager::clearAllKeepsWhatItMust()
{
    SharedWorkspace north;
    north.id = "41";
    Settings *settings = Settings::sharedInstance();
    // Stored so that clearAll has a token to remove.
    TokenStore::sharedInstance()->save("token");
    settings->setEmail("ann@orvane.test");
    // A layout preference that is expected to survive.
    settings->setLayoutPref(TwoUp);
    settings->setSharedWorkspaceID("41");
    // Setting an archive is enough for isPlayingArchive to report true.
    m_manager->setArchive(archiveWithId("rec-001"));
    QVERIFY(m_manager->isPlayingArchive());
    // A mark on an id that was never loaded, expected to survive the clear.
    m_manager->markArchiveInWorkspace(archiveWithId("kept"), north);

    // Runs last, because it empties the shares and workspaces the other tests need.
    m_manager->clearAll();
    QCOMPARE(TokenStore::sharedInstance()->token(), QString());
    QCOMPARE(settings->getSharedWorkspaceID(), QString());
    QVERIFY(!m_manager->isPlayingArchive());
    QVERIFY(m_manager->getCompanyShares().isEmpty());
    QVERIFY(m_manager->getSharedWorkspaces().isEmpty());
    QCOMPARE(m_manager->getCompanySlug(), QString());
    QVERIFY(m_manager->getArchive().id.isEmpty());
    // What stays.
    QVERIFY(m_manager->isArchiveMarkedInWorkspace(archiveWithId("kept"), north));
    // The ten views that recentlyViewedRecordings left.
    QCOMPARE(m_manager->getAllRecentlyViewedArchives(north).size(), 10);
    // The colour profile that colourTables set.
    QCOMPARE(m_manager->getPlayerSettings(north, "str-1").colorProfile, 4);
    QCOMPARE(settings->getEmail(), QString("ann@orvane.test"));
    QCOMPARE(settings->getLayoutPreference(), TwoUp);
}

// Creates the application object, runs the slots in declaration order and returns the number of
// failures as the exit code.
QTEST_MAIN(TestGlobalManager)
#include "tst_globalmanager.moc"
