/*
 * Lays out a miniature install on disk and has its file list written with a signature from the
 * test's own key. makeTree comes first, then signTree on the same folder. A version or build other
 * than the defaults has to be given to both makeTree and treeIdentity for them to agree, as
 * nothing here ties the two together.
 */
#pragma once

#include "platform/linux/SignedFileList.h"
#include "support/UpdateKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tavimo::test {

// A small install tree: the launcher, the info file, a library and a link to it.
inline QString makeTree(const QString& tree, const QByteArray& version = "2.0", const QByteArray& build = "20") {
    // QFile creates no missing folders, so both are made before put writes into them.
    QDir().mkpath(tree + QStringLiteral("/bin"));
    QDir().mkpath(tree + QStringLiteral("/lib"));
    auto put = [&](const QString& relative, const QByteArray& data) {
        QFile f(tree + u'/' + relative);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
    };
    put(QStringLiteral("bin/tavimo"), "#!/bin/sh\necho Tavimo+ " + version + "\n");
    // Mode 0750, since a newly created file has no execute bit.
    QFile::setPermissions(tree + QStringLiteral("/bin/tavimo"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    put(QStringLiteral("Info.json"), "{\"CFBundleShortVersionString\": \"" + version + "\", \"CFBundleVersion\": \"" +
                                         build + "\", \"TavimoPublicBuild\": true}\n");
    put(QStringLiteral("lib/libtavimo.so.1"), QByteArray(5000, 'x'));
    // The target is relative to lib, so the link still resolves when the tree is moved.
    QFile::link(QStringLiteral("libtavimo.so.1"), tree + QStringLiteral("/lib/libtavimo.so"));
    return tree;
}

inline SignedFileList::Identity treeIdentity(const QString& team = QStringLiteral("TESTTEAM01"),
                                             const QString& version = QStringLiteral("2.0"),
                                             const QString& build = QStringLiteral("20")) {
    return {QStringLiteral("com.larkmoor.tavimo"), team, version, build};
}

inline bool signTree(const QString& tree, const UpdateKeys& keys, const SignedFileList::Identity& identity = treeIdentity()) {
    return SignedFileList::write(tree, identity, [&](QByteArrayView data) { return keys.key.sign(data); });
}

} // namespace tavimo::test
