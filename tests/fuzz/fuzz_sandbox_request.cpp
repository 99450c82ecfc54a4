// The sandbox's request handling: requests as they come off the wire (the
// target's percent-decoding, query and form pairs, cookies) answered by a
// fresh router over the built-in catalogue: API methods, the OAuth pages, the
// track files and HLS playlists, keys and segments with Range and If-Range,
// the website and the control endpoint.
//
// Input: requests separated by "%%" lines, written as SandboxScript reads
// them. Each input starts signed in as the demo user: "$TOKEN" is its access
// token, "$SID" its session cookie.
#include "FuzzSupport.h"
#include "SandboxScript.h"

#include "TBSandboxAudioCache.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxErrors.h"
#include "TBSandboxHlsCache.h"
#include "TBSandboxRouter.h"

#include <QCoreApplication>

namespace {

const QString kSandboxDir = QStringLiteral(TB_SANDBOX_SOURCE_DIR);
TBSandboxCatalog *catalog = nullptr;
TBSandboxErrors *errors = nullptr;
TBSandboxAudioCache *audio = nullptr;
TBSandboxHlsCache *hls = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    QString error;
    catalog = new TBSandboxCatalog;
    errors = new TBSandboxErrors;
    if (!catalog->load(kSandboxDir + QStringLiteral("/catalog.json"), &error) ||
        !errors->load(kSandboxDir + QStringLiteral("/vk-errors.json"), &error))
        qFatal("sandbox fuzz: %s", qPrintable(error));
    // Tracks with odd ids come as mp3 files, the others as HLS playlists.
    catalog->setDelivery(QStringLiteral("mixed"));
    // The track files are made once and kept beside the fuzz targets.
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/sandbox-audio-cache");
    audio = new TBSandboxAudioCache(cache);
    hls = new TBSandboxHlsCache(cache);
    if (!audio->prepare(catalog->audioFormats(), &error) ||
        !hls->prepare(catalog->hlsFormats(), *audio, &error))
        qFatal("sandbox fuzz: %s", qPrintable(error));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QList<QByteArray> requests = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    if (requests.size() > 16)
        requests.resize(16);

    catalog->reset();
    TBSandboxRouter router(catalog, errors, audio, hls, kSandboxDir + QStringLiteral("/images"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/sandbox-covers"));
    router.setBaseUrl(QStringLiteral("http://127.0.0.1:8080"));
    QString error;
    if (!router.requestLog().open(QStringLiteral("/dev/null"), &error))
        qFatal("sandbox fuzz: %s", qPrintable(error));

    // Every input starts signed in as the demo user; its own requests may
    // sign in again, or as someone else.
    SandboxScript script(&router, catalog->appId());
    script.signIn(QStringLiteral("demo"), QStringLiteral("demo"));
    FuzzSupport::require(!script.token().isEmpty(), "the demo user signs in");
    for (const QByteArray &request : std::as_const(requests))
        script.send(request);
    return 0;
}
