// The service configuration file given with --config: one JSON object with
// APP_ID, API_BASE_URL, OAUTH_BASE_URL, VK_DOMAIN and WEBSITE_URL.
#include "FuzzSupport.h"

#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"

#include <QFile>

// Loads the input from memory and checks both outcomes: a refusal must leave the object unloaded,
// an acceptance must give non-empty texts and web addresses. An accepted input is then written to
// a scratch file and loaded by path into a second object, whose application id and API address
// must equal the first one's.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

namespace {

// The host needs its own test because QUrl also takes "http:path" as valid, with an empty host.
bool isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = FuzzSupport::bytes(data, size);

    TBConfiguration configuration;
    const QString error = configuration.loadFromData(input, QStringLiteral("fuzz.json"));
    if (!error.isEmpty()) {
        FuzzSupport::require(!configuration.isLoaded(), "a refused file leaves the configuration as it was");
        return 0;
    }
    FuzzSupport::require(configuration.isLoaded(), "an accepted file is loaded");
    FuzzSupport::require(!configuration.appId().isEmpty() && !configuration.vkDomain().isEmpty(),
                         "the texts of an accepted file are not empty");
    FuzzSupport::require(isWebAddress(configuration.apiBaseUrl()) &&
                             isWebAddress(configuration.oauthBaseUrl()) &&
                             isWebAddress(configuration.websiteUrl()),
                         "the addresses of an accepted file are http or https");
    // What the client makes of the addresses.
    (void)TBNetworkManager::methodUrl(configuration.apiBaseUrl(), QStringLiteral("audio.get"));

    // The same file read from disk gives the same configuration.
    const QString path = FuzzSupport::scratchDir() + QStringLiteral("/vkapi.json");
    QFile file(path);
    // Truncate drops what a longer earlier input left behind. A short write stops the run here,
    // since the comparison below would otherwise read a cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
        FuzzSupport::broken("cannot write the scratch file", path);
    // QFile buffers its writes, so the file is closed before the second object reads it by path.
    file.close();
    TBConfiguration fromFile;
    FuzzSupport::require(fromFile.load(path).isEmpty() && fromFile.appId() == configuration.appId() &&
                             fromFile.apiBaseUrl() == configuration.apiBaseUrl(),
                         "the file on disk reads as its contents");
    return 0;
}
