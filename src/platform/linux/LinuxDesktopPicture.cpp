/*
 * Finds the image file behind the desktop's background and, for GNOME, the colour set with it.
 * LinuxDesktopPicture::current picks the source by desktop name: GNOME's values come from running
 * gsettings, Plasma's and XFCE's from a config file, and small parsers turn the text into a path.
 * As each gsettings question starts a process, its answers are kept under a change count and a
 * stamp of the settings files. GnomeSettingsWatch raises the count on bus signals; while it is not
 * listening, the stamp shows that something changed. The count is atomic and the kept answers sit
 * behind a mutex.
 */
#include "platform/linux/LinuxDesktopPicture.h"

#include "platform/CommandRunner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

#include <vector>

namespace tavimo {

namespace {

// Strips the single quotes gsettings prints around a string. Output without both quotes gives an
// empty string, which localPath turns into no path.
QString unquoted(const QString& output) {
    const QString text = output.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\''))) return {};
    return text.mid(1, text.size() - 2);
}

std::optional<QString> localPath(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (text.startsWith(QLatin1Char('/'))) return text;
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// Reads at most 1 MiB. A file that cannot be opened gives empty text, in which the config parsers
// find no picture.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(1 << 20));
}

// Where the settings tool's answers come from, as GSettings finds them: the dconf
// databases (the user's, the system's and its profiles), GSettings' key file, and
// the compiled schemas that hold the defaults. A write replaces a file (its folder
// changes, and it gets a new inode and time) or changes it in place (a new time
// or size); either changes this text.
QByteArray settingsFilesStamp() {
    const auto home = [](const char* variable, const char* fallback) {
        const QByteArray set = qgetenv(variable);
        return set.isEmpty() ? QFile::encodeName(QDir::homePath()) + fallback : set;
    };
    const QByteArray config = home("XDG_CONFIG_HOME", "/.config");
    std::vector<QByteArray> paths{config + "/dconf",          config + "/dconf/user",
                                  config + "/glib-2.0/settings", config + "/glib-2.0/settings/keyfile",
                                  "/etc/dconf/db",            "/etc/dconf/profile"};
    QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = "/usr/local/share:/usr/share";
    // The user's folder goes in front of the system's. Empty pieces, as in "/a::/b", are skipped,
    // or they would name a path at the root.
    for (const QByteArray& dir : (home("XDG_DATA_HOME", "/.local/share") + ':' + dataDirs).split(':'))
        if (!dir.isEmpty()) paths.push_back(dir + "/glib-2.0/schemas/gschemas.compiled");
    if (const QByteArray dir = qgetenv("GSETTINGS_SCHEMA_DIR"); !dir.isEmpty())
        paths.push_back(dir + "/gschemas.compiled");
    QByteArray stamp;
    for (const QByteArray& path : paths) {
        struct stat st {};
        if (::stat(path.constData(), &st) != 0) {
            // A missing file still leaves a mark, so its later appearance changes the stamp.
            stamp += "-;";
            continue;
        }
        stamp += QByteArray::number(qulonglong(st.st_ino)) + ',' + QByteArray::number(qlonglong(st.st_size)) + ',' +
                 QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                 QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ';';
    }
    return stamp;
}

const QString dconfService = QStringLiteral("ca.desrt.dconf");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

