/*
 * A cell widget that shows one recording's preview picture, name, size and a star when it is
 * marked for later. Pictures are fetched through GlobalManager::requestImage only while
 * setPicturesWanted(true) is in force, and are dropped again when it is turned off. When the
 * extended preview strip arrives, it is cut into 16:9 frames, and hover events show the frame that
 * lies under the mouse. The addresses already asked for are kept, so each answer is checked
 * against them and late answers are dropped. A left click emits the selection, and the menu's
 * "Mark for later" entry emits markedForLaterChanged.
 */
#include "recordings/archivecell.h"
#include "ui_archivecell.h"

#include "session/globalmanager.h"
#include "ui/theme.h"

#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QMenu>

ArchiveCell::ArchiveCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ArchiveCell)
{
    ui->setupUi(this);
    // Without this attribute the HoverEnter, HoverMove and HoverLeave events that event() scrubs
    // with would not be delivered.
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_StyledBackground);
    ui->preview->setPixmap(QPixmap(QStringLiteral(":/NoPreview.png")));
    ui->starIcon->hide();
    connect(ui->toolButton, &QToolButton::clicked, this,
            [this] { showMenu(ui->toolButton->mapToGlobal(ui->toolButton->rect().bottomRight())); });
}

ArchiveCell::~ArchiveCell()
{
    delete ui;
}

// If the new archive has the same picture addresses but no images yet, the images already held are
// kept, so setting the same recording again neither blanks the cell nor fetches the pictures
// again.
void ArchiveCell::setArchive(const Archive &newArchive)
{
    // The same recording again: the pictures it has stay.
    const Archive previous = archive;
    archive = newArchive;
    if (archive.previewUrl == previous.previewUrl && archive.previewImage.isNull())
        archive.previewImage = previous.previewImage;
    if (archive.extendedPreviewUrl == previous.extendedPreviewUrl && archive.extendedPreviewImage.isNull()) {
        archive.extendedPreviewImage = previous.extendedPreviewImage;
        // The frame count was worked out from the kept strip, so it is kept along with it.
        archive.info.extendedPreviewFrameCount = previous.info.extendedPreviewFrameCount;
    }
    if (!archive.previewImage.isNull())
        ui->preview->setPixmap(QPixmap::fromImage(archive.previewImage));
    ui->nameLabel->setText(archive.name.isEmpty() ? archive.id : archive.name);
    ui->sizeLabel->setText(archive.fileSize());
    // requestPictures asks only for what is neither held nor already asked for, so calling it here
    // again is cheap.
    if (m_picturesWanted)
        requestPictures();
}

void ArchiveCell::setPicturesWanted(bool wanted)
{
    // Repeating the current state does nothing, so there is no second clear and no second request.
    if (wanted == m_picturesWanted)
        return;
    m_picturesWanted = wanted;
    if (wanted) {
        requestPictures();
        return;
    }
    // Far from the view: the pictures go (the image cache may still hold them
    // for a quick return), and the answers still on the way are not taken.
    m_requestedPreview.clear();
    // Once the remembered addresses are empty, pending callbacks fail their address check and drop
    // their result, and a later call to setPicturesWanted(true) asks for the pictures again.
    m_requestedStrip.clear();
    archive.previewImage = QImage();
    archive.extendedPreviewImage = QImage();
    image = QImage();
    frameWidth = 0;
    m_shownFrame = -1;
    ui->preview->endHovering();
    ui->preview->setPixmap(QPixmap(QStringLiteral(":/NoPreview.png")));
}

