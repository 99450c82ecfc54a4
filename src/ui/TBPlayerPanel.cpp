/*
 * Builds the player's control bar and keeps it in step with the controller. State comes in through
 * render, which compares it with the state shown before and updates the widgets; the user's clicks
 * and slider moves go out as signals, and the look of the bar follows with the next state. Because
 * setting a slider from code also fires its valueChanged, m_rendering marks such changes so they
 * are not sent back as the user's. The cover takes a separate path, through setCoverFile.
 */
#include "ui/TBPlayerPanel.h"

#include "application/TBApplication.h"
#include "platform/TBMprisService.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayerController.h"
#include "ui/HoverButtonView.h"
#include "ui/ImageSlider.h"
#include "ui/ImageSliderCell.h"
#include "ui/ScrollingTextView.h"
#include "ui/TBColor.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// Each name is loaded once and then shared by all buttons for the life of the program. The icon is
// returned by value, as a later insert may move the entries of the hash; copying a QIcon is cheap.
QIcon cachedImage(const QString &name) {
    static QHash<QString, QIcon> images;
    auto it = images.find(name);
    if (it == images.end())
        it = images.insert(name, HoverButtonView::imageNamed(name));
    return *it;
}

// Only the horizontal alignment is passed in; the two labels use opposite ones so that both texts
// sit close to the slider between them.
QLabel *makeTimeLabel(const QString &objectName, Qt::Alignment alignment, QWidget *parent) {
    auto *label = new QLabel(QStringLiteral("-:--"), parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPointSizeF(8.5);
    font.setStyleHint(QFont::SansSerif);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, pxColorWithHexValue(QStringLiteral("8C959E")));
    label->setPalette(palette);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Room for "-0:00:00" so that the slider does not jump as the texts change.
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("-0:00:00")) + 2);
    return label;
}

// The picture cut to a square, scaled to side × side device pixels, with rounded corners.
QPixmap coverPixmap(const QImage &image, int side) {
    // The shorter edge sets the square and the cut is centred: a picture of 300 × 200 keeps the
    // 200 × 200 part that starts at x = 50, y = 0.
    const int edge = qMin(image.width(), image.height());
    const QImage square = image.copy((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge)
                              .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(side, side);
    // A new pixmap has undefined contents; the corners outside the clip are never drawn, so they
    // must be made transparent first.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The radius grows with the side, 8 for a side of 96, so the corners look alike at every pixel
    // ratio.
    clip.addRoundedRect(QRectF(0, 0, side, side), side / 12.0, side / 12.0);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, square);
    return rounded;
}

} // namespace

