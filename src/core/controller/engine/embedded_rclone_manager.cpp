#include "core/controller/engine/embedded_rclone_manager.h"

#include "core/async/signal_wait.h"
#include "core/base/common.h"
#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/quit_plan.h"
#include "core/controller/program/settings_controller.h"
#include "core/json/json_body.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/paths/rclone_path.h"
#include "core/platform/mount_users.h"
#include "core/rc/api.h"
#include "core/rc/api_reply.h"
#include "core/rc/rc_peer_check.h"
#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QString& bundledOverride()
{
    static QString path;
    return path;
}

SettingsStore& settingsStore()
{
    return SettingsController::instance().store();
}

bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

bool isSecretName(const QString& flagName)
{
    const QString n = flagName.toLower();
    static const QStringView words[] = {u"pass", u"secret", u"key", u"token", u"sas", u"credential", u"auth"};
    for (QStringView word : words) {
        if (n.contains(word))
            return true;
    }
    return false;
}

// An address that carries a user, a password or a query (where signatures and tokens travel).
bool isCredentialUrl(const QString& value)
{
    const QString v = value.trimmed();
    const qsizetype scheme = v.indexOf(u"://");
    if (scheme <= 0)
        return false;
    const QUrl url(v);
    if (url.isValid() && (!url.userInfo().isEmpty() || url.hasQuery()))
        return true;
    // Read as text as well: a value QUrl refuses may still hold "user:pw@" or "?sig=".
    const QString rest = v.mid(scheme + 3);
    const qsizetype end = rest.indexOf(QLatin1Char('/'));
    return rest.left(end < 0 ? rest.size() : end).contains(QLatin1Char('@')) || rest.contains(QLatin1Char('?'));
}

