/*
 * Shows a list of playlists beside a column of buttons and turns clicks into signals, most of
 * which carry a row number. setEntries() copies the entries and builds one list item for each in
 * the same order, so a list row is also an index into m_entries. A change of the chosen row, the
 * entries or the results' selection ends in updateButtons(), which decides what may be pressed.
 * The title and confirmation sheets open without blocking and share m_sheet, so one has to close
 * before another can open.
 */
#include "ui/TBPlaylistsView.h"

#include "core/TBTranslations.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used for the placeholder and for the list's icon size alike, so a row keeps its height when its
// cover arrives.
constexpr int kCoverSize = 32;

// What stands in a cover's place until it arrives (or when there is none): every row as tall.
QIcon placeholder() {
    QPixmap pixmap(kCoverSize, kCoverSize);
    // A new pixmap has undefined pixels; without this fill the corners outside the rounded
    // rectangle could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD8, 0xDE, 0xE4));
    painter.drawRoundedRect(QRectF(0, 0, kCoverSize, kCoverSize), 4, 4);
    return QIcon(pixmap);
}

} // namespace

TBPlaylistsView::TBPlaylistsView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playlistsView"));
    //% "My playlists"
    auto *heading = new QLabel(qtTrId("PLAYLISTS_TITLE"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("playlistsList"));
    m_list->setAccessibleName(heading->text());
    m_list->setIconSize(QSize(kCoverSize, kCoverSize));
    // The view measures one item and takes that size for the others, which relies on each row
    // having an icon; hence the placeholder.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    //% "No playlists yet. Press New… to make one."
    m_empty = new QLabel(qtTrId("PLAYLISTS_EMPTY"), m_list->viewport());
    // The label lies over the list's viewport and in no layout, so setEntries() has to size it by
    // hand.
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);

    //% "New…"
    m_create = new QPushButton(qtTrId("PLAYLISTS_NEW"), this);
    //% "Rename…"
    m_rename = new QPushButton(qtTrId("PLAYLISTS_RENAME"), this);
    //% "Delete…"
    m_delete = new QPushButton(qtTrId("PLAYLISTS_DELETE"), this);
    //% "Add Selected Tracks"
    m_addSelected = new QPushButton(qtTrId("PLAYLISTS_ADD_SELECTED"), this);
    //% "Follow This Playlist"
    m_follow = new QPushButton(qtTrId("PLAYLISTS_FOLLOW"), this);
    m_create->setObjectName(QStringLiteral("playlistsNewButton"));
    m_rename->setObjectName(QStringLiteral("playlistsRenameButton"));
    m_delete->setObjectName(QStringLiteral("playlistsDeleteButton"));
    m_addSelected->setObjectName(QStringLiteral("playlistsAddButton"));
    m_follow->setObjectName(QStringLiteral("playlistsFollowButton"));
    // Hidden until setFollowable(true). It concerns the playlist shown in the results, not the
    // chosen row, so updateButtons() leaves it alone.
    m_follow->hide();
    //% "Your playlists, the ones you follow and your albums; open one to list its tracks"
    m_list->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_LIST"));
    //% "Makes a new playlist of yours"
    m_create->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_NEW"));
    //% "Gives the chosen playlist another title"
    m_rename->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_RENAME"));
    //% "Deletes the chosen playlist, after asking"
    m_delete->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_DELETE"));
    //% "Adds the tracks selected in the results to the chosen playlist"
    m_addSelected->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_ADD_SELECTED"));
    //% "Puts the playlist shown in the results among yours"
    m_follow->setAccessibleDescription(qtTrId("A11Y_PLAYLISTS_FOLLOW"));

    auto *buttons = new QVBoxLayout;
    // The order here is the order from top to bottom. The accessible name is taken from the text,
    // so the texts must be set before this loop.
    for (QPushButton *button : {m_create, m_rename, m_delete, m_addSelected, m_follow}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    // Takes up the spare height, which keeps the buttons together at the top.
    buttons->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(heading);
    layout->addLayout(body, 1);

    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Q_EMIT openRequested(m_list->row(item)); });
    connect(m_list, &QListWidget::currentRowChanged, this, &TBPlaylistsView::updateButtons);
    connect(m_create, &QPushButton::clicked, this, [this] {
        //% "Title of the new playlist:"
        askTitle(qtTrId("PLAYLISTS_NEW_TITLE"), QString(),
                 [this](const QString &title) { Q_EMIT createRequested(title); });
    });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        if (row < 0)
            return;
        //% "New title of the playlist:"
        askTitle(qtTrId("PLAYLISTS_RENAME_TITLE"), m_entries.at(row).title,
                 [this, row](const QString &title) { Q_EMIT renameRequested(row, title); });
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        // A sheet that is still open wins; askTitle() makes the same check.
        if (row < 0 || m_sheet)
            return;
        auto *sheet = new QMessageBox(QMessageBox::Question, QString(),
                                      //% "Delete the playlist “%1”?"
                                      qtTrId("PLAYLISTS_DELETE_CONFIRM").arg(m_entries.at(row).title),
                                      QMessageBox::NoButton, window());
        //% "Its tracks stay in your music; the playlist cannot be brought back."
        sheet->setInformativeText(qtTrId("PLAYLISTS_DELETE_INFO"));
        // Kept so that the handler below can tell this button from Cancel by its address.
        QPushButton *yes = sheet->addButton(qtTrId("PLAYLISTS_DELETE"), QMessageBox::DestructiveRole);
        sheet->addButton(QMessageBox::Cancel);
        // Return then cancels, so deleting takes a deliberate choice of the other button.
        sheet->setDefaultButton(QMessageBox::Cancel);
        // Closing the sheet deletes it, which sets the QPointer m_sheet back to null and lets the
        // next sheet open.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        // open() returns at once and the answer comes after this handler has ended, so yes and row
        // are captured by value.
        connect(sheet, &QMessageBox::buttonClicked, this, [this, yes, row](QAbstractButton *button) {
            if (button == yes)
                Q_EMIT deleteRequested(row);
        });
        m_sheet = sheet;
        sheet->open();
    });
    connect(m_addSelected, &QPushButton::clicked, this, [this] {
        if (currentRow() >= 0)
            Q_EMIT addSelectedRequested(currentRow());
    });
    connect(m_follow, &QPushButton::clicked, this, &TBPlaylistsView::followRequested);
    updateButtons();
}

