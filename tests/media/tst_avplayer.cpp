// The player layer against real media: the local deployment's recordings (over
// its routed, verified TLS), its live encoders over TCP and SRT, and a colour
// pattern made here with ffmpeg. Pictures are read back from the renderers of a
// real window.
#include "avplayer.h"
#include "openglwidgetrenderer.h"
#include "logcapture.h"
#include "sandboxinspector.h"
#include "srtdiagnostics.h"

#include <QApplication>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace OrvaneAV;

namespace {

// The one recording the playback tests use; recordingMs is the length the duration and seek checks
// compare against.
const QString recording = QStringLiteral("https://media.orvane.tv:443/media/records/rec-001/video.ts");
// Duration is accepted within 500 ms of this length, and the seek lands 1500 ms before the end
// (13500 ms), so the end of the file comes soon after.
const qint64 recordingMs = 15000; // the seeded clip behind rec-001

// Channel values kept as doubles on the 0 to 255 scale, so means of many pixels keep their
// fractions.
struct Rgb
{
    double r = 0, g = 0, b = 0;
    // The BT.709 luma weights add up to 1, so pure white (255, 255, 255) gives 255 and black gives
    // 0. The thresholds below (6, 248, differences of 8 or 10) are on that same 0 to 255 scale.
    double luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

// The mean colour of a rectangle given in fractions of the image.
Rgb meanColour(const QImage &image, const QRectF &fraction)
{
    // Fractions are scaled to pixels and truncated. Width and height are at least one pixel, so
    // count below is never zero. In a 320×180 grab, the rectangle (0.02, 0.1, 0.2, 0.3) becomes x
    // 6 to 69 and y 18 to 71.
    const QRect area(int(fraction.x() * image.width()), int(fraction.y() * image.height()),
                     qMax(1, int(fraction.width() * image.width())),
                     qMax(1, int(fraction.height() * image.height())));
    Rgb sum;
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
    // are inclusive.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum.r += qRed(pixel);
            sum.g += qGreen(pixel);
            sum.b += qBlue(pixel);
            ++count;
        }
    }
    // count is at least 1 because of the qMax above, so these divisions always have a divisor.
    sum.r /= count;
    sum.g /= count;
    sum.b /= count;
    return sum;
}

// Counts pixels whose Qt grey level (a weighted mean of the three channels) is over 100. A black
// picture gives 0, which the black and watermark checks rely on. The area is in pixels and
// inclusive at both ends.
int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 100)
                ++count;
    return count;
}

// Names of the signals a player emitted, in order.
class SignalLog : public QObject
{
public:
    // Each connection is made with this log as context, so the lambdas stop being called once the
    // log is destroyed, even if the player outlives it.
    explicit SignalLog(AVPlayer *player)
    {
        connect(player, &AVPlayer::started, this, [this] { names << QStringLiteral("started"); });
        connect(player, &AVPlayer::stopped, this, [this] { names << QStringLiteral("stopped"); });
        connect(player, &AVPlayer::stateChanged, this, [this](AVPlayer::State state) {
            // The table is indexed by the state's numeric value, so its order has to follow the
            // order of AVPlayer::State's values.
            static const char *const texts[] = {"stopped-state", "playing-state", "paused-state"};
            names << QString::fromLatin1(texts[state]);
        });
        // Errors are logged as a name too, so tests can check where an error falls among the state
        // changes, as well as keeping its code and text.
        connect(player, &AVPlayer::error, this, [this](const AVError &e) {
            names << QStringLiteral("error");
            errors << e;
        });
    }
    QStringList names;
    QList<AVError> errors;
};

} // namespace

// QtTest runs the private slots in the order they are declared: initTestCase once before all of
// them, cleanup after each, and cleanupTestCase at the end.
class TestAVPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs after every test function, including one that failed halfway.
    void cleanup();

    // The tests from here to colorFilterIgnoresValuesOutsideItsTables call static functions only
    // and need no media, network or window.
    void engineAddress_data();
    void engineAddress();
    void classifyFailure_data();
    void classifyFailure();
    void readingFailed_data();
    void readingFailed();
    void colorFilterIgnoresValuesOutsideItsTables();

    // From here on, the tests play real media and read pictures back from the window's renderers.
    void recordingPlaysSeeksPausesAndEnds();
    void stopEmitsStateThenStoppedOnce();
    void openFailures_data();
    void openFailures();
    void refusedSrtPassphraseIsLogged();
    void srtRefusalReasons_data();
    void srtRefusalReasons();
    void onlyTheProductsAddressesOpen_data();
    void onlyTheProductsAddressesOpen();
    void liveStreamShowsFrames_data();
    void liveStreamShowsFrames();
    void stoppedEncoderGivesNetworkError();
    void playerMovesBetweenRenderersWhilePlaying();
    void rendererOrPlayerDestroyedWhilePlaying();
    void colourRangeChangesLevels();
    void colourSpaceChangesPicture();
    void overlayTextAppearsAndEmptyDrawsNothing();
    void statisticsArePlausible();
    void soundPlaysWhereVideoCannotBeDrawn();
    void bufferValueDelaysLivePlayback_data();
    void bufferValueDelaysLivePlayback();

private:
    // Builds the address of a deployment live source from its name and protocol; latencyMs is only
    // used for SRT.
    QString liveUrl(const QString &stream, const QString &protocol, int latencyMs = 200) const;
    // Waits until the renderer's own shown-frame counter reaches the given count; false on
    // timeout.
    bool waitForFrames(OpenGLWidgetRenderer *renderer, qint64 frames, int timeoutMs = 15000);
    QImage stillOfPattern(AVPlayer &player, OpenGLWidgetRenderer *renderer);

    // Gives the deployment's description (as JSON) and starts or stops its live encoders through
    // post().
    SandboxInspector m_inspector;
    // Holds the generated pattern, key and certificate; the directory is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_pattern;
    QProcess m_untrusted; // an HTTPS server whose certificate nobody trusts
    // A local port found free while the suite starts, which the untrusted server is then told to
    // use.
    int m_untrustedPort = 0;
    // Two 320×180 renderers side by side. Tests share them, so a renderer hidden or detached by
    // one test affects the later ones.
    QWidget m_window;
    OpenGLWidgetRenderer *m_left = nullptr;
    OpenGLWidgetRenderer *m_right = nullptr;
    // The live stream a test has stopped, or empty. cleanup() puts it back on air so later tests
    // find it running.
    QString m_stoppedStream;
};