// The child runs in its own session, so a terminal's signals do not reach it. It outlives the program
// only when the user wants rclone kept after quitting (qelto.killRcloneWithApp off), so that the next
// run reuses it; otherwise it ends with the program even when the program crashes or is killed.
// Tests' rclones always end with the test.
bool prepareDetachedChild(QProcess& process)
{
    const bool diesWithParent = SettingsController::instance().value().killRcloneWithApp ||
                                QStandardPaths::isTestModeEnabled() ||
                                qEnvironmentVariable("VANTYX_RCLONE_DIES_WITH_APP") == u"1";
    process.setChildProcessModifier([diesWithParent] {
        ::setsid();
        if (diesWithParent)
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.setStandardInputFile(QProcess::nullDevice());
    // Not a pipe: rclone would die writing to it once the program has gone.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return diesWithParent;
}

ConnectionInfo withOurAccount(const ConnectionInfo& info)
{
    ConnectionInfo::Fields f = info.fields();
    f.userName = EmbeddedRcloneManager::rcUser();
    f.password = EmbeddedRcloneManager::rcPassword();
    f.useAccount = true;
    return ConnectionInfo(f);
}

bool isLoopback(const QUrl& url)
{
    const QHostAddress host(url.host());
    return url.host() == u"localhost" || (!host.isNull() && host.isLoopback());
}

} // namespace

EmbeddedRcloneManager& EmbeddedRcloneManager::instance()
{
    static EmbeddedRcloneManager* manager = new EmbeddedRcloneManager; // lives as long as the process
    return *manager;
}

EmbeddedRcloneManager::EmbeddedRcloneManager(QObject* parent) : QObject(parent)
{
    // Test suites run many programs side by side; each gets a port range of its own, so that one's port
    // probe never makes another's rclone fail to bind.
    bool ok = false;
    const int first = qEnvironmentVariableIntValue("VANTYX_RCLONE_FIRST_PORT", &ok);
    if (ok && first > 0 && first < 65536)
        _firstPort = first;
}

EmbeddedRcloneManager::~EmbeddedRcloneManager()
{
    // Deleting the QProcess would end rclone; the embedded instance is meant to stay for the next run.
    if (_process && _process->state() == QProcess::NotRunning)
        _process->deleteLater();
}

namespace {
std::optional<std::pair<QString, QString>>& toldAccount()
{
    static std::optional<std::pair<QString, QString>> account;
    return account;
}
} // namespace

void EmbeddedRcloneManager::setToldAccount(const QString& user, const QString& password)
{
    if (user.isEmpty() || password.isEmpty())
        toldAccount().reset();
    else
        toldAccount() = std::pair{user, password};
}

QString EmbeddedRcloneManager::rcUser()
{
    if (!Global::isMainWindow() && toldAccount())
        return toldAccount()->first;
    return AppSettings::rcloneRcUser.read(settingsStore());
}

bool EmbeddedRcloneManager::isWeakRcPassword(const QString& password)
{
    // Earlier versions filled each 64-bit half with a 32-bit value: 32 hexadecimal digits of which the
    // first 8 of each half are zeros, 64 random bits in all.
    static const QString zeros(8, QLatin1Char('0'));
    return password.size() == 32 && password.mid(0, 8) == zeros && password.mid(16, 8) == zeros;
}

QString EmbeddedRcloneManager::makeRcPassword()
{
    // 128 bits from the system's secure source, as 32 hexadecimal digits.
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1%2").arg(high, 16, 16, QLatin1Char('0')).arg(low, 16, 16, QLatin1Char('0'));
}

std::optional<QString>& EmbeddedRcloneManager::replacedRcPassword()
{
    static std::optional<QString> password;
    return password;
}

QString& EmbeddedRcloneManager::unsealableRcPassword()
{
    static QString password;
    return password;
}

void EmbeddedRcloneManager::renewRcPassword()
{
    // A password that someone caught from an earlier instance opens nothing on the next one.
    const QString password = makeRcPassword();
    SettingsStore& store = settingsStore();
    const auto& sealedPassword = AppSettings::rcloneRcPasswordProtected;
    AppSettings::rcloneRcPassword.remove(store);
    replacedRcPassword().reset();
    if (const auto sealed = DataProtection::protect(password.toUtf8())) {
        unsealableRcPassword().clear();
        sealedPassword.write(store, QString::fromLatin1(sealed->toBase64()));
        return;
    }
    appLogError(QStringLiteral("The rc password could not be protected; it is kept for this run only"));
    sealedPassword.remove(store);
    unsealableRcPassword() = password;
}

QString EmbeddedRcloneManager::rcPassword()
{
    // What the main window's rclone takes; never made or stored anew by a further window.
    if (!Global::isMainWindow() && toldAccount())
        return toldAccount()->second;
    SettingsStore& store = settingsStore();
    const auto& sealedPassword = AppSettings::rcloneRcPasswordProtected;
    const auto& clearPassword = AppSettings::rcloneRcPassword;
    // Used when it cannot be stored sealed: good for this run only, never written in clear.
    QString& unsealable = unsealableRcPassword();

    QString password;
    if (const auto sealed = sealedPassword.stored(store)) {
        if (const auto plain = DataProtection::unprotect(QByteArray::fromBase64(sealed->toLatin1())))
            password = QString::fromUtf8(*plain);
        else
            appLogWarning(QStringLiteral("The stored rc password could not be read; a new one is made"));
    }
    bool storeIt = false;
    if (password.isEmpty() && clearPassword.isStored(store)) {
        // An older version kept it in clear: read it once, then only the sealed form remains.
        password = clearPassword.read(store);
        clearPassword.remove(store);
        storeIt = true;
    }
    if (!password.isEmpty() && isWeakRcPassword(password)) {
        appLogInfo(QStringLiteral("The rc password is replaced by a stronger one"));
        replacedRcPassword() = password;
        password.clear();
    }
    if (password.isEmpty()) {
        if (!unsealable.isEmpty())
            return unsealable;
        password = makeRcPassword();
        storeIt = true;
    }
    if (storeIt) {
        const auto sealed = DataProtection::protect(password.toUtf8());
        if (!sealed) {
            appLogError(QStringLiteral("The rc password could not be protected; it is kept for this run only"));
            sealedPassword.remove(store);
            unsealable = password;
            return password;
        }
        sealedPassword.write(store, QString::fromLatin1(sealed->toBase64()));
    }
    return password;
}

EmbeddedRcloneManager::StartSettings EmbeddedRcloneManager::startSettingsFrom(const SettingsStore& store)
{
    namespace S = AppSettings;
    StartSettings s;
    s.logEnabled = S::rcloneLogEnabled.read(store);
    if (s.logEnabled) {
        QString folder = S::rcloneLogFolder.read(store);
        if (folder.isEmpty())
            folder = S::rcloneLogFolder.defaultValue();
        s.logFilePath = QDir::toNativeSeparators(folder + QLatin1Char('/') + S::rcloneLogFileName.read(store));
        // rclone is given the stored text as it is, and no level at all when none is stored.
        s.logLevel = store.getString(S::rcloneLogLevel.key()).value_or(QString());
    }
    s.globalFlags = S::rcloneGlobalFlags.read(store);
    s.configPath = S::rcloneConfigLocation.read(store);
    s.rclonePath = S::rcloneLocation.read(store);
    return s;
}

ConnectionInfo EmbeddedRcloneManager::internalConnectionFor(int port)
{
    ConnectionInfo::Fields f;
    f.isInternal = true;
    f.displayName = ConnectionInfo::kEmbeddedName;
    f.remoteAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
    f.userName = rcUser();
    f.password = rcPassword();
    f.useAccount = true;
    return ConnectionInfo(f);
}

QString EmbeddedRcloneManager::executableIdentity(const QString& executable)
{
    const QFileInfo file(executable);
    const QString real = file.canonicalFilePath();
    if (real.isEmpty())
        return QString();
    return QStringLiteral("%1:%2:%3").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch()).arg(real);
}

