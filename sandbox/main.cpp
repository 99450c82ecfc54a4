/*
 * Starts the sandbox server from the command line: it loads the catalogue and the error table,
 * prepares the audio and HLS caches, builds the router on them and puts the HTTP server in front.
 * The steps build on each other: the port is bound first, the base address comes from the bound
 * port, and that address goes into the router and the configuration file before serving starts.
 * Requests are answered by the router on the main thread, so the event loop entered at the end is
 * part of the request path. A start-up step that fails ends the program with exit code 2.
 */
#include "TBSandboxAudioCache.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxErrors.h"
#include "TBSandboxHlsCache.h"
#include "TBSandboxLastFm.h"
#include "TBSandboxOptions.h"
#include "TBSandboxRouter.h"
#include "TBSandboxServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

// The catalogue, error table and pictures: where installed (found from the
// program's own folder, so an installed tree can be moved as a whole), else
// next to the sources in a build tree.
QString resourceDirectory() {
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TB_SANDBOX_DATA_FROM_BIN));
    // The catalogue file alone decides whether the installed folder counts; the error table and
    // the images are then taken from the same place. The fallback below is returned unchecked, so
    // a missing file there first shows when main() loads it.
    if (QFile::exists(installed + QStringLiteral("/catalog.json")))
        return QDir::cleanPath(installed);
    return QStringLiteral(TB_SANDBOX_SOURCE_DIR);
}

// Returns the exit code instead of exiting, so main() can write "return fail(...)". The text goes
// to stderr because stdout carries the base address.
int fail(const QString &message) {
    std::fprintf(stderr, "tunebox-sandbox: %s\n", qPrintable(message));
    return 2;
}

// All five service addresses get the same base, since one router answers for all of them.
// QSaveFile writes to a temporary file and puts it in place in commit(), so a reader finds the old
// file or the whole new one, and a failed write shows up in the result of commit().
bool writeConfiguration(const QString &path, const QString &appId, const QString &base) {
    QSaveFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("APP_ID"), appId},
                                           {QStringLiteral("API_BASE_URL"), base},
                                           {QStringLiteral("OAUTH_BASE_URL"), base},
                                           {QStringLiteral("VK_DOMAIN"), QStringLiteral("vk.com")},
                                           {QStringLiteral("WEBSITE_URL"), base},
                                           {QStringLiteral("LASTFM_API_KEY"), TBSandboxLastFm::apiKey},
                                           {QStringLiteral("LASTFM_API_SECRET"), TBSandboxLastFm::secret},
                                           {QStringLiteral("LASTFM_BASE_URL"), base},
                                           {QStringLiteral("LISTENBRAINZ_BASE_URL"), base}})
                     .toJson());
    return config.commit();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    TBSandboxOptions options;
    // Shared by all the steps below: it holds the help text after Outcome::Help, otherwise the
    // reason of the step that failed.
    QString message;
    switch (options.parse(QCoreApplication::arguments(), &message)) {
    case TBSandboxOptions::Outcome::Help:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case TBSandboxOptions::Outcome::Error:
        return fail(message + QStringLiteral("\n(see --help)"));
    case TBSandboxOptions::Outcome::Run:
        break;
    }
    if (!QDir().mkpath(options.dataDir))
        return fail(QStringLiteral("cannot create %1").arg(options.dataDir));
    const QString resources = resourceDirectory();

    auto *catalog = new TBSandboxCatalog;
    const QString catalogPath =
        options.catalogPath.isEmpty() ? resources + QStringLiteral("/catalog.json") : options.catalogPath;
    if (!catalog->load(catalogPath, &message))
        return fail(message);
    // A negative count keeps the tracks as the catalogue loaded them; 0 is passed on as a real
    // count.
    if (options.tracks >= 0)
        catalog->setFirstUserTrackCount(options.tracks);
    catalog->setDelivery(options.delivery);

    auto *errors = new TBSandboxErrors;
    if (!errors->load(resources + QStringLiteral("/vk-errors.json"), &message))
        return fail(message);

    const QString audioDir = options.audioCacheDir.isEmpty()
                                 ? QDir(options.dataDir).filePath(QStringLiteral("audio"))
                                 : options.audioCacheDir;
    auto *audio = new TBSandboxAudioCache(audioDir);
    if (!audio->prepare(catalog->audioFormats(), &message))
        return fail(message);
    // Works in the same folder as the audio cache and takes that cache as input, so the audio must
    // have been prepared before.
    auto *hls = new TBSandboxHlsCache(audioDir);
    if (!hls->prepare(catalog->hlsFormats(), *audio, &message))
        return fail(message);

    // Must be created on the main thread: the server's workers reach it through a blocking queued
    // call, which runs in the thread the router lives in.
    auto *router = new TBSandboxRouter(catalog, errors, audio, hls, resources + QStringLiteral("/images"),
                                       QDir(options.dataDir).filePath(QStringLiteral("covers")), &app);
    if (!router->setFaults(options.faults, &message))
        return fail(QStringLiteral("bad fault: %1").arg(message));
    if (!options.lastVersion.isEmpty())
        router->website().setLastVersion(options.lastVersion);
    router->api().setAudioClient(options.requiredUserAgent, options.minApiVersion);
    if (!options.logPath.isEmpty() && !router->requestLog().open(options.logPath, &message))
        return fail(QStringLiteral("cannot open the log %1: %2").arg(options.logPath, message));

    // Never deleted: the process ends by a signal while the server's threads still run.
    auto *server = new TBSandboxServer(router);
    // Bound before the address is built because port 0 lets the system choose. If bind() returns
    // 49200, the base below ends in ":49200", not ":0".
    const int port = server->bind(options.port, &message);
    if (port <= 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(options.port).arg(message));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    router->setBaseUrl(base);
    if (!writeConfiguration(QDir(options.dataDir).filePath(QStringLiteral("vkapi.json")), catalog->appId(),
                            base))
        return fail(QStringLiteral("cannot write %1/vkapi.json").arg(options.dataDir));

    // From here on workers may take requests, but each one waits in its blocking call until
    // app.exec() runs the event loop. The router's settings are therefore complete before the
    // first answer is decided.
    server->start();
    std::printf("%s\n", qPrintable(base));
    // Without the flush the line could stay in the buffer when stdout is a pipe, as exec() keeps
    // running, and a program waiting for the address would not get it. By now the configuration
    // file is written too.
    std::fflush(stdout);
    return app.exec();
}