void TestAVPlayer::initTestCase()
{
    // Without deployment access, none of the live or recording tests can run, so the whole suite
    // stops here.
    QVERIFY2(m_inspector.isValid(), qPrintable(m_inspector.errorText()));
    QVERIFY(m_dir.isValid());
    // This suite plays files it makes with ffmpeg; the product plays none.
    AVPlayer::setLocalFilesAllowed(true);

    // Bars of known levels (BT.709, limited range): black, 50 % grey, white,
    // then saturated red, over a black floor where the watermark goes.
    m_pattern = m_dir.filePath(QStringLiteral("pattern.mkv"));
    // Builds a 640×360 clip: four 160×180 bars stacked side by side (black, grey, white, red) fill
    // x 0 to 640 in the top half, and the pad adds black below. As fractions, the bars span x 0 to
    // 0.25, 0.25 to 0.5, 0.5 to 0.75 and 0.75 to 1, with y 0 to 0.5. The flags after the filter
    // tag the stream as BT.709, limited range, so a player that honours the tags decodes it as it
    // was made.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"),
                  QStringLiteral("error"),
                  QStringLiteral("-y"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=black:s=160x180:r=25:d=30"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=0x808080:s=160x180:r=25:d=30"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=white:s=160x180:r=25:d=30"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=red:s=160x180:r=25:d=30"),
                  QStringLiteral("-filter_complex"),
                  QStringLiteral("[0][1][2][3]hstack=inputs=4,pad=640:360:0:0:black,"
                                 "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"),
                  QStringLiteral("-colorspace"),
                  QStringLiteral("bt709"),
                  QStringLiteral("-color_primaries"),
                  QStringLiteral("bt709"),
                  QStringLiteral("-color_trc"),
                  QStringLiteral("bt709"),
                  QStringLiteral("-color_range"),
                  QStringLiteral("tv"),
                  m_pattern});
    // The clip is 30 s at 25 frames a second; encoding it is allowed up to 60 s. ffmpeg's error
    // output becomes the failure message.
    QVERIFY(ffmpeg.waitForFinished(60000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());

    // The pattern, served over HTTPS with a self-signed certificate for 127.0.0.1.
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                   QStringLiteral("cert.pem")});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    // Listening on port 0 (any free port) and closing again yields a port number that was free a
    // moment ago, for the server to take.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_untrustedPort = probe.serverPort();
    probe.close();
    m_untrusted.setWorkingDirectory(m_dir.path());
    // With -WWW, s_server serves the files of its working directory over HTTPS. That makes
    // pattern.mkv reachable under its file name with the untrusted certificate.
    m_untrusted.start(QStringLiteral("openssl"),
                      {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-accept"),
                       QStringLiteral("127.0.0.1:%1").arg(m_untrustedPort), QStringLiteral("-cert"),
                       QStringLiteral("cert.pem"), QStringLiteral("-key"), QStringLiteral("key.pem"),
                       QStringLiteral("-WWW")});
    // Only waits for the process to start, not for it to accept connections.
    QVERIFY(m_untrusted.waitForStarted());

    // 660 wide leaves room for the two fixed 320-pixel renderers plus the layout's margins and
    // spacing.
    m_window.resize(660, 200);
    auto *layout = new QHBoxLayout(&m_window);
    m_left = new OpenGLWidgetRenderer(&m_window);
    m_right = new OpenGLWidgetRenderer(&m_window);
    m_left->setFixedSize(320, 180);
    m_right->setFixedSize(320, 180);
    layout->addWidget(m_left);
    layout->addWidget(m_right);
    m_window.show();
    // The renderers need an exposed window before any test counts their frames or grabs their
    // pictures.
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TestAVPlayer::cleanupTestCase()
{
    // waitForFinished lets the killed server be reaped before its QProcess is destroyed.
    m_untrusted.kill();
    m_untrusted.waitForFinished();
}

void TestAVPlayer::cleanup()
{
    // A test that stopped an encoder records the stream before stopping it, so it is restarted
    // here even when the test failed after the stop.
    if (!m_stoppedStream.isEmpty()) {
        m_inspector.post(QStringLiteral("/live/start"), {{QStringLiteral("stream"), m_stoppedStream}});
        m_stoppedStream.clear();
    }
}

// Reads the stream's entry under liveSources in the deployment. An unknown stream name gives an
// empty host and port 0, since missing JSON values convert to empty strings and 0.
QString TestAVPlayer::liveUrl(const QString &stream, const QString &protocol, int latencyMs) const
{
    const QJsonObject source
        = m_inspector.deployment().value(QStringLiteral("liveSources")).toObject().value(stream).toObject();
    const QString host = source.value(QStringLiteral("host")).toString();
    // The latency is given in milliseconds here; the engineAddress cases show the player turning
    // it into microseconds, so the default 200 becomes 200000.
    if (protocol == QLatin1String("srt")) {
        // The form the live tiles build for a secured stream.
        return QStringLiteral("srt://%1:%2/?passphrase=%3&latency=%4")
            .arg(host)
            .arg(source.value(QStringLiteral("srtPort")).toInt())
            .arg(source.value(QStringLiteral("passphrase")).toString())
            .arg(latencyMs);
    }
    // Any protocol other than "srt" gets a plain TCP address.
    return QStringLiteral("tcp://%1:%2").arg(host).arg(source.value(QStringLiteral("tcpPort")).toInt());
}

bool TestAVPlayer::waitForFrames(OpenGLWidgetRenderer *renderer, qint64 frames, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so the renderer can paint the frames it is
    // waiting for.
    return QTest::qWaitFor([&] { return renderer->shownFrames() >= frames; }, timeoutMs);
}