bool EmbeddedRcloneManager::isPortInUse(int port)
{
    QTcpServer probe;
    const bool bound = probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    probe.close();
    return !bound;
}

int EmbeddedRcloneManager::getAvailablePort(int from)
{
    for (int port = from; port <= 65535; ++port) {
        if (!isPortInUse(port))
            return port;
    }
    return -1;
}

void EmbeddedRcloneManager::setBundledExecutableForTesting(const QString& path)
{
    bundledOverride() = path;
}

QStringList EmbeddedRcloneManager::rcloneSearchPlaces()
{
    if (!bundledOverride().isEmpty())
        return {bundledOverride()};
    QStringList places{QCoreApplication::applicationDirPath() + QStringLiteral("/rclone")};
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!folders.isEmpty())
        places << AppLocalizations::of().rcloneSearchedOnPath(folders.join(QStringLiteral(", ")));
    return places;
}

QString EmbeddedRcloneManager::getRcloneExecutablPath()
{
    QString path = bundledOverride();
    if (path.isEmpty()) {
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/rclone");
        if (!QFileInfo(path).isExecutable()) {
            const QString onPath = QStandardPaths::findExecutable(QStringLiteral("rclone"));
            if (!onPath.isEmpty())
                path = onPath;
        }
    }
    const bool exists = QFileInfo::exists(path);
    appLogInfo(QStringLiteral("embeddedRclonePath = %1, exists = %2").arg(path, boolText(exists)));
    if (!exists)
        appLogDebug(QStringLiteral("rclone path = ") + path);
    return path;
}

QStringList EmbeddedRcloneManager::buildArguments(int port, const StartSettings& s)
{
    // The rc account goes in the environment (RCLONE_RC_USER / RCLONE_RC_PASS): a command line can be
    // read by every user of the machine.
    QStringList args{QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(port)};
    if (!isBlank(s.configPath))
        args << QStringLiteral("--config=") + s.configPath;
    if (s.logEnabled && !isBlank(s.logLevel))
        args << QStringLiteral("--log-level=") + s.logLevel;
    if (s.logEnabled && !isBlank(s.logFilePath))
        args << QStringLiteral("--log-file=") + s.logFilePath;
    if (!isBlank(s.globalFlags))
        args << s.globalFlags.split(QLatin1Char(';'));
    return args;
}

QStringList EmbeddedRcloneManager::redactArguments(const QStringList& args)
{
    QStringList out;
    bool afterSecretName = false; // "--flag;value": the value is the next piece
    for (const QString& arg : args) {
        const QString trimmed = arg.trimmed();
        if (!trimmed.startsWith(QLatin1Char('-'))) {
            out << ((afterSecretName || isCredentialUrl(trimmed)) ? QStringLiteral("***") : arg);
            afterSecretName = false;
            continue;
        }
        afterSecretName = false;
        const qsizetype split = trimmed.indexOf(QRegularExpression(QStringLiteral("[= ]")));
        const QString name = split < 0 ? trimmed : trimmed.left(split);
        if (split < 0) {
            out << arg;
            afterSecretName = isSecretName(name);
        } else if (isSecretName(name) || isCredentialUrl(trimmed.mid(split + 1))) {
            out << name + trimmed.at(split) + QStringLiteral("***");
        } else {
            out << arg;
        }
    }
    return out;
}

bool EmbeddedRcloneManager::canSelfUpdate(const QString& executable)
{
    const QFileInfo file(executable);
    if (!file.exists() || !file.isWritable())
        return false;
    const QString real = file.canonicalFilePath();
    static const QString systemPrefixes[] = {QStringLiteral("/usr/bin/"),  QStringLiteral("/usr/sbin/"),
                                             QStringLiteral("/usr/lib/"),  QStringLiteral("/bin/"),
                                             QStringLiteral("/sbin/"),     QStringLiteral("/snap/"),
                                             QStringLiteral("/nix/store/")};
    for (const QString& prefix : systemPrefixes) {
        if (real.startsWith(prefix))
            return false;
    }
    return true;
}

QCoro::Task<bool> EmbeddedRcloneManager::start(StartSettings settings)
{
    _settings = std::move(settings);
    co_return co_await startNow();
}

QCoro::Task<bool> EmbeddedRcloneManager::startNow()
{
    _rcloneNotFound = false;
    // Awaited outside the condition: the GCC 12 rule (ARCHITECTURE.md).
    const bool reused = co_await checkCurrentRcloneProcess();
    if (reused) {
        appLogInfo(QStringLiteral("Rclone is already running on port %1").arg(_port));
        co_return true;
    }
    if (!Global::isMainWindow() && knownProcess()) {
        // The program has one rclone, the main window's: a further window does not start a second one
        // beside it, and asks the main window for it instead ("Start rclone again").
        appLogWarning(QStringLiteral("The main window's rclone does not answer; this window does not start one"));
        co_return false;
    }
    co_await executeEmbeddedRclone(_settings);
    co_return _port != -1;
}

