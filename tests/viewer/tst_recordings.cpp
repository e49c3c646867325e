// The recordings browser and the archive player against the local deployment's
// recordings: the overview, paging of the full list, filters, marking, the
// scrub over the extended preview, playback, time labels, the end and the slider.
#include "deploymentoverride.h"
#include "openglwidgetrenderer.h"
#include "qtovcoreapiframework.h"
#include "recordings/archivecell.h"
#include "recordings/archiveplayerwidget.h"
#include "recordings/datepicker.h"
#include "recordings/rangedcalendar.h"
#include "recordings/recordingsselectionwidget.h"
#include "sandboxinspector.h"
#include "viewertestsupport.h"
#include "serverenvironment.h"
#include "session/globalmanager.h"
#include "ui/filterbutton.h"
#include "ui/headerwidget.h"

#include <QDir>
#include <QHoverEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using Api = QtOVCoreAPIFramework;

namespace {

// Returns the value of the first query item with the given key, or a null string if there is none;
// QString treats a null string as equal to an empty one, so a missing key and an empty value look
// the same to the checks.
QString queryValue(const SandboxInspector::Request &request, const QString &key)
{
    for (const auto &item : request.query)
        if (item.first == key)
            return item.second;
    return QString();
}

} // namespace

// The slots run in declaration order against the same GlobalManager singleton and deployment; init
// clears the recorded requests before each one.
class TestRecordings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void overviewAndPaging();
    void repeatedAnswersGiveOneCell();
    void cameraNameFilter();
    void dateFilterAsksTheSameDaysOnEveryPage();
    void calendarRanges();
    void markingFromTheMenu();
    void scrubbingShowsFramesOfTheStrip();
    void timeFormat_data();
    void timeFormat();
    void playbackEndAndSlider();
    void watchedBytesAreReported();
    void mediaHostFailureRestartsWhereItStopped();

private:
    // Opens the recordings browser on workspace 41 and waits until its overview is loaded; returns
    // null on any failure.
    std::unique_ptr<RecordingsSelectionWidget> openBrowser();
    // The page requests for workspace 41's recordings recorded since the last clear.
    QList<SandboxInspector::Request> pageRequests();

    QTemporaryDir m_config;
    OVTVProduction m_environment;
    std::unique_ptr<Api> m_client;
    std::unique_ptr<SandboxInspector> m_inspector;
    // Workspace 41 as loaded in initTestCase; because it is held by value, later updates inside
    // the manager do not reach it.
    SharedWorkspace m_space;
};

void TestRecordings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before settings are first read, so every stored value lands in the temporary directory.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    m_inspector = std::make_unique<SandboxInspector>();
    QVERIFY2(m_inspector->isValid(), qPrintable(m_inspector->errorText()));
    // The text function passes its input through unchanged.
    m_client = std::make_unique<Api>([](QString text) { return text; }, &m_environment);
    QVERIFY(!ViewerTestSupport::signIn(m_client.get(), "ann@orvane.test", "orvane-demo-1").isEmpty());
    GlobalManager *manager = GlobalManager::sharedInstance();
    manager->setFramework(m_client.get());
    // The shares are loaded first; then the company is selected and its sources are loaded.
    QSignalSpy shares(manager, &GlobalManager::companySharesLoadedWithError);
    manager->loadCompanyShares();
    QVERIFY(shares.wait(15000));
    QSignalSpy loaded(manager, &GlobalManager::sharedSourcesLoadedWithError);
    manager->setCompanySlug("acme");
    manager->loadAllSharedSources();
    QVERIFY(loaded.wait(15000));
    // Picks workspace 41, whose recordings span several pages.
    for (const SharedWorkspace &workspace : manager->getSharedWorkspaces())
        if (workspace.id == "41")
            m_space = workspace;
    // Without cameras in the workspace, the browser tests below would have nothing to show.
    QVERIFY(!m_space.sharedCameras.isEmpty());
}

void TestRecordings::init()
{
    // Runs before each test, so pageRequests() sees only that test's requests, starting with the
    // browser's first page.
    m_inspector->clearRequests();
}

QList<SandboxInspector::Request> TestRecordings::pageRequests()
{
    return m_inspector->requests("/api/v1.0/acme/shared/workspaces/41/records");
}

