/*
 * Plays one archived recording in a widget built from a form. An AVPlayer draws into an OpenGL
 * renderer, with a header above it and playback controls below. Player signals arrive queued and
 * drive the play icon, the time slider and the labels. Network failures schedule a restart from
 * the last position, with a pause that doubles each time up to a cap. A one-second timer adds up
 * the bytes streamed and reports them to the framework every 15 ticks, keeping a running balance
 * of what has not yet been confirmed. Marking the archive as viewed and following settings changes
 * both go through GlobalManager.
 */
#include "recordings/archiveplayerwidget.h"
#include "ui_archiveplayerwidget.h"

#include "audiooutput.h"
#include "averror.h"
#include "openglwidgetrenderer.h"
#include "qtovcoreapiframework.h"
#include "session/globalmanager.h"
#include "statistics.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTime>
#include <QTimer>
#include <QtDebug>

#include <climits>

using OrvaneAV::AVPlayer;

namespace {
// The height of the controls strip along the bottom, in pixels.
constexpr int controlsHeight = 105;
constexpr int headerHeight = 30;
// The upper bound for the doubling pause between restart attempts.
constexpr int longestRetryMs = 10000;
} // namespace

ArchivePlayerWidget::ArchivePlayerWidget(QWidget *parent, const Archive &archive,
                                         const SharedWorkspace &space, const QString &overlayText,
                                         QtOVCoreAPIFramework *framework, const PlayerSettings &settings)
    : QWidget(parent)
    , ui(new Ui::ArchivePlayerWidget)
    , archive(archive)
    , space(space)
    , overlayText(overlayText)
    , settings(settings)
    , framework(framework)
{
    ui->setupUi(this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { showContextMenu(mapToGlobal(position)); });
    ui->archiveName->setText(archive.encoderName.isEmpty() ? archive.id : archive.encoderName);
    setWindowTitle(ui->archiveName->text());
    // The widget fills its parent from the start, and handleSize lays out the parts for that size.
    if (parent)
        resize(parent->size());
    handleSize();

    GlobalManager *manager = GlobalManager::sharedInstance();
    manager->setArchiveViewedInWorkspace(archive, space);

    player = std::make_unique<AVPlayer>();
    player->setVideoDecoderPriority(PlayerSettings::decoderPriority());
    // The connection is queued, so handleError runs later from this widget's event loop and not
    // inside the player's emit.
    connect(player.get(), &AVPlayer::error, this, &ArchivePlayerWidget::handleError, Qt::QueuedConnection);
    // The connection is kept so that stop() can cut it off. Only changes for this archive's id
    // within this space are applied.
    m_settingsConnection
        = connect(manager, &GlobalManager::playerSettingsChanged, this,
                  [this](const SharedWorkspace &changedSpace, const QString &resourceId,
                         const PlayerSettings &changed) {
                      if (resourceId == this->archive.id && changedSpace.id == this->space.id)
                          applySettings(changed);
                  });

    renderer = new OrvaneAV::OpenGLWidgetRenderer(ui->playerContainer);
    renderer->setObjectName(QStringLiteral("videoRenderer"));
    // The renderer sits in cell 0,0 of the container's grid layout, so it fills the container.
    static_cast<QGridLayout *>(ui->playerContainer->layout())->addWidget(renderer->widget(), 0, 0);
    player->setRenderer(renderer);
    connect(player.get(), &AVPlayer::stateChanged, this, &ArchivePlayerWidget::playerStateChanged,
            Qt::QueuedConnection);
    connect(player.get(), &AVPlayer::positionChanged, this, &ArchivePlayerWidget::positionChanged,
            Qt::QueuedConnection);

    // The strip view is as wide as all of its 16:9 frames, with at least one frame. For example, a
    // maximum height of 90 gives frames 160 wide, and 5 frames make the view 800 wide.
    const int frameWidth = ui->extendedPreviewImageView->maximumHeight() * 16 / 9;
    ui->extendedPreviewImageView->setMaximumWidth(qMax(1, archive.info.extendedPreviewFrameCount)
                                                  * frameWidth);
    connect(manager, &GlobalManager::loadedImageForUrl, this, [this](const QUrl &url, const QImage &image) {
        // The address is compared with the current archive's address, which handleError may
        // replace, and every image the manager loads passes through this check.
        if (url == QUrl(this->archive.extendedPreviewUrl))
            ui->extendedPreviewImageView->setPixmap(QPixmap::fromImage(image));
    });
    if (!archive.extendedPreviewUrl.isEmpty())
        manager->loadImage(QUrl(archive.extendedPreviewUrl));

    connect(ui->playButton, &QToolButton::clicked, this, &ArchivePlayerWidget::playClicked);
    // While the flag is set, positionChanged leaves the slider alone so it does not jump under the
    // user's hand. The seek happens only when the slider is released.
    connect(ui->timeSlider, &QSlider::sliderPressed, this, [this] { isDraggingSlider = true; });
    connect(ui->timeSlider, &QSlider::sliderReleased, this, [this] {
        isDraggingSlider = false;
        player->seek(ui->timeSlider->value());
    });
    connect(ui->toolButton, &QToolButton::clicked, this,
            [this] { showContextMenu(ui->toolButton->mapToGlobal(ui->toolButton->rect().center())); });
    updatePlayIcon();
}

