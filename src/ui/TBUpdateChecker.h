#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;
class TBServices;

// Asks the product website for the number of its latest version and, when it
// is later than ours, offers its download page in a window-modal alert. Also
// opens the donation page (sayThanx). Results are told in the main window's
// banner through the notices of TBServices, which also lends its HTTP client.
class TBUpdateChecker : public QObject {
    Q_OBJECT
public:
    enum class Result { UpdateOffered, UpToDate, Failed };
    Q_ENUM(Result)

    // Version texts longer than this are refused.
    static constexpr qsizetype maxVersionLength = 16;

    // window: the main window the alert is a sheet of. The website address
    // defaults to the configuration's WEBSITE_URL, our version to the
    // application's version.
    TBUpdateChecker(TBServices *services, QWidget *window, QObject *parent = nullptr);

    QUrl websiteUrl() const { return m_websiteUrl; }
    void setWebsiteUrl(const QUrl &url) { m_websiteUrl = url; }
    QString ownVersion() const { return m_ownVersion; }
    void setOwnVersion(const QString &version) { m_ownVersion = version; }

    // A page of the product website: "/lastversion.php", "/download/", ...
    QUrl pageUrl(const QString &path) const;

    // At most 16 characters, each one of "0123456789.,ab", and not empty.
    static bool isValidVersion(const QString &version);
    // Compares as texts with digit runs compared by their numeric value
    // (1.10 is later than 1.9); other characters compare as characters.
    // Negative, zero or positive like a comparison function.
    static int compareVersions(const QString &a, const QString &b);
    // The text of "lastVersion" in a JSON object answer; no value when the
    // body is not a JSON object (the parse error is logged) or the entry is
    // missing or not text.
    static std::optional<QString> latestVersionFromAnswer(const QByteArray &body);

public Q_SLOTS:
    // fromMenu: the user asked for it (only then is "up to date" reported).
    void checkUpdates(bool fromMenu = false);
    // Opens the donation page.
    void sayThanx();

Q_SIGNALS:
    // Each check ends with one of these, after its banner or alert is shown
    // (an alert that comes before the window waits for it to be shown).
    void checkFinished(TBUpdateChecker::Result result, const QString &latestVersion);

public:
    // What a check does with the body of a successful version request.
    void handleAnswer(const QByteArray &body, bool fromMenu);

private:
    void showFailure();
    void offerUpdate(const QString &latestVersion);

    TBServices *m_services = nullptr;
    QPointer<QWidget> m_window;
    QUrl m_websiteUrl;
    QString m_ownVersion;
};
