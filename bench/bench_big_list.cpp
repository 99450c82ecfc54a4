// The program with a long list of its own: the real program's run
// (TBProgram::run, what main() calls) in a child process with a home of its
// own, started with a remembered session against a tunebox-sandbox started
// with --tracks 6000 and "My Music Limit" at 6000. At sign-in it lists the
// user's tracks (6,000 asked for; the sandbox, as VK, withholds some of them)
// and probes each file's size; then it plays the first.
//
// Three figures, each beside its reference from the same run (medians of
// kRuns runs, alternating):
// - relaunch_to_probed_6000_vs_curl_ratio: from starting the process to the
//   6,000 tracks listed, probed and painted, against curl sending the same
//   requests (the same audio.get and a HEAD for each track's file, six at a
//   time with --parallel-max 6, as the program probes), also from its start;
// - results_heap_vs_answer_ratio: the growth of the heap in use (glibc's
//   mallinfo2, every arena, see heapGrowthSince) from the start of the search
//   to the probed and painted list, against the bytes of the audio.get answer;
// - playing_6000_pss_vs_mpv_ratio: the proportional set size (PSS) of the
//   program, its process and every process it started, after kPlayMs of
//   playing the first track, against `mpv --no-video --ao=null` after as long
//   playing the same address. The part of it in OpenGL libraries is printed
//   beside it. playing_6000_pss_xvfb_vs_mpv_ratio is the same with the
//   program on a real X server (an Xvfb the benchmark starts) instead of
//   Qt's offscreen platform. Beside it, the same pair's private memory
//   (USS: Private_Clean and Private_Dirty). Both depend on what else runs:
//   a library's pages count in PSS in shares with every process that maps
//   them at that moment, and in USS as private when no other process maps
//   them, so other programs on the machine (a test run of Qt's or mpv's
//   libraries) lower either side by their own measure. Only the two sides
//   measured in one run compare.
//
// The child learns that the list is probed from the window itself: as many
// probeFinished from the result list as it listed tracks (every search,
// should there be more than one), every row having its size, then a repaint
// of the table. It prints "probed", "heap_growth" and
// "playing" lines that the benchmark reads; nothing of this is in the program. TB_BENCH_BIG_LIST_WRAPPER
// names a command to start the program under (heaptrack, for one).
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"
#include "BenchSignIn.h"

#include "account/TBCookieJar.h"
#include "app/TBMainWindow.h"
#include "app/TBProgram.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "player/TBPlayerController.h"
#include "search/TBAudioDecoder.h"
#include "search/TBSearchPlanner.h"
#include "search/TBSearchRequests.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>
#include <signal.h>

#include <cstdlib>
#include <optional>

#include <algorithm>
#include <vector>

namespace {

constexpr int kTracks = 6000;
constexpr int kRuns = 3;
constexpr int kPlayMs = 8000;
constexpr int kStepTimeoutMs = 300000;
const char *const kChildVariable = "TB_BENCH_BIG_LIST_CHILD";
// A command the program is started under, for a closer look: heaptrack, or
// valgrind --tool=massif (its figures then count the tool too).
const char *const kWrapperVariable = "TB_BENCH_BIG_LIST_WRAPPER";

using Bench::fail;

// ------------------------------------------------------------------ child

struct HeapInUse {
    qint64 chunks = 0; // in the arenas
    qint64 mapped = 0; // blocks mapped of their own
};

HeapInUse heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return {qint64(info.uordblks), qint64(info.hblkhd)};
}

// The growth from `before` to now. Blocks mapped of their own (large ones:
// images, the answer's text while it is parsed) count when they grew: those
// of the first paints, freed a moment after the search starts, are no memory
// that the list gave back.
qint64 heapGrowthSince(const HeapInUse &before) {
    const HeapInUse now = heapInUse();
    return now.chunks - before.chunks + std::max<qint64>(0, now.mapped - before.mapped);
}

