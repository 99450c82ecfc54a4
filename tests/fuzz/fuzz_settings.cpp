// The stored settings as the next start reads them: every key through every
// typed reading, the clamped limits, the download history restored into the
// download list and shown in its table, and the stored pane frames.
//
// Input: one "Key=value" per line, stored as text (as the settings file gives
// values back). A value may start with "@int:", "@double:", "@bool:" or
// "@bytes:" to store it with that type instead.
#include "FuzzSupport.h"

#include "core/TBSettings.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBSplitView.h"

#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QWidget>

namespace {

QVariant storedValue(const QByteArray &text) {
    const auto typed = [&text](const char *prefix, QByteArray *rest) {
        if (!text.startsWith(prefix))
            return false;
        *rest = text.mid(qsizetype(qstrlen(prefix)));
        return true;
    };
    QByteArray rest;
    if (typed("@int:", &rest))
        return rest.toLongLong();
    if (typed("@double:", &rest))
        return rest.toDouble();
    if (typed("@bool:", &rest))
        return rest == "true";
    if (typed("@bytes:", &rest))
        return rest;
    return QString::fromUtf8(text);
}

// Every stored key through every typed reading (each reading opens the
// store, so keys left at their defaults are not read again and again).
void readEveryKey(const QSet<QString> &stored) {
    for (const QString &key : stored) {
        (void)TBSettings::value(key);
        (void)TBSettings::boolValue(key);
        (void)TBSettings::integerValue(key);
        (void)TBSettings::doubleValue(key);
        (void)TBSettings::stringValue(key);
        (void)TBSettings::dataValue(key);
        const QJsonDocument document = TBSettings::jsonDocument(key);
        FuzzSupport::require(document.isNull() || document.isObject() || document.isArray(),
                             "a stored document is an object or an array", key);
    }
    const int streams = TBSettings::streamsLimit();
    const int requests = TBSettings::requestLimit();
    const int myMusic = TBSettings::myMusicLimit();
    FuzzSupport::require(streams >= 1 && streams <= TBSettings::StreamsLimitMaximum,
                         "the stream limit is clamped");
    FuzzSupport::require(requests >= 1 && requests <= TBSettings::RequestLimitMaximum,
                         "the request limit is clamped");
    FuzzSupport::require(myMusic >= 1 && myMusic <= TBSettings::MyMusicLimitMaximum,
                         "the my-music limit is clamped");
}

// As the start-up restores the download list, then shows every cell of it.
void restoreHistory() {
    bool ok = false;
    const QList<TBDownloadItem *> items =
        TBDownloadItem::decodeHistory(TBSettings::jsonValue(TBSettings::DownloadsHistory), nullptr, &ok);
    if (!ok) {
        FuzzSupport::require(items.isEmpty(), "unreadable history gives no entries");
        return;
    }
    for (TBDownloadItem *item : items) {
        const QString file = item->localPath();
        if (file.isEmpty() || !QFileInfo::exists(file) || item->status() != DownloadStatusCompleted)
            item->resetWithNoFile();
    }
    // Stored again and read back, the list is the same.
    const QJsonArray stored = TBDownloadItem::encodeHistory(items);
    const QList<TBDownloadItem *> again = TBDownloadItem::decodeHistory(stored);
    const QJsonArray storedAgain = TBDownloadItem::encodeHistory(again);
    qDeleteAll(again);
    FuzzSupport::require(stored == storedAgain, "a restored history is stored as it was read");

    // One list for the whole run, as the window has (its file revealer asks
    // for the session bus once).
    static TBDownloadQueue queue(nullptr);
    static TBDownloadsModel model(&queue);
    queue.setDownloads(items);
    FuzzSupport::require(model.rowCount() == items.size(), "every entry is a row");
    const int roles[] = {Qt::DisplayRole,
                         Qt::ForegroundRole,
                         TBDownloadsModel::ProgressRole,
                         TBDownloadsModel::EmptyColorRole,
                         TBDownloadsModel::BarColorRole,
                         TBDownloadsModel::StatusRole};
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            for (const int role : roles)
                (void)model.data(model.index(row, column), role);
        }
    }
    queue.setDownloads({});
}

void restoreFrames() {
    const QJsonValue top = TBSettings::jsonValue(TBSettings::TopFrameRect);
    const QJsonValue bottom = TBSettings::jsonValue(TBSettings::BottomFrameRect);
    QRect topRect;
    QRect bottomRect;
    if (!top.isObject() || !bottom.isObject() || !TBSplitView::rectFromJson(top.toObject(), &topRect) ||
        !TBSplitView::rectFromJson(bottom.toObject(), &bottomRect))
        return;
    static TBSplitView *split = [] {
        auto *view = new TBSplitView;
        view->setPanes(new QWidget, new QWidget);
        return view;
    }();
    split->restoreFrames(topRect, bottomRect);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initializeGui(argc, argv);
    TBSettings::registerDefaults();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Nothing of the previous input stays stored.
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    QSet<QString> written;

    for (const QByteArray &line : FuzzSupport::bytes(data, size).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals));
        TBSettings::setValue(key, storedValue(line.mid(equals + 1)));
        written.insert(key);
    }

    readEveryKey(written);
    restoreHistory();
    restoreFrames();
    FuzzSupport::flushDeletes();
    return 0;
}