// Each show event emits shown(), so a listener must expect it more than once in the life of the
// view.
void TBPlaylistsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Q_EMIT shown();
}

// The first matching kind wins, so an album that is also followed is marked only as an album, and
// an entry that is neither gets no mark. With English texts, the title "Road" with 12 tracks as an
// album reads "Road  —  12 tracks · album".
QString TBPlaylistsView::rowText(const Entry &entry) {
    //% "%n tracks"
    QString detail = tbCount("PLAYLISTS_TRACK_COUNT", entry.count);
    if (entry.album)
        //% "album"
        detail += QStringLiteral(" · ") + qtTrId("PLAYLISTS_KIND_ALBUM");
    else if (entry.following)
        //% "followed"
        detail += QStringLiteral(" · ") + qtTrId("PLAYLISTS_KIND_FOLLOWED");
    return entry.title + QStringLiteral("  —  ") + detail;
}

void TBPlaylistsView::setEntries(const QList<Entry> &entries) {
    // Read before clear(), which drops the current row. The choice comes back by position, not by
    // title: row 3 stays chosen if the new list has at least 4 entries and is dropped if it has 3.
    const int row = currentRow();
    m_entries = entries;
    m_list->clear();
    for (const Entry &entry : entries) {
        // Passing m_list as the parent appends the item and makes the list its owner.
        auto *item =
            new QListWidgetItem(entry.cover.isNull() ? placeholder() : entry.cover, rowText(entry), m_list);
        item->setToolTip(entry.title);
    }
    m_empty->setVisible(entries.isEmpty());
    m_empty->resize(m_list->viewport()->size());
    if (row >= 0 && row < entries.size())
        m_list->setCurrentRow(row);
    updateButtons();
}

// Covers may come late, so a row that is no longer in the list is ignored. The entry and the item
// are both updated to keep them in step.
void TBPlaylistsView::setCover(int row, const QIcon &cover) {
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries[row].cover = cover;
    m_list->item(row)->setIcon(cover);
}

void TBPlaylistsView::setFollowable(bool followable) {
    m_follow->setVisible(followable);
}

int TBPlaylistsView::currentRow() const {
    const int row = m_list->currentRow();
    // The upper bound protects m_entries.at() while setEntries() has replaced the entries but not
    // yet the items: row 4 with 2 entries gives -1.
    return row >= 0 && row < m_entries.size() ? row : -1;
}

// A row of -1 clears the choice. The list's currentRowChanged signal updates the buttons, so no
// call is needed here.
void TBPlaylistsView::setCurrentRow(int row) {
    m_list->setCurrentRow(row);
}

void TBPlaylistsView::setTracksSelected(bool selected) {
    m_tracksSelected = selected;
    updateButtons();
}

// Rename and Delete need an editable row; Add Selected needs selected tracks as well. With a
// followed playlist chosen whose editable is false, all three are disabled whatever is selected in
// the results.
void TBPlaylistsView::updateButtons() {
    const int row = currentRow();
    const bool own = row >= 0 && m_entries.at(row).editable;
    m_rename->setEnabled(own);
    m_delete->setEnabled(own);
    m_addSelected->setEnabled(own && m_tracksSelected);
}

// Asks for a title and passes it to done, for New and Rename alike; text is what the field holds
// at first. Returns before the user has answered, and does nothing while another sheet is open.
void TBPlaylistsView::askTitle(const QString &label, const QString &text,
                               const std::function<void(const QString &)> &done) {
    if (m_sheet)
        return;
    auto *sheet = new QInputDialog(window());
    sheet->setObjectName(QStringLiteral("playlistTitleSheet"));
    sheet->setWindowTitle(qtTrId("PLAYLISTS_TITLE"));
    sheet->setInputMode(QInputDialog::TextInput);
    sheet->setLabelText(label);
    sheet->setTextValue(text);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // done is copied, as the caller's reference may be gone by the time of the answer. "  Road "
    // arrives as "Road"; a title of blanks alone closes the sheet without a request.
    connect(sheet, &QInputDialog::textValueSelected, this, [done](const QString &title) {
        if (!title.trimmed().isEmpty())
            done(title.trimmed());
    });
    m_sheet = sheet;
    sheet->open();
}
