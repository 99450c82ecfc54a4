#pragma once

#include <QByteArray>
#include <QJsonObject>

// Where an unfinished transfer of an entry stands, kept by the entry so that
// any kind of transfer can go on from its partial file, in this run or the
// next: the bytes in the partial file, and what identifies the version of the
// file that they came from.
struct TBResumeState {
    qint64 bytes = 0;
    // The answer's ETag and Last-Modified, empty when it had none.
    QByteArray etag;
    QByteArray lastModified;
    // The partial file holds the whole transfer; only its tags and its name
    // are still to come.
    bool complete = false;
    // An HLS transfer: the media sequence number of the first segment not in
    // the partial file (-1 for a file fetched whole), and what tells the
    // playlist those segments came from (its segment count and durations).
    qint64 nextSequence = -1;
    QByteArray playlistShape;
    // The whole file's length as the answer gave it, -1 when not known.
    qint64 total = -1;

    // Something to go on from: bytes in the partial file, or all of them.
    bool isResumable() const { return bytes > 0 || complete; }
    // The "If-Range" value of a request for the rest: the ETag unless it is
    // weak (a weak one never matches a range), else the Last-Modified date,
    // else empty (the range is then asked for without a condition).
    QByteArray ifRange() const;

    // The stored form, beside the entry's byte count ("sizeDownloaded"):
    // {"etag", "lastModified", "complete"}, "total" when known, and for HLS
    // {"sequence", "playlist"}; texts absent or mistyped read as empty,
    // "complete" as false, "sequence" and "total" as -1.
    QJsonObject toJson() const;
    static TBResumeState fromJson(const QJsonObject &object, qint64 bytes);

    bool operator==(const TBResumeState &) const = default;
};
