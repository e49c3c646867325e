/*
 * Keeps the session's process-wide state and the lookups built on it: the chosen company and its
 * shares, the shared workspaces fetched through the API framework, what is playing, marked and
 * recently viewed recordings, player settings, the colour tables and the realtime snapshot feed.
 * Requests go through the framework, which answers by signal, and each loader first drops the
 * connection left by its previous call. Pictures flow through loadImage: a cache hit answers at
 * once, otherwise one download per address is decoded on a pool thread and handed back to the GUI
 * thread, where imageArrived caches it, emits loadedImageForUrl and answers callers queued by
 * requestImage, while answerPreviewWaiters turns that signal into per-recording preview signals.
 * Marks and viewed lists are written to Settings on every change, and the loaders do nothing but
 * warn until setFramework has been called.
 */
#include "session/globalmanager.h"

#include "ui/roundimage.h"

#include "deploymenthosts.h"
#include "deploymentoverride.h"
#include "qtovcoreapiframework.h"
#include "session/settings.h"
#include "session/tokenstore.h"

#include <QDebug>
#include <QException>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>

namespace {

// Passed to the framework when fetching company shares and shared workspaces.
const QString serviceSlug = QStringLiteral("otv");

// A row of the colour table: the name shown to the user and the number handed to the player; the
// row's position is the profile index taken by colorSpaceText and colorSpaceForProfile.
struct ColourProfile
{
    const char *text;
    int colorSpace; // the player's colour space number
};

// Colour profiles offered for a feed and the player colour space of each.
const ColourProfile colourProfiles[] = {
    {"Auto", 0},          {"SDR Rec.709 Gamma", 4}, {"SDR Rec.2020 Gamma", 6},
    {"HDR P3-D65 PQ", 7}, {"HDR Rec.2020 PQ", 8},   {"HDR Rec.2020 HLG", 9},
};
// Range names by index; colorRangeForIndex sends every index other than 0 and 1 to 2, the last
// entry.
const char *const colourRanges[] = {"Auto", "Legal", "Full"};

} // namespace

// Created on the first call and never deleted, so the manager lives until the process ends; a
// function-local static is initialised once even if threads race to it.
GlobalManager *GlobalManager::sharedInstance()
{
    static GlobalManager *instance = new GlobalManager();
    return instance;
}

// Starts from the company and the marked and viewed lists saved in Settings, so these survive a
// restart; the cache budget is in kilobytes, matching the cost given on each insert.
GlobalManager::GlobalManager()
    : m_companySlug(Settings::sharedInstance()->getCompanySlug())
    , accessManager(new QNetworkAccessManager(this))
    , imageCache(imageCacheKilobytes)
    , archivesMarkedInWorkspaces(Settings::sharedInstance()->loadArchivesMarkedInWorkspaces())
    , recentlyViewed(Settings::sharedInstance()->loadArchiveInWorkspaceViewDate())
{
    // This single permanent connection feeds every preview waiter; see loadPreview.
    connect(this, &GlobalManager::loadedImageForUrl, this, &GlobalManager::answerPreviewWaiters);
}

// ---- Signed-in state and selection -------------------------------------------------

void GlobalManager::setFramework(QtOVCoreAPIFramework *framework)
{
    m_framework = framework;
}

void GlobalManager::setCompanyShares(const QMap<QString, QVector<CompanyShare>> &shares)
{
    m_companyShares = shares;
}

// Loaders test this first; a missing framework is only logged, and no error signal is emitted.
bool GlobalManager::hasFramework() const
{
    if (!m_framework)
        qWarning() << "NO FRAMEWORK";
    return m_framework != nullptr;
}

void GlobalManager::loadCompanyShares()
{
    if (!hasFramework())
        return;
    // Without dropping the previous connection, each call would add a handler and one reply would
    // emit companySharesLoadedWithError once per earlier call.
    disconnect(m_sharesConnection);
    m_sharesConnection
        = connect(m_framework, &QtOVCoreAPIFramework::companySharesGotten, this,
                  [this](const QMap<QString, QVector<CompanyShare>> &shares, const QString &error) {
                      // On failure the shares already held are kept; the error still reaches
                      // listeners.
                      if (error.isEmpty())
                          m_companyShares = shares;
                      emit companySharesLoadedWithError(error);
                  });
    m_framework->getCompanyShares(serviceSlug);
}

