/*
 * Builds the search row and keeps the field, the panel toggle and the turning icon in step with
 * each other. Return in the field goes out as searchRequested or relistRequested; the search
 * itself is left to the listeners, and setSearchProcess shows its progress. The icon turns through
 * single-turn animations chained by animationDidStop, and each new angle is drawn by paintIcon.
 * Setting the placeholder also forgets the listed name, so showListed has to come after other
 * calls that change the placeholder.
 */
#include "ui/TBSearchBar.h"

#include "core/TBTranslations.h"
#include "ui/TBAlternativeSearchView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kIconSide = 16;
} // namespace

TBSearchBar::TBSearchBar(QWidget *parent) : QWidget(parent) {
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setPlaceholderText(qtTrId("SEARCHFIELD_PLACEHOLDER"));

    m_altSearchButton = new QToolButton(this);
    m_altSearchButton->setObjectName(QStringLiteral("altSearchButton"));
    m_altSearchButton->setAutoRaise(true);
    m_altSearchButton->setIcon(QIcon(QStringLiteral(":/images/altsearch@gray.svg")));
    m_altSearchButton->setIconSize(QSize(kIconSide, kIconSide));
    // An arrow over the toggle, whatever the field around it shows.
    m_altSearchButton->setCursor(Qt::ArrowCursor);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("searchProcessAnimatedIcon"));
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->hide();
    m_iconPixmap = QIcon(QStringLiteral(":/images/progress@blue.svg")).pixmap(QSize(kIconSide, kIconSide));

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(360.0);
    m_animation->setDuration(kTurnMilliseconds);
    // A single loop, because an endless one would not emit finished after each turn, and
    // animationDidStop needs that signal to count the turn and decide on the next.
    m_animation->setLoopCount(1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        paintIcon();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &TBSearchBar::animationDidStop);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_searchField, 1);
    layout->addWidget(m_icon);
    layout->addWidget(m_altSearchButton);

    connect(m_searchField, &QLineEdit::returnPressed, this, &TBSearchBar::searchFieldEnterPressed);
    connect(m_altSearchButton, &QToolButton::clicked, this, &TBSearchBar::clickAltSearchButton);
}

// Passing null only detaches the present panel. The old panel's connections to the bar are cut, so
// that a panel left behind no longer empties the field.
void TBSearchBar::attachAlternativeView(TBAlternativeSearchView *view) {
    if (m_altView)
        disconnect(m_altView, nullptr, this, nullptr);
    m_altView = view;
    if (!view)
        return;
    connect(view, &TBAlternativeSearchView::clickMyMusic, this, &TBSearchBar::prepareForPanelAction);
    connect(view, &TBAlternativeSearchView::clickRecommendations, this, &TBSearchBar::prepareForPanelAction);
    connect(view, &TBAlternativeSearchView::clickLinkInfo, this, [this] {
        // This hides the panel, so it has to run before the link help is asked for.
        prepareForPanelAction();
        if (m_altView)
            m_altView->showLinkInfo();
    });
    connect(view, &TBAlternativeSearchView::linkInfoDismissed, this, [this] {
        m_searchField->setFocus(Qt::OtherFocusReason);
        setPlaceholder(qtTrId("Just paste the link here"));
    });
}

void TBSearchBar::prepareForPanelAction() {
    if (m_altView)
        m_altView->hide();
    m_searchField->setEnabled(true);
    m_searchField->clear();
}

void TBSearchBar::clickAltSearchButton() {
    if (!m_altView)
        return;
    // isHidden tells whether the panel itself was hidden, not whether its window is on screen, so
    // the flip also works before the window shows.
    m_altView->setVisible(m_altView->isHidden());
    const bool enabled = m_altView->isHidden();
    m_searchField->setEnabled(enabled);
    if (enabled)
        m_searchField->setFocus(Qt::OtherFocusReason);
}

void TBSearchBar::searchFieldEnterPressed() {
    // Spaces count as empty here: with a list named, a field holding two spaces asks for the list
    // again. With no list named the text goes out as typed, even when empty.
    if (!m_listedName.isEmpty() && m_searchField->text().trimmed().isEmpty()) {
        Q_EMIT relistRequested();
        return;
    }
    Q_EMIT searchRequested(m_searchField->text());
}

void TBSearchBar::setSearchProcess(bool flag) {
    // When a search ends, the field is enabled before it is given the focus below: a disabled
    // widget cannot take it.
    m_searchField->setEnabled(!flag);
    m_altSearchButton->setHidden(flag);
    // Hidden before the animation stops, so that the stop starts no new turn.
    m_icon->setHidden(!flag);
    if (flag) {
        startRefreshAnimation();
    } else {
        m_searchField->setFocus(Qt::OtherFocusReason);
        setPlaceholder(qtTrId("SEARCHFIELD_PLACEHOLDER"));
        m_animation->stop();
        m_angle = 0;
    }
}

void TBSearchBar::startRefreshAnimation() {
    // Starting a running animation does nothing, so the stop is what lets a turn begin again from
    // 0 degrees.
    m_animation->stop();
    m_animation->start();
}

void TBSearchBar::animationDidStop() {
    ++m_turns;
    if (!m_icon->isHidden())
        startRefreshAnimation();
}

void TBSearchBar::setTurnDuration(int milliseconds) {
    // At least 1 ms, so 0 becomes 1: a turn of no length would end as it starts, and
    // animationDidStop would start the next without end.
    m_animation->setDuration(qMax(1, milliseconds));
}

bool TBSearchBar::isTurning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void TBSearchBar::setSearchText(const QString &text) {
    m_searchField->setText(text);
}

void TBSearchBar::setPlaceholder(const QString &text) {
    m_listedName.clear();
    m_searchField->setPlaceholderText(text);
}

void TBSearchBar::showListed(const QString &name) {
    m_searchField->clear();
    //% "Playlist “%@” — type to search"
    setPlaceholder(tbFormat("SEARCHFIELD_PLACEHOLDER_PLAYLIST", name));
    // Set last, because setPlaceholder clears it.
    m_listedName = name;
}

void TBSearchBar::paintIcon() {
    // The picture turned about its centre.
    const qreal ratio = m_iconPixmap.devicePixelRatio();
    // The size is in device pixels: at a ratio of 2 the frame is 32 by 32, while the painter still
    // works in 16 by 16 units.
    QPixmap frame(m_iconPixmap.size());
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(kIconSide / 2.0, kIconSide / 2.0);
    // The calls apply to a point in reverse order: the centre (8, 8) moves to (0, 0), is turned
    // there and moves back, so it stays in place.
    painter.translate(centre);
    painter.rotate(m_angle);
    painter.translate(-centre);
    painter.drawPixmap(0, 0, m_iconPixmap);
    painter.end();
    m_icon->setPixmap(frame);
}
