// The sandbox's catalogue file (--catalog): users, communities, tracks,
// albums, friends, walls with shared posts and recommendations. An accepted
// catalogue is then served: the first user signs in and every method is
// called on every owner, post and track it names (as mp3 files and as HLS
// playlists), and its first user is given a few generated tracks as --tracks
// does.
#include "FuzzSupport.h"
#include "SandboxScript.h"

#include "TBSandboxAudioCache.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxErrors.h"
#include "TBSandboxHlsCache.h"
#include "TBSandboxHlsServer.h"
#include "TBSandboxRouter.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString kSandboxDir = QStringLiteral(TB_SANDBOX_SOURCE_DIR);
TBSandboxErrors *errors = nullptr;
// Never prepared: the files of a fuzzed catalogue are not made, so its
// tracks answer as missing files.
TBSandboxAudioCache *audio = nullptr;
TBSandboxHlsCache *hls = nullptr;

QByteArray api(const QByteArray &method, const QByteArray &parameters) {
    return "POST /method/" + method + "\nContent-Type: application/x-www-form-urlencoded\n\n" + parameters +
           "&v=5.24&access_token=$TOKEN";
}

void serve(TBSandboxCatalog &catalog) {
    TBSandboxRouter router(&catalog, errors, audio, hls, kSandboxDir + QStringLiteral("/images"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/sandbox-covers"));
    router.setBaseUrl(QStringLiteral("http://127.0.0.1:8080"));
    SandboxScript script(&router, catalog.appId());
    const TBSandboxCatalog::Owner *first = catalog.firstUser();
    FuzzSupport::require(first != nullptr, "an accepted catalogue has a first user");
    script.signIn(first->login, first->password);

    script.send(api("audio.getRecommendations", "count=50"));
    script.send(api("audio.search", "q=a&count=50"));
    script.send(
        api("users.get", "user_ids=" + QByteArray::number(first->id) + "&fields=photo_50,status_audio"));
    // A few owners, posts and tracks of each: enough to reach every kind of entry.
    for (qsizetype o = 0; o < catalog.owners().size() && o < 8; ++o) {
        const TBSandboxCatalog::Owner &owner = catalog.owners().at(o);
        const QByteArray id = QByteArray::number(owner.id);
        script.send(api("audio.get", "owner_id=" + id + "&count=6000"));
        script.send(api("wall.get", "owner_id=" + id + "&count=100&extended=1"));
        script.send(
            api("utils.resolveScreenName", "screen_name=" + QUrl::toPercentEncoding(owner.screenName)));
        for (qsizetype p = 0; p < owner.wall.size() && p < 4; ++p)
            script.send(api("wall.getById", "posts=" + id + '_' + QByteArray::number(owner.wall.at(p).id) +
                                                "&extended=1&copy_history_depth=2"));
        for (qsizetype t = 0; t < owner.tracks.size() && t < 2; ++t) {
            const QByteArray track = id + '_' + QByteArray::number(owner.tracks.at(t).id);
            script.send(api("audio.add",
                            "owner_id=" + id + "&audio_id=" + QByteArray::number(owner.tracks.at(t).id)));
            script.send(api("audio.setBroadcast", "audio=" + track));
            script.send("GET /audio/" + track + ".mp3\nRange: bytes=0-\n");
            const QByteArray extra = "?extra=" + catalog.extraToken(owner.tracks.at(t)).toUtf8();
            const QByteArray playlist =
                TBSandboxHlsServer::playlistPath(owner.id, owner.tracks.at(t).id).toUtf8();
            script.send("GET " + playlist + extra + "\n");
            script.send("GET " + playlist.left(playlist.lastIndexOf('/')) + "/key.pub" + extra + "\n");
        }
        if (!owner.photo.isEmpty())
            script.send("GET /images/" + QUrl::toPercentEncoding(owner.photo) + "\n");
    }
    script.send("GET /__control\n");
    catalog.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    QString error;
    errors = new TBSandboxErrors;
    if (!errors->load(kSandboxDir + QStringLiteral("/vk-errors.json"), &error))
        qFatal("sandbox fuzz: %s", qPrintable(error));
    audio = new TBSandboxAudioCache(FuzzSupport::scratchDir() + QStringLiteral("/no-audio"));
    hls = new TBSandboxHlsCache(FuzzSupport::scratchDir() + QStringLiteral("/no-audio"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzSupport::scratchDir() + QStringLiteral("/catalog.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        FuzzSupport::broken("cannot write the scratch file", path);
    file.close();

    TBSandboxCatalog catalog;
    QString error;
    if (!catalog.load(path, &error)) {
        FuzzSupport::require(!error.isEmpty(), "a refused catalogue says why");
        return 0;
    }
    (void)catalog.audioFormats();
    serve(catalog);
    // --delivery: every way of serving the tracks.
    for (const char *mode : {"hls", "mixed"}) {
        catalog.setDelivery(QString::fromLatin1(mode));
        (void)catalog.hlsFormats();
        serve(catalog);
    }
    // --tracks: the first user's own tracks, then generated ones.
    catalog.setFirstUserTrackCount(int(qMin<qsizetype>(catalog.firstUser()->tracks.size() + 3, 10000)));
    FuzzSupport::require(catalog.firstUser()->tracks.size() == catalog.owners().first().tracks.size(),
                         "the first user is the first owner");
    serve(catalog);
    catalog.setFirstUserTrackCount(1);
    serve(catalog);
    return 0;
}