void GlobalManager::setCompanySlug(const QString &slug)
{
    m_companySlug = slug;
    // Persisted so the constructor picks the same company on the next start.
    Settings::sharedInstance()->setCompanySlug(slug);
}

QString GlobalManager::currentCompanyName() const
{
    // Searches the share lists of every slug, not only the current one; the first share with the
    // current slug wins, and an empty name comes back when none matches, as after clearAll.
    for (const QVector<CompanyShare> &shares : m_companyShares) {
        for (const CompanyShare &share : shares) {
            if (share.companySlug == m_companySlug)
                return share.companyName;
        }
    }
    return QString();
}

void GlobalManager::setSharedWorkspaces(const QVector<SharedWorkspace> &workspaces)
{
    m_sharedWorkspaces = workspaces;
    // loadArchiveImages looks the name up in the list just stored, so the assignment must come
    // first.
    for (const SharedWorkspace &workspace : workspaces)
        loadArchiveImages(workspace.name);
}

void GlobalManager::loadAllSharedSources()
{
    // Checked before the framework so a missing company reaches listeners by signal instead of
    // only the log.
    if (m_companySlug.isEmpty()) {
        emit sharedSourcesLoadedWithError(QStringLiteral("No company selected"));
        return;
    }
    if (!hasFramework())
        return;
    disconnect(m_workspacesConnection);
    m_workspacesConnection
        = connect(m_framework, &QtOVCoreAPIFramework::gotSharedWorkspaces, this,
                  [this](const QVector<SharedWorkspace> &workspaces, const QString &error) {
                      // The list is replaced even when error is set; listeners learn of the
                      // failure from the signal alone.
                      setSharedWorkspaces(workspaces);
                      emit sharedSourcesLoadedWithError(error);
                  });
    m_framework->getSharedWorkspaces(m_companySlug, serviceSlug);
}

void GlobalManager::setSharedStream(const SharedStream &stream)
{
    m_sharedStream = stream;
    rememberPlaying(stream.id, stream.name, false);
}

void GlobalManager::setArchive(const Archive &archive)
{
    m_archive = archive;
    rememberPlaying(archive.id, archive.name, true);
}

// What is playing, kept in the store; an empty choice leaves the store alone.
void GlobalManager::rememberPlaying(const QString &id, const QString &name, bool isArchive)
{
    // Because an empty id skips the store, clearAll clears these settings itself before resetting
    // the selections.
    if (id.isEmpty())
        return;
    Settings *settings = Settings::sharedInstance();
    settings->setSharedStreamID(id);
    settings->setSelectedStream(name);
    settings->setDevice(name);
    settings->setPlayingArchive(isArchive);
}

bool GlobalManager::isPlayingArchive() const
{
    return Settings::sharedInstance()->getPlayingArchive();
}

void GlobalManager::clearAll()
{
    Settings *settings = Settings::sharedInstance();
    // The store is emptied first; the setters below then reset the in-memory state, with
    // setCompanySlug also writing an empty slug to Settings.
    TokenStore::sharedInstance()->save(QString());
    settings->setDevice(QString());
    settings->setSelectedStream(QString());
    settings->setSharedStreamID(QString());
    settings->setSharedWorkspaceID(QString());
    settings->setSelectedStreamUrl(QString());
    settings->setPlayingArchive(false);
    setSharedStream(SharedStream());
    setSharedWorkspaces({});
    setCompanyShares({});
    setCompanySlug(QString());
    setArchive(Archive());
}

// ---- Catalogue views -------------------------------------------------------------------

QVector<Camera> GlobalManager::getSharedCamerasForSpace(const SharedWorkspace &workspace,
                                                        bool filterEmptyCameras) const
{
    QVector<Camera> cameras;
    QSet<QString> taken;
    // A camera skipped for having no stream does not reserve its id: with the filter on, cameras A
    // (no stream) then A (stream) yield the second A.
    for (const Camera &camera : workspace.sharedCameras) {
        if (taken.contains(camera.id) || (filterEmptyCameras && !camera.hasStream()))
            continue;
        taken.insert(camera.id);
        cameras.append(camera);
    }
    return cameras;
}

QVector<Camera> GlobalManager::getAllSharedCameras() const
{
    QVector<Camera> cameras;
    for (const SharedWorkspace &workspace : m_sharedWorkspaces)
        cameras += getSharedCamerasForSpace(workspace, false);
    return cameras;
}