void ArchiveCell::requestPictures()
{
    GlobalManager *manager = GlobalManager::sharedInstance();
    const QString preview = archive.previewUrl;
    // A request is made only when there is an address, no image is held and that address is not
    // already pending.
    if (!preview.isEmpty() && archive.previewImage.isNull() && preview != m_requestedPreview) {
        m_requestedPreview = preview;
        manager->requestImage(QUrl(preview), this, [this, preview](const QImage &loaded) {
            if (preview != m_requestedPreview || loaded.isNull())
                return;
            archive.previewImage = loaded;
            ui->preview->setPixmap(QPixmap::fromImage(loaded));
        });
    }
    const QString strip = archive.extendedPreviewUrl;
    if (!strip.isEmpty() && archive.extendedPreviewImage.isNull() && strip != m_requestedStrip) {
        m_requestedStrip = strip;
        manager->requestImage(QUrl(strip), this, [this, strip](const QImage &loaded) {
            if (strip != m_requestedStrip || loaded.isNull())
                return;
            // The frame width comes from the strip's height at 16:9. For example, a strip 1600
            // wide and 90 high gives frames 160 wide and a count of 10. A strip less than one
            // pixel high gives a width of 0 and a count of 0.
            frameWidth = loaded.height() * 16 / 9;
            archive.info.extendedPreviewFrameCount = frameWidth > 0 ? loaded.width() / frameWidth : 0;
            archive.extendedPreviewImage = loaded;
            image = loaded;
            showFrame(0);
        });
    }
}

void ArchiveCell::setWorkspace(const SharedWorkspace &newSpace)
{
    space = newSpace;
    ui->starIcon->setVisible(GlobalManager::sharedInstance()->isArchiveMarkedInWorkspace(archive, space));
}

bool ArchiveCell::isStarShown() const
{
    return !ui->starIcon->isHidden();
}

QRect ArchiveCell::frameRect(int n) const
{
    // An n below zero, or a frame that would run past the strip's right edge, falls back to frame
    // 0. For example, with a width of 1600 and frames 160 wide, n = 10 would need 1760 pixels and
    // so becomes 0.
    if (image.width() < (n + 1) * frameWidth || n < 0)
        n = 0;
    return QRect(n * frameWidth, 0, frameWidth, image.height());
}

QPixmap ArchiveCell::shownPicture() const
{
    return ui->preview->pixmap(Qt::ReturnByValue);
}

void ArchiveCell::showFrame(int n)
{
    if (image.isNull() || frameWidth <= 0)
        return;
    const QRect frame = frameRect(n);
    // The index is taken from the rectangle, so it records the frame actually shown after any
    // fallback.
    m_shownFrame = frame.x() / frameWidth;
    ui->preview->setPixmap(QPixmap::fromImage(image.copy(frame)));
}

bool ArchiveCell::event(QEvent *event)
{
    // Scrubbing needs the strip.
    if (!archive.extendedPreviewImage.isNull()) {
        switch (event->type()) {
        case QEvent::HoverEnter: ui->preview->beginHovering(); break;
        case QEvent::HoverMove: {
            hoverX = static_cast<QHoverEvent *>(event)->pos().x();
            ui->preview->hover(hoverX);
            const int count = archive.info.extendedPreviewFrameCount;
            // A strip narrower than one frame has no frames to step through.
            showFrame(count > 0 && width() > 0 ? (count * hoverX / width()) % count : 0);
            break;
        }
        case QEvent::HoverLeave:
            ui->preview->endHovering();
            showFrame(0);
            break;
        default: break;
        }
    }
    // The base class always gets the event as well, so the normal hover handling still runs.
    return QWidget::event(event);
}

void ArchiveCell::mousePressEvent(QMouseEvent *event)
{
    // A press on the tool button opens the menu instead and does not also select the cell.
    if (event->button() == Qt::LeftButton && !ui->toolButton->geometry().contains(event->pos()))
        emit selectedArchiveFromWorkspace(archive, space);
    QWidget::mousePressEvent(event);
}

void ArchiveCell::contextMenuEvent(QContextMenuEvent *event)
{
    showMenu(event->globalPos());
}

void ArchiveCell::showMenu(const QPoint &globalPosition)
{
    // Any previous menu is deleted first; the QPointer is null if that menu is already gone.
    delete menu;
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cellMenu"));
    menu->setStyleSheet(QStringLiteral("background-color: %1; color: white;")
                            .arg(Theme::styleColor(Theme::popupCellBackground)));
    QAction *markAction = menu->addAction(tr("Mark for later"));
    markAction->setCheckable(true);
    markAction->setChecked(GlobalManager::sharedInstance()->isArchiveMarkedInWorkspace(archive, space));
    // The star changes at once. Storing the mark is left to whoever receives the signal.
    connect(markAction, &QAction::toggled, this, [this](bool marked) {
        ui->starIcon->setVisible(marked);
        emit markedForLaterChanged(marked);
    });
    menu->popup(globalPosition);
}