// What the renderer shows of the paused pattern once the player has drawn it
// again (a colour change redraws the paused frame).
QImage TestAVPlayer::stillOfPattern(AVPlayer &player, OpenGLWidgetRenderer *renderer)
{
    // The player's drawn-frame count before waiting, used to tell whether a new frame was drawn
    // after the caller's change.
    const qint64 before = player.statistics().video_only.displayedFrames;
    // A null image tells the caller that the renderer showed nothing within 10 s; every caller
    // checks for it.
    if (!QTest::qWaitFor([&] { return renderer->shownFrames() > 0; }, 10000))
        return QImage();
    // A frame that does not come means nothing was redrawn; the grab tells.
    (void)QTest::qWaitFor([&] { return player.statistics().video_only.displayedFrames > before; }, 1500);
    // Gives the GUI time to show the frame that was just drawn before grabbing it.
    QTest::qWait(200);
    return renderer->grabFrame();
}

void TestAVPlayer::engineAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // Latency is rewritten from milliseconds to microseconds: 500 becomes 500000. The rest of the
    // address is kept as it was.
    QTest::newRow("srt latency in ms becomes us") << "srt://10.0.0.5:9000/?passphrase=abc&latency=500"
                                                  << "srt://10.0.0.5:9000/?passphrase=abc&latency=500000";
    QTest::newRow("latency first") << "srt://h:1?latency=120&passphrase=x"
                                   << "srt://h:1?latency=120000&passphrase=x";
    // The passphrase is neither decoded nor re-encoded, even with '#' or a '%' that starts no
    // valid escape.
    QTest::newRow("passphrase with reserved characters is kept") << "srt://h:1/?passphrase=a#b%zz&latency=0"
                                                                 << "srt://h:1/?passphrase=a#b%zz&latency=0";
    // Only the latency parameter is rewritten: "latency=9" inside the passphrase's value stays as
    // it is.
    QTest::newRow("passphrase that mentions latency") << "srt://h:1/?passphrase=latency=9&latency=2"
                                                      << "srt://h:1/?passphrase=latency=9&latency=2000";
    QTest::newRow("no latency") << "srt://h:1/?passphrase=p"
                                << "srt://h:1/?passphrase=p";
    QTest::newRow("not a number is left alone") << "srt://h:1/?latency=abc"
                                                << "srt://h:1/?latency=abc";
    // A value too large for SRT is held at 2147483000 rather than overflowing when multiplied by
    // 1000.
    QTest::newRow("beyond SRT's range is held at it") << "srt://h:1/?latency=9223372036854775807"
                                                      << "srt://h:1/?latency=2147483000";
    // Only non-negative whole numbers are converted; -5 and "abc" pass through unchanged.
    QTest::newRow("negative is left alone") << "srt://h:1/?latency=-5"
                                            << "srt://h:1/?latency=-5";
    // The scheme is matched without regard to case, and only SRT addresses are rewritten.
    QTest::newRow("upper-case scheme") << "SRT://h:1?latency=3"
                                       << "SRT://h:1?latency=3000";
    QTest::newRow("tcp untouched") << "tcp://h:1?latency=3"
                                   << "tcp://h:1?latency=3";
}

void TestAVPlayer::engineAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    // engineAddress is static, so the rewrite is checked without a player or mpv.
    QCOMPARE(AVPlayer::engineAddress(url), expected);
}

void TestAVPlayer::classifyFailure_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("endOfStream");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("code");
    // The columns are: whether the media opened, whether it ended as a stream, and the engine's
    // messages. The code expected for each combination follows them.
    QTest::newRow("refused")
        << "tcp://127.0.0.1:1" << false << false
        << QStringList{"ffmpeg: tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"}
        << int(AVError::NetworkError);
    QTest::newRow("unknown host")
        << "https://nowhere.invalid/x.ts" << false << false
        << QStringList{"ffmpeg: tcp: Failed to resolve hostname nowhere.invalid: Name or service not known"}
        << int(AVError::NetworkError);
    // A timeout is told apart from a refusal: same host form and prefix, different reason text,
    // different code.
    QTest::newRow("open timed out")
        << "tcp://10.1.1.1:5" << false << false
        << QStringList{"ffmpeg: tcp: Connection to tcp://10.1.1.1:5 failed: Connection timed out"}
        << int(AVError::OpenTimedout);
    // A live stream that opened and then ended with no messages is taken as lost, which gives a
    // network error rather than a plain end.
    QTest::newRow("live stream lost")
        << "srt://h:1" << true << true << QStringList() << int(AVError::NetworkError);
    QTest::newRow("missing file")
        << "/no/such.ts" << false << false
        << QStringList{"file: Cannot open file '/no/such.ts': No such file or directory"}
        << int(AVError::OpenError);
    // An HTTP 404 is an open error, not a network error: the server answered.
    QTest::newRow("page not found") << "https://h/x.ts" << false << false
                                    << QStringList{"ffmpeg: https: HTTP error 404 Not Found"}
                                    << int(AVError::OpenError);
    QTest::newRow("not media") << "/tmp/x.txt" << false << false
                               << QStringList{"cplayer: Failed to recognize file format."}
                               << int(AVError::FormatError);
}

void TestAVPlayer::classifyFailure()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QFETCH(bool, endOfStream);
    QFETCH(QStringList, messages);
    QFETCH(int, code);
    const AVError e = AVPlayer::classifyFailure(url, opened, endOfStream, messages);
    QCOMPARE(int(e.error()), code);
    // Whatever the code, the error carries a readable text.
    QVERIFY(!e.string().isEmpty());
}