std::unique_ptr<RecordingsSelectionWidget> TestRecordings::openBrowser()
{
    // No parent: the returned unique_ptr owns the widget and deletes it when the test ends.
    auto browser = std::make_unique<RecordingsSelectionWidget>(nullptr, m_space);
    // This is the size that cameraNameFilter checks stays unchanged.
    browser->resize(1200, 760);
    browser->show();
    // QVERIFY cannot be used in a function that returns a value, so a failure is returned as a
    // null pointer for the caller's QVERIFY.
    if (!QTest::qWaitForWindowExposed(browser.get()))
        return nullptr;
    // Waits up to 15 seconds for loading to stop with at least the 11 cells of the overview.
    if (!QTest::qWaitFor([&] { return !browser->loading() && browser->cells("grid").size() >= 11; }, 15000))
        return nullptr;
    return browser;
}

void TestRecordings::overviewAndPaging()
{
    auto browser = openBrowser();
    QVERIFY(browser);
    // More than 30 recordings, so the full list spans at least four pages of ten.
    QVERIFY(browser->total() > 30);
    // The overview shows 11 cells.
    QCOMPARE(browser->cells("grid").size(), 11);
    // One page while the full list is hidden.
    QTest::qWait(300);
    QCOMPARE(pageRequests().size(), 1);
    QCOMPARE(queryValue(pageRequests().first(), "offset"), QString("0"));
    ViewerTestSupport::saveScreenshot(browser.get(), "recordings-overview");

    // The full list: scrolling near its end asks for the next page until all are in.
    QTest::mouseClick(browser->findChild<QToolButton *>("showAllButton"), Qt::LeftButton);
    QVERIFY(browser->showingAll());
    auto *area = browser->findChild<QScrollArea *>("allRecordingsScrollArea");
    QTRY_VERIFY_WITH_TIMEOUT(!browser->loading() && !browser->cells("allRecordingsGrid").isEmpty(), 15000);
    // A QPointer turns null if its cell is deleted, so the comparison below also catches cells
    // that were rebuilt.
    QVector<QPointer<ArchiveCell>> firstCells;
    for (ArchiveCell *cell : browser->cells("allRecordingsGrid"))
        firstCells << cell;
    // On each poll, when no page is loading, scrolls to the bottom to ask for the next page; the
    // loop ends when every recording is in, within 60 seconds.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!browser->loading())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return browser->loadedCount() >= browser->total();
        },
        60000));
    // The cells of the first pages are still the ones first made: a page makes
    // only its own cells.
    const QVector<ArchiveCell *> allCells = browser->cells("allRecordingsGrid");
    for (int i = 0; i < firstCells.size(); ++i)
        QCOMPARE(allCells.value(i), firstCells.at(i).data());
    QTest::qWait(500);
    const auto pages = pageRequests();
    // One request per page of ten: with 44 recordings, (44 + 9) / 10 = 5 requests.
    QCOMPARE(pages.size(), (browser->total() + 9) / 10);
    // The offsets are 0, 10, 20 and so on, so each page was asked for once.
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(queryValue(pages.at(i), "offset"), QString::number(10 * i));
    // Every recording once, whatever the answers repeat.
    QCOMPARE(browser->cells("allRecordingsGrid").size(), browser->total());
    // Scrolling to the end once more must not ask for anything.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QTest::qWait(300);
    QCOMPARE(pageRequests().size(), pages.size()); // nothing after the last page

    // Only the cells near the view hold pictures: at the end of the list the
    // first ones have let theirs go, and get them back when scrolled to.
    ArchiveCell *first = allCells.first();
    ArchiveCell *last = allCells.last();
    // The placeholder a cell shows when it holds no picture.
    const QImage noPreview = QPixmap(":/NoPreview.png").toImage();
    // Far from the view, the first cell wants no picture and shows the placeholder.
    QVERIFY(!first->picturesWanted());
    QCOMPARE(first->shownPicture().toImage(), noPreview);
    QVERIFY(last->picturesWanted());
    QTRY_VERIFY_WITH_TIMEOUT(last->shownPicture().toImage() != noPreview, 10000);
    // Back at the top, the first cell wants its pictures again and the last cell lets go of its
    // own.
    area->verticalScrollBar()->setValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(first->picturesWanted(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(first->shownPicture().toImage() != noPreview, 10000);
    QVERIFY(!last->picturesWanted());
    // Back to the overview the hidden list lets its pictures go, and shown
    // again it takes them back without being scrolled.
    auto *showAll = browser->findChild<QToolButton *>("showAllButton");
    // Back to the overview.
    QTest::mouseClick(showAll, Qt::LeftButton);
    QVERIFY(!browser->showingAll());
    QVERIFY(!first->picturesWanted());
    // Shown again, without any scrolling.
    QTest::mouseClick(showAll, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(first->picturesWanted(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(first->shownPicture().toImage() != noPreview, 10000);
}

void TestRecordings::repeatedAnswersGiveOneCell()
{
    // The list moved on between two pages (a recording came in), so the second
    // answer starts with the last recording of the first: it is shown once.
    auto browser = openBrowser();
    QVERIFY(browser);
    // The total reported with the first page.
    const int total = browser->total();
    // The browser's own first page request, recorded since init; its query is reused for the
    // direct requests below.
    const SandboxInspector::Request first = pageRequests().first();
    // Asks the deployment for a page directly, using the browser's query with the given offset,
    // and returns the whole answer.
    const auto pageJson = [&](int offset) {
        QUrl url(QStringLiteral("https://%1%2").arg(first.host, first.path));
        QUrlQuery query;
        for (const auto &item : first.query)
            query.addQueryItem(item.first, QString::fromUtf8(QUrl::toPercentEncoding(
                item.first == "offset" ? QString::number(offset) : item.second)));
        url.setQuery(query);
        QNetworkRequest request(url);
        DeploymentOverride::instance().prepare(request);
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // On a timeout the reply is still read, the envelope comes back empty and the size checks
        // below fail.
        done.wait(15000);
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        // The reply is freed here, and the network manager goes away with the lambda's scope.
        delete reply;
        return envelope;
    };
    const QJsonObject firstPage = pageJson(0);
    QJsonObject secondPage = pageJson(10);
    // The records sit under the first element of "response".
    const QJsonArray firstRecords = firstPage["response"].toArray().at(0).toObject()["records"].toArray();
    QJsonArray secondRecords = secondPage["response"].toArray().at(0).toObject()["records"].toArray();
    QCOMPARE(firstRecords.size(), 10);
    QCOMPARE(secondRecords.size(), 10);
    // The second page now opens with the first page's last recording, as if a new recording had
    // pushed the list on by one.
    secondRecords.replace(0, firstRecords.last());
    secondPage["response"] = QJsonArray{QJsonObject{{"records", secondRecords}}};
    // The next answer on the page path is this altered envelope, so the browser's second page
    // repeats one recording.
    m_inspector->queueFault({{"path", first.path}, {"kind", "envelope"}, {"envelope", secondPage}});
    // From here on only the browser's pages: the first is in, the others follow.
    m_inspector->clearRequests();
    // The pages after the first: with 44 recordings, (44 + 9) / 10 - 1 = 4.
    const int laterPages = (total + 9) / 10 - 1;

    QTest::mouseClick(browser->findChild<QToolButton *>("showAllButton"), Qt::LeftButton);
    auto *area = browser->findChild<QScrollArea *>("allRecordingsScrollArea");
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!browser->loading())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            // Done once every later page has been requested and nothing is loading.
            return pageRequests().size() >= laterPages && !browser->loading();
        },
        60000));
    QTest::qWait(500);
    // Every page was answered (one recording twice), and it stands once.
    QCOMPARE(browser->loadedCount(), total);
    // One cell fewer, because the repeated id gets no second cell.
    QCOMPARE(browser->cells("allRecordingsGrid").size(), total - 1);
}