namespace {

// The items of every workspace in order, each id taken once (first one wins).
template<typename Item>
QVector<Item> uniqueById(const QVector<SharedWorkspace> &workspaces, QVector<Item> SharedWorkspace::*items)
{
    // The pointer-to-member lets one loop serve streams and recordings; workspaces [s1, s2] and
    // [s2, s3] give s1, s2, s3.
    QVector<Item> result;
    QSet<QString> taken;
    for (const SharedWorkspace &workspace : workspaces) {
        for (const Item &item : workspace.*items) {
            if (!taken.contains(item.id)) {
                taken.insert(item.id);
                result.append(item);
            }
        }
    }
    return result;
}

} // namespace

QVector<SharedStream> GlobalManager::getAllSharedSources() const
{
    return uniqueById(m_sharedWorkspaces, &SharedWorkspace::sharedStreams);
}

QVector<Archive> GlobalManager::getAllSharedArchives() const
{
    return uniqueById(m_sharedWorkspaces, &SharedWorkspace::sharedRecords);
}

void GlobalManager::loadAllSharedArchives(const SharedWorkspace &workspace, const QVector<QString> &cameraIds,
                                          int offset, const QDate &firstDate, const QDate &lastDate)
{
    if (!hasFramework())
        return;
    // The manager's own gotSharedArchives slot takes the answer; reconnecting keeps it to one call
    // per reply.
    disconnect(m_archivesConnection);
    m_archivesConnection = connect(m_framework, &QtOVCoreAPIFramework::gotSharedArchives, this,
                                   &GlobalManager::gotSharedArchives);
    // The range is sent only when both ends are valid; a single valid end means no date filter at
    // all.
    const QVector<QDate> dates
        = firstDate.isValid() && lastDate.isValid() ? QVector<QDate>{firstDate, lastDate} : QVector<QDate>();
    // Pages are recordingsPageSize long and offset picks the page; the empty argument and camera
    // ids narrow nothing when empty.
    m_framework->getSharedArchives(m_companySlug, workspace.id, recordingsPageSize, offset, {}, dates,
                                   cameraIds);
}

// ---- Images --------------------------------------------------------------------------------

void GlobalManager::loadImage(const QUrl &url)
{
    // A hit emits loadedImageForUrl before the caller returns, so listeners must be connected
    // before asking.
    if (const QImage *cached = imageCache.object(url)) {
        emit loadedImageForUrl(url, *cached);
        return;
    }
    // One download per address: the cells that show the same picture all hear
    // the answer of the one request.
    if (m_loadingImages.contains(url))
        return;
    m_loadingImages.insert(url);
    QNetworkRequest request(url);
    DeploymentOverride::instance().prepare(request);
    // This limit only fires when no data flows for that long; the timer below bounds the whole
    // transfer.
    request.setTransferTimeout(imageSilenceLimitMs);
    QNetworkReply *reply = accessManager->get(request);
    // A picture arrives whole within the limits or not at all: a server that
    // trickles or sends without end is cut off.
    QTimer::singleShot(QtOVCoreAPIFramework::defaultRequestTimeLimit, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when the server gives no size, so then only the received count can trip the
        // limit.
        if (received > maximumImageBytes || total > maximumImageBytes) {
            qWarning() << "Picture larger than" << maximumImageBytes << "bytes:" << reply->url().path();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // Callbacks queued by requestImage are dropped uncalled; preview waiters stay and are
        // answered when a later load of the address succeeds.
        if (reply->error() != QNetworkReply::NoError) {
            // Not cached: the next request for the address tries again.
            m_loadingImages.remove(url);
            m_imageWaiters.remove(url);
            if (reply->error() == QNetworkReply::ConnectionRefusedError)
                qWarning() << QtOVCoreAPIFramework::networkFailureText();
            else
                qWarning() << reply->error();
            return;
        }
        // Decoded on a pool thread: hundreds of pictures arrive while a long
        // list pages in, and the GUI thread never waits for one.
        QThreadPool::globalInstance()->start([this, url, data = reply->readAll()] {
            // The format is a hint; undecodable data gives a null image, which is still cached and
            // emitted.
            const QImage image = QImage::fromData(data, "jpg");
            // Queued on the manager, so imageArrived and every cache and waiter change run on the
            // GUI thread.
            QMetaObject::invokeMethod(this, [this, url, image] { imageArrived(url, image); },
                                      Qt::QueuedConnection);
        });
    });
}

