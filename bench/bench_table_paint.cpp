// Painting one screenful of the results table, with the model's data fetched
// for every visible cell, over a list of 6,000 tracks against a list of 60.
// The cost of a frame must not grow with the list.
#include <QString>

#include "BenchHarness.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "search/TBSearchRequests.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsTableView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

struct Table {
    std::unique_ptr<TBSearchRequests> controller;
    std::unique_ptr<TBResultsModel> model;
    std::unique_ptr<TBResultsTableView> view;
};

Table makeTable(int tracks) {
    Table table;
    table.controller = std::make_unique<TBSearchRequests>(nullptr);
    QList<TBAudioItemPtr> items;
    items.reserve(tracks);
    for (int i = 0; i < tracks; ++i) {
        // Every third track still has an unknown size and bitrate.
        const bool known = i % 3 != 0;
        items << std::make_shared<TBAudioItem>(
            QStringLiteral("Artist %1").arg(i),
            QStringLiteral("A rather long track title number %1 (remix)").arg(i), 120 + i % 400,
            known ? 320 : 0, known ? 9600000 + i : 0, QStringLiteral("http://127.0.0.1:1/%1.mp3").arg(i),
            QString::number(i + 1), QStringLiteral("7"), false);
    }
    table.controller->resultList()->replaceResults(items);
    table.model = std::make_unique<TBResultsModel>(table.controller->resultList());
    table.view = std::make_unique<TBResultsTableView>();
    table.view->setModel(table.model.get());
    table.view->resize(900, 640);
    table.view->show();
    // Half-way down the list, with the current track on screen.
    const int middle = tracks / 2;
    table.view->scrollTo(table.model->index(middle, 0), QAbstractItemView::PositionAtCenter);
    table.view->setCurrentRowTest([middle](int row) { return row == middle; });
    const TBAudioItemPtr playing = table.model->audioItem(middle);
    table.view->setPlayingTest([playing](const TBAudioItem &item) { return &item == playing.get(); });
    table.view->selectRow(middle + 2);
    QApplication::processEvents();
    return table;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    TBSettings::registerDefaults();

    Table small = makeTable(60);
    Table large = makeTable(6000);
    if (small.model->rowCount() != 60 || large.model->rowCount() != 6000) {
        QTextStream(stderr) << "tables were not filled" << Qt::endl;
        return 1;
    }

    QImage image(small.view->size(), QImage::Format_ARGB32_Premultiplied);
    auto frame = [&image](TBResultsTableView *view) {
        image.fill(Qt::white);
        QPainter painter(&image);
        view->render(&painter);
    };
    // Both a few times before measuring (pictures, fonts, glyph caches).
    for (int i = 0; i < 10; ++i) {
        frame(small.view.get());
        frame(large.view.get());
    }

    const int runs = 41;
    // Interleaved rounds, so that a slow spell of the machine hits both sides.
    double smallMs = 0;
    double largeMs = 0;
    const int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        // Each side goes first in turn.
        if (round % 2 == 0)
            smallMs += Bench::medianMs(runs, [&] { frame(small.view.get()); });
        largeMs += Bench::medianMs(runs, [&] { frame(large.view.get()); });
        if (round % 2 == 1)
            smallMs += Bench::medianMs(runs, [&] { frame(small.view.get()); });
    }
    smallMs /= rounds;
    largeMs /= rounds;

    Bench::report("table_paint_60_ms", smallMs);
    Bench::report("table_paint_6000_ms", largeMs);
    Bench::report("table_paint_6000_vs_60_ratio", largeMs / smallMs);
    return 0;
}