QCoro::Task<bool> EmbeddedRcloneManager::checkCurrentRcloneProcess()
{
    std::optional<ConnectionInfo> stored = ConnectionController::instance().internalConnection();
    // A further window was told by the main window where its rclone is: the settings file may name an
    // older instance where the main window could not write it.
    if (!Global::isMainWindow() && knownProcess())
        stored = internalConnectionFor(knownProcess()->first);
    if (!stored)
        co_return false;
    const QUrl address(stored->remoteAddress);
    // Our rc password goes to this address: only ever to this machine.
    if (!isLoopback(address)) {
        appLogWarning(QStringLiteral("The stored embedded rclone is not on this machine; it is not reused"));
        co_return false;
    }
    if (const std::optional<QString> weak = replacedRcPassword(); weak && stored->password == *weak) {
        // Still running with the weak password it was started with: it is ended with that password and
        // a new instance starts with the new one.
        replacedRcPassword().reset();
        const int oldPort = address.port(80);
        const API::RcResponse r = co_await API::send(QStringLiteral("http://127.0.0.1:%1/core/quit").arg(oldPort),
                                                     API::basicAuthorization(true, rcUser(), *weak),
                                                     QByteArrayLiteral("{}"), _timing.endWait);
        if (r.status == 200)
            appLogInfo(QStringLiteral("The rclone on port %1 was ended to take the new rc password").arg(oldPort));
        co_return false;
    }
    ConnectionInfo probe = withOurAccount(*stored);
    const bool answers = co_await API::getVersion(probe);
    if (!answers)
        co_return false;
    // An instance this manager started itself stays in its hands: ending it then ends and frees its QProcess.
    const int port = address.port(80);
    if (!(_process && port == _port))
        _process = nullptr;
    // An instance an earlier run left: its process is not known here, nor to the windows this one opens.
    if (Global::isMainWindow() && !_process)
        knownProcess().reset();
    _port = port;
    // Asked after the start, not before: nothing on the first window needs it, and an rclone before 1.66
    // answers it only by running a command of its own.
    recordConfigPath(probe);
    co_return true;
}

QCoro::Task<> EmbeddedRcloneManager::recordConfigPath(ConnectionInfo instance)
{
    QPointer<EmbeddedRcloneManager> self(this);
    const int port = _port;
    const quint64 generation = ++_configPathRequest;
    const QString configPath = co_await API::getConfigPath(instance, _timing.configPathWait);
    // Another instance may have taken over meanwhile; its own answer counts.
    if (!self || generation != _configPathRequest || port != _port)
        co_return;
    // Never an empty answer over the stored path: a stuck instance leaves it as it was.
    if (!configPath.isEmpty())
        SettingsController::instance().updateLocalRcloneConfigLocation(configPath);
    Q_EMIT configPathChecked();
}