void TestRecordings::cameraNameFilter()
{
    auto browser = openBrowser();
    QVERIFY(browser);
    FilterButton *north = nullptr;
    // Finds the filter button by its label.
    for (FilterButton *button : browser->nameButtons())
        if (button->text() == "North Gate")
            north = button;
    QVERIFY(north);
    // Cleared so that the first page request after the click is the filtered one.
    m_inspector->clearRequests();
    QTest::mouseClick(north, Qt::LeftButton);
    QVERIFY(north->isHighlighted());
    // Choosing a camera opens the full list.
    QVERIFY(browser->showingAll());
    QTRY_VERIFY_WITH_TIMEOUT(!pageRequests().isEmpty() && !browser->loading(), 15000);
    // The filter is sent as the camera's id, cam-1.
    QCOMPARE(queryValue(pageRequests().first(), "cameraIds"), QString("cam-1"));
    const auto cells = browser->cells("allRecordingsGrid");
    QVERIFY(!cells.isEmpty());
    for (ArchiveCell *cell : cells)
        QCOMPARE(cell->getArchive().cameraId, QString("cam-1"));
    // The window keeps its size whatever the list holds.
    QCOMPARE(browser->size(), QSize(1200, 760));
    // Each day's header spans the list, so its cells start a row below it; the
    // headers were first made while the full list was hidden.
    auto *viewport = browser->findChild<QScrollArea *>("allRecordingsScrollArea")->viewport();
    const auto headers = browser->findChildren<HeaderWidget *>();
    QVERIFY(!headers.isEmpty());
    for (HeaderWidget *header : headers)
        QVERIFY2(header->width() >= viewport->width() - 40, qPrintable(QString::number(header->width())));
    ViewerTestSupport::saveScreenshot(browser.get(), "recordings-filtered");
}

