/*
 * Asks the website for the latest version and compares it with the running one. checkUpdates sends
 * the request; handleAnswer parses, validates and compares, in that order, and ends in a failure,
 * an up-to-date report or an offer to download. Each of these outcomes emits checkFinished once.
 * fromMenu matters only when there is nothing newer: the user is then told so only if it is set,
 * while failures and offers do not depend on it.
 */
#include "ui/TBUpdateChecker.h"

#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBTranslations.h"
#include "ui/TBSheetKeeper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

// The site's address and the own version are read once here, so the application's version must be
// set before this object is made.
TBUpdateChecker::TBUpdateChecker(TBServices *services, QWidget *window, QObject *parent)
    : QObject(parent), m_services(services), m_window(window),
      m_websiteUrl(TBConfiguration::shared().websiteUrl()),
      m_ownVersion(QCoreApplication::applicationVersion()) {}

QUrl TBUpdateChecker::pageUrl(const QString &path) const {
    // A path that starts with "/" replaces the site URL's own path: a base path of /en/ and
    // "/donate/" give /donate/.
    return m_websiteUrl.resolved(QUrl(path));
}

bool TBUpdateChecker::isValidVersion(const QString &version) {
    if (version.isEmpty() || version.size() > maxVersionLength)
        return false;
    // Characters are checked, not their order, so "1..2" passes; compareVersions gives an answer
    // for such text too.
    static const QString allowed = QStringLiteral("0123456789.,ab");
    for (const QChar c : version) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

// Numbers are compared by value, other characters by code: "1.10" beats "1.9" because the run "10"
// is longer than "9", and "1.02" equals "1.2".
int TBUpdateChecker::compareVersions(const QString &a, const QString &b) {
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            // Compare the two digit runs by value without converting them,
            // so runs of any length work: drop leading zeros, then the
            // longer run is larger, then the first differing digit decides.
            while (i < a.size() && a.at(i) == u'0')
                ++i;
            while (j < b.size() && b.at(j) == u'0')
                ++j;
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && isDigit(a.at(i)))
                ++i;
            while (j < b.size() && isDigit(b.at(j)))
                ++j;
            // A run of zeros has length 0 by now, so "0" equals "00" and is below any other
            // number.
            const qsizetype lengthA = i - startA;
            const qsizetype lengthB = j - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            const int digits =
                QStringView(a).mid(startA, lengthA).compare(QStringView(b).mid(startB, lengthB));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one string has run out with everything before it equal, so the one with text left
    // is larger: "2.1" is below "2.1.0".
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

std::optional<QString> TBUpdateChecker::latestVersionFromAnswer(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        qInfo().noquote() << error.errorString();
    // After a parse error the document is null, so this test covers that case too.
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue latest = document.object().value(QStringLiteral("lastVersion"));
    // A number is refused: 1.10 would arrive as 1.1, a different version. A missing key gives an
    // undefined value and ends here too.
    if (!latest.isString())
        return std::nullopt;
    return latest.toString();
}

void TBUpdateChecker::checkUpdates(bool fromMenu) {
    if (!m_services || !m_services->networkManager()) {
        showFailure();
        return;
    }
    m_services->networkManager()->get(
        pageUrl(QStringLiteral("/lastversion.php")), this,
        [this, fromMenu](const QByteArray &body) { handleAnswer(body, fromMenu); },
        [this](const TBError &) { showFailure(); });
}

void TBUpdateChecker::handleAnswer(const QByteArray &body, bool fromMenu) {
    const std::optional<QString> latest = latestVersionFromAnswer(body);
    if (!latest || !isValidVersion(*latest)) {
        showFailure();
        return;
    }
    if (compareVersions(*latest, m_ownVersion) > 0) {
        offerUpdate(*latest);
        return;
    }
    if (fromMenu && m_services)
        m_services->post(tbFormat("VERSION_TEXT", m_ownVersion, *latest), TBNotice::Kind::Information, true);
    Q_EMIT checkFinished(Result::UpToDate, *latest);
}

void TBUpdateChecker::showFailure() {
    if (m_services)
        m_services->post(tbText("ALERT_CHECK_UPDATES_FAIL"), TBNotice::Kind::Error, true);
    Q_EMIT checkFinished(Result::Failed, QString());
}

void TBUpdateChecker::offerUpdate(const QString &latestVersion) {
    auto *alert = new QMessageBox(m_window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Information);
    alert->setText(tbText("UPDATE_TITLE"));
    alert->setInformativeText(tbFormat("UPDATE_TEXT", latestVersion));
    QPushButton *download = alert->addButton(tbText("Download"), QMessageBox::AcceptRole);
    alert->addButton(tbText("Later"), QMessageBox::RejectRole);
    alert->setDefaultButton(download);
    alert->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // Worked out now and copied into the handler, which therefore does not need this object when
    // the alert closes.
    const QUrl downloadPage = pageUrl(QStringLiteral("/download/"));
    connect(alert, &QMessageBox::finished, alert, [alert, download, downloadPage]() {
        if (alert->clickedButton() == download)
            QDesktopServices::openUrl(downloadPage);
    });
    TBSheetKeeper::open(alert);
    // Says that the offer was made; the user's choice is not reported.
    Q_EMIT checkFinished(Result::UpdateOffered, latestVersion);
}

void TBUpdateChecker::sayThanx() {
    QDesktopServices::openUrl(pageUrl(QStringLiteral("/donate/")));
}
