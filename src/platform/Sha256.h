#pragma once

#include <QByteArrayView>
#include <QString>

namespace tavimo {

// A SHA-256 digest taken piece by piece, so large files are hashed while they stream
// without being held in memory.
class Sha256 {
public:
    Sha256();
    void add(QByteArrayView bytes);
    // The digest of everything added, as 64 lower-case hex digits; ends the hashing.
    QString finishHex();

private:
    alignas(8) unsigned char state_[128];
};

} // namespace tavimo