void TestRecordings::dateFilterAsksTheSameDaysOnEveryPage()
{
    auto browser = openBrowser();
    QVERIFY(browser);
    // Opens the date picker.
    QTest::mouseClick(browser->dateFilterButton(), Qt::LeftButton);
    DatePicker *picker = browser->datePicker();
    QVERIFY(picker && picker->isVisible());
    // Cleared so that only the pages of the filtered list are counted.
    m_inspector->clearRequests();
    // The range runs from the start of the first day to the last second of the last day.
    const QDateTime first(QDate(2026, 11, 30), QTime(0, 0));
    const QDateTime last(QDate(2026, 12, 5), QTime(23, 59, 59));
    // Emitted directly, as the picker does once a range is applied.
    emit picker->datesSelected(first, last);
    // The button names both days by short month name and two-digit day.
    QCOMPARE(browser->dateFilterButton()->text(), QString("Nov 30 - Dec 05"));
    auto *area = browser->findChild<QScrollArea *>("allRecordingsScrollArea");
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!browser->loading())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return !browser->loading() && browser->loadedCount() >= browser->total() && browser->total() > 0;
        },
        60000));
    const auto pages = pageRequests();
    QVERIFY(!pages.isEmpty());
    // Every page asks up to the day after the last day.
    for (const auto &page : pages) {
        QCOMPARE(queryValue(page, "dateFrom"), QString("2026-11-30"));
        QCOMPARE(queryValue(page, "dateTo"), QString("2026-12-06"));
    }
    // Each recording shown lies inside the range, with both ends included.
    for (ArchiveCell *cell : browser->cells("allRecordingsGrid")) {
        QVERIFY(cell->getArchive().createdAt >= first);
        QVERIFY(cell->getArchive().createdAt <= last);
    }
}

void TestRecordings::calendarRanges()
{
    DatePicker picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    RangedCalendar *calendar = picker.calendar();
    QSignalSpy range(calendar, &RangedCalendar::dateRangeSelectionChanged);
    const QDate day(2026, 12, 3);
    // Shows the month of the day that is clicked below.
    calendar->setCurrentPage(2026, 12);
    // The first click starts a range; a second click on the same day closes it as that whole day,
    // from its first moment to its last.
    emit calendar->clicked(day);
    emit calendar->clicked(day);
    QCOMPARE(range.last().at(0).toDateTime(), day.startOfDay());
    QCOMPARE(range.last().at(1).toDateTime(), day.endOfDay());
    emit calendar->clicked(day); // a third click clears
    QVERIFY(!range.last().at(0).toDateTime().isValid());
    QVERIFY(!calendar->range().first.isValid());

    // "Apply" without a day says so and keeps the picker open.
    QSignalSpy chosen(&picker, &DatePicker::datesSelected);
    // Apply opens a modal message box, and mouseClick does not return until the box is closed;
    // this timer fires inside the box's event loop, checks its text and closes it.
    QTimer::singleShot(300, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            QCOMPARE(box->text(), QString("Please select a date or a range of dates"));
            box->accept();
        }
    });
    QTest::mouseClick(picker.findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    // Nothing was chosen, and the picker stayed open.
    QCOMPARE(chosen.count(), 0);
    QVERIFY(picker.isVisible());

    // The later day is clicked first; the range still comes back in calendar order.
    emit calendar->clicked(QDate(2026, 12, 7));
    emit calendar->clicked(QDate(2026, 12, 2));
    QTest::mouseClick(picker.findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toDateTime().date(), QDate(2026, 12, 2));
    QCOMPARE(chosen.first().at(1).toDateTime().date(), QDate(2026, 12, 7));
}

