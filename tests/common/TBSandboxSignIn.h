#pragma once

#include "TBSandbox.h"

#include <QString>

class TBApplication;

// A tunebox-sandbox that the program is configured for, and the demo user's
// token, for the tests that sign a window in: set up once for the test case,
// then each new application signed in as the sign-in page's redirect does.
//
//     TBSandboxSignIn m_service;
//     void initTestCase() { QVERIFY(m_service.start(m_dir.path())); }
//     void init() {
//         m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
//         QVERIFY(m_service.signIn(m_window->application()));
//     }
class TBSandboxSignIn {
public:
    // Test mode, the settings kept in the folder, their defaults and the
    // English table; then the sandbox started, its configuration loaded and
    // the demo user's token taken. Whether all of it went.
    bool start(const QString &settingsFolder);
    // Signs the application in as the demo user without fetching my music
    // ("Get My Music On Login" off), the network reachable from then on.
    // Whether it is signed in.
    bool signIn(TBApplication *application) const;

    TBSandbox sandbox;
    QString token;
    QString userId;
};