void say(const QString &line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// Follows the window of the program run in this process.
class WindowFollower : public QObject {
public:
    explicit WindowFollower(TBMainWindow &window) : QObject(&window), m_window(window) {
        TBSearchRequests *search = window.application()->searchRequests();
        connect(search, &TBSearchRequests::searchProcessChanged, this, [this](bool searching) {
            if (searching && !m_heapAtSearch)
                m_heapAtSearch = heapInUse();
        });
        // Every listed track is probed once (no download holds one); each
        // search lists its tracks anew.
        connect(search, &TBSearchRequests::searchFinished, this, [this, search](bool succeeded) {
            if (!succeeded || search->resultList()->unsortedResults().isEmpty())
                fail("the search listed nothing");
            m_probes += search->resultList()->unsortedResults().size();
        });
        connect(search->resultList(), &TBResultList::probeFinished, this, [this] {
            if (++m_answered == m_probes)
                probed();
        });
        connect(window.application()->playerController(), &TBPlayerController::uiStateChanged, this,
                [this](const TBPlayerUIState &state) {
                    if (m_playing || !state.playing || state.positionValue < 1)
                        return;
                    m_playing = true;
                    say(QStringLiteral("playing"));
                });
    }

private:
    void probed() {
        TBResultsTableView *table = m_window.resultsPane()->table();
        table->viewport()->repaint();
        const TBResultsModel *model = m_window.resultsPane()->model();
        const qsizetype listed = m_window.application()->resultList()->unsortedResults().size();
        if (model->rowCount() != listed)
            fail(QStringLiteral("the table shows %1 rows of %2").arg(model->rowCount()).arg(listed));
        for (const TBAudioItemPtr &item : m_window.application()->resultList()->results()) {
            if (item->size() <= 0 || item->kbps() <= 0)
                fail(QStringLiteral("track %1 was not probed").arg(item->vkID()));
        }
        say(QStringLiteral("probed: %1").arg(listed));
        say(QStringLiteral("heap_growth: %1").arg(heapGrowthSince(*m_heapAtSearch)));
        const TBAudioItemPtr first = model->audioItem(0);
        say(QStringLiteral("url: %1").arg(first->url()));
        m_window.application()->playerController()->playFromActionsCell(TBActionsCellRef{0, first});
    }

    TBMainWindow &m_window;
    std::optional<HeapInUse> m_heapAtSearch;
    qsizetype m_probes = 0;
    qsizetype m_answered = 0;
    bool m_playing = false;
};

// ------------------------------------------------------------------ parent

struct Home {
    QString path;
    QString config;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path + QStringLiteral("/cache"));
        env.insert(QStringLiteral("TUNEBOX_NETWORK"), QStringLiteral("online"));
        env.insert(QStringLiteral("TUNEBOX_AUDIO_OUTPUT"), QStringLiteral("null"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        return env;
    }
};

// The program's settings and its cookie jar with the session, as an earlier
// run that signed in would have left them.
void prepareHome(const Home &home, const QString &base, const QByteArray &setCookie) {
    QSettings settings(home.path + QStringLiteral("/config/tunebox/tunebox.conf"), QSettings::IniFormat);
    settings.setValue(TBSettings::MyMusicLimit, kTracks);
    settings.setValue(TBSettings::GetMyMusicOnLogin, true);
    settings.setValue(TBSettings::FilterKbps, 0);
    settings.sync();
    TBCookieJar jar(home.path + QStringLiteral("/data/tunebox/tunebox/cookies"));
    if (!jar.setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), QUrl(base)) ||
        jar.cookies().isEmpty())
        fail("the session cookie was not kept");
}