TBPlayerPanel::TBPlayerPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playerPanel"));
    setFixedHeight(panelHeight);

    m_prev = makeButton(QStringLiteral("playerPrevButton"), 24);
    m_playPause = makeButton(QStringLiteral("playerPlayPauseButton"), 32);
    m_next = makeButton(QStringLiteral("playerNextButton"), 24);
    m_shuffle = makeButton(QStringLiteral("playerShuffleButton"), 24, true);
    m_broadcast = makeButton(QStringLiteral("broadcastButton"), 24, true);
    m_download = makeButton(QStringLiteral("playerDownloadButton"), 24);
    m_add = makeButton(QStringLiteral("playerAddToVKButton"), 24);
    m_playNext = makeButton(QStringLiteral("playNextButton"), 24);
    m_addToQueue = makeButton(QStringLiteral("addToQueueButton"), 24);
    // These buttons keep their pair of images for good. Play/pause, shuffle and broadcast change
    // theirs with the state and get them in render.
    setButtonImages(m_prev, QStringLiteral("prev@gray"), QStringLiteral("prev@blue"));
    setButtonImages(m_next, QStringLiteral("next@gray"), QStringLiteral("next@blue"));
    setButtonImages(m_download, QStringLiteral("download@gray"), QStringLiteral("download@blue"));
    setButtonImages(m_add, QStringLiteral("add@gray"), QStringLiteral("add@blue"));
    setButtonImages(m_playNext, QStringLiteral("playnext@gray"), QStringLiteral("playnext@blue"));
    setButtonImages(m_addToQueue, QStringLiteral("queue@gray"), QStringLiteral("queue@blue"));

    m_trackSlider = new ImageSlider(ImageSliderCell::positionSliderCell(), Qt::Horizontal, this);
    m_trackSlider->setObjectName(QStringLiteral("playerTrackSlider"));
    m_trackSlider->setCaching(true);
    m_trackSlider->setRange(0, 0);
    m_trackSlider->setFocusPolicy(Qt::NoFocus);

    m_volumeSlider = new ImageSlider(ImageSliderCell::volumeSliderCell(), Qt::Vertical, this);
    m_volumeSlider->setObjectName(QStringLiteral("playerVolumeSlider"));
    m_volumeSlider->setRange(0, 100);
    // The layout's margins take 12 of the panel's height, so this leaves 4 pixels to spare.
    m_volumeSlider->setFixedHeight(panelHeight - 16);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);

    m_time1 = makeTimeLabel(QStringLiteral("playerTime1"), Qt::AlignRight, this);
    m_time2 = makeTimeLabel(QStringLiteral("playerTime2"), Qt::AlignLeft, this);

    m_title = new ScrollingTextView(this);
    m_title->setObjectName(QStringLiteral("trackTitle"));
    m_title->setFixedHeight(18);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, pxColorWithHexValue(QStringLiteral("1D2125")));
    m_title->setPalette(titlePalette);

    m_cover = new QLabel(this);
    m_cover->setObjectName(QStringLiteral("playerCover"));
    m_cover->setFixedSize(coverSide, coverSide);
    m_cover->setAlignment(Qt::AlignCenter);

    auto *transport = new QHBoxLayout;
    transport->setSpacing(10);
    transport->addWidget(m_prev);
    transport->addWidget(m_playPause);
    transport->addWidget(m_next);

    auto *positionRow = new QHBoxLayout;
    positionRow->setSpacing(8);
    positionRow->addWidget(m_time1);
    positionRow->addWidget(m_trackSlider, 1);
    positionRow->addWidget(m_time2);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    // Equal stretches above and below keep the title and the position row together in the middle
    // of the panel.
    middle->addStretch();
    middle->addWidget(m_title);
    middle->addLayout(positionRow);
    middle->addStretch();

    auto *extras = new QHBoxLayout;
    extras->setSpacing(8);
    // Added before the others, which keep their places at the right.
    extras->addWidget(m_playNext);
    extras->addWidget(m_addToQueue);
    extras->addSpacing(8);
    extras->addWidget(m_shuffle);
    extras->addWidget(m_broadcast);
    extras->addSpacing(8);
    extras->addWidget(m_download);
    extras->addWidget(m_add);
    extras->addSpacing(8);
    extras->addWidget(m_volumeSlider);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 6, 18, 6);
    layout->setSpacing(24);
    layout->addLayout(transport);
    layout->addWidget(m_cover);
    // Only the middle part stretches: a wider window lengthens the position slider, while the
    // buttons keep their size.
    layout->addLayout(middle, 1);
    layout->addLayout(extras);

    connect(m_prev, &QPushButton::clicked, this, &TBPlayerPanel::prevClicked);
    connect(m_playPause, &QPushButton::clicked, this, &TBPlayerPanel::playPauseClicked);
    connect(m_next, &QPushButton::clicked, this, &TBPlayerPanel::nextClicked);
    // clicked is used rather than toggled because render calls setChecked, which would fire
    // toggled and send the state back as a user's click.
    connect(m_shuffle, &QPushButton::clicked, this, &TBPlayerPanel::shuffleToggled);
    connect(m_broadcast, &QPushButton::clicked, this, &TBPlayerPanel::broadcastToggled);
    connect(m_download, &QPushButton::clicked, this, &TBPlayerPanel::downloadClicked);
    connect(m_add, &QPushButton::clicked, this, &TBPlayerPanel::addToVKClicked);
    connect(m_playNext, &QPushButton::clicked, this, &TBPlayerPanel::playNextClicked);
    connect(m_addToQueue, &QPushButton::clicked, this, &TBPlayerPanel::addToQueueClicked);

    // A drag seeks once, where it ends; clicks on the bar and keys seek at once.
    connect(m_trackSlider, &QSlider::sliderReleased, this,
            [this] { Q_EMIT positionChanged(m_trackSlider->value()); });
    // Changes made by render are left out here; otherwise each step of normal playback would come
    // back as a seek.
    connect(m_trackSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_rendering && !m_trackSlider->isSliderDown())
            Q_EMIT positionChanged(value);
    });
    // Unlike the position, the volume is sent during a drag as well, so it follows the knob.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_rendering)
            Q_EMIT volumeChanged(value);
    });

    // Gives the panel a complete look before a controller is attached: the default state fills the
    // widgets, and the empty file name brings up the application's icon as the cover.
    render(TBPlayerUIState());
    setCoverFile(QString());
}

