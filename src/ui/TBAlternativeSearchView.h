#pragma once

#include <QPointer>
#include <QWidget>

#include <QMessageBox>
class QHBoxLayout;
class QPushButton;

// The alternative search panel: the user's own list, the recommendations and
// a help sheet on searching by a pasted VK link.
class TBAlternativeSearchView : public QWidget {
    Q_OBJECT
public:
    explicit TBAlternativeSearchView(QWidget *parent = nullptr);

    QPushButton *myMusicButton() const { return m_myMusic; }
    QPushButton *recommendationsButton() const { return m_recommendations; }
    QPushButton *linkInfoButton() const { return m_linkInfo; }

    // Puts a section (My playlists) to the right of the buttons, taking the room left.
    void addSection(QWidget *section);

    // Shows the link help as a window-modal sheet; linkInfoDismissed follows
    // when it is closed.
    void showLinkInfo();
    // The open help sheet, or null.
    QMessageBox *linkInfoSheet() const { return m_sheet; }

Q_SIGNALS:
    void clickMyMusic();
    void clickRecommendations();
    void clickLinkInfo();
    void linkInfoDismissed();

private:
    QPushButton *m_myMusic = nullptr;
    QPushButton *m_recommendations = nullptr;
    QPushButton *m_linkInfo = nullptr;
    QPointer<QMessageBox> m_sheet;
    QHBoxLayout *m_layout = nullptr;
};