void GlobalManager::imageArrived(const QUrl &url, const QImage &image)
{
    m_loadingImages.remove(url);
    const QVector<ImageWaiter> waiters = m_imageWaiters.take(url);
    // Costed in kilobytes: the cache keeps the most recent pictures up to its limit.
    const int cost = int(qMin<qint64>(image.sizeInBytes() / 1024 + 1, imageCacheKilobytes));
    imageCache.insert(url, new QImage(image), cost);
    emit loadedImageForUrl(url, image);
    // A waiter whose receiver tests null is skipped.
    for (const ImageWaiter &waiter : waiters)
        if (waiter.receiver)
            waiter.done(image);
}

void GlobalManager::requestImage(const QUrl &url, QObject *receiver, std::function<void(const QImage &)> done)
{
    // An empty address never calls done.
    if (url.isEmpty())
        return;
    if (const QImage *cached = imageCache.object(url)) {
        done(*cached);
        return;
    }
    // Queued before loading, so a download already under way for the address answers this caller
    // as well.
    m_imageWaiters[url].append({receiver, std::move(done)});
    loadImage(url);
}

void GlobalManager::loadPreview(const Archive &archive)
{
    // The recording waits for its picture; one listener (made with the manager)
    // answers every waiting recording. A listener per call, attached for good,
    // made every picture answer every earlier call: with thousands of recordings
    // paging slowed to a crawl.
    const QUrl previewUrl(archive.previewUrl);
    // A set of ids: a recording asking twice is answered once, and several recordings sharing one
    // preview address each get their own signal.
    m_previewWaiters[previewUrl].insert(archive.id);
    loadImage(previewUrl);
}

void GlobalManager::answerPreviewWaiters(const QUrl &url, const QImage &image)
{
    const auto waiting = m_previewWaiters.find(url);
    if (waiting == m_previewWaiters.end())
        return;
    // Copied and erased before emitting, so a slot that calls loadPreview again for this address
    // starts a fresh set.
    const QSet<QString> ids = waiting.value();
    m_previewWaiters.erase(waiting);
    for (const QString &id : ids)
        emit archivePreviewLoadedForId(id, image.copy());
}

void GlobalManager::loadArchiveImages(const QString &workspaceName)
{
    // Only the first workspace with that name is served, and recordings already holding any of
    // their three pictures are skipped.
    for (const SharedWorkspace &workspace : qAsConst(m_sharedWorkspaces)) {
        if (workspace.name != workspaceName)
            continue;
        for (const Archive &archive : workspace.sharedRecords) {
            if (archive.previewImage.isNull() && archive.extendedPreviewImage.isNull()
                && archive.audioPreviewImage.isNull())
                loadPreview(archive);
        }
        return;
    }
}

void GlobalManager::loadCompanyImage(const QString &slug, int size, std::function<void(QImage)> callback)
{
    Q_UNUSED(size)
    const QVector<CompanyShare> shares = m_companyShares.value(slug);
    if (shares.isEmpty() || shares.first().companyImage.isEmpty()) {
        callback(QImage());
        return;
    }
    // Staging is recognised by its identity endpoint; anything else, including no framework,
    // builds the production address.
    const bool staging = m_framework && m_framework->getServerEnvironment()
        && m_framework->getServerEnvironment()->idEndpoint() == CoreStaging().idEndpoint();
    const QString base = staging
        ? QStringLiteral("https://%1:8443/api/v1.1").arg(DeploymentHosts::stagingIdentity())
        : QStringLiteral("https://%1/api/v1.1").arg(DeploymentHosts::productionIdentity());
    const QUrl imageUrl(QStringLiteral("%1/images/%2").arg(base, shares.first().companyImage));

    // A one-shot listener owned by the manager, deleted after the first matching picture; if the
    // download fails it stays and callback is never called.
    auto *listener = new QObject(this);
    connect(this, &GlobalManager::loadedImageForUrl, listener,
            [imageUrl, callback, listener](const QUrl &url, const QImage &image) {
                if (url != imageUrl)
                    return;
                callback(roundImage(image));
                listener->deleteLater();
            });
    loadImage(imageUrl);
}

// ---- Marked and recently viewed recordings ----------------------------------------------

void GlobalManager::markArchiveInWorkspace(const Archive &archive, const SharedWorkspace &workspace)
{
    // operator[] creates the workspace's set when absent; the whole map is saved on each change.
    archivesMarkedInWorkspaces[workspace.id].insert(archive.id);
    Settings::sharedInstance()->saveMarkedRecordings(archivesMarkedInWorkspaces);
}

