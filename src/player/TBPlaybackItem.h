#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// One track as the playback engine sees it: its address, whether it can be
// played, and the notice that it played to its end. Whoever makes an item owns
// it; an engine only points at the item it holds and drops that link when the
// item is destroyed.
//
// The engine is the only writer of the state (setStatus, notifyPlayedToEnd).
class TBPlaybackItem : public QObject {
    Q_OBJECT
public:
    enum class Status { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
    Q_ENUM(Status)

    explicit TBPlaybackItem(const QUrl &url, QObject *parent = nullptr);
    ~TBPlaybackItem() override;

    const QUrl &url() const { return m_url; }
    Status status() const { return m_status; }
    // Why the item failed; empty unless the status is Failed.
    const QString &errorString() const { return m_errorString; }
    // Whether it failed because no sound output could be opened (a failure of
    // the machine, not of the track: another try may work).
    bool failedForAudioOutput() const { return m_audioOutputFailed; }
    void setAudioOutputFailed(bool failed) { m_audioOutputFailed = failed; }

    // Engine side. statusChanged is emitted only when the status really changes.
    void setStatus(Status status, const QString &errorString = {});
    void notifyPlayedToEnd();

Q_SIGNALS:
    void statusChanged(TBPlaybackItem::Status status);
    void didPlayToEnd();

private:
    QUrl m_url;
    Status m_status = Status::Unknown;
    QString m_errorString;
    bool m_audioOutputFailed = false;
};