// Sums the PSS of the mappings of a process tree whose file matches.
qint64 treePssKbOfFiles(qint64 root, const QRegularExpression &files) {
    qint64 total = 0;
    for (const qint64 pid : Bench::processTree(root)) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly))
            continue;
        bool matching = false;
        const QList<QByteArray> lines = smaps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty() && QChar::fromLatin1(line.at(0)).isLetterOrNumber() && !line.endsWith("kB") &&
                !line.startsWith("VmFlags"))
                matching = files.match(QString::fromUtf8(line)).hasMatch();
            else if (matching && line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

// The memory a process tree owns alone.
qint64 ussKb(qint64 root) {
    return Bench::treeMemoryKb(root, "smaps_rollup", "Private_Clean:") +
           Bench::treeMemoryKb(root, "smaps_rollup", "Private_Dirty:");
}

const QRegularExpression
    kGlLibraries(QStringLiteral("libLLVM|swrast|_dri\\.so|libGL|libEGL|libgallium|libglapi"));

struct ProgramRun {
    qsizetype probed = 0;
    double probedMs = 0;
    qint64 heapGrowth = 0;
    qint64 pssKb = 0;
    qint64 ussKb = 0;
    qint64 glPssKb = 0;
    QString url;
};

// The processes started and not yet stopped: a failure ends the benchmark at
// once (Bench::fail), and they go with it.
QList<qint64> &runningProcesses() {
    static QList<qint64> pids;
    return pids;
}

void started(const QProcess &process) {
    static const bool registered = std::atexit([] {
                                       for (const qint64 pid : std::as_const(runningProcesses()))
                                           ::kill(pid_t(pid), SIGTERM);
                                   }) == 0;
    Q_UNUSED(registered);
    runningProcesses().append(process.processId());
}

// Waits for the child's next line; none when it ended or took too long.
std::optional<QByteArray> nextLine(QProcess &process) {
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kStepTimeoutMs))
            return std::nullopt;
    }
    return process.readLine().trimmed();
}

