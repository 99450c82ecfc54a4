// API answers: the body of an answer to "/method/NAME" as it comes over HTTP
// (content type, JSON, an object), the VK error check, and the decoding of
// track lists, wall posts, totals and resolved screen names into records,
// with the file names their downloads would get.
//
// The decoding from the body's bytes (simdjson) gives the same records, list
// and total as Qt's parse whenever it takes the answer.
//
// Input: the answer's body, then optionally "%%" and its Content-Type
// ("application/json; charset=utf-8" by default).
#include "FuzzSupport.h"
#include "LoopbackServer.h"

#include "core/TBAudioItem.h"
#include "core/TBError.h"
#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadItem.h"
#include "search/TBAudioDecoder.h"

#include <QJsonDocument>

namespace {

LoopbackServer *server = nullptr;
TBNetworkManager *network = nullptr;

bool isIdText(const QString &text) {
    if (text.isEmpty())
        return true;
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (start == text.size())
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    return true;
}

void checkFileName(const TBAudioItemPtr &item) {
    const QString name = TBDownloadItem::fileNameForTrack(item->artist(), item->title());
    FuzzSupport::require(name.endsWith(QLatin1String(".mp3")), "a file name ends with .mp3", name);
    FuzzSupport::require(name.toUtf8().size() <= TBDownloadItem::MaxFileNameStem + 4,
                         "a file name fits the file system", name);
    FuzzSupport::require(!name.startsWith(u'.'), "a file name is not hidden", name);
    for (const QChar c : name)
        FuzzSupport::require(c != u'/' && c != u'\0' && c.category() != QChar::Other_Control,
                             "a file name has no separator or control character", name);
}

// What the program does with an answer that reached it as a JSON object: an
// answer with an error is reported and lists nothing; any other is decoded.
void decode(const QJsonObject &answer) {
    if (!TBError::fromAnswer(answer).isFailure()) {
        bool listed = false;
        const QList<TBAudioItemPtr> items = TBAudioDecoder::audioItemsFromJSON(answer, -1, &listed);
        FuzzSupport::require(listed || items.isEmpty(), "records come from a list");
        for (const TBAudioItemPtr &item : items) {
            FuzzSupport::require(item != nullptr, "every record exists");
            // An HLS playlist keeps its query (the server needs it to hand the playlist out).
            const qsizetype query = item->url().indexOf(u'?');
            FuzzSupport::require(
                query < 0 || QStringView(item->url()).left(query).endsWith(u".m3u8", Qt::CaseInsensitive),
                "a record's address has no query but a playlist's", item->url());
            FuzzSupport::require(isIdText(item->vkID()) && isIdText(item->ownerId()), "ids are decimal texts",
                                 item->vkID() + u' ' + item->ownerId());
            checkFileName(item);
        }
    }

    (void)TBAudioDecoder::audioItemsTotalCountFromJSON(answer);
    const QString owner = TBAudioDecoder::vkIdFromJSON(answer);
    FuzzSupport::require(owner == QLatin1String("id1") || (!owner.isEmpty() && isIdText(owner)),
                         "a resolved owner is a number", owner);
    const QJsonObject response = answer.value(QStringLiteral("response")).toObject();
    for (const QJsonValue &element : response.value(QStringLiteral("items")).toArray()) {
        if (element.isObject())
            checkFileName(TBAudioDecoder::audioItemFromJSONItem(element.toObject()));
    }
}

QStringList described(const QList<TBAudioItemPtr> &items) {
    QStringList out;
    for (const TBAudioItemPtr &item : items) {
        out << QStringList{item->artist(),  item->title(), QString::number(item->duration()),
                           item->url(),     item->vkID(),  item->ownerId(),
                           item->coverUrl()}
                   .join(u'|');
    }
    return out;
}

// The same answer decoded from its bytes and from Qt's parse of them.
void decodeBytes(const QByteArray &body, const QJsonDocument &document) {
    QList<TBAudioItemPtr> items;
    qint32 total = 0;
    bool listedFast = false;
    if (!TBAudioDecoder::audioItemsFromAnswer(body, &items, &total, -1, &listedFast)) {
        FuzzSupport::require(items.isEmpty() && !listedFast, "an answer left to the caller is not decoded");
        return;
    }
    FuzzSupport::require(document.isObject() && !document.object().contains(QStringLiteral("error")),
                         "what is decoded from its bytes is an object without an error");
    bool listedParsed = false;
    const QList<TBAudioItemPtr> expected =
        TBAudioDecoder::audioItemsFromJSON(document.object(), -1, &listedParsed);
    FuzzSupport::require(described(items) == described(expected), "the bytes decode to the parsed records");
    FuzzSupport::require(listedFast == listedParsed, "the bytes hold a list where the parsed answer does");
    FuzzSupport::require(total == TBAudioDecoder::audioItemsTotalCountFromJSON(document.object()),
                         "the bytes' total is the parsed one");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    server = new LoopbackServer;
    network = new TBNetworkManager(server->url());
    network->setRequestTimeout(2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    const QByteArray &body = parts.at(0);
    QByteArray contentType =
        parts.size() > 1 ? parts.at(1) : QByteArrayLiteral("application/json; charset=utf-8");
    contentType.replace('\r', ' ').replace('\n', ' ');

    // The answer as the client gets it over HTTP.
    server->setAnswers({"HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body});
    bool answered = false;
    std::optional<QJsonObject> answer;
    network->callMethod(
        QStringLiteral("audio.get"), {{QStringLiteral("owner_id"), QStringLiteral("1001")}}, nullptr,
        [&](const QJsonObject &object) {
            answer = object;
            answered = true;
        },
        [&](const TBError &error) {
            FuzzSupport::require(error.isFailure(), "a failure has a kind");
            answered = true;
        });
    if (!FuzzSupport::runUntil([&] { return answered; }, 10000))
        FuzzSupport::broken("the API answer never came");
    FuzzSupport::flushDeletes();

    // What the client accepts is exactly a JSON object; and the decoding is
    // tried on any object, whatever the content type.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (answer)
        FuzzSupport::require(document.isObject() && *answer == document.object(),
                             "an answer is its body's object");
    if (document.isObject())
        decode(document.object());
    decodeBytes(body, document);
    return 0;
}