void TestAVPlayer::readingFailed_data()
{
    // A recording that ends short of its length: a host that went away, or a
    // container whose length is a little off.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("failed");
    // Any one of these messages is enough; the set mirrors what a dropped HTTPS download logs.
    QTest::newRow("host went away")
        << QStringList{"ffmpeg: tls: Error in the pull function.",
                       "ffmpeg: https: Stream ends prematurely at 884736, should be 32453335",
                       "ffmpeg: https: Will reconnect at 884736 in 0 second(s), error=Input/output error."}
        << true;
    QTest::newRow("cut off file")
        << QStringList{"ffmpeg/demuxer: mov,mp4,m4a,3gp,3g2,mj2: stream 1, offset 0xd801f: partial file"} << true;
    QTest::newRow("reset") << QStringList{"ffmpeg: tcp: Connection reset by peer"} << true;
    // No messages means the recording ended normally.
    QTest::newRow("quiet end") << QStringList() << false;
    // Warnings about hardware decoding or decoder details do not count as a failed read.
    QTest::newRow("unrelated warnings")
        << QStringList{"vaapi: Failed to initialize VAAPI: unknown libva error",
                       "ffmpeg/video: h264: co located POCs unavailable"}
        << false;
}

void TestAVPlayer::readingFailed()
{
    QFETCH(QStringList, messages);
    QFETCH(bool, failed);
    QCOMPARE(AVPlayer::readingFailed(messages), failed);
}

void TestAVPlayer::colorFilterIgnoresValuesOutsideItsTables()
{
    // Settings read from disk may hold any number; none may reach mpv as garbage.
    QCOMPARE(AVPlayer::colorFilter(ColorSpace(42), ColorRange(-1)), QString());
    // Space and range are checked separately: an out-of-table space is dropped while a valid range
    // still yields its filter.
    QCOMPARE(AVPlayer::colorFilter(ColorSpace(-3), ColorRange_Full),
             QStringLiteral("format=colorlevels=full"));
    // Unknown for both means leaving the picture as the stream signals it: no filter at all.
    QCOMPARE(AVPlayer::colorFilter(ColorSpace_Unknown, ColorRange_Unknown), QString());
}

void TestAVPlayer::recordingPlaysSeeksPausesAndEnds()
{
    AVPlayer player;
    player.setRenderer(m_left);
    SignalLog log(&player);
    QSignalSpy positions(&player, &AVPlayer::positionChanged);
    // Callers set up their slider as playing begins: length and seekability are known then.
    qint64 durationAtStart = -1;
    // Both are recorded once, at the first PlayingState. The durationAtStart < 0 guard keeps the
    // later PlayingState after resuming from overwriting them.
    bool seekableAtStart = false;
    connect(&player, &AVPlayer::stateChanged, this, [&](AVPlayer::State state) {
        if (state == AVPlayer::PlayingState && durationAtStart < 0) {
            durationAtStart = player.duration();
            seekableAtStart = player.isSeekable();
        }
    });
    player.play(recording);
    QTRY_VERIFY_WITH_TIMEOUT(log.names.contains(QStringLiteral("started")), 15000);
    // The state change comes before started, and nothing else is emitted while opening.
    QCOMPARE(log.names, (QStringList{"playing-state", "started"}));
    QVERIFY(player.isPlaying());
    QVERIFY(seekableAtStart);
    // 15000 ms expected; anything from 14501 to 15499 passes.
    QVERIFY2(qAbs(durationAtStart - recordingMs) < 500, qPrintable(QString::number(durationAtStart)));
    QCOMPARE(player.mediaStartPosition(), 0);
    // A whole file plays from 0 to its full length.
    QCOMPARE(player.mediaStopPosition(), player.duration());
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 300, 5000);
    QVERIFY(waitForFrames(m_left, 5));

    player.pause(true);
    QVERIFY(player.isPaused());
    QCOMPARE(player.state(), AVPlayer::PausedState);
    // Waits 300 ms for the pause to settle before sampling, then 700 ms more to see the position
    // hold still.
    QTest::qWait(300);
    const qint64 pausedAt = player.position();
    QTest::qWait(700);
    QCOMPARE(player.position(), pausedAt);

    player.pause(false);
    QCOMPARE(player.state(), AVPlayer::PlayingState);
    // Resuming has to move the position more than 200 ms beyond where it paused.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > pausedAt + 200, 5000);

    // Only positions reported after the seek count.
    positions.clear();
    // Seeks to 13500 ms; positions from 13400 ms on are accepted, allowing the seek to land up to
    // 100 ms early.
    player.seek(recordingMs - 1500);
    QTRY_VERIFY_WITH_TIMEOUT(
        !positions.isEmpty() && positions.last().at(0).toLongLong() >= recordingMs - 1600, 5000);

    // The end of a recording is a plain stop, without an error.
    QTRY_VERIFY_WITH_TIMEOUT(log.names.contains(QStringLiteral("stopped")), 10000);
    // Pausing and resuming emit only state changes. The end emits stopped-state then stopped, with
    // no error between.
    QCOMPARE(log.names,
             (QStringList{"playing-state", "started", "paused-state", "playing-state", "stopped-state",
                          "stopped"}));
    QVERIFY(!player.isPlaying());
}

void TestAVPlayer::stopEmitsStateThenStoppedOnce()
{
    AVPlayer player;
    player.setRenderer(m_left);
    SignalLog log(&player);
    player.play(liveUrl(QStringLiteral("str-2"), QStringLiteral("tcp")));
    QTRY_VERIFY_WITH_TIMEOUT(log.names.contains(QStringLiteral("started")), 15000);
    QVERIFY(waitForFrames(m_left, 3));
    player.stop();
    // Compared right after stop() returns, so both signals have to be emitted before stop()
    // returns.
    QCOMPARE(log.names, (QStringList{"playing-state", "started", "stopped-state", "stopped"}));
    // mpv's own end of the file, arriving later, adds nothing; neither does a second stop.
    QTest::qWait(500);
    // After the late end-of-file from mpv and a second stop(), the log still holds only the first
    // four names.
    player.stop();
    QCOMPARE(log.names.size(), 4);

    // Playing again after a stop starts cleanly; replacing what plays stops it first.
    player.play(liveUrl(QStringLiteral("str-2"), QStringLiteral("tcp")));
    // 6 = the first 4 plus playing-state and started of the new play.
    QTRY_COMPARE_WITH_TIMEOUT(log.names.size(), 6, 15000);
    player.play(liveUrl(QStringLiteral("str-6"), QStringLiteral("tcp")));
    // 10 = the 6 plus stopped-state and stopped for the replaced stream, then playing-state and
    // started for the new one.
    QTRY_COMPARE_WITH_TIMEOUT(log.names.size(), 10, 15000);
    // mid(4) skips the first play-and-stop, leaving both restarts to compare.
    QCOMPARE(
        log.names.mid(4),
        (QStringList{"playing-state", "started", "stopped-state", "stopped", "playing-state", "started"}));
    QVERIFY(log.errors.isEmpty());
}

