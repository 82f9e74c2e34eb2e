/*
 * Records what an install tree holds as signed JSON and later checks the tree against it. scan()
 * turns the tree on disk into a map of entries keyed by relative path, and encode() writes such a
 * map out for signing. For checking, signedList() tests the stored bytes against their signature
 * before parsing them, listedEntries() turns the JSON back into the same kind of map, and verify()
 * compares the two maps.
 */
#include "platform/linux/SignedFileList.h"

#include "platform/Sha256.h"
#include "platform/linux/TreePaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <filesystem>
#include <map>
#include <sodium.h>

namespace fs = std::filesystem;

namespace tavimo {

namespace {

// One file or link, compared field by field. A link sets only `link` and leaves the rest at the
// defaults, on the scanned and the listed side alike, so two links are equal when their targets
// are.
struct Entry {
    qint64 size = 0;
    QString sha256;
    bool executable = false;
    std::optional<QString> link;
    bool operator==(const Entry&) const = default;
};
using Entries = std::map<QString, Entry>;

// The list itself and its signature are the only things in the tree not listed.
bool isSignatureFile(const QString& relative) {
    // The match is on the exact path, so another file in the same folder, such as
    // "_CodeSignature/extra.txt", is still listed.
    const QString prefix = QLatin1String(SignedFileList::folder) + u'/';
    return relative == prefix + QLatin1String(SignedFileList::listFile) ||
           relative == prefix + QLatin1String(SignedFileList::signatureFile);
}

// Hashes in pieces of 1 MiB, so a large file is not held whole in memory. `size` counts the bytes
// that went into the digest; an empty file gives 0 and the digest of no bytes.
std::optional<QString> hashFile(const fs::path& path, qint64& size) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Sha256 digest;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    size = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        digest.add(QByteArrayView(chunk.constData(), n));
        size += n;
    }
    return digest.finishHex();
}

// Walks the tree without following links; none when something in it cannot be listed.
std::optional<Entries> scan(const QString& tree) {
    const fs::path root = fs::path(tree.toStdString());
    std::error_code error;
    // is_directory() follows links, so the root is first tested for being one itself.
    if (fs::is_symlink(root, error) || !fs::is_directory(root, error)) return std::nullopt;
    Entries entries;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error) return std::nullopt;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return std::nullopt;
        const fs::path& path = it->path();
        const QString relative = QString::fromStdString(path.lexically_relative(root).generic_string());
        const fs::file_status status = it->symlink_status(error);
        if (error) return std::nullopt;
        // Folders get no entry of their own; they show only through the paths of what they hold.
        if (fs::is_directory(status)) continue;
        if (isSignatureFile(relative)) continue;
        Entry entry;
        if (fs::is_symlink(status)) {
            // The target text is recorded and nothing behind it is read. A target that
            // isInsideLink() turns down fails the whole scan.
            const QString target = QString::fromStdString(fs::read_symlink(path, error).string());
            if (error || !tree::isInsideLink(target)) return std::nullopt;
            entry.link = target;
        } else if (fs::is_regular_file(status)) {
            std::optional<QString> digest = hashFile(path, entry.size);
            if (!digest) return std::nullopt;
            entry.sha256 = *digest;
            // Only the owner's execute bit counts: modes 0755 and 0700 give true, 0644 gives
            // false.
            entry.executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        } else {
            return std::nullopt;
        }
        entries.emplace(relative, std::move(entry));
    }
    return entries;
}

