// The update check: the website's answer ({"lastVersion": "1.10"}), the
// version rule and the comparison of versions.
//
// Input: the answer's body, then "%%" and up to two more version texts.
#include "FuzzSupport.h"

#include "ui/TBUpdateChecker.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    const std::optional<QString> latest = TBUpdateChecker::latestVersionFromAnswer(parts.at(0));

    QStringList versions;
    if (latest) {
        const bool valid = TBUpdateChecker::isValidVersion(*latest);
        if (valid)
            FuzzSupport::require(!latest->isEmpty() && latest->size() <= TBUpdateChecker::maxVersionLength,
                                 "a valid version is short and not empty", *latest);
        versions.append(*latest);
    }
    for (qsizetype i = 1; i < parts.size() && i < 3; ++i)
        versions.append(QString::fromUtf8(parts.at(i)));
    versions.append(QStringLiteral(TB_VERSION));

    // A comparison function: each text equals itself, swapping the sides
    // swaps the sign, and the order is transitive.
    for (const QString &a : versions) {
        FuzzSupport::require(TBUpdateChecker::compareVersions(a, a) == 0, "a version equals itself", a);
        for (const QString &b : versions) {
            const int ab = sign(TBUpdateChecker::compareVersions(a, b));
            FuzzSupport::require(ab == -sign(TBUpdateChecker::compareVersions(b, a)),
                                 "swapped versions compare the other way", a + u' ' + b);
            for (const QString &c : versions) {
                if (ab <= 0 && sign(TBUpdateChecker::compareVersions(b, c)) <= 0)
                    FuzzSupport::require(TBUpdateChecker::compareVersions(a, c) <= 0,
                                         "the order of versions is transitive", a + u' ' + b + u' ' + c);
            }
        }
    }
    return 0;
}