ArchivePlayerWidget::~ArchivePlayerWidget()
{
    // The timer and the player are stopped, and the renderer is detached, before the form's
    // widgets are deleted.
    if (streamTimer)
        streamTimer->stop();
    player->stop();
    player->removeVideoRenderer(renderer);
    delete ui;
}

QString ArchivePlayerWidget::timeFormat(qint64 durationMs)
{
    // Durations longer than 3632400 ms get an hour field; shorter ones show only minutes and
    // seconds.
    return durationMs > 3632400 ? QStringLiteral("HH:mm:ss") : QStringLiteral("mm:ss");
}

void ArchivePlayerWidget::start()
{
    player->play(archive.webVideoUrl);
}

void ArchivePlayerWidget::stop()
{
    // This stops settings changes from reaching a stopped player. Setting m_resumeAt to -1 makes
    // any pending retry timer do nothing.
    disconnect(m_settingsConnection);
    if (streamTimer)
        streamTimer->stop();
    m_resumeAt = -1;
    player->stop();
    emit stopped();
}

void ArchivePlayerWidget::applySettings(const PlayerSettings &newSettings)
{
    // The settings are always stored. When nothing is playing they are applied only once
    // playerStateChanged reaches PlayingState.
    settings = newSettings;
    if (!player->isPlaying())
        return;
    player->setColorSpace(OrvaneAV::ColorSpace(GlobalManager::colorSpaceForProfile(settings.colorProfile)));
    player->setColorRange(OrvaneAV::ColorRange(GlobalManager::colorRangeForIndex(settings.colorRange)));
    player->audio()->setMute(settings.muted);
}

void ArchivePlayerWidget::updatePlayIcon()
{
    // The pause icon shows only while playing and not paused. Stopped and paused both show play.
    const bool playing = player->isPlaying() && !player->isPaused();
    ui->playButton->setIcon(QIcon(playing ? QStringLiteral("://pause.png") : QStringLiteral("://play.png")));
    ui->playButton->setToolTip(playing ? tr("Pause") : tr("Play"));
}

void ArchivePlayerWidget::playerStateChanged(AVPlayer::State state)
{
    updatePlayIcon();
    if (state == AVPlayer::PlayingState) {
        // Each time playback reaches PlayingState, the volume is set back to 30.
        player->audio()->setVolume(30.0);
        // The slider holds int values, so the stop position is capped at INT_MAX.
        ui->timeSlider->setRange(int(player->mediaStartPosition()),
                                 int(qMin<qint64>(player->mediaStopPosition(), INT_MAX)));
        const QString format = timeFormat(player->duration());
        ui->totalTimeLabel->setText(QStringLiteral("/ ")
                                    + QTime(0, 0).addMSecs(int(player->duration())).toString(format));
        startStreamTimer();
        applySettings(settings);
        player->setOverlayText(overlayText);
        // A successful start resets the retry pause, so the next failure waits 1000 ms again.
        m_retryMs = 1000;
        // The position saved by handleError is used once, and only on a seekable stream. A saved
        // position of 0 means there is no seek.
        if (m_resumeAt > 0 && player->isSeekable())
            player->seek(m_resumeAt);
        m_resumeAt = -1;
    } else if (state == AVPlayer::StoppedState) {
        player->seek(0);
        ui->timeSlider->setValue(ui->timeSlider->minimum());
        showPosition(0);
        if (streamTimer)
            streamTimer->stop();
    }
    // The header is raised again so the renderer never covers it.
    ui->headerWidget->raise();
}