void GlobalManager::unmarkArchiveInWorkspace(const Archive &archive, const SharedWorkspace &workspace)
{
    archivesMarkedInWorkspaces[workspace.id].remove(archive.id);
    Settings::sharedInstance()->saveMarkedRecordings(archivesMarkedInWorkspaces);
}

bool GlobalManager::isArchiveMarkedInWorkspace(const Archive &archive, const SharedWorkspace &workspace) const
{
    // value() reads without inserting, so asking about an unknown workspace leaves the map
    // untouched.
    return archivesMarkedInWorkspaces.value(workspace.id).contains(archive.id);
}

QVector<Archive> GlobalManager::getAllMarkedArchives(const SharedWorkspace &workspace) const
{
    // Order follows the workspace's recordings, not marking order, and marks of recordings no
    // longer listed are ignored.
    const QSet<QString> marked = archivesMarkedInWorkspaces.value(workspace.id);
    QVector<Archive> archives;
    for (const Archive &archive : workspace.sharedRecords) {
        if (marked.contains(archive.id))
            archives.append(archive);
    }
    return archives;
}

void GlobalManager::setArchiveViewedInWorkspace(const Archive &archive, const SharedWorkspace &workspace)
{
    QVector<Archive> viewed = recentlyViewed.value(workspace.id);
    // Move-to-front list of ten: with [a, b, c], viewing b gives [b, a, c]; an eleventh new
    // recording drops the oldest.
    for (int i = 0; i < viewed.size(); ++i) {
        if (viewed.at(i).id == archive.id) {
            viewed.removeAt(i);
            break;
        }
    }
    viewed.prepend(archive);
    while (viewed.size() > 10)
        viewed.removeLast();
    recentlyViewed.insert(workspace.id, viewed);
    Settings::sharedInstance()->saveRecentlyViewed(recentlyViewed);
}

QVector<Archive> GlobalManager::getAllRecentlyViewedArchives(const SharedWorkspace &workspace) const
{
    // mid caps lists read from the store at ten entries too.
    return recentlyViewed.value(workspace.id).mid(0, 10);
}

// ---- Player settings and colour tables ----------------------------------------------------

PlayerSettings GlobalManager::getPlayerSettings(const SharedWorkspace &workspace,
                                                const QString &streamId) const
{
    return Settings::sharedInstance()->getPlayerSettings(workspace, streamId);
}

void GlobalManager::setPlayerSettings(const SharedWorkspace &workspace, const QString &streamId,
                                      const PlayerSettings &settings)
{
    Settings::sharedInstance()->setPlayerSettings(workspace, streamId, settings);
    // Stored before the signal, so listeners that read the settings back see the new values.
    emit playerSettingsChanged(workspace, streamId, settings);
}

int GlobalManager::numColorSpaces()
{
    return int(std::size(colourProfiles));
}

QString GlobalManager::colorSpaceText(int index)
{
    // Outside the table (a stored or mistaken number) reads as the first entry.
    return QString::fromLatin1(colourProfiles[index >= 0 && index < numColorSpaces() ? index : 0].text);
}

int GlobalManager::colorSpaceForProfile(int profile)
{
    // Out of range answers 0, the number of the first row.
    return profile >= 0 && profile < numColorSpaces() ? colourProfiles[profile].colorSpace : 0;
}

int GlobalManager::numColorRanges()
{
    return int(std::size(colourRanges));
}

QString GlobalManager::colorRangeText(int index)
{
    return QString::fromLatin1(colourRanges[index >= 0 && index < numColorRanges() ? index : 0]);
}

int GlobalManager::colorRangeForIndex(int index)
{
    // 0 and 1 pass through; 5 or -1 give 2.
    return index == 0 || index == 1 ? index : 2;
}

// ---- Share permissions ---------------------------------------------------------------------------

bool GlobalManager::sharePermission(bool CompanyShare::*flag, bool logRefusals) const
{
    // Refusals are logged only when asked; each returns false.
    const auto refuse = [logRefusals](const char *why) {
        if (logRefusals)
            qWarning().noquote() << why;
        return false;
    };
    if (m_companySlug.isEmpty())
        return refuse("No company slug!");
    // The share is chosen by the workspace id stored in Settings, so answers follow the last
    // workspace written there.
    const QString shareId = Settings::sharedInstance()->getSharedWorkspaceID();
    if (shareId.isEmpty())
        return refuse("No workspace id!");
    if (m_companyShares.isEmpty())
        return refuse("No company shares!");
    if (!m_companyShares.contains(m_companySlug))
        return refuse("Shares don't contain slug!");
    // A company with no share of that id refuses without a log line.
    for (const CompanyShare &share : m_companyShares.value(m_companySlug)) {
        if (share.shareId == shareId)
            return share.*flag;
    }
    return false;
}