void TestAVPlayer::openFailures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("code");
    // A file in the suite's own directory that is never created.
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.ts")) << int(AVError::OpenError);
    // Port 1 on the local machine is expected to refuse connections.
    QTest::newRow("refused") << QStringLiteral("tcp://127.0.0.1:1") << int(AVError::NetworkError);
    // A recording path that does not exist on the server; a 404 is an open error, as in
    // classifyFailure.
    QTest::newRow("recording not there")
        << QStringLiteral("https://media.orvane.tv:443/media/records/rec-999/video.ts")
        << int(AVError::OpenError);
    // TLS is verified: a server the system and the deployment do not vouch for
    // is refused, even though the file is there.
    QTest::newRow("untrusted certificate")
        << QStringLiteral("https://127.0.0.1:%1/pattern.mkv").arg(m_untrustedPort) << int(AVError::OpenError);
}

void TestAVPlayer::openFailures()
{
    QFETCH(QString, url);
    QFETCH(int, code);
    AVPlayer player;
    SignalLog log(&player);
    player.play(url);
    QTRY_VERIFY_WITH_TIMEOUT(!log.errors.isEmpty(), 15000);
    QCOMPARE(int(log.errors.first().error()), code);
    QVERIFY(!log.errors.first().string().isEmpty());
    // It never started, so there is nothing to stop.
    QCOMPARE(log.names, QStringList{"error"});
    QCOMPARE(player.state(), AVPlayer::StoppedState);
}

void TestAVPlayer::refusedSrtPassphraseIsLogged()
{
    // FFmpeg says "Input/output error" for any refused handshake; the log must
    // say what SRT said.
    const QString url
        = liveUrl(QStringLiteral("str-1"), QStringLiteral("srt"))
              .replace(QStringLiteral("orvane-str-1-passphrase"), QStringLiteral("not-the-passphrase"));
    // Checks that the replacement took place; otherwise the address would still carry the right
    // passphrase and the test would prove nothing.
    QVERIFY(url.contains(QStringLiteral("not-the-passphrase")));
    QString all;
    {
        LogCapture capture;
        AVPlayer player;
        // The test expects the SRT diagnostics hook to be in place once a player exists.
        QVERIFY(SrtDiagnostics::installed());
        SignalLog log(&player);
        player.play(url);
        QTRY_VERIFY_WITH_TIMEOUT(!log.errors.isEmpty(), 15000);
        QCOMPARE(log.errors.first().error(), AVError::NetworkError);
        all = LogCapture::all();
    }
    // The readable sentence that names SRT's reason.
    QVERIFY2(all.contains(QStringLiteral("The SRT listener refused the connection: Incorrect passphrase")),
             qPrintable(all));
    // SRT's own REJECT line reaches the log too.
    QVERIFY2(all.contains(QRegularExpression(QStringLiteral("SRT: .*REJECT.*Incorrect passphrase"))),
             qPrintable(all));
    // The passphrase that was tried never appears in the log.
    QVERIFY2(!all.contains(QStringLiteral("not-the-passphrase")), qPrintable(all));
}

void TestAVPlayer::srtRefusalReasons_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // The reason is the text SRT gives after the REJECT report, without the trailing " - not
    // processing further".
    QTest::newRow("wrong passphrase") << "SRT.cn: processAsyncConnectRequest: REJECT reported from HS "
                                         "processing: Incorrect passphrase - not "
                                         "processing further"
                                      << "Incorrect passphrase";
    QTest::newRow("missing passphrase")
        << "SRT.cn: processAsyncConnectRequest: REJECT reported from HS processing: Password required or "
           "unexpected - not processing further"
        << "Password required or unexpected";
    // A REJECT with no reason still counts as a refusal, reported as "refused".
    QTest::newRow("no reason") << "SRT.cn: REJECT"
                               << "refused";
    // A line without REJECT gives an empty reason.
    QTest::newRow("other line") << "SRT.cn: connection timed out"
                                << "";
}

void TestAVPlayer::srtRefusalReasons()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QCOMPARE(SrtDiagnostics::refusalIn(line), reason);
}

void TestAVPlayer::onlyTheProductsAddressesOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("playable");
    // Only SRT, TCP and HTTPS addresses pass with local files off; plain HTTP, other engine
    // schemes, file URLs and local paths do not.
    QTest::newRow("srt") << "srt://127.0.0.1:9000?passphrase=x" << true;
    QTest::newRow("tcp") << "tcp://127.0.0.1:9000" << true;
    QTest::newRow("https recording") << "https://media.orvane.tv/media/records/rec-001/video.ts" << true;
    QTest::newRow("plain http") << "http://media.orvane.tv/media/records/rec-001/video.ts" << false;
    QTest::newRow("lavfi graph") << "av://lavfi:testsrc" << false;
    QTest::newRow("edl list") << "edl://%10%/etc/passwd" << false;
    QTest::newRow("file url") << "file:///etc/passwd" << false;
    QTest::newRow("local path") << "/etc/passwd" << false;
    QTest::newRow("scheme without address") << "srt:" << false;
}