void ArchivePlayerWidget::positionChanged(qint64 position)
{
    // Positions reported while paused are ignored, including those caused by the seek to the start
    // at the end.
    if (player->isPaused())
        return;
    m_lastPosition = position;
    if (player->isSeekable() && !isDraggingSlider)
        ui->timeSlider->setValue(int(qMin<qint64>(position, INT_MAX)));
    showPosition(position);
    // Positions arrive a few times a second, so the last one before the end may
    // be a frame or two short of the duration: a quarter second counts as the end.
    if (player->duration() > 0 && player->duration() - position <= 250) {
        // The end: back to the start, waiting there.
        player->seek(player->mediaStartPosition());
        player->pause(true);
        updatePlayIcon();
    }
    ui->controlsContainer->update();
}

void ArchivePlayerWidget::showPosition(qint64 position)
{
    ui->timeLabel->setText(QTime(0, 0).addMSecs(int(position)).toString(timeFormat(player->duration())));
}

void ArchivePlayerWidget::playClicked()
{
    if (player->state() == AVPlayer::StoppedState)
        start();
    else
        player->pause(!player->isPaused());
    updatePlayIcon();
}

void ArchivePlayerWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space: playClicked(); return;
    // The Left key steps back 5 seconds but not below 0. The Right key steps forward 5 seconds but
    // not past the duration. Other keys go to QWidget.
    case Qt::Key_Left: player->seek(qMax<qint64>(0, player->position() - 5000)); return;
    case Qt::Key_Right: player->seek(qMin(player->duration(), player->position() + 5000)); return;
    default: QWidget::keyPressEvent(event);
    }
}

void ArchivePlayerWidget::showContextMenu(const QPoint &globalPosition)
{
    // Any previous menu is replaced. The QPointer is null if that menu is already gone.
    delete menu;
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("playerMenu"));
    menu->setFixedWidth(120);
    menu->setStyleSheet(QStringLiteral("background-color: %1; color: white;")
                            .arg(Theme::styleColor(Theme::popupCellBackground)));
    const bool muted = player->audio()->isMute();
    // The label and the action use the mute state captured when the menu was built.
    menu->addAction(muted ? tr("Unmute") : tr("Mute"), this,
                    [this, muted] { player->audio()->setMute(!muted); });
    menu->addAction(tr("Display Settings"), this, [this] { emit showPlayerSettings(archive); });
    // The menu opens 100 px to the left of the point, so most of its fixed width of 120 lies left
    // of the button.
    menu->popup(globalPosition - QPoint(100, 0));
}

