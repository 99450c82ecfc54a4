/*
 * Lays out three flat buttons in a column on the left and leaves the space to their right for a
 * section added later. A button's click is only passed on as the panel's own signal, so showing
 * the link help takes a separate call to showLinkInfo. That help sheet runs without blocking the
 * caller, and its closing is passed on as a signal too.
 */
#include "ui/TBAlternativeSearchView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A button title from the string table, or the English one while the table
// has no entry for the key (qtTrId then gives the key back).
QString title(const char *key, const char *english) {
    const QString text = qtTrId(key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

} // namespace

TBAlternativeSearchView::TBAlternativeSearchView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("altSearchView"));
    m_myMusic = new QPushButton(title("ALT_SEARCH_MYMUSIC", "My music"), this);
    m_recommendations = new QPushButton(title("ALT_SEARCH_RECOMMEND", "Recommendations"), this);
    m_linkInfo = new QPushButton(title("ALT_SEARCH_LINK", "Search by link"), this);
    m_myMusic->setObjectName(QStringLiteral("myMusicButton"));
    m_recommendations->setObjectName(QStringLiteral("recommendationsButton"));
    m_linkInfo->setObjectName(QStringLiteral("linkInfoButton"));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {m_myMusic, m_recommendations, m_linkInfo}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    // The stretch takes up the spare height, so the buttons stay together at the top.
    buttons->addStretch(1);
    m_layout->addLayout(buttons);

    connect(m_myMusic, &QPushButton::clicked, this, &TBAlternativeSearchView::clickMyMusic);
    connect(m_recommendations, &QPushButton::clicked, this, &TBAlternativeSearchView::clickRecommendations);
    connect(m_linkInfo, &QPushButton::clicked, this, &TBAlternativeSearchView::clickLinkInfo);
}

void TBAlternativeSearchView::addSection(QWidget *section) {
    section->setParent(this);
    // The button column was added with stretch 0, so the factor 1 gives the section the extra
    // width.
    m_layout->addWidget(section, 1);
}

void TBAlternativeSearchView::showLinkInfo() {
    // A sheet still open makes a further call do nothing. The pointer clears itself once the sheet
    // is deleted, but is still set while linkInfoDismissed is being emitted, so a slot called
    // directly from that signal cannot reopen the sheet.
    if (m_sheet)
        return;
    QWidget *owner = window() ? window() : this;
    auto *sheet = new QMessageBox(owner);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setText(qtTrId("Audios on link"));
    sheet->setInformativeText(qtTrId("SUPPORTED_FORMATS"));
    sheet->addButton(qtTrId("Thanks!"), QMessageBox::AcceptRole);
    connect(sheet, &QMessageBox::finished, this, &TBAlternativeSearchView::linkInfoDismissed);
    m_sheet = sheet;
    // Returns at once, unlike exec(), so the end of the sheet is known only through the finished
    // signal.
    sheet->open();
}