QCoro::Task<> EmbeddedRcloneManager::executeEmbeddedRclone(StartSettings s)
{
    QString executable = s.rclonePath;
    if (!executable.isEmpty()) {
        appLogInfo(QStringLiteral("User specified Rclone executable: ") + executable);
    } else {
        executable = getRcloneExecutablPath();
        appLogInfo(QStringLiteral("Embedded Rclone executable: ") + executable);
    }
    if (executable.isEmpty()) {
        appLogError(QStringLiteral("Rclone executable not found - ") + executable);
        co_return;
    }
    appLogInfo(QStringLiteral("Embedded Rclone Path = %1, logEnabled = %2, logFilePath = %3, logLevel = %4, "
                              "globalFlags = %5, configPath = %6")
                   .arg(executable, boolText(s.logEnabled), s.logFilePath, s.logLevel,
                        redactArguments(s.globalFlags.split(QLatin1Char(';'))).join(QLatin1Char(';')), s.configPath));

    renewRcPassword();
    int port = getAvailablePort(_firstPort);
    // An rclone that rejected the flag before (the same file, not updated since) is not asked again:
    // each refusal costs a whole launch of rclone before the first window.
    const auto& refusedMarkers = AppSettings::rcloneWithoutDirectoryMarkers;
    const QString identity = executableIdentity(executable);
    bool dropMarkers = s.globalFlags.contains(kDirectoryMarkersFlag) && !identity.isEmpty() &&
                       refusedMarkers.stored(settingsStore()) == identity;
    if (dropMarkers)
        appLogInfo(QStringLiteral("Starting without %1, which this rclone does not know").arg(kDirectoryMarkersFlag));
    const auto argsFor = [&s, &dropMarkers](int p) {
        QStringList args = buildArguments(p, s);
        if (dropMarkers)
            args.removeAll(kDirectoryMarkersFlag);
        return args;
    };
    appLogDebug(QStringLiteral("args: ") + redactArguments(argsFor(port)).join(QLatin1Char(' ')));

    bool started = co_await tryStartProcess(executable, argsFor(port), port);
    // Only rclone's own word that it does not know the flag counts: one that ended at once because
    // another process took the port meanwhile says something else, and would take the flag next time.
    bool refused = false;
    if (!started && !dropMarkers && s.globalFlags.contains(kDirectoryMarkersFlag)) {
        // Only a refusal of the flag itself drops it: an attempt that failed for another reason (a port
        // taken meanwhile, a start slower than the bound) is retried below as the person set it.
        refused = _lastAttemptEndedByItself && _lastStartError.contains(kDirectoryMarkersFlag);
        if (refused) {
            appLogInfo(QStringLiteral("Retrying without ") + kDirectoryMarkersFlag);
            dropMarkers = true;
            started = co_await tryStartProcess(executable, argsFor(port), port);
        }
    } else if (started && !dropMarkers && s.globalFlags.contains(kDirectoryMarkersFlag)) {
        refusedMarkers.remove(settingsStore());
    }
    // Another process (a window starting at the same moment) may have taken the port between the search
    // and rclone's bind: a few more tries, each on the next free port. The other process may already
    // have let the port go again (its own port probe, or an rclone that ended), so an rclone that ended
    // by itself before it listened counts as such a race too.
    for (int retry = 0; !started && retry < kPortRetries && (isPortInUse(port) || _lastAttemptEndedByItself); ++retry) {
        port = getAvailablePort(_firstPort);
        appLogInfo(QStringLiteral("The port was taken meanwhile; retrying on port %1").arg(port));
        started = co_await tryStartProcess(executable, argsFor(port), port);
    }
    if (!started) {
        appLogError(QStringLiteral("Failed to start rclone on port %1").arg(port));
        co_await stop();
        co_return;
    }
    // Whichever attempt without the flag started: the port may have been taken between the refusal
    // and the retry on it.
    if (refused && !identity.isEmpty())
        refusedMarkers.write(settingsStore(), identity);
    SettingsController::instance().updateLocalRcloneLocation(executable);
    if (const QString given = s.configPath.trimmed(); !given.isEmpty()) {
        // Started with it: that is the file it uses.
        ++_configPathRequest;
        SettingsController::instance().updateLocalRcloneConfigLocation(given);
    } else {
        // rclone's own default, asked of the new instance once it runs (see recordConfigPath).
        recordConfigPath(internalConnectionFor(_port));
    }
}

namespace {

// rclone says why it refused its command line first ("Error: ..."), then its usage text.
QString refusalOf(const QString& errorFile)
{
    QFile file(errorFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(u'\n');
    QString first;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Error:")))
            return line.left(500);
        if (first.isEmpty())
            first = line;
    }
    return first.left(500);
}

} // namespace

