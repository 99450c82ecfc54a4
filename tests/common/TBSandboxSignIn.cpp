/*
 * Prepares one sandbox and demo token for a test case, then signs applications in without going
 * through the pages again. start() must succeed first: signIn() puts the token and user id it
 * stored into a redirect address and hands that to the application's sign-in object.
 */
#include "TBSandboxSignIn.h"

#include "TestEnv.h"
#include "account/TBSignIn.h"
#include "application/TBApplication.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"

#include <QStandardPaths>

bool TBSandboxSignIn::start(const QString &settingsFolder) {
    QStandardPaths::setTestModeEnabled(true);
    TestEnv::keepSettingsIn(settingsFolder);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    // The sandbox writes the configuration file, so it must be started before load(), whose empty
    // result means success.
    if (!sandbox.start() || !TBConfiguration::shared().load(sandbox.configPath()).isEmpty())
        return false;
    token = sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"), &userId);
    return !token.isEmpty();
}

bool TBSandboxSignIn::signIn(TBApplication *application) const {
    TBSettings::setValue(TBSettings::GetMyMusicOnLogin, false);
    TBSignIn *signIn = application->signIn();
    signIn->setOAuthBaseUrl(TBConfiguration::shared().oauthBaseUrl());
    QUrl redirect = TBConfiguration::shared().oauthBaseUrl().resolved(QUrl(QStringLiteral("/blank.html")));
    redirect.setFragment(QStringLiteral("access_token=%1&expires_in=0&user_id=%2").arg(token, userId));
    signIn->pageLoaded(redirect, redirect);
    if (!application->isUserLoggedIn())
        return false;
    application->setInternetAvailable(true);
    return true;
}
