#pragma once

#include "TBFakePlaybackEngine.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// A pane of the window tested alone: the application object with a fake
// playback engine, and the pane over it shown as a window of its own.
//
//     TBPaneFixture<TBSearchPane> m_fixture;
//     void initTestCase() { TBPaneFixture<TBSearchPane>::setUp(m_dir.path()); }
//     void init() { QVERIFY(m_fixture.make()); }
//     void cleanup() { m_fixture.reset(); }
template <class Pane> class TBPaneFixture {
public:
    // For initTestCase: test mode, the settings kept in the folder with their defaults, English texts.
    static void setUp(const QString &settingsFolder) {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, settingsFolder);
        TBSettings::registerDefaults();
        TBTranslations::install(QLocale(QLocale::English));
    }

    // A new application and pane, shown and active; whether the window became active.
    bool make() {
        m_app = std::make_unique<TBApplication>(new TBFakePlaybackEngine);
        m_pane = std::make_unique<Pane>(m_app.get());
        m_pane->resize(900, 400);
        m_pane->show();
        m_pane->activateWindow();
        return QTest::qWaitForWindowActive(m_pane.get());
    }

    // The pane goes first: it follows the application's subsystems.
    void reset() {
        m_pane.reset();
        m_app.reset();
    }

    TBApplication *app() const { return m_app.get(); }
    Pane *pane() const { return m_pane.get(); }

private:
    std::unique_ptr<TBApplication> m_app;
    std::unique_ptr<Pane> m_pane;
};
