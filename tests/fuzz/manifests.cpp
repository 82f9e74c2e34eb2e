// Signed update manifests: the peer updates' and the automatic installer's, read
// back the same after writing, and the web updater's behind a signature made here
// over the input, so its reader is reached. Hex texts of keys and signatures too.
#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "update/AutoInstaller.h"
#include "update/SigningKey.h"
#include "update/UpdateSigning.h"
#include "update/Updater.h"
#include "update/WebUpdater.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

namespace {

struct World {
    QTemporaryDir dir{fuzz::scratchTemplate()};
    Defaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    SigningKey key = *SigningKey::fromSeed(QByteArray(32, '\x2a'));
    std::unique_ptr<WebUpdater> web;

    World() {
        WebUpdater::Services services;
        services.defaults = &defaults;
        services.clock = &Clock::system();
        services.server = QStringLiteral("https://updates.example/");
        services.publicKey = hexString(key.publicKey());
        services.tempFolder = dir.path();
        services.backupFolder = dir.path();
        web = std::make_unique<WebUpdater>(services);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fuzz::world<World>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = fuzz::world<World>();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto peer = Updater::decodeManifest(bytes))
        if (Updater::decodeManifest(Updater::encodeManifest(*peer)) != peer) std::abort();
    (void)AutoInstaller::decodeManifest(bytes);

    // Signed here, so the reader behind the signature check sees the input.
    const QString signature = hexString(w.key.sign(bytes));
    if (const auto release = w.web->verifyManifest(bytes, signature.toLatin1())) {
        if (!release->url.startsWith(QLatin1String("https://updates.example/"))) std::abort();
        if (release->version.isEmpty() || release->version.contains(QLatin1String(".."))) std::abort();
    }
    // The same bytes with a signature the input made: never good.
    if (w.web->verifyManifest(bytes, bytes)) std::abort();

    const QString text = QString::fromUtf8(bytes);
    if (const auto decoded = hexDecode(text))
        if (hexDecode(hexString(*decoded)) != decoded) std::abort();
    if (verifyUpdateSignature(bytes, text, hexString(w.key.publicKey()))) std::abort();
    return 0;
}
