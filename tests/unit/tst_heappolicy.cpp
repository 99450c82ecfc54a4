#include "core/TBHeapPolicy.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr size_t kMiB = 1024 * 1024;

// A block the compiler cannot leave out: it is written and seen to be used.
char *touchedBlock(size_t size) {
    char *block = static_cast<char *>(std::malloc(size));
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

} // namespace

// glibc's own thresholds rise once a large block is freed; the program's stay
// where they are set, so that freed memory goes back to the system.
class TestHeapPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
#ifndef __GLIBC__
        QSKIP("the policy is glibc's allocator's");
#endif
        TBHeapPolicy::apply();
        // What raises glibc's own thresholds: a block of 10 MiB, freed.
        std::free(touchedBlock(10 * kMiB));
    }

    void smallBlocksFreedGoBack() {
#ifdef __GLIBC__
        std::vector<char *> blocks;
        for (int i = 0; i < 20000; ++i)
            blocks.push_back(touchedBlock(1000));
        const size_t inUse = mallinfo2().uordblks;
        QVERIFY(inUse >= 20000 * 1000);
        for (char *block : blocks)
            std::free(block);
        blocks = {};
        // Held back otherwise: the 20 MB just freed (under the 20 MiB that
        // glibc's raised threshold lets a heap keep).
        QVERIFY2(mallinfo2().fordblks <= 2 * TBHeapPolicy::trimThresholdBytes,
                 qPrintable(QStringLiteral("%1 bytes kept free").arg(mallinfo2().fordblks)));
#endif
    }

    void largeBlocksHavePagesOfTheirOwn_data() {
        QTest::addColumn<size_t>("size");
        QTest::addColumn<bool>("ownPages");
        QTest::newRow("under the threshold") << size_t(TBHeapPolicy::mmapThresholdBytes / 2) << false;
        QTest::newRow("at the threshold") << size_t(TBHeapPolicy::mmapThresholdBytes) << true;
        QTest::newRow("a MiB") << kMiB << true;
        QTest::newRow("5 MiB") << 5 * kMiB << true;
    }
    void largeBlocksHavePagesOfTheirOwn() {
#ifdef __GLIBC__
        QFETCH(size_t, size);
        QFETCH(bool, ownPages);
        const size_t before = mallinfo2().hblkhd;
        char *block = touchedBlock(size);
        const size_t mapped = mallinfo2().hblkhd - before;
        std::free(block);
        QCOMPARE(mapped >= size, ownPages);
#endif
    }
};

QTEST_GUILESS_MAIN(TestHeapPolicy)
#include "tst_heappolicy.moc"