QCoro::Task<bool> EmbeddedRcloneManager::tryStartProcess(QString executable, QStringList args, int port)
{
    _lastAttemptEndedByItself = false;
    _lastStartError.clear();
    _rcloneNotFound = false;
    // A missing file would only show as a start that never reports back.
    if (const QFileInfo file(executable); !file.isFile() || !file.isExecutable()) {
        appLogError(QStringLiteral("Failed to start rclone process: %1 is not an executable file").arg(executable));
        _rcloneNotFound = true;
        _lastStartError = AppLocalizations::of().rcloneNotFoundAt(QDir::toNativeSeparators(executable));
        co_return false;
    }
    QPointer<QProcess> p = new QProcess;
    const bool endsWithProgram = prepareDetachedChild(*p);
    // A file, not a pipe (see prepareDetachedChild): what rclone says when it refuses to start is read
    // from it.
    const QString errorFile = tempFolder() + QStringLiteral("/rclone-%1.err").arg(port);
    p->setStandardErrorFile(errorFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RCLONE_RC_USER"), rcUser());
    env.insert(QStringLiteral("RCLONE_RC_PASS"), rcPassword());
    // Children that core/command starts do not get --config, but they do get the environment.
    if (!isBlank(_settings.configPath))
        env.insert(QStringLiteral("RCLONE_CONFIG"), _settings.configPath);
    p->setProcessEnvironment(env);
    p->setProgram(executable);
    p->setArguments(args);
    _process = p;
    p->start();
    const bool running = co_await waitForProcessStarted(p.data(), 10s);
    if (!running) {
        appLogError(QStringLiteral("Failed to start rclone process: ") + (p ? p->errorString() : QString()));
        if (p)
            p->deleteLater();
        co_return false;
    }
    // Only this process is asked whether it is ready, with our credentials: another program may have
    // taken the port between the search and rclone's bind.
    const qint64 pid = p->processId();
    RcPeerCheck::expectProcess(port, pid);
    bool listening = false;
    // An attempt that came to nothing leaves the port to whoever has it; that one is checked as any other.
    const auto forget = qScopeGuard([&listening, port, pid] {
        if (!listening)
            RcPeerCheck::forgetProcess(port, pid);
    });
    // rclone usually answers within a fraction of a second, and the first window waits for it: checked
    // at once and after short pauses for a while, then after pauses that grow to the readiness
    // interval, all within the same overall bound.
    const auto begun = std::chrono::steady_clock::now();
    const auto deadline = begun + _timing.readinessChecks * _timing.readinessInterval;
    std::chrono::milliseconds pause = std::min(_timing.firstReadinessPause, _timing.readinessInterval);
    while (p) {
        if (p->state() != QProcess::Running) {
            _lastStartError = refusalOf(errorFile);
            appLogError(QStringLiteral("rclone ended before it listened, exit code %1: %2")
                            .arg(p->exitCode())
                            .arg(_lastStartError));
            _lastAttemptEndedByItself = true;
            // Later: we may be running inside the process's own finished signal.
            p->deleteLater();
            co_return false;
        }
        if (isPortInUse(port)) {
            // Listening is not enough: what listens must be our rclone, with our account.
            const API::RcResponse r = co_await API::send(QStringLiteral("http://127.0.0.1:%1/core/version").arg(port),
                                                         API::basicAuthorization(true, rcUser(), rcPassword()),
                                                         QByteArrayLiteral("{}"), _timing.readinessInterval);
            if (r.status == 200 && p && p->state() == QProcess::Running) {
                _port = port;
                listening = true;
                _endsWithProgram = endsWithProgram;
                watchProcess(p.data(), port);
                knownProcess() = std::pair{port, p->processId()};
                Q_EMIT embeddedStarted(port, p->processId());
                co_return true;
            }
            if (!p)
                co_return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            break;
        // Waiting on the process, not a plain timer: an rclone that rejects its command line ends at once.
        if (p->state() == QProcess::Running)
            co_await waitForProcessEnded(p.data(), std::min(pause, left));
        if (std::chrono::steady_clock::now() - begun >= _timing.quickReadinessPeriod)
            pause = std::min(pause * 2, _timing.readinessInterval);
    }
    // Never listened: this attempt's process must not linger beside the next one.
    if (p)
        co_await endProcess(p, true);
    co_return false;
}

void EmbeddedRcloneManager::watchProcess(QProcess* process, int port)
{
    // Seen at once, not at the next request: from now on the port is anyone's to take, and a request to
    // it would hand them our credentials.
    const qint64 pid = process->processId();
    connect(process, &QProcess::finished, this, [this, process, port, pid](int exitCode, QProcess::ExitStatus status) {
        // Unless another rclone of ours has been started on the port since.
        if (RcPeerCheck::expectedProcess(port) == pid)
            RcPeerCheck::markEnded(port);
        if (_process != process)
            return;
        if (process == _ending)
            appLogInfo(QStringLiteral("The embedded rclone on port %1 was ended").arg(port));
        else
            appLogError(QStringLiteral("The embedded rclone on port %1 ended (%2, exit code %3)")
                            .arg(port)
                            .arg(status == QProcess::CrashExit ? QStringLiteral("killed") : QStringLiteral("exited"))
                            .arg(exitCode));
        _process = nullptr;
        _port = -1;
        process->deleteLater(); // we are inside its finished signal
        Q_EMIT embeddedEnded(port);
    });
}

QCoro::Task<bool> EmbeddedRcloneManager::endProcess(QProcess* process, bool forcefully)
{
    QPointer<QProcess> p = process;
    if (p->state() != QProcess::NotRunning) {
        forcefully ? p->kill() : p->terminate();
        co_await waitForProcessEnded(p.data(), _timing.endWait);
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            co_await waitForProcessEnded(p.data(), _timing.endWait);
        }
    }
    const bool ended = !p || p->state() == QProcess::NotRunning;
    if (p && ended)
        p->deleteLater(); // we may be inside its finished signal
    co_return ended;
}

QCoro::Task<> EmbeddedRcloneManager::stop()
{
    if (_process) {
        _ending = _process;
        co_await endProcess(_process, false);
    }
    _process = nullptr;
    _port = -1;
}

QCoro::Task<bool> EmbeddedRcloneManager::quitReused(int port)
{
    const API::RcResponse r = co_await API::send(QStringLiteral("http://127.0.0.1:%1/core/quit").arg(port),
                                                 API::basicAuthorization(true, rcUser(), rcPassword()),
                                                 QByteArrayLiteral("{}"), _timing.endWait);
    // core/quit may end rclone before its answer is out; only a refusal means it was not ours to end.
    if (r.status != 200 && r.status != 0) {
        appLogError(QStringLiteral("The rclone on port %1 refused to quit (status %2); it was left running")
                        .arg(port)
                        .arg(r.status));
        co_return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + _timing.endWait;
    while (isPortInUse(port)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            appLogError(QStringLiteral("The rclone on port %1 did not end in time").arg(port));
            co_return false;
        }
        co_await QCoro::sleepFor(100ms);
    }
    co_return true;
}

namespace {

// rclone's reason in a refusal ({"error": "..."}), else what came back.
QString replyReason(const API::RcResponse& r)
{
    if (r.status == 0)
        return r.error;
    try {
        const QString error = apireply::decodeObject(r.body).value(QStringLiteral("error")).toString();
        if (!error.isEmpty())
            return error;
    } catch (const std::exception&) {
    }
    return QString::fromUtf8(r.body).trimmed();
}

} // namespace

QCoro::Task<std::optional<QList<MountPoint>>> EmbeddedRcloneManager::mounts()
{
    if (_port == -1)
        co_return std::nullopt;
    // The embedded rclone itself, whichever connection is selected.
    const QString url = QStringLiteral("http://127.0.0.1:%1/mount/listmounts").arg(_port);
    const QByteArray authorization = API::basicAuthorization(true, rcUser(), rcPassword());
    const QByteArray body = QByteArrayLiteral("{}");
    const std::chrono::milliseconds wait = _timing.endWait;
    const API::RcResponse r = co_await API::send(url, authorization, body, wait);
    if (r.status != 200) {
        appLogWarning(QStringLiteral("The mounts of the embedded rclone could not be listed: ") + replyReason(r));
        co_return std::nullopt;
    }
    try {
        co_return apireply::readObjectList(r.body, QStringLiteral("mountPoints"), &MountPoint::fromJson);
    } catch (const std::exception& e) {
        appLogWarning(QStringLiteral("The mounts of the embedded rclone could not be read: ") +
                      QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<QList<EmbeddedRcloneManager::UnmountFailure>> EmbeddedRcloneManager::unmountAll()
{
    QList<UnmountFailure> failures;
    const std::optional<QList<MountPoint>> before = co_await mounts();
    if (!before || before->isEmpty())
        co_return failures;
    const int port = _port;
    const QByteArray authorization = API::basicAuthorization(true, rcUser(), rcPassword());
    const QString url = QStringLiteral("http://127.0.0.1:%1/mount/unmount").arg(port);
    QHash<QString, QString> reasons;
    for (const MountPoint& m : *before) {
        // Not even tried while in use: the attempt fails, and rclone 1.75 then cannot read the
        // mount's files any more although it stays mounted.
        if (const std::optional<QString> user = firstMountUser(m.mountPoint)) {
            reasons.insert(m.mountPoint, AppLocalizations::of().mountInUseBy(*user));
            appLogError(QStringLiteral("%1 is not unmounted: in use by %2").arg(m.mountPoint, *user));
            continue;
        }
        const QByteArray body = JsonBody().add(QStringLiteral("mountPoint"), m.mountPoint).toJson();
        const std::chrono::milliseconds wait = _timing.endWait;
        const API::RcResponse r = co_await API::send(url, authorization, body, wait);
        if (r.status == 200) {
            appLogInfo(QStringLiteral("Unmounted %1 from %2").arg(m.fs, m.mountPoint));
        } else {
            reasons.insert(m.mountPoint, replyReason(r));
            appLogError(QStringLiteral("%1 could not be unmounted: %2").arg(m.mountPoint, reasons.value(m.mountPoint)));
        }
    }
    if (reasons.isEmpty())
        co_return failures;
    // What is still listed counts, whatever the replies said.
    const std::optional<QList<MountPoint>> after = co_await mounts();
    for (const MountPoint& m : after.value_or(*before)) {
        if (reasons.contains(m.mountPoint))
            failures.append({m, reasons.value(m.mountPoint)});
    }
    co_return failures;
}

QCoro::Task<bool> EmbeddedRcloneManager::kill()
{
    if (_port == -1)
        co_return true;
    _unmountFailures = co_await unmountAll();
    if (!_unmountFailures.isEmpty()) {
        // Ended now, rclone would leave those mount points dead: it keeps serving them instead.
        appLogError(QStringLiteral("The rclone on port %1 is left running: %2 of its mounts could not be unmounted")
                        .arg(_port)
                        .arg(_unmountFailures.size()));
        co_return false;
    }
    bool ended = false;
    if (_process) {
        _ending = _process;
        ended = co_await endProcess(_process, true);
    } else
        ended = co_await quitReused(_port);
    if (!ended) {
        // Still running: it stays recorded, so nothing takes it for a fresh instance.
        appLogError(QStringLiteral("The rclone on port %1 could not be ended").arg(_port));
        co_return false;
    }
    _process = nullptr;
    _port = -1;
    co_return true;
}

QCoro::Task<bool> EmbeddedRcloneManager::restart(StartSettings settings)
{
    const bool ended = co_await kill();
    if (!ended) {
        // Starting now would find the old instance still answering and reuse it with its old flags.
        appLogError(QStringLiteral("Failed to restart rclone: the running instance could not be ended"));
        // The person is told which mounts held it, as for a refused start.
        _lastStartError = _unmountFailures.isEmpty() ? QString() : unmountFailuresText(_unmountFailures);
        co_return false;
    }
    const bool ok = co_await start(std::move(settings));
    if (!ok) {
        appLogError(QStringLiteral("Failed to restart rclone"));
        co_return false;
    }
    co_await followNewInstance();
    co_return true;
}

std::optional<std::pair<int, qint64>>& EmbeddedRcloneManager::knownProcess()
{
    static std::optional<std::pair<int, qint64>> known;
    return known;
}

void EmbeddedRcloneManager::expectToldProcess(int port, qint64 pid)
{
    // Another window's rclone: this window never ends it, and sends nothing on its port to any other process.
    RcPeerCheck::expectProcess(port, pid);
    knownProcess() = std::pair{port, pid};
}

bool EmbeddedRcloneManager::takeToldProcessFromEnvironment()
{
    const QByteArray told = qgetenv(kToldProcessVariable);
    qunsetenv(kToldProcessVariable);
    const QList<QByteArray> fields = told.split(':');
    bool portOk = false;
    bool pidOk = false;
    const int port = fields.value(0).toInt(&portOk);
    const qint64 pid = fields.value(1).toLongLong(&pidOk);
    if (fields.size() != 2 || !portOk || !pidOk || port <= 0 || port > 65535 || pid <= 0)
        return false;
    expectToldProcess(port, pid);
    return true;
}

QString EmbeddedRcloneManager::toldProcessValue()
{
    // Also once it has ended: a window opened then must not take whoever has its port since for it.
    const auto& known = knownProcess();
    return known ? QStringLiteral("%1:%2").arg(known->first).arg(known->second) : QString();
}

QCoro::Task<> EmbeddedRcloneManager::followToldInstance(int port, qint64 pid)
{
    expectToldProcess(port, pid);
    // Not ours to end: a further window's quit leaves the main window's rclone running.
    if (_process)
        co_return;
    if (port == _port)
        co_return;
    // The main window stored the new instance's password: read what the file holds now.
    settingsStore().sync();
    _port = port;
    co_await followNewInstance();
}

QCoro::Task<> EmbeddedRcloneManager::followNewInstance()
{
    auto& connections = ConnectionController::instance();
    // The instance may now be on another port: the stored internal connection follows it, and so does
    // the client when the embedded rclone is the selected connection.
    ConnectionInfo internal = internalConnectionFor(_port);
    co_await API::getVersion(internal);
    if (!connections.internalConnection()) {
        // The first start of this run found no rclone: this is the embedded rclone the program never
        // had, and it is selected when nothing else is.
        co_await connections.setInternalConnection(internal);
        co_return;
    }
    co_await connections.saveRcloneVersionInternalConnection(internal);
    if (const auto& selected = connections.selectedConnection()) {
        ConnectionInfo next = selected->isInternal ? internal : ConnectionInfo::copy(*selected);
        co_await API::getVersion(next);
        co_await connections.selectConnection(next);
    }
}

QCoro::Task<int> EmbeddedRcloneManager::selfUpdate()
{
    const QString executable = getRcloneExecutablPath();
    if (executable.isEmpty()) {
        appLogError(QStringLiteral("Rclone executable path is empty"));
        co_return -1;
    }
    // Checked before rclone is ended: nothing would run, so there is nothing to stop it for.
    if (!canSelfUpdate(executable)) {
        appLogError(QStringLiteral("Rclone at %1 is not writable by this user or belongs to the system's packages; "
                                   "it is not updated here")
                        .arg(executable));
        co_return -1;
    }
    if (_port != -1) {
        const bool ended = co_await kill();
        if (!ended) {
            appLogError(QStringLiteral("Rclone is not updated: the running instance could not be ended"));
            co_return -1;
        }
        co_await QCoro::sleepFor(_timing.pauseAfterKill);
    }
    const int result = co_await runSelfUpdate(executable);
    const bool restarted = co_await startNow();
    if (!restarted) {
        appLogError(QStringLiteral("Failed to start rclone after self update"));
        co_return -3;
    }
    co_await followNewInstance();
    co_return result;
}

QCoro::Task<int> EmbeddedRcloneManager::runSelfUpdate(QString executable)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(executable, {QStringLiteral("selfupdate")});
    const bool running = co_await waitForProcessStarted(&p, 10s);
    if (!running) {
        appLogError(QStringLiteral("Failed to run rclone selfupdate: ") + p.errorString());
        co_return -1;
    }
    co_await waitForProcessEnded(&p, _timing.selfUpdateWait);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        co_await waitForProcessEnded(&p, 5s);
        appLogError(QStringLiteral("rclone selfupdate did not end in time"));
        co_return -1;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        appLogError(QStringLiteral("rclone selfupdate failed with exit code %1").arg(p.exitCode()));
        co_return -1;
    }
    co_return 0;
}
