// tunebox-sandbox's command line: options, fault flags and --fault JSON,
// and the fault rules they make, applied to a few requests as the router
// applies them.
//
// Input: the arguments after the program's name, one per line.
#include "FuzzSupport.h"

#include "TBSandboxFaults.h"
#include "TBSandboxOptions.h"
#include "TBSandboxReply.h"
#include "TBSandboxRequest.h"

#include <QStringList>

// Turns the input into an argument list and parses it; help and refusals end there once their
// message is checked. Only a command line that would run goes on to make fault rules from its
// options. Four fixed requests then pass in turn through the same rules object, so anything take()
// changes in it for one request is still there for the next.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The program's name takes index 0, so the input's lines begin at index 1. Empty input still
    // adds one empty argument, because split() returns a single empty piece.
    QStringList arguments{QStringLiteral("tunebox-sandbox")};
    for (const QByteArray &line : FuzzSupport::bytes(data, size).split('\n'))
        arguments.append(QString::fromUtf8(line));
    // The name counts too, so 63 input lines are the most that get parsed.
    if (arguments.size() > 64)
        return 0;

    TBSandboxOptions options;
    QString message;
    switch (options.parse(arguments, &message)) {
    case TBSandboxOptions::Outcome::Help:
        FuzzSupport::require(!message.isEmpty(), "help has a text");
        return 0;
    case TBSandboxOptions::Outcome::Error:
        FuzzSupport::require(!message.isEmpty(), "a refused command line says why");
        return 0;
    case TBSandboxOptions::Outcome::Run:
        break;
    }
    FuzzSupport::require(options.tracks >= -1 && options.tracks <= 10000, "--tracks is in range");

    TBSandboxFaults faults;
    if (!faults.setRules(options.faults, &message))
        return 0;
    (void)faults.toJson();
    const char *const paths[] = {"/method/audio.get", "/audio/1001_10001.mp3", "/authorize",
                                 "/lastversion.php"};
    for (const char *path : paths) {
        const TBSandboxRequest request = TBSandboxRequest::fromParts(
            QStringLiteral("GET"), path, {{"Range", "bytes=0-"}}, QByteArray(), QStringLiteral("127.0.0.1"));
        TBSandboxReply reply = TBSandboxReply::text(QStringLiteral("body\n"), 200);
        TBSandboxFaults::apply(faults.take(request), reply);
    }
    return 0;
}
