#pragma once

#include <QString>

// Which certificate authorities the program's TLS clients trust: the system's
// store, or, when the environment variable TUNEBOX_TLS_CA_FILE names a PEM
// file (meant for tests against a server on this machine), the authorities in
// that file instead. The access manager, libcurl and the player verify every
// server's certificate and name either way; a file that cannot be read or
// holds no certificate makes them trust nothing.
class TBTlsTrust {
public:
    static constexpr const char *caFileVariable = "TUNEBOX_TLS_CA_FILE";

    // The file named by the environment, or empty for the system's store.
    static QString caFile();
    // Makes Qt's default TLS configuration (every access manager request made
    // from then on) trust the file's authorities, when one is named.
    static void applyToQt();
};