void TestAVPlayer::onlyTheProductsAddressesOpen()
{
    QFETCH(QString, url);
    QFETCH(bool, playable);
    // Local files are switched back on before QCOMPARE, which returns on failure; otherwise a
    // failure would leave them off for the later tests that play the pattern file.
    AVPlayer::setLocalFilesAllowed(false);
    const bool taken = AVPlayer::isPlayableAddress(url);
    AVPlayer::setLocalFilesAllowed(true);
    QCOMPARE(taken, playable);
    if (playable)
        return;
    // The same bracketing as above: local files are off only for the play() call itself.
    AVPlayer::setLocalFilesAllowed(false);
    AVPlayer player;
    SignalLog log(&player);
    player.play(url);
    AVPlayer::setLocalFilesAllowed(true);
    // Refused at once, before mpv sees the address.
    QCOMPARE(log.names, QStringList{"error"});
    QCOMPARE(int(log.errors.first().error()), int(AVError::OpenError));
    QVERIFY2(log.errors.first().string().endsWith(QStringLiteral("This address cannot be played")),
             qPrintable(log.errors.first().string()));
    QCOMPARE(player.state(), AVPlayer::StoppedState);
}

void TestAVPlayer::liveStreamShowsFrames_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("protocol");
    QTest::newRow("tcp") << "str-8"
                         << "tcp";
    QTest::newRow("srt with passphrase") << "str-1"
                                         << "srt";
}

void TestAVPlayer::liveStreamShowsFrames()
{
    QFETCH(QString, stream);
    QFETCH(QString, protocol);
    AVPlayer player;
    player.setRenderer(m_left);
    QSignalSpy errors(&player, &AVPlayer::error);
    QSignalSpy first(&player, &AVPlayer::firstFrameRendered);
    player.play(liveUrl(stream, protocol));
    // Whether frames were drawn and not shown, or never came, tells a renderer
    // fault from a stream that did not open.
    QVERIFY2(waitForFrames(m_left, 10, 10000),
             qPrintable(QStringLiteral("no frames within 10 s: shown %1, drawn %2, state %3, renderer visible %4, "
                                       "errors: %5")
                            .arg(m_left->shownFrames())
                            .arg(player.statistics().video_only.displayedFrames)
                            .arg(int(player.state()))
                            .arg(m_left->isVisible())
                            .arg(errors.isEmpty() ? QStringLiteral("none")
                                                  : errors.first().first().value<AVError>().string())));
    // firstFrameRendered is emitted exactly once, however many frames follow.
    QCOMPARE(first.count(), 1);
    QVERIFY(errors.isEmpty());
    // The test pattern, not black: its colour bars are bright somewhere.
    const QImage frame = m_left->grabFrame();
    // More than a tenth of the picture is bright; for a 320×180 grab, that is over 5760 pixels.
    QVERIFY(brightPixels(frame, frame.rect()) > frame.width() * frame.height() / 10);
    // The width is the source's own, 1920, not the 320 pixels of the renderer.
    QCOMPARE(player.statistics().video_only.width, 1920);
    player.stop();
}

void TestAVPlayer::stoppedEncoderGivesNetworkError()
{
    AVPlayer player;
    player.setRenderer(m_left);
    SignalLog log(&player);
    player.play(liveUrl(QStringLiteral("str-5"), QStringLiteral("tcp")));
    QVERIFY(waitForFrames(m_left, 5));
    // Recorded before the stop is posted, so cleanup() restarts the stream even if an assert below
    // fails.
    m_stoppedStream = QStringLiteral("str-5");
    m_inspector.post(QStringLiteral("/live/stop"), {{QStringLiteral("stream"), m_stoppedStream}});
    QTRY_VERIFY_WITH_TIMEOUT(log.names.contains(QStringLiteral("stopped")), 15000);
    QCOMPARE(log.errors.size(), 1);
    QCOMPARE(log.errors.first().error(), AVError::NetworkError);
    // The lost stream reports its error before the player reaches the stopped state.
    QCOMPARE(log.names, (QStringList{"playing-state", "started", "error", "stopped-state", "stopped"}));

    // Back on air, the same player plays it again.
    m_inspector.post(QStringLiteral("/live/start"), {{QStringLiteral("stream"), m_stoppedStream}});
    // Already back on air, so cleanup() has nothing left to restart.
    m_stoppedStream.clear();
    // play() with no address is expected to play the last address again.
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(log.names.count(QStringLiteral("started")) == 2, 15000);
}

