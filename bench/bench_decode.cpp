// Decoding a 6,000-track audio.get answer into records against parsing the
// same JSON alone with QJsonDocument; and the program's decoding of the
// answer's bytes (as a search does) against simdjson parsing them and reading
// the same fields (SimdjsonReference.h). Medians of 21 runs, side by side.
#include <QString>
#include <QTextStream>

#include "BenchHarness.h"
#include "SimdjsonReference.h"

#include "core/TBAudioItem.h"
#include "search/TBAudioDecoder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <malloc.h>

namespace {

QByteArray audioGetAnswer(int tracks) {
    QByteArray out;
    out.reserve(tracks * 260);
    out += "{\"response\":{\"count\":" + QByteArray::number(tracks) + ",\"items\":[";
    for (int i = 0; i < tracks; ++i) {
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += "{\"id\":" + QByteArray::number(456239000 + i) +
               ",\"owner_id\":" + QByteArray::number(-(20000 + i % 97)) + ",\"artist\":\"Artist " + n +
               "\",\"title\":\"Track title " + n +
               " (remix)\",\"duration\":" + QByteArray::number(120 + i % 300) + ",\"url\":\"https://cs9-" +
               QByteArray::number(i % 20) + ".vk-cdn.example/p" + n +
               "/a1b2c3d4e5f6.mp3?extra=Zm9vYmFyYmF6cXV4cXV1eA\",\"lyrics_id\":" +
               QByteArray::number(1000000 + i) + ",\"album_id\":" + QByteArray::number(i % 13) +
               ",\"genre_id\":" + QByteArray::number(i % 22) + "}";
    }
    out += "]}}";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    // Keep freed memory in the process between runs. Otherwise glibc hands the
    // heap top back to the kernel after every run and both sides pay for page
    // faults again, which on a virtual machine swamps the work being measured.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    const QByteArray answer = audioGetAnswer(6000);

    TBAudioDecoder decoder;

    // Both sides once before measuring, and a check that the decoding is real.
    const auto warm = decoder.audioItemsFromJSON(QJsonDocument::fromJson(answer).object());
    if (warm.size() != 6000 || warm.last()->url().contains(u'?')) {
        QTextStream(stderr) << "decoding gave " << warm.size() << " records" << Qt::endl;
        return 1;
    }

    qsizetype sink = 0;
    const int runs = 21;
    const double parseMs = Bench::medianMs(runs, [&] {
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        sink += doc.object().size();
    });
    const double decodeMs = Bench::medianMs(runs, [&] {
        const QList<TBAudioItemPtr> items =
            decoder.audioItemsFromJSON(QJsonDocument::fromJson(answer).object());
        sink += items.size();
    });
    // The search's way: from the answer's bytes, against the reference. Only
    // the decoding is timed: the records are freed after the clock stops.
    const auto fromBytes = [&]() -> double {
        QList<TBAudioItemPtr> items;
        qint32 total = 0;
        QElapsedTimer timer;
        timer.start();
        const bool taken = decoder.audioItemsFromAnswer(answer, &items, &total);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!taken || items.size() != 6000 || items.last()->url() != warm.last()->url())
            Bench::fail("the bytes were not decoded");
        sink += items.size() + total;
        return ms;
    };
    const auto reference = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        const auto tracks = Bench::simdjsonReference(answer.constData(), size_t(answer.size()));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (tracks.size() != 6000)
            Bench::fail("the reference read no tracks");
        sink += qsizetype(tracks.size()) + qsizetype(tracks.back().url.size());
        return ms;
    };
    fromBytes();
    reference();
    std::vector<double> bytesRuns;
    std::vector<double> referenceRuns;
    for (int run = 0; run < runs; ++run) {
        bytesRuns.push_back(fromBytes());
        referenceRuns.push_back(reference());
    }
    const double bytesMs = Bench::median(bytesRuns);
    const double referenceMs = Bench::median(referenceRuns);
    if (sink == 0)
        return 1;

    Bench::report("decode_tracks", 6000);
    Bench::report("decode_answer_bytes", answer.size());
    Bench::report("parse_ms", parseMs);
    Bench::report("parse_and_decode_ms", decodeMs);
    Bench::report("decode_vs_parse_ratio", decodeMs / parseMs);
    Bench::report("decode_6000_bytes_ms", bytesMs);
    Bench::report("simdjson_reference_ms", referenceMs);
    Bench::report("decode_6000_vs_simdjson_ratio", bytesMs / referenceMs);
    return 0;
}