bool GlobalManager::shouldShowEmailOverlay() const
{
    return sharePermission(&CompanyShare::userNameOverlay, false);
}

bool GlobalManager::shouldShowTextChat() const
{
    return sharePermission(&CompanyShare::textChatEnabled, true);
}

bool GlobalManager::shouldShowVoiceChat() const
{
    return sharePermission(&CompanyShare::voiceChatEnabled, true);
}

bool GlobalManager::voiceChatOnlyListenAllowed() const
{
    return sharePermission(&CompanyShare::onlyListenAllowed, false);
}

bool GlobalManager::textChatOnlyReadAllowed() const
{
    return sharePermission(&CompanyShare::onlyReadAllowed, false);
}

// ---- Realtime snapshots -------------------------------------------------------------------------

QUrl GlobalManager::getSocketIoBaseUrl() const
{
    ServerEnvironment *environment = m_framework ? m_framework->getServerEnvironment() : nullptr;
    // Without a framework or environment the production endpoint is assumed, giving the production
    // realtime host on port 443.
    const QUrl current = environment ? environment->restEndpoint() : CoreProduction().restEndpoint();
    QString host = DeploymentHosts::productionRealtime();
    int port = 443;
    // Compared against freshly built environments; any endpoint not listed falls back to
    // production.
    if (current == CoreStaging().restEndpoint()) {
        host = DeploymentHosts::stagingCore();
    } else if (current == OVTVStaging().restEndpoint()) {
        host = DeploymentHosts::productStaging();
        port = 9443;
    } else if (current == OVTVDev().restEndpoint()) {
        host = DeploymentHosts::developmentCore();
        port = 9443;
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/socket.io"));
    return url;
}

void GlobalManager::startUpdatingSnapshots()
{
    if (!hasFramework())
        return;
    // A QException stops the remaining steps and is only logged.
    try {
        m_framework->enableSIODebug();
        m_framework->connectSIO(getSocketIoBaseUrl().toString(), m_companySlug);
        m_framework->addPrintSIOHandler();
        // Every earlier receiver of the previews is dropped: the snapshots of the
        // session reach the views through this object alone.
        disconnect(m_framework, &QtOVCoreAPIFramework::encoderPreviewUpdated, nullptr, nullptr);
        m_previewConnection = connect(m_framework, &QtOVCoreAPIFramework::encoderPreviewUpdated, this,
                                      &GlobalManager::encoderPreviewUpdated);
        for (const Camera &camera : getAllSharedCameras()) {
            // Cameras without an encoder sid are not asked for previews.
            if (!camera.encoderSid.isEmpty())
                m_framework->updateEncoderPreview(camera.encoderSid);
        }
        m_framework->setConnectionStatusHandler(m_connHandler);
    } catch (const QException &exception) {
        qWarning() << "Caught exception: " << exception.what();
    }
}

void GlobalManager::encoderPreviewUpdated(QString sid, QByteArray data)
{
    // The preview arrives base64-encoded and is stored decoded.
    const QByteArray picture = QByteArray::fromBase64(data);
    for (SharedWorkspace &workspace : m_sharedWorkspaces) {
        for (Camera &camera : workspace.sharedCameras) {
            if (camera.encoderSid == sid) {
                camera.sharedStream.previewImage = picture;
                emit updatedSnapshot(camera);
                // Only the first camera with the sid in each workspace is updated; a camera shared
                // by several workspaces is signalled once per workspace.
                break;
            }
        }
    }
}

void GlobalManager::stopUpdatingSnapshots()
{
    if (!m_framework)
        return;
    for (const Camera &camera : getAllSharedCameras())
        m_framework->stopEncoderPreview(camera.encoderSid);
    disconnectSIO();
}

void GlobalManager::disconnectSIO()
{
    // A do-nothing handler replaces m_connHandler before closing, so statuses the framework
    // reports from here on are ignored.
    m_framework->setConnectionStatusHandler([](bool) {});
    m_framework->disconnectSIO();
}