void TestAVPlayer::playerMovesBetweenRenderersWhilePlaying()
{
    AVPlayer player;
    player.setRenderer(m_left);
    SignalLog log(&player);
    player.play(liveUrl(QStringLiteral("str-6"), QStringLiteral("tcp")));
    QVERIFY(waitForFrames(m_left, 5));

    // setRenderer replaces all renderers with this one: the left renderer is detached while the
    // stream keeps playing.
    player.setRenderer(m_right);
    QCOMPARE(player.videoOutputs(), QList<OpenGLWidgetRenderer *>{m_right});
    QVERIFY(m_left->player() == nullptr);
    QVERIFY(waitForFrames(m_right, 10));
    // The left renderer's count must stay frozen once it is detached.
    const qint64 leftAfterMove = m_left->shownFrames();
    QTest::qWait(300);
    QCOMPARE(m_left->shownFrames(), leftAfterMove);

    // Both at once, then back; playback never restarted.
    player.addVideoRenderer(m_left);
    QCOMPARE(player.videoOutputs().size(), 2);
    QVERIFY(waitForFrames(m_left, 5));
    // A picture to look at: one live feed in two renderers, with its watermark.
    player.setOverlayText(QStringLiteral("ann@orvane.test"));
    QTest::qWait(200);
    // The picture is saved next to the test binary. Its name carries ORVANE_VIDEO_DRAWING, or
    // "auto" when unset, so OpenGL and software runs do not overwrite each other.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    // Both renderers' grabs side by side in one image twice the width of a renderer.
    QImage picture(m_left->width() * 2, m_left->height(), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.drawImage(0, 0, m_left->grabFrame());
    painter.drawImage(m_left->width(), 0, m_right->grabFrame());
    painter.end();
    QVERIFY(picture.save(folder
                         + QStringLiteral("/media-two-renderers-%1.png")
                               .arg(qEnvironmentVariable("ORVANE_VIDEO_DRAWING", QStringLiteral("auto")))));
    player.removeVideoRenderer(m_right);
    QCOMPARE(player.videoOutputs(), QList<OpenGLWidgetRenderer *>{m_left});
    // Moving, adding and removing renderers emitted nothing more, so playback never restarted.
    QCOMPARE(log.names, (QStringList{"playing-state", "started"}));
    QVERIFY(player.isPlaying());
}

void TestAVPlayer::rendererOrPlayerDestroyedWhilePlaying()
{
    // A tile closed while its feed plays: the player goes on without it.
    auto *player = new AVPlayer;
    // A small 160×90 renderer in the same window, standing for a tile.
    auto *tile = new OpenGLWidgetRenderer(&m_window);
    tile->setFixedSize(160, 90);
    tile->show();
    player->setRenderer(tile);
    player->play(liveUrl(QStringLiteral("str-7"), QStringLiteral("tcp")));
    QVERIFY(waitForFrames(tile, 5));
    // Deleting a renderer detaches it from its player.
    delete tile;
    QVERIFY(player->videoOutputs().isEmpty());
    const qint64 drawn = player->statistics().video_only.displayedFrames;
    // Frames are still drawn with no renderer attached: more than 5 new ones within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(player->statistics().video_only.displayedFrames > drawn + 5, 5000);
    QVERIFY(player->isPlaying());

    // A player deleted while shown: its renderer lets go of it and shows black.
    player->setRenderer(m_left);
    QVERIFY(waitForFrames(m_left, 3));
    // Deleting a player leaves its renderer with no player, and the grab has no bright pixel.
    delete player;
    QVERIFY(m_left->player() == nullptr);
    const QImage black = m_left->grabFrame();
    QCOMPARE(brightPixels(black, black.rect()), 0);
}

void TestAVPlayer::colourRangeChangesLevels()
{
    AVPlayer player;
    player.setRenderer(m_left);
    player.play(m_pattern);
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    player.pause(true);
    // Paused, every grab shows the same decoded frame, so the pictures differ only by the colour
    // settings.
    const QImage signalled = stillOfPattern(player, m_left);
    QVERIFY(!signalled.isNull());
    // Inside the black bar (x 0.02 to 0.22) and the white bar (x 0.52 to 0.72), both within the
    // bars' top half (y 0.1 to 0.4).
    const QRectF black(0.02, 0.1, 0.2, 0.3), white(0.52, 0.1, 0.2, 0.3);
    // Limited range puts black at code 16 and white at 235; expanded as signalled, they reach
    // about 0 and 255.
    QVERIFY2(meanColour(signalled, black).luma() < 6, "limited-range black shows as black");
    QVERIFY2(meanColour(signalled, white).luma() > 248, "limited-range white shows as white");

    // Read as full range, the same bytes lose contrast: black lifts, white dims.
    player.setColorRange(ColorRange_Full);
    const QImage full = stillOfPattern(player, m_left);
    // Read as full range, code 16 shows as a grey near 16 and code 235 as a white near 235, each
    // more than 8 levels away from the signalled picture.
    QVERIFY(meanColour(full, black).luma() > meanColour(signalled, black).luma() + 8);
    QVERIFY(meanColour(full, white).luma() < meanColour(signalled, white).luma() - 8);

    player.setColorRange(ColorRange_Limited);
    const QImage limited = stillOfPattern(player, m_left);
    // Forcing limited range matches what the stream signals, so black returns to within 3 levels.
    QVERIFY(qAbs(meanColour(limited, black).luma() - meanColour(signalled, black).luma()) < 3);
}

void TestAVPlayer::colourSpaceChangesPicture()
{
    AVPlayer player;
    player.setRenderer(m_left);
    player.play(m_pattern);
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    player.pause(true);
    player.setColorSpace(ColorSpace_BT709);
    const QImage bt709 = stillOfPattern(player, m_left);
    QVERIFY(!bt709.isNull());
    // Inside the grey bar (x 0.27 to 0.47) and the red bar (x 0.77 to 0.97).
    const QRectF grey(0.27, 0.1, 0.2, 0.3), red(0.77, 0.1, 0.2, 0.3);

    // Decoding BT.709 red with the BT.601 matrix dims its red and leaves no green.
    player.setColorSpace(ColorSpace_BT601);
    const QImage bt601 = stillOfPattern(player, m_left);
    // The red channel must drop by more than 8 levels.
    QVERIFY(meanColour(bt601, red).r < meanColour(bt709, red).r - 8);

    // The same grey read as PQ (about 90 nits, against SDR white of about 200)
    // is tone-mapped brighter than the SDR grey; HLG differs from SDR too.
    player.setColorSpace(ColorSpace_PQ);
    const QImage pq = stillOfPattern(player, m_left);
    QVERIFY2(meanColour(pq, grey).luma() > meanColour(bt709, grey).luma() + 10,
             qPrintable(QStringLiteral("PQ grey %1, SDR grey %2")
                            .arg(meanColour(pq, grey).luma())
                            .arg(meanColour(bt709, grey).luma())));
    player.setColorSpace(ColorSpace_HLG);
    const QImage hlg = stillOfPattern(player, m_left);
    // HLG only has to differ from SDR grey by more than 5 levels either way.
    QVERIFY(qAbs(meanColour(hlg, grey).luma() - meanColour(bt709, grey).luma()) > 5);
}

void TestAVPlayer::overlayTextAppearsAndEmptyDrawsNothing()
{
    AVPlayer player;
    player.setRenderer(m_left);
    player.play(m_pattern);
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    player.pause(true);
    const QImage plain = stillOfPattern(player, m_left);
    QVERIFY(!plain.isNull());
    // The pattern is black below its bars, where the watermark goes.
    const QRect corner(plain.width() / 2, plain.height() * 3 / 4, plain.width() / 2 - 1,
                       plain.height() / 4 - 1);
    QCOMPARE(brightPixels(plain, corner), 0);

    player.setOverlayText(QStringLiteral("ann@orvane.test"));
    const QImage marked = m_left->grabFrame();
    // The watermark adds more than 30 bright pixels to a corner that was fully black.
    QVERIFY(brightPixels(marked, corner) > 30);

    // An empty text removes the watermark rather than drawing an empty one.
    player.setOverlayText(QString());
    const QImage cleared = m_left->grabFrame();
    QCOMPARE(brightPixels(cleared, corner), 0);
}

void TestAVPlayer::statisticsArePlausible()
{
    AVPlayer player;
    player.setRenderer(m_left);
    player.play(liveUrl(QStringLiteral("str-7"), QStringLiteral("tcp")));
    QVERIFY(waitForFrames(m_left, 10));
    // Gives the display rate, counted over the last second of frames, time to fill.
    QTest::qWait(2500);
    const Statistics stats = player.statistics();
    // The encoder sends 30 frames a second; a loaded test machine may show fewer.
    QVERIFY2(stats.video_only.currentDisplayFPS() > 5 && stats.video_only.currentDisplayFPS() <= 40,
             qPrintable(QString::number(stats.video_only.currentDisplayFPS())));
    // The stream's nominal rate, unlike the display rate, has to be within 1 of 30.
    QVERIFY2(qAbs(stats.video_only.frameRate - 30) < 1,
             qPrintable(QString::number(stats.video_only.frameRate)));
    QVERIFY2(stats.video.bit_rate > 50000, qPrintable(QString::number(stats.video.bit_rate)));
    QVERIFY2(stats.audio.bit_rate > 20000 && stats.audio.bit_rate < 400000,
             qPrintable(QString::number(stats.audio.bit_rate)));
    QVERIFY(stats.video_only.displayedFrames >= 10);
    // Some frames were taken by the renderer, so not every drawn frame went unseen.
    QVERIFY(stats.video_only.unseenFrames < stats.video_only.displayedFrames);
    QCOMPARE(stats.video.codec, QStringLiteral("h264"));

    // A renderer that is not repainted takes no frames: all but the newest of
    // those drawn meanwhile went unseen.
    m_left->hide();
    // The guard shows the renderer again on every way out of this test, including a failed assert.
    const auto showAgain = qScopeGuard([this] { m_left->show(); }); // the later tests draw into it
    const Statistics hiddenFrom = player.statistics();
    // Waits for more than 10 frames drawn while the renderer cannot take any.
    QTRY_VERIFY_WITH_TIMEOUT(player.statistics().video_only.displayedFrames
                                 > hiddenFrom.video_only.displayedFrames + 10,
                             10000);
    const Statistics hiddenTo = player.statistics();
    // The counters are read one after the other while frames keep coming.
    const qint64 drawn = hiddenTo.video_only.displayedFrames - hiddenFrom.video_only.displayedFrames;
    const qint64 unseen = hiddenTo.video_only.unseenFrames - hiddenFrom.video_only.unseenFrames;
    // Nearly every frame drawn while hidden is unseen; the slack of 2 below and 1 above covers the
    // counters being read one after the other.
    QVERIFY2(unseen >= drawn - 2 && unseen <= drawn + 1, qPrintable(QString("%1 of %2").arg(unseen).arg(drawn)));

    player.audio()->setVolume(60.0);
    player.audio()->setMute(true);
    QVERIFY(player.audio()->isMute());
    // The volume set before muting is kept while muted.
    QCOMPARE(player.audio()->volume(), 60.0);
    player.stop();
    // A stopped player reports a display rate of 0.
    QCOMPARE(player.statistics().video_only.currentDisplayFPS(), 0.0);
}

void TestAVPlayer::soundPlaysWhereVideoCannotBeDrawn()
{
    // Run by CTest on a display without OpenGL with OpenGL drawing forced.
    if (OrvaneAV::VideoFrameSource::machineDrawing() != VideoFrameSource::Drawing::OpenGL
        || QOpenGLContext().create())
        QSKIP("needs a display without OpenGL and ORVANE_VIDEO_DRAWING=opengl");
    AVPlayer player;
    player.setRenderer(m_left);
    SignalLog log(&player);
    player.play(liveUrl(QStringLiteral("str-2"), QStringLiteral("tcp")));
    QTRY_VERIFY_WITH_TIMEOUT(log.names.contains(QStringLiteral("started")), 15000);
    // Audio flows (bit rate above 0) although no frame can be drawn.
    QTRY_VERIFY_WITH_TIMEOUT(player.statistics().audio.bit_rate > 0, 10000);
    // Nothing is shown and no error is reported: the video failure alone does not stop playback.
    QCOMPARE(m_left->shownFrames(), 0);
    QVERIFY(log.errors.isEmpty());
}

void TestAVPlayer::bufferValueDelaysLivePlayback_data()
{
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<qint64>("atLeastMs");
    QTest::addColumn<qint64>("belowMs");
    // The buffer is what separates the picture from live.
    QTest::newRow("fixed delay of 2 s") << qint64(2000) << qint64(1200) << qint64(4000);
    // -1 asks for automatic buffering, which has to stay under 1000 ms.
    QTest::newRow("automatic: as little as the stream allows") << qint64(-1) << qint64(0) << qint64(1000);
}

void TestAVPlayer::bufferValueDelaysLivePlayback()
{
    QFETCH(qint64, delayMs);
    QFETCH(qint64, atLeastMs);
    QFETCH(qint64, belowMs);
    AVPlayer player;
    player.setRenderer(m_left);
    // The mode is set before the value, and both before play(), so the buffer applies from the
    // start.
    player.setBufferMode(BufferTime);
    player.setBufferValue(delayMs);
    player.play(liveUrl(QStringLiteral("str-2"), QStringLiteral("tcp")));
    QVERIFY(waitForFrames(m_left, 10, 20000));
    // Lets the buffer settle for 1.5 s after the first frames before reading it.
    QTest::qWait(1500);
    const qint64 buffered = player.statistics().video_only.bufferedMs;
    qInfo("buffered: %lld ms", buffered);
    QVERIFY2(buffered >= atLeastMs && buffered < belowMs, qPrintable(QString::number(buffered)));
}

int main(int argc, char *argv[])
{
    OrvaneAV::prepareApplication();
    QApplication app(argc, argv);
    TestAVPlayer test;
    // QtTest gets argc and argv, so its command-line options, such as running one test function,
    // work.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avplayer.moc"