void TestRecordings::markingFromTheMenu()
{
    auto browser = openBrowser();
    QVERIFY(browser);
    // The third overview cell; value() gives null when there are fewer cells, and the next check
    // catches that.
    ArchiveCell *cell = browser->cells("grid").value(2);
    QVERIFY(cell);
    const QString id = cell->getArchive().id;
    QVERIFY(!cell->isStarShown());
    // The cell's tool button opens its menu.
    QTest::mouseClick(cell->findChild<QToolButton *>("toolButton"), Qt::LeftButton);
    auto *menu = cell->findChild<QMenu *>("cellMenu");
    QTRY_VERIFY(menu && menu->isVisible());
    // The first action marks the recording.
    QAction *mark = menu->actions().first();
    QCOMPARE(mark->text(), QString("Mark for later"));
    QVERIFY(!mark->isChecked());
    mark->trigger();
    // The marked grid appears once something is marked.
    QTRY_VERIFY(browser->findChild<QWidget *>("markedGrid")->isVisible());
    QStringList marked;
    for (ArchiveCell *shown : browser->cells("markedGrid"))
        marked << shown->getArchive().id;
    QCOMPARE(marked, QStringList{id});
    // The cell is fetched again instead of reused, and it now shows the star.
    QVERIFY(browser->cells("grid").value(2)->isStarShown());
    // Unmarked again, because the shared manager keeps marks and they would show up in later
    // tests.
    GlobalManager::sharedInstance()->unmarkArchiveInWorkspace(cell->getArchive(), m_space);
}

void TestRecordings::scrubbingShowsFramesOfTheStrip()
{
    auto browser = openBrowser();
    QVERIFY(browser);
    ArchiveCell *cell = browser->cells("grid").first();
    // The extended preview strip loads after the cell does, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!cell->getArchive().extendedPreviewImage.isNull(), 20000);
    // The strip holds this many frames side by side.
    const int frames = cell->getArchive().info.extendedPreviewFrameCount;
    QVERIFY(frames > 1);
    QCOMPARE(cell->shownFrame(), 0);
    const QImage strip = cell->getArchive().extendedPreviewImage;
    // Three quarters of the way across the cell.
    const int x = cell->width() * 3 / 4;
    // The enter and move events are sent directly; the move carries the new position.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(x, 20), QPointF(-1, -1));
    QCoreApplication::sendEvent(cell, &enter);
    QHoverEvent move(QEvent::HoverMove, QPointF(x, 20), QPointF(x - 1, 20));
    QCoreApplication::sendEvent(cell, &move);
    // The frame under the pointer: with 20 frames, a width of 400 and x = 300, 20 × 300 / 400 =
    // 15; the modulo turns x equal to the width back into frame 0.
    const int expected = (frames * x / cell->width()) % frames;
    QCOMPARE(cell->shownFrame(), expected);
    // The picture is that frame of the strip (the hover line aside).
    const QImage shown = cell->shownPicture().toImage().convertToFormat(QImage::Format_RGB32);
    // The same frame is cut from the strip, and both images are converted to one format so that
    // their pixels compare.
    const QImage frame = strip.copy(cell->frameRect(expected)).convertToFormat(QImage::Format_RGB32);
    // A pixel near the corner, away from the hover line.
    QCOMPARE(shown.pixel(2, 2), frame.pixel(2, 2));
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(x, 20));
    QCoreApplication::sendEvent(cell, &leave);
    // Leaving the cell goes back to the first frame.
    QCOMPARE(cell->shownFrame(), 0);
    // Beyond the strip: frame 0.
    QCOMPARE(cell->frameRect(frames + 5).x(), 0);
}

void TestRecordings::timeFormat_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("format");
    // Under an hour, so minutes and seconds.
    QTest::newRow("59 minutes") << qint64(59 * 60000) << "mm:ss";
    // 3,632,401 ms is one hour, 32 seconds and 401 ms, so hours are shown.
    QTest::newRow("just over the limit") << qint64(3632401) << "HH:mm:ss";
    QTest::newRow("2 hours") << qint64(2 * 3600000) << "HH:mm:ss";
}

