#pragma once

#include "platform/FolderReader.h"

namespace tavimo::test {

// Lists the real folder `base` + PATH for PATH, so a startup-disk scan of "/" walks a
// fixture tree.
class RootedFolderReader final : public FolderReader {
public:
    explicit RootedFolderReader(QString base) : base_(std::move(base)) {}
    bool list(const QString& folder, const std::function<bool(const Entry&)>& visit) const override {
        return FolderReader::system().list(folder == u"/" ? base_ : base_ + folder, visit);
    }

private:
    QString base_;
};

} // namespace tavimo::test
