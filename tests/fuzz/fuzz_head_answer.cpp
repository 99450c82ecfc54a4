// Size probes: HEAD requests through the shared HTTP client (libcurl, kept-
// alive connections, reused handles) to a loopback server that answers with
// whatever the input says, one request after another, and the bitrate made
// from the announced length.
//
// Input: the server's answers, raw bytes, separated by "%%" lines. One
// request is sent per answer, each once the previous one has ended; a
// redirect takes the next answer for its hop ("$PORT" in an answer is the
// server's port, so Location can point back to it).
#include "FuzzSupport.h"
#include "LoopbackServer.h"

#include "core/TBNetworkManager.h"
#include "search/TBBitrate.h"

namespace {

LoopbackServer *server = nullptr;
TBNetworkManager *network = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    server = new LoopbackServer;
    network = new TBNetworkManager(server->url());
    // A stalled answer ends the probe soon.
    network->setRequestTimeout(1000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QList<QByteArray> answers = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    if (answers.size() > 8)
        answers.resize(8);
    server->setAnswers(answers);

    for (int i = 0; i < answers.size() && server->answersLeft() > 0; ++i) {
        bool ended = false;
        network->head(
            server->url(QStringLiteral("/audio/%1.mp3").arg(i)), nullptr,
            [&](const TBHeadResponse &response) {
                FuzzSupport::require(response.statusCode >= 200 && response.statusCode <= 299,
                                     "a probe succeeds only with a 2xx status");
                FuzzSupport::require(response.expectedContentLength >= -1, "a length is known or -1");
                FuzzSupport::require(TBBitrate::kbps(response.expectedContentLength, 180) >= 0,
                                     "a bitrate is never negative");
                (void)response.header("Content-Length");
                ended = true;
            },
            [&](const TBError &error) {
                FuzzSupport::require(error.isFailure(), "a failure has a kind");
                ended = true;
            });
        if (!FuzzSupport::runUntil([&] { return ended; }, 15000))
            FuzzSupport::broken("a probe never ended");
    }
    FuzzSupport::flushDeletes();
    return 0;
}