void TestRecordings::timeFormat()
{
    QFETCH(qint64, duration);
    QFETCH(QString, format);
    QCOMPARE(ArchivePlayerWidget::timeFormat(duration), format);
}

void TestRecordings::playbackEndAndSlider()
{
    const QVector<Archive> all = GlobalManager::sharedInstance()->getAllSharedArchives();
    QVERIFY(!all.isEmpty());
    Archive recording = all.first();
    // The last recording that has both a web video address and an encoder name.
    for (const Archive &candidate : all)
        if (!candidate.webVideoUrl.isEmpty() && candidate.encoderName.isEmpty() == false)
            recording = candidate;
    // The player gets the recording, the workspace, an email, the client and default player
    // settings.
    ArchivePlayerWidget player(nullptr, recording, m_space, "ann@orvane.test", m_client.get(),
                               PlayerSettings());
    player.resize(1280, 720);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // The title shows the encoder's name.
    QCOMPARE(player.findChild<QLabel *>("archiveName")->text(), recording.encoderName);
    player.start();
    // Up to 30 seconds for playback to run and the length to be known.
    QTRY_VERIFY_WITH_TIMEOUT(player.getPlayer()->isPlaying() && player.getPlayer()->duration() > 0, 30000);
    // More than five frames rendered, so there are pictures on screen and not only a running
    // clock.
    QTRY_VERIFY_WITH_TIMEOUT(player.videoRenderer()->shownFrames() > 5, 20000);
    // Under an hour: minutes and seconds only.
    const QString total = player.findChild<QLabel *>("totalTimeLabel")->text();
    // The total reads "/ " followed by minutes and seconds.
    QVERIFY2(QRegularExpression("^/ [0-5][0-9]:[0-5][0-9]$").match(total).hasMatch(), qPrintable(total));
    ViewerTestSupport::saveScreenshot(&player, "archive-player");
    // Recorded as viewed.
    QCOMPARE(GlobalManager::sharedInstance()->getAllRecentlyViewedArchives(m_space).first().id, recording.id);

    // Holding the slider: it stays where it is held while playback goes on.
    auto *slider = player.findChild<QSlider *>("timeSlider");
    // The slider is marked as down and told it was pressed, as a user's press would do.
    slider->setSliderDown(true);
    emit slider->sliderPressed();
    slider->setValue(0);
    QTest::qWait(1500);
    // Held at 0 for 1.5 seconds while playback goes on, the slider has not moved.
    QCOMPARE(slider->value(), 0);
    // Released one second before the end.
    slider->setValue(int(player.getPlayer()->duration() - 1000));
    slider->setSliderDown(false);
    emit slider->sliderReleased();
    // Near the end it rewinds and waits, showing the play icon.
    QTRY_VERIFY_WITH_TIMEOUT(player.getPlayer()->isPaused(), 20000);
    // Rewound to under two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(player.getPlayer()->position() < 2000, 5000);
    QCOMPARE(player.findChild<QToolButton *>("playButton")->toolTip(), QString("Play"));
    player.stop();
}

void TestRecordings::watchedBytesAreReported()
{
    const Archive recording = GlobalManager::sharedInstance()->getAllSharedArchives().first();
    // No email is given.
    ArchivePlayerWidget player(nullptr, recording, m_space, QString(), m_client.get(), PlayerSettings());
    player.resize(960, 540);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // Cleared so that the first view report found below comes from this playback.
    m_inspector->clearRequests();
    // Emitted when the service answers a view report.
    QSignalSpy answered(m_client.get(), &Api::gotStreamViewResponse);
    player.start();
    QTRY_VERIFY_WITH_TIMEOUT(player.getPlayer()->isPlaying(), 30000);
    // The first tick reports what was counted; the bytes leave the counter once
    // the service has them.
    QTRY_VERIFY_WITH_TIMEOUT(!m_inspector->requests("/api/v1.0/acme/views/" + recording.id).isEmpty(), 20000);
    const auto view = m_inspector->requests("/api/v1.0/acme/views/" + recording.id).first();
    const QJsonObject body = QJsonDocument::fromJson(view.body.toUtf8()).object();
    QCOMPARE(body.value("type").toString(), QString("record"));
    // The workspace id is sent as a number.
    QCOMPARE(body.value("shareId").toInt(), 41);
    // Read through QVariant so that all 64 bits of the count are kept.
    const qint64 sent = body.value("totalBytes").toVariant().toLongLong();
    QVERIFY(sent > 0);
    QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= 1, 10000);
    // The answer carries no error.
    QCOMPARE(answered.first().first().toString(), QString());
    // Only what came after the report is left to send.
    QVERIFY(player.unreportedBytes() < sent * 3);
    player.stop();
}