// The map is ordered by path, so equal entries and identity give the same bytes whatever order the
// disk lists the files in.
QByteArray encode(const Entries& entries, const SignedFileList::Identity& identity) {
    QJsonArray files;
    for (const auto& [path, entry] : entries) {
        QJsonObject file{{QStringLiteral("path"), path}};
        if (entry.link) {
            file.insert(QStringLiteral("link"), *entry.link);
        } else {
            file.insert(QStringLiteral("size"), entry.size);
            file.insert(QStringLiteral("sha256"), entry.sha256);
            file.insert(QStringLiteral("executable"), entry.executable);
        }
        files.append(file);
    }
    const QJsonObject list{{QStringLiteral("identifier"), identity.identifier},
                           {QStringLiteral("team"), identity.team},
                           {QStringLiteral("version"), identity.version},
                           {QStringLiteral("build"), identity.build},
                           {QStringLiteral("files"), files}};
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

std::optional<QByteArray> readCapped(const QString& path, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte past the cap is asked for, so a file of exactly `cap` bytes passes and a longer one
    // is refused without being read whole.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap) return std::nullopt;
    return bytes;
}

bool verifySignature(QByteArrayView data, const QByteArray& signatureText, QStringView publicKeyHex) {
    const QByteArray key = QByteArray::fromHex(publicKeyHex.toLatin1());
    const QByteArray signature = QByteArray::fromHex(signatureText.trimmed());
    // libsodium reads fixed lengths from both pointers, so the sizes are checked first: 64 hex
    // digits make the 32-byte key, 128 the 64-byte signature. sodium_init() returns 1 when it has
    // already run, so only a negative value is a failure.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES || sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.data()), quint64(data.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

// The list's bytes, only when its signature is good.
std::optional<QJsonObject> signedList(const QString& tree, QStringView publicKeyHex) {
    const QDir folder(QDir(tree).filePath(QLatin1String(SignedFileList::folder)));
    const std::optional<QByteArray> list = readCapped(folder.filePath(QLatin1String(SignedFileList::listFile)), 64 << 20);
    const std::optional<QByteArray> signature = readCapped(folder.filePath(QLatin1String(SignedFileList::signatureFile)), 1024);
    // The signature covers the stored bytes as they are, so they are checked before being parsed
    // and need no re-encoding.
    if (!list || !signature || !verifySignature(*list, *signature, publicKeyHex)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*list);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<Entries> listedEntries(const QJsonObject& list) {
    Entries entries;
    for (const QJsonValue& value : list.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        // A path must come out of cleanRelative() unchanged. The two signature files may not be
        // listed either: scan() skips them, so such an entry could not be matched.
        if (tree::cleanRelative(path) != path || isSignatureFile(path)) return std::nullopt;
        Entry entry;
        if (file.contains(QStringLiteral("link"))) {
            entry.link = file.value(QStringLiteral("link")).toString();
        } else {
            // A missing size becomes -1, which no scanned file has, so the comparison in verify()
            // fails.
            entry.size = file.value(QStringLiteral("size")).toInteger(-1);
            entry.sha256 = file.value(QStringLiteral("sha256")).toString();
            entry.executable = file.value(QStringLiteral("executable")).toBool();
        }
        // A path listed twice makes the whole list invalid; neither entry wins.
        if (!entries.emplace(path, std::move(entry)).second) return std::nullopt;
    }
    return entries;
}

} // namespace

std::optional<QByteArray> SignedFileList::make(const QString& tree, const Identity& identity) {
    const std::optional<Entries> entries = scan(tree);
    if (!entries) return std::nullopt;
    return encode(*entries, identity);
}

bool SignedFileList::write(const QString& tree, const Identity& identity, const Signer& sign) {
    const std::optional<QByteArray> list = make(tree, identity);
    if (!list) return false;
    const QByteArray signature = sign(*list);
    // A signature of any other length stops here, before anything in the tree is written.
    if (signature.size() != crypto_sign_BYTES) return false;
    const QDir folder(QDir(tree).filePath(QLatin1String(SignedFileList::folder)));
    if (!folder.mkpath(QStringLiteral("."))) return false;
    QSaveFile listOut(folder.filePath(QLatin1String(listFile)));
    QSaveFile signatureOut(folder.filePath(QLatin1String(signatureFile)));
    if (!listOut.open(QIODevice::WriteOnly) || !signatureOut.open(QIODevice::WriteOnly)) return false;
    listOut.write(*list);
    signatureOut.write(signature.toHex());
    return listOut.commit() && signatureOut.commit();
}

std::optional<SignedFileList::Identity> SignedFileList::signedIdentity(const QString& tree, QStringView publicKeyHex) {
    const std::optional<QJsonObject> list = signedList(tree, publicKeyHex);
    if (!list) return std::nullopt;
    return Identity{list->value(QStringLiteral("identifier")).toString(), list->value(QStringLiteral("team")).toString(),
                    list->value(QStringLiteral("version")).toString(), list->value(QStringLiteral("build")).toString()};
}

bool SignedFileList::verify(const QString& tree, QStringView publicKeyHex) {
    const std::optional<QJsonObject> list = signedList(tree, publicKeyHex);
    if (!list) return false;
    const std::optional<Entries> listed = listedEntries(*list);
    const std::optional<Entries> found = scan(tree);
    // Map equality needs the same paths with equal entries on both sides, so a listed file that is
    // gone, an unlisted one that was found and a changed digest each give false.
    return listed && found && *listed == *found;
}

} // namespace tavimo
