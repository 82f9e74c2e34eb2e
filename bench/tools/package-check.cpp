// The update package's checks as a small program of its own, timed beside sha256sum:
//   package-check make DIR [MIB]   builds DIR/Tavimo+.app (about MIB MiB, default 200, of
//                              incompressible files), signs its file list with a fresh key,
//                              zips it to DIR/package.zip and prints the key's public half
//   package-check sha FILE     streams FILE through the updater's SHA-256 and prints it
//   package-check verify TREE KEY   the strict tree check; exit 0 when it passes
#include "platform/Sha256.h"
#include "platform/linux/SignedFileList.h"
#include "support/ZipWriter.h"
#include "update/SigningKey.h"
#include "update/UpdateSigning.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

using namespace tavimo;

namespace {

int make(const QString& dir, int mebibytes) {
    const QString tree = dir + QStringLiteral("/Tavimo+.app");
    QDir().mkpath(tree + QStringLiteral("/bin"));
    QDir().mkpath(tree + QStringLiteral("/lib"));
    QDir().mkpath(tree + QStringLiteral("/share"));
    QRandomGenerator random(44);
    auto put = [&](const QString& relative, qint64 size) {
        QFile f(tree + u'/' + relative);
        if (!f.open(QIODevice::WriteOnly)) return false;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0; left -= chunk.size()) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        }
        return true;
    };
    // A Qt app's shape: a launcher, large libraries (as many as the size asks for) and
    // many small files.
    put(QStringLiteral("bin/tavimo"), 3 << 20);
    QFile::setPermissions(tree + QStringLiteral("/bin/tavimo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int libraries = std::max(1, (mebibytes - 53) / 12);
    for (int i = 0; i < libraries; ++i) put(QStringLiteral("lib/libQt6Part%1.so.6").arg(i), 12 << 20);
    for (int i = 0; i < 400; ++i) put(QStringLiteral("share/resource%1.dat").arg(i), 128 << 10);
    QFile(tree + QStringLiteral("/Info.json")).open(QIODevice::WriteOnly);

    const std::optional<SigningKey> key = SigningKey::fromSeed(QByteArray(32, '\x2c'));
    if (!SignedFileList::write(tree, {QStringLiteral("com.larkmoor.tavimo"), QStringLiteral("BENCHTEAM1"), QStringLiteral("2.0"),
                                      QStringLiteral("20")},
                               [&](QByteArrayView data) { return key->sign(data); }))
        return 1;
    if (!test::zipFolder(tree, dir + QStringLiteral("/package.zip"))) return 1;
    std::printf("%s\n", qPrintable(hexString(key->publicKey())));
    return 0;
}

int sha(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    Sha256 digest;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = file.read(chunk.data(), chunk.size())) > 0;) digest.add(QByteArrayView(chunk.constData(), n));
    std::printf("%s  %s\n", qPrintable(digest.finishHex()), qPrintable(path));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("make"))
        return make(args[2], args.size() == 4 ? args[3].toInt() : 200);
    if (args.size() == 3 && args[1] == QLatin1String("sha")) return sha(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("verify")) return SignedFileList::verify(args[2], args[3]) ? 0 : 2;
    std::fprintf(stderr, "usage: package-check make DIR [MIB] | sha FILE | verify TREE KEY\n");
    return 64;
}