void TestRecordings::mediaHostFailureRestartsWhereItStopped()
{
    // The recording of over an hour, delivered a little faster than it plays
    // (after its index) so that the player cannot hold it all before the host
    // goes down.
    Archive recording;
    for (const Archive &candidate : GlobalManager::sharedInstance()->getAllSharedArchives())
        if (candidate.id == "rec-007")
            recording = candidate;
    QVERIFY(!recording.webVideoUrl.isEmpty());
    // 16,000 bytes per second after a first burst of 800,000 bytes.
    m_inspector->post("/media-host", {{"bytesPerSecond", 16000}, {"burstBytes", 800000}});
    // Puts the media host back up and unthrottled when the test leaves, even after a failed check.
    const auto restore = qScopeGuard([this] { m_inspector->post("/media-host", {{"down", false}, {"bytesPerSecond", 0}, {"burstBytes", 0}}); });

    ArchivePlayerWidget player(nullptr, recording, m_space, QString(), m_client.get(), PlayerSettings());
    player.resize(960, 540);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    OrvaneAV::AVPlayer *av = player.getPlayer();
    QSignalSpy errors(av, &OrvaneAV::AVPlayer::error);
    // The last position shown before the first failure.
    qint64 shown = 0;
    qint64 failedAt = -1;
    // Follows the position the player reports.
    connect(av, &OrvaneAV::AVPlayer::positionChanged, this, [&](qint64 position) { shown = position; });
    // Only the first error records the position.
    connect(av, &OrvaneAV::AVPlayer::error, this, [&] {
        if (failedAt < 0)
            failedAt = shown;
    });
    player.start();
    // Waits until playback is past four seconds.
    QTRY_VERIFY_WITH_TIMEOUT(av->isPlaying() && av->position() > 4000, 30000);
    // Over an hour: the labels show hours.
    QCOMPARE(player.findChild<QLabel *>("totalTimeLabel")->text(), QString("/ 01:02:05"));
    // The current time also shows hours.
    QVERIFY(QRegularExpression("^00:00:[0-5][0-9]$").match(player.findChild<QLabel *>("timeLabel")->text()).hasMatch());

    // The media host is taken down.
    m_inspector->post("/media-host", {{"down", true}});
    // Cleared so that the retries below are counted from the failure on.
    m_inspector->clearRequests();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 60000);
    QCOMPARE(errors.first().first().value<OrvaneAV::AVError>().error(), OrvaneAV::AVError::NetworkError);
    QVERIFY2(failedAt > 4000, qPrintable(QString::number(failedAt)));
    // While the host stays down the player tries again, with growing pauses.
    QTest::qWait(8000);
    const int attempts = m_inspector->requests("/media/records/rec-007/").size();
    // Between two and eight requests in eight seconds: the retries come, but spaced out.
    QVERIFY2(attempts >= 2 && attempts <= 8, qPrintable(QString::number(attempts)));
    QVERIFY(!av->isPlaying());

    // The host is brought back up.
    m_inspector->post("/media-host", {{"down", false}});
    QTRY_VERIFY_WITH_TIMEOUT(av->isPlaying() && av->position() > 0, 30000);
    // It goes on from where it stopped, not from the start.
    QTRY_VERIFY_WITH_TIMEOUT(av->position() >= failedAt - 2000, 10000);
    // And no more than twenty seconds after it.
    QVERIFY2(av->position() < failedAt + 20000, qPrintable(QString::number(av->position())));
    QTRY_VERIFY_WITH_TIMEOUT(player.findChild<QLabel *>("timeLabel")->text() != "00:00:00", 5000);
    // Pictures again, not only a clock.
    const qint64 shownAtResume = player.videoRenderer()->shownFrames();
    QTRY_VERIFY_WITH_TIMEOUT(player.videoRenderer()->shownFrames() >= shownAtResume + 2, 10000);
    ViewerTestSupport::saveScreenshot(&player, "archive-player-resumed");
    player.stop();
}

QTEST_MAIN(TestRecordings)
#include "tst_recordings.moc"