// Stops a process and what it started (a program run under a wrapper).
void stop(QProcess &process) {
    runningProcesses().removeAll(process.processId());
    for (const qint64 pid : Bench::processTree(process.processId())) {
        if (pid != process.processId())
            ::kill(pid_t(pid), SIGTERM);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// An X server of the benchmark's own: Xvfb on the first free display from :90.
class XServer {
public:
    XServer() {
        for (int number = 90; number < 200 && m_display.isEmpty(); ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_process.start(QStringLiteral("Xvfb"),
                            {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
            if (!m_process.waitForStarted())
                fail("Xvfb does not start");
            started(m_process);
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
                   m_process.state() == QProcess::Running && waited.elapsed() < 10000)
                m_process.waitForFinished(50);
            if (m_process.state() == QProcess::Running)
                m_display = QStringLiteral(":%1").arg(number);
        }
        if (m_display.isEmpty())
            fail("no display for Xvfb");
    }
    ~XServer() { stop(m_process); }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

ProgramRun runProgram(const Home &home, const QString &display = {}) {
    ProgramRun run;
    QProcess program;
    QProcessEnvironment environment = home.environment();
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    QStringList command = QProcess::splitCommand(qEnvironmentVariable(kWrapperVariable));
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--config") << home.config;
    program.start(command.takeFirst(), command);
    if (program.waitForStarted())
        started(program);
    for (std::optional<QByteArray> next = nextLine(program); !next || *next != "playing";
         next = nextLine(program)) {
        if (!next)
            fail(QStringLiteral("the program ended or stalled (exit code %1)").arg(program.exitCode()));
        const QByteArray &line = *next;
        if (line.startsWith("probed: ")) {
            run.probedMs = timer.nsecsElapsed() / 1e6;
            run.probed = line.mid(8).toLongLong();
        } else if (line.startsWith("heap_growth: "))
            run.heapGrowth = line.mid(13).toLongLong();
        else if (line.startsWith("url: "))
            run.url = QString::fromUtf8(line.mid(5));
    }
    if (program.waitForFinished(kPlayMs))
        fail("the program ended while playing");
    run.pssKb = Bench::treeMemoryKb(program.processId(), "smaps_rollup", "Pss:");
    run.ussKb = ussKb(program.processId());
    run.glPssKb = treePssKbOfFiles(program.processId(), kGlLibraries);
    stop(program);
    return run;
}

struct ProcessMemory {
    qint64 pssKb = 0;
    qint64 ussKb = 0;
};

ProcessMemory mpvMemory(const QString &url) {
    QProcess mpv;
    mpv.setStandardErrorFile(QProcess::nullDevice());
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-video"), QStringLiteral("--ao=null"), url});
    if (mpv.waitForStarted())
        started(mpv);
    // "AO: [null] ..." once the audio output has started.
    for (std::optional<QByteArray> line = nextLine(mpv); !line || !line->startsWith("AO:");
         line = nextLine(mpv)) {
        if (!line)
            fail("mpv did not play the track");
    }
    if (mpv.waitForFinished(kPlayMs))
        fail("mpv ended while playing");
    const ProcessMemory memory{Bench::treeMemoryKb(mpv.processId(), "smaps_rollup", "Pss:"),
                               ussKb(mpv.processId())};
    stop(mpv);
    return memory;
}

double curlMs(const QString &configFile) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("curl"), {QStringLiteral("-K"), configFile});
    if (!process.waitForFinished(kStepTimeoutMs) || process.exitCode() != 0)
        fail(QStringLiteral("curl failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError())));
    return timer.nsecsElapsed() / 1e6;
}

int benchmark() {
    QTemporaryDir dir;
    const QString sandboxBinary = QString::fromUtf8(TB_SANDBOX_BIN);
    const QString audioCache =
        QFileInfo(sandboxBinary).dir().filePath(QStringLiteral("../sandbox-audio-cache"));
    QProcess sandbox;
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sandbox.start(sandboxBinary, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                  dir.filePath(QStringLiteral("sandbox")), QStringLiteral("--audio-cache"),
                                  audioCache, QStringLiteral("--tracks"), QString::number(kTracks)});
    if (sandbox.waitForStarted())
        started(sandbox);
    QString base;
    while (base.isEmpty() && sandbox.waitForReadyRead(kStepTimeoutMs))
        base = QString::fromUtf8(sandbox.readLine()).trimmed();
    if (!base.startsWith(QLatin1String("http")))
        fail("the sandbox did not start");
    const QString config = dir.filePath(QStringLiteral("sandbox/vkapi.json"));
    if (!TBConfiguration::shared().load(config).isEmpty())
        fail("the sandbox's configuration does not load");

    QString userId;
    QByteArray setCookie;
    const QString token = Bench::signIn(base, TBConfiguration::shared().appId(), &userId, &setCookie);
    if (token.isEmpty())
        fail("sign-in failed");
    const Home home{dir.filePath(QStringLiteral("home")), config};
    prepareHome(home, base, setCookie);

    // curl's side: the request the program makes for its own list, then a
    // HEAD for each track's file, in VK's order.
    TBSearchContext context;
    context.isUserLoggedIn = true;
    context.internetAvailable = true;
    context.userId = userId;
    context.accessToken = token;
    context.myMusicLimit = kTracks;
    context.apiVersion = TBConfiguration::shared().apiVersion();
    const TBSearchPlan plan = TBSearchPlanner::plan(QStringLiteral("%mymusic%"), context);
    QMap<QString, QString> parameters = plan.request.parameters;
    parameters.insert(QStringLiteral("v"), context.apiVersion);
    QStringList form;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        form << it.key() + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    const QString answerFile = dir.filePath(QStringLiteral("answer.json"));
    const QString methodUrl =
        TBConfiguration::shared().apiBaseUrl().toString() + QStringLiteral("/method/") + plan.request.method;
    QString curlConfig = QStringLiteral("silent\nshow-error\nurl = \"%1\"\ndata = \"%2\"\noutput = \"%3\"\n")
                             .arg(methodUrl, form.join(u'&'), answerFile);
    const QString listConfig = dir.filePath(QStringLiteral("list.conf"));
    {
        QFile file(listConfig);
        if (!file.open(QIODevice::WriteOnly) || file.write(curlConfig.toUtf8()) < 0)
            fail("cannot write curl's configuration");
    }
    curlMs(listConfig);
    QFile answer(answerFile);
    if (!answer.open(QIODevice::ReadOnly))
        fail("curl wrote no answer");
    const QByteArray answerBytes = answer.readAll();
    const QList<TBAudioItemPtr> tracks =
        TBAudioDecoder().audioItemsFromJSON(QJsonDocument::fromJson(answerBytes).object());
    // VK withholds some tracks of a list (as the sandbox does): fewer are listed than asked for.
    if (tracks.size() < kTracks * 9 / 10)
        fail(QStringLiteral("the answer lists %1 tracks").arg(tracks.size()));
    curlConfig.prepend(QStringLiteral("parallel\nparallel-max = 6\n"));
    curlConfig += QStringLiteral("next\nhead\n");
    for (const TBAudioItemPtr &track : tracks)
        curlConfig += QStringLiteral("url = \"%1\"\noutput = \"/dev/null\"\n").arg(track->url());
    const QString allConfig = dir.filePath(QStringLiteral("all.conf"));
    {
        QFile file(allConfig);
        if (!file.open(QIODevice::WriteOnly) || file.write(curlConfig.toUtf8()) < 0)
            fail("cannot write curl's configuration");
    }

    std::vector<double> programMs, referenceMs, heapRatio, heapMb, pssMb, glMb, mpvMb, pssRatio, xvfbPssMb,
        xvfbPssRatio, xvfbUssMb, mpvUssMb, xvfbUssRatio;
    const XServer xserver;
    for (int run = 0; run < kRuns; ++run) {
        const ProgramRun program = runProgram(home);
        if (program.probed != tracks.size())
            fail(QStringLiteral("the program listed %1 tracks of %2").arg(program.probed).arg(tracks.size()));
        const double curl = curlMs(allConfig);
        const qint64 mpv = mpvMemory(program.url).pssKb;
        programMs.push_back(program.probedMs);
        referenceMs.push_back(curl);
        heapMb.push_back(program.heapGrowth / 1048576.0);
        heapRatio.push_back(double(program.heapGrowth) / double(answerBytes.size()));
        pssMb.push_back(program.pssKb / 1024.0);
        glMb.push_back(program.glPssKb / 1024.0);
        mpvMb.push_back(mpv / 1024.0);
        pssRatio.push_back(double(program.pssKb) / double(mpv));
        const ProgramRun onX = runProgram(home, xserver.display());
        if (onX.probed != tracks.size())
            fail(QStringLiteral("on X, the program listed %1 tracks of %2")
                     .arg(onX.probed)
                     .arg(tracks.size()));
        const ProcessMemory mpvAgain = mpvMemory(onX.url);
        xvfbPssMb.push_back(onX.pssKb / 1024.0);
        xvfbPssRatio.push_back(double(onX.pssKb) / double(mpvAgain.pssKb));
        xvfbUssMb.push_back(onX.ussKb / 1024.0);
        mpvUssMb.push_back(mpvAgain.ussKb / 1024.0);
        xvfbUssRatio.push_back(double(onX.ussKb) / double(mpvAgain.ussKb));
    }
    stop(sandbox);

    using Bench::median;
    Bench::report("big_list_tracks", double(tracks.size()));
    Bench::report("relaunch_to_probed_6000_ms", median(programMs));
    Bench::report("curl_list_and_heads_6000_ms", median(referenceMs));
    Bench::report("relaunch_to_probed_6000_vs_curl_ratio", median(programMs) / median(referenceMs));
    Bench::report("results_answer_mb", answerBytes.size() / 1048576.0);
    Bench::report("results_heap_growth_mb", median(heapMb));
    Bench::report("results_heap_per_track_bytes", median(heapMb) * 1048576.0 / kTracks);
    Bench::report("results_heap_vs_answer_ratio", median(heapRatio));
    Bench::report("playing_6000_pss_mb", median(pssMb));
    Bench::report("playing_6000_gl_libraries_pss_mb", median(glMb));
    Bench::report("mpv_playing_pss_mb", median(mpvMb));
    Bench::report("playing_6000_pss_vs_mpv_ratio", median(pssRatio));
    Bench::report("playing_6000_pss_xvfb_mb", median(xvfbPssMb));
    Bench::report("playing_6000_pss_xvfb_vs_mpv_ratio", median(xvfbPssRatio));
    Bench::report("playing_6000_uss_xvfb_mb", median(xvfbUssMb));
    Bench::report("mpv_playing_uss_mb", median(mpvUssMb));
    Bench::report("playing_6000_uss_xvfb_vs_mpv_ratio", median(xvfbUssRatio));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        return TBProgram::run(argc, argv, [](TBMainWindow &window) { new WindowFollower(window); });
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    return benchmark();
}