// Turns the schema id into its dconf folder: "org.gnome.desktop.background" becomes
// "/org/gnome/desktop/background/". Each early return leaves listening_ false, which sends the
// owner back to comparing file stamps.
GnomeSettingsWatch::GnomeSettingsWatch(const QDBusConnection& bus, const QString& schema,
                                       std::function<void()> changed, QObject* parent)
    : QObject(parent), schema_(schema),
      folder_(QLatin1Char('/') + QString(schema).replace(QLatin1Char('.'), QLatin1Char('/')) + QLatin1Char('/')),
      changed_(std::move(changed)) {
    // Another backend (a key file, memory) sends no signal when a value changes.
    const QByteArray backend = qgetenv("GSETTINGS_BACKEND");
    if (!backend.isEmpty() && backend != "dconf") return;
    if (!bus.isConnected()) return;
    QDBusConnectionInterface* names = bus.interface();
    if (!names) return;
    // A service that is not running yet counts too when the bus can start it, since its signals
    // may come later.
    const QStringList startable = names->activatableServiceNames().value();
    const auto answers = [&](const QString& service) {
        return names->isServiceRegistered(service).value() || startable.contains(service);
    };
    // Subscribing can succeed with no sender around. Without this test listening_ could be true
    // while no signal ever comes, and old answers would be kept for good.
    if (!answers(dconfService) && !answers(portalService)) return;
    QDBusConnection connection(bus);
    // A slot is matched by its parameter types' names: the variant's must be known first.
    qRegisterMetaType<QDBusVariant>();
    // The empty service name accepts the signal from whichever connection sends it.
    const bool dconf = connection.connect({}, QStringLiteral("/ca/desrt/dconf/Writer/user"),
                                          QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"), this,
                                          SLOT(dconfNotify(QString, QStringList, QString)));
    const bool portal = connection.connect({}, QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                           QStringLiteral("SettingChanged"), this,
                                           SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    listening_ = dconf || portal;
}

// Matches in both directions: "/org/gnome/desktop/background/picture-uri" lies below the folder,
// and "/org/gnome/" lies above it. The folder's closing '/' keeps a neighbour such as
// ".../background-x/key" from matching.
bool GnomeSettingsWatch::touches(const QString& folder, const QString& prefix, const QStringList& changes) {
    const auto near = [&](const QString& path) { return path.startsWith(folder) || folder.startsWith(path); };
    // With no list of changes, the prefix itself is the path that changed.
    if (changes.isEmpty()) return near(prefix);
    for (const QString& change : changes) {
        if (near(prefix + change)) return true;
    }
    return false;
}

void GnomeSettingsWatch::dconfNotify(const QString& prefix, const QStringList& changes, const QString&) {
    if (touches(folder_, prefix, changes) && changed_) changed_();
}

// The portal names the schema by its id, not by a dconf path, so this compares with schema_. The
// key is ignored: a change to any key of the schema counts.
void GnomeSettingsWatch::portalSettingChanged(const QString& nameSpace, const QString&, const QDBusVariant&) {
    if (nameSpace == schema_ && changed_) changed_();
}

LinuxDesktopPicture::LinuxDesktopPicture(CommandRunner& runner, const QDBusConnection& bus, const QString& currentDesktop)
    : runner_(runner), desktops_(currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    QCoreApplication* app = QCoreApplication::instance();
    // A QObject cannot have a parent that lives in another thread. Returning here leaves watch_
    // null, and gsetting then relies on the file stamp.
    if (!app || QThread::currentThread() != app->thread()) return;
    // Owned by the application, so it goes before the bus connection does at exit.
    watch_ = new GnomeSettingsWatch(
        bus, QStringLiteral("org.gnome.desktop.background"), [this] { ++changes_; }, app);
}

// The watch's callback uses this object's changes_, so the watch must go first. If the application
// has already deleted it, the QPointer is null and the delete does nothing.
LinuxDesktopPicture::~LinuxDesktopPicture() { delete watch_.data(); }

bool LinuxDesktopPicture::listening() const { return watch_ && watch_->listening(); }

// A desktop that yields no path falls through to the next one named in the list. DARK matters only
// to GNOME, and only GNOME's result can carry a colour.
std::optional<DesktopPicture::Picture> LinuxDesktopPicture::current(bool dark) {
    const auto runs = [this](const char* desktop) { return desktops_.contains(QLatin1String(desktop)); };
    if (runs("gnome"))
        if (auto picture = fromGnome(dark)) return picture;
    const QString config = QDir::homePath() + QStringLiteral("/.config/");
    if (runs("kde"))
        if (auto path = pathFromPlasmaConfig(readText(config + QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"))))
            return Picture{*path, std::nullopt};
    if (runs("xfce"))
        if (auto path = pathFromXfceChannel(
                readText(config + QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"))))
            return Picture{*path, std::nullopt};
    return std::nullopt;
}

// Returns the tool's raw output, quotes included, or an empty string when it fails. The mutex is
// not held while the tool runs, so other threads can still read kept answers; two threads may
// therefore ask for the same key at once.
QString LinuxDesktopPicture::gsetting(const QString& key) {
    // Read before asking: a change that lands while the tool runs makes the next call
    // ask again. Where nothing tells of a change, the settings' files do.
    const quint64 at = changes_.load();
    const QByteArray stamp = listening() ? QByteArray() : settingsFilesStamp();
    {
        QMutexLocker lock(&mutex_);
        // Both must match. The stamp is empty while the watch listens, so answers kept under one
        // way of noticing changes are not reused under the other.
        if (keptAt_ == at && keptStamp_ == stamp) {
            if (auto it = kept_.constFind(key); it != kept_.constEnd()) return *it;
        }
    }
    const ProcessResult result = runner_.runProcess(
        QStringLiteral("/usr/bin/gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    const QString answer = result.status == 0 ? result.output : QString();
    // Kept only when the tool ran: a launch that failed (a busy machine) is no answer
    // about the settings, and keeping it would hide the picture until the next change.
    if (result.status >= 0) {
        QMutexLocker lock(&mutex_);
        // Answers from another count or stamp are dropped together, so kept_ holds one state's
        // answers. If the count goes from 4 to 5 while the tool runs, the answer is stored under
        // 4, and the next call sees 5 and asks again.
        if (keptAt_ != at || keptStamp_ != stamp) {
            kept_.clear();
            keptAt_ = at;
            keptStamp_ = stamp;
        }
        kept_.insert(key, answer);
    }
    return answer;
}

// Dark mode falls back to the light picture when the dark key gives no local path. The colour is
// asked for only once a path is found, and one that cannot be parsed leaves the picture without a
// colour.
std::optional<DesktopPicture::Picture> LinuxDesktopPicture::fromGnome(bool dark) {
    std::optional<QString> path;
    if (dark) path = pathFromSettingsUri(gsetting(QStringLiteral("picture-uri-dark")));
    if (!path) path = pathFromSettingsUri(gsetting(QStringLiteral("picture-uri")));
    if (!path) return std::nullopt;
    return Picture{*path, colourFromSettings(gsetting(QStringLiteral("primary-color")))};
}

std::optional<QString> pathFromSettingsUri(const QString& output) {
    return localPath(unquoted(output));
}

// Accepts three or six hex digits after '#', and gives none for other forms. '#3af' is widened to
// 33aaff, which gives 0.2, about 0.667 and 1.0.
std::optional<std::array<double, 3>> colourFromSettings(const QString& output) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const QString value = unquoted(output).trimmed();
    const auto match = hex.match(value);
    if (!match.hasMatch()) return std::nullopt;
    QString digits = match.captured(1);
    if (digits.size() == 3) digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    std::array<double, 3> rgb{};
    for (int i = 0; i < 3; ++i) rgb[i] = digits.mid(i * 2, 2).toInt(nullptr, 16) / 255.0;
    return rgb;
}

// Returns the first Image entry in a wallpaper section that names a local file; entries that do
// not are passed over.
std::optional<QString> pathFromPlasmaConfig(const QString& text) {
    // The wallpaper plugin's section of a containment: "[...][Wallpaper][org.kde.image][General]".
    bool inWallpaper = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each section header sets this afresh, so an Image key of another section is not
            // taken.
            inWallpaper = line.contains(QLatin1String("[Wallpaper]"));
            continue;
        }
        if (inWallpaper && line.startsWith(QLatin1String("Image="))) {
            if (auto path = localPath(line.mid(6))) return path;
        }
    }
    return std::nullopt;
}

// Takes the first last-image property whose value is a local path; empty values are passed over.
// The pattern needs name, type and value in that order.
std::optional<QString> pathFromXfceChannel(const QString& text) {
    static const QRegularExpression image(
        QStringLiteral("<property\\s+name=\"last-image\"\\s+type=\"string\"\\s+value=\"([^\"]*)\""));
    auto it = image.globalMatch(text);
    while (it.hasNext()) {
        QString value = it.next().captured(1);
        value.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        if (auto path = localPath(value)) return path;
    }
    return std::nullopt;
}

// Built on the first call, and the calling thread decides whether a watch is made: a first call
// off the application's thread, or before the application exists, leaves it on file stamps until
// exit.
DesktopPicture& DesktopPicture::system() {
    static LinuxDesktopPicture picture(CommandRunner::system(), QDBusConnection::sessionBus(),
                                       qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    return picture;
}

} // namespace tavimo