TBPlayerPanel::~TBPlayerPanel() = default;

// An empty name and a file that cannot be read end the same way, with the application's icon. The
// picture is prepared for the pixel ratio at the time of the call.
void TBPlayerPanel::setCoverFile(const QString &file) {
    const qreal ratio = devicePixelRatioF();
    // The side in device pixels: a side of 40 at a ratio of 1.5 needs 60.
    const int side = qRound(coverSide * ratio);
    QImage image;
    if (!file.isEmpty()) {
        QImageReader reader(file);
        // Turns the picture as its orientation tag says; it has to be set before the read.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    // Names a file only if its picture is really shown.
    m_coverFile = image.isNull() ? QString() : file;
    QPixmap pixmap;
    if (image.isNull()) {
        pixmap = QIcon(QStringLiteral(":/icons/tunebox.svg")).pixmap(QSize(coverSide, coverSide), ratio);
    } else {
        pixmap = coverPixmap(image, side);
        // Without the ratio the label would take device pixels for logical ones and the cover
        // would be too large for its fixed size.
        pixmap.setDevicePixelRatio(ratio);
    }
    m_cover->setPixmap(pixmap);
}

HoverButtonView *TBPlayerPanel::makeButton(const QString &objectName, int size, bool checkable) {
    auto *button = new HoverButtonView(this);
    button->setObjectName(objectName);
    button->setCheckable(checkable);
    button->setFlat(true);
    // A click on a player button leaves the keyboard focus where it was, for instance in a table.
    button->setFocusPolicy(Qt::NoFocus);
    button->setNeedHandCursor(true);
    button->setIconSize(QSize(size, size));
    // Two pixels more than the icon on each side, which leaves room for the focus frame.
    button->setFixedSize(size + 4, size + 4);
    // Reached from the keyboard, the focused button shows a thin frame.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"
                       "QPushButton:focus { border: 1px solid #2A8AC9; border-radius: 4px; }"));
    return button;
}

void TBPlayerPanel::setButtonImages(HoverButtonView *button, const QString &normal,
                                    const QString &alternate) {
    // Under the pointer the alternate image shows and the normal one waits
    // until the pointer leaves (the hover button's own exchange).
    const QIcon normalImage = cachedImage(normal);
    const QIcon alternateImage = cachedImage(alternate);
    button->setAlternateImage(alternateImage);
    // The images may change while the pointer rests on the button, as when a click turns play into
    // pause; the hover look must then stay. A disabled button gets its normal image even under the
    // pointer.
    if (button->mouseHover() && button->isEnabled()) {
        button->setImageTmp(normalImage);
        button->setImage(alternateImage);
    } else {
        button->setImageTmp(QIcon());
        button->setImage(normalImage);
    }
}