void ArchivePlayerWidget::handleError(const OrvaneAV::AVError &error)
{
    qDebug() << "QtAV Error:" << error.string();
    // Once playback broke off, a host that is still away may also refuse the
    // opening of the restart: the address played before, so that is tried again too.
    const bool restarting = m_resumeAt >= 0;
    const OrvaneAV::AVError::ErrorCode code = error.error();
    // Only network errors are handled, plus open errors and timeouts while a restart is pending.
    // Everything else is just logged.
    if (code != OrvaneAV::AVError::NetworkError
        && !(restarting && (code == OrvaneAV::AVError::OpenError || code == OrvaneAV::AVError::OpenTimedout)))
        return;
    GlobalManager *manager = GlobalManager::sharedInstance();
    // The archive is refreshed from the manager's list by id, which may give a new video address.
    // If the id is not in that list, no retry is scheduled.
    for (const Archive &known : manager->getAllSharedArchives()) {
        if (known.id != archive.id)
            continue;
        manager->setArchiveViewedInWorkspace(known, space);
        archive = known;
        // Not at once: with the media host down that would be a tight loop.
        if (m_resumeAt < 0)
            m_resumeAt = m_lastPosition;
        const int pause = m_retryMs;
        // After a reset the pauses run 1000, 2000, 4000, 8000 and then 10000 ms for every attempt
        // after that.
        m_retryMs = qMin(m_retryMs * 2, longestRetryMs);
        QTimer::singleShot(pause, this, [this] {
            // The retry is skipped if stop() cleared m_resumeAt in the meantime or if playback
            // already came back.
            if (m_resumeAt >= 0 && !player->isPlaying())
                player->play(archive.webVideoUrl);
        });
        return;
    }
}

void ArchivePlayerWidget::startStreamTimer()
{
    // The timer is created once as a child and reused on every PlayingState.
    if (!streamTimer)
        streamTimer = new QTimer(this);
    else
        streamTimer->stop();
    // Disconnecting first keeps a single connection, since this runs each time playback starts.
    disconnect(streamTimer, &QTimer::timeout, this, nullptr);
    connect(streamTimer, &QTimer::timeout, this, &ArchivePlayerWidget::streamTimerTick);
    streamTimer->start(1000);
}

void ArchivePlayerWidget::streamTimerTick()
{
    if (player->isPlaying()) {
        const OrvaneAV::Statistics statistics = player->statistics();
        // This adds one second's worth of the reported video and audio bit rates, turned into
        // bytes, once per tick.
        fileUsageBytes += statistics.video.bit_rate / 8 + statistics.audio.bit_rate / 8;
    }
    // A report goes out on every tick where ticks is a multiple of 15, so about every 15 seconds.
    if (ticks % 15 == 0)
        sendStreamInfo();
    ++ticks;
}

void ArchivePlayerWidget::sendStreamInfo()
{
    GlobalManager *manager = GlobalManager::sharedInstance();
    const auto table = manager->getCompanyShares();
    // Only the first share whose company slug matches the manager's is reported; the method
    // returns after it.
    for (const QVector<CompanyShare> &shares : table) {
        for (const CompanyShare &share : shares) {
            if (share.companySlug != manager->getCompanySlug())
                continue;
            // The service takes a 32-bit count; the rest goes with the next report.
            const qint64 sent = qMin<qint64>(fileUsageBytes, INT_MAX);
            // Only one response handler waits at a time. A report still pending loses its handler,
            // and its bytes are then never taken off the balance.
            disconnect(m_reportConnection);
            m_reportConnection = connect(framework, &QtOVCoreAPIFramework::gotStreamViewResponse, this,
                                         [this, sent](const QString &error) {
                                             // On success exactly the bytes sent are subtracted,
                                             // so bytes counted while the request was out stay for
                                             // the next report.
                                             disconnect(m_reportConnection);
                                             if (error.isEmpty())
                                                 fileUsageBytes = qMax<qint64>(0, fileUsageBytes - sent);
                                             else
                                                 qDebug() << "Stream View Error: " << error;
                                         });
            if (sent > 0) {
                qDebug() << "Sending archive view with" << sent << "bytes";
                framework->sendStreamView(manager->getCompanySlug(), true, archive.id, share.id.toInt(),
                                          int(sent));
            }
            return;
        }
    }
}

void ArchivePlayerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    handleSize();
}

void ArchivePlayerWidget::handleSize()
{
    const int w = width();
    const int h = height();
    // The player fills everything above the controls, and the header overlays its top 30 px. For
    // example, a height of 600 gives the player 495 px, with the controls at y = 495.
    ui->playerContainer->setGeometry(0, 0, w, qMax(0, h - controlsHeight));
    ui->headerWidget->setGeometry(0, 0, w, headerHeight);
    ui->controlsContainer->setGeometry(0, qMax(0, h - controlsHeight), w, controlsHeight);
    ui->headerWidget->raise();
}