// Applies a whole state, and may be called as often as the controller likes: sliders, texts and
// changing images are touched only where they differ.
void TBPlayerPanel::render(const TBPlayerUIState &state) {
    // The very first state may equal the default one, and the comparisons below would then leave
    // the buttons without images; first forces them to be set.
    const bool first = !m_shown;
    const TBPlayerUIState old = m_shown.value_or(TBPlayerUIState());
    m_rendering = true;

    // Enabled before its images are chosen, since setButtonImages looks at isEnabled.
    m_playPause->setEnabled(state.playPauseEnabled);
    if (first || state.playPauseGrayImage != old.playPauseGrayImage ||
        state.playPauseBlueImage != old.playPauseBlueImage)
        setButtonImages(m_playPause, state.playPauseGrayImage, state.playPauseBlueImage);
    m_prev->setEnabled(state.prevEnabled);
    m_next->setEnabled(state.nextEnabled);
    m_download->setEnabled(state.downloadEnabled);
    m_add->setEnabled(state.addEnabled);

    m_trackSlider->setEnabled(state.positionEnabled);
    // While the user holds the knob it stays where the user puts it.
    if (!m_trackSlider->isSliderDown()) {
        // The range comes before the value, because a slider clamps its value to the range: going
        // from a maximum of 180 to position 200 of 240, the other order would stop at 180.
        if (m_trackSlider->maximum() != state.positionMaximum)
            m_trackSlider->setRange(0, state.positionMaximum);
        if (m_trackSlider->value() != state.positionValue)
            m_trackSlider->setValue(state.positionValue);
    }
    // Outside the check above, so the cached part goes on growing while the user holds the knob.
    if (m_trackSlider->cacheProgress() != state.cacheProgress)
        m_trackSlider->setCacheProgress(state.cacheProgress);
    // A volume knob held by the user is left alone in the same way.
    if (!m_volumeSlider->isSliderDown() && m_volumeSlider->value() != state.volume)
        m_volumeSlider->setValue(state.volume);

    if (m_time1->text() != state.time1)
        m_time1->setText(state.time1);
    if (m_time2->text() != state.time2)
        m_time2->setText(state.time2);
    if (m_title->text() != state.title)
        m_title->setText(state.title);

    // A click has already flipped this checkable button by itself; setting it here brings it back
    // in line with the real state.
    m_shuffle->setChecked(state.shuffleOn);
    if (first || state.shuffleImage != old.shuffleImage ||
        state.shuffleAlternateImage != old.shuffleAlternateImage)
        setButtonImages(m_shuffle, state.shuffleImage, state.shuffleAlternateImage);
    m_broadcast->setChecked(state.broadcastOn);
    if (first || state.broadcastImage != old.broadcastImage ||
        state.broadcastAlternateImage != old.broadcastAlternateImage)
        setButtonImages(m_broadcast, state.broadcastImage, state.broadcastAlternateImage);

    m_shown = state;
    // Must be reached on every path: an early return above would leave the flag set and both
    // sliders would stop reporting the user's moves.
    m_rendering = false;
}

// Call it once for each controller, as a second call would double the connections and deliver each
// click twice. A null controller leaves the panel as it is.
void TBPlayerPanel::attach(TBPlayerController *controller) {
    if (!controller)
        return;
    connect(controller, &TBPlayerController::uiStateChanged, this, &TBPlayerPanel::render);
    connect(this, &TBPlayerPanel::prevClicked, controller, &TBPlayerController::clickPlayerPrev);
    connect(this, &TBPlayerPanel::playPauseClicked, controller, &TBPlayerController::clickPlayerPlayPause);
    connect(this, &TBPlayerPanel::nextClicked, controller, &TBPlayerController::clickPlayerNext);
    connect(this, &TBPlayerPanel::positionChanged, controller, &TBPlayerController::sliderChanged);
    connect(this, &TBPlayerPanel::volumeChanged, controller, &TBPlayerController::volumeSliderChanged);
    connect(this, &TBPlayerPanel::shuffleToggled, controller, &TBPlayerController::clickShuffle);
    connect(this, &TBPlayerPanel::broadcastToggled, controller, &TBPlayerController::clickBroadcast);
    connect(this, &TBPlayerPanel::downloadClicked, controller, &TBPlayerController::clickPlayerDownload);
    connect(this, &TBPlayerPanel::addToVKClicked, controller, &TBPlayerController::clickPlayerAddToVK);
    // uiStateChanged tells only of later changes, so the present state is fetched once.
    render(controller->state());
}

void TBPlayerPanel::attach(TBApplication *app) {
    attach(app->playerController());
    // Connected after the controller's own slot, and slots run in the order of connection: the
    // service hears of a jump once the controller has been told. Normal playback does not arrive
    // here, as positionChanged is sent only for the user's seeks.
    connect(this, &TBPlayerPanel::positionChanged, app->mprisService(), &TBMprisService::positionJumped);
    connect(app->nowPlayingCover(), &TBNowPlayingCover::coverChanged, this, &TBPlayerPanel::setCoverFile);
}

// Follows the layout from left to right; the cover, title and time labels take no input and are
// left out.
QList<QWidget *> TBPlayerPanel::tabOrder() const {
    return {m_prev,    m_playPause, m_next,     m_trackSlider, m_playNext,    m_addToQueue,
            m_shuffle, m_broadcast, m_download, m_add,         m_volumeSlider};
}

QSize TBPlayerPanel::sizeHint() const {
    // Only the width is a wish; the height is fixed in the constructor.
    return {720, panelHeight};
}

void TBPlayerPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), pxColorWithHexValue(QStringLiteral("FAFBFC")));
    // Drawn after the background, which would otherwise cover this line along the top edge.
    painter.fillRect(QRect(0, 0, width(), 1), pxColorWithHexValue(QStringLiteral("E2E6EA")));
}
