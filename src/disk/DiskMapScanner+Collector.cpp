// The collector: items gathered from the map, moved to the Trash together.
#include "disk/DiskMapScanner.h"

#include "disk/DiskAdvisor.h"
#include "disk/DiskCleaner.h"
#include "disk/TrashMoves.h"
#include "platform/BundleInfo.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FilePreview.h"
#include "platform/Trash.h"

#include <QDir>
#include <algorithm>

namespace tavimo {

namespace {

qsizetype pieces(QStringView rest) { return rest.split(u'/', Qt::SkipEmptyParts).size(); }

} // namespace

bool DiskMapScanner::canRemove(const QString& path) const { return canRemove(path, home_, targets_, bundles_); }

bool DiskMapScanner::canRemove(const QString& path, const QString& home, const QList<ScanTarget>& targets,
                               const BundleInfo& bundles) {
    // Standardized without resolving links, so ".." cannot climb out of a row.
    const QString p = QDir::cleanPath(path);
    // Inside a top-level folder of the home folder, and not behind the Trash guard.
    if (p.startsWith(home + u'/')) return DiskCleaner::isSafeToTrash(p, home);
    // Inside another volume the map lists, not the volume itself.
    for (const ScanTarget& t : targets) {
        if (t.kind == Kind::main || t.kind == Kind::cloud) continue;
        const QString mount = QDir::cleanPath(t.url) + u'/';
        if (p.startsWith(mount)) return pieces(QStringView(p).mid(mount.size())) >= 1;
    }
    const QString apps = QStringLiteral("/Applications/");
    if (p.startsWith(apps) && p.endsWith(QStringLiteral(".app"))) {
        if (pieces(QStringView(p).mid(apps.size())) != 1) return false;
        const std::optional<QString> id = bundles.identifier(p);
        return !id || !id->startsWith(QStringLiteral("com.apple."));
    }
    return false;
}

void DiskMapScanner::collect(const MapNode::Ptr& node) {
    if (!node || !node->url) return;
    for (const MapNode::Ptr& c : collected_)
        if (c == node || node->hasAncestor(*c)) return;
    if (!canRemove(*node->url)) {
        message_ = node->name + QStringLiteral(" is part of macOS or a top-level folder, so it can't be removed here.");
        emit changed();
        return;
    }
    std::erase_if(collected_, [&](const MapNode::Ptr& c) { return c->hasAncestor(*node); });
    collected_.push_back(node);
    message_.reset();
    emit changed();
}

void DiskMapScanner::trashCollected() {
    if (collected_.empty()) return;
    if (isThinking_) {
        message_ = QStringLiteral("One moment – still checking the scan.");
        emit changed();
        return;
    }
    std::vector<MapNode::Ptr> moved;
    QStringList failed;
    for (const MapNode::Ptr& node : collected_) {
        if (node->url && canRemove(*node->url) && trash_.moveToTrash(*node->url))
            moved.push_back(node);
        else
            failed << node->name;
    }
    std::int64_t bytes = 0;
    QStringList paths;
    for (const MapNode::Ptr& node : moved) {
        bytes += node->size;
        paths << QDir::cleanPath(*node->url);
    }
    for (const MapNode::Ptr& node : moved) cutOut(node);
    collected_.clear();
    emit changed();
    if (root_ && lastTarget_ && !moved.empty()) runAdvice(root_, *lastTarget_, false);
    if (!paths.isEmpty()) emit movedToTrash(paths);

    const std::size_t count = moved.size();
    QString text = QStringLiteral("Moved %1 item%2 (%3) to the Trash. Empty the Trash to free the space.")
                       .arg(count)
                       .arg(count == 1 ? QString() : QStringLiteral("s"), byteCountText(bytes));
    if (!failed.isEmpty()) text += QStringLiteral(" Couldn't move: ") + failed.mid(0, 3).join(QStringLiteral(", ")) + u'.';
    message_ = text;
    emit changed();
}

void DiskMapScanner::cutOut(const MapNode::Ptr& node) {
    const MapNode::Ptr parent = node->parent.lock();
    if (current_ && (current_ == node || current_->hasAncestor(*node))) current_ = parent;
    if (!parent) return;
    std::erase(parent->children, node);
    for (MapNode::Ptr p = parent; p; p = p->parent.lock()) {
        p->size -= node->size;
        p->fileCount -= node->fileCount;
    }
    node->parent.reset();
    ++treeRevision_;
    // While a scan runs the kind totals wait for its tree; this one is on its way out.
    if (isScanning_) return;
    MapNode::KindBytes moved{};
    node->addKinds(moved);
    for (std::size_t k = 0; k < moved.size(); ++k) kindBytes_[k] -= moved[k];
    publishKindTotals();
}

bool DiskMapScanner::cutOut(const MapNode::Ptr& root, const QStringList& paths) {
    bool cut = false;
    for (const QString& path : paths) {
        // One path at a time: a folder cut first takes the moved items below it along.
        const MapNode::Ptr node = DiskAdvisor::findNode(path, root);
        if (!node || node == root) continue;
        cutOut(node);
        cut = true;
    }
    return cut;
}

void DiskMapScanner::forgetTrashed(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // A running scan may have listed them before they went.
    if (isScanning_) movedWhileScanning_ << paths;
    // The advisor reads the tree on another thread: it is cut once the advisor is done.
    if (isThinking_) {
        movedWhileThinking_ << paths;
        return;
    }
    const std::size_t before = collected_.size();
    std::erase_if(collected_, [&paths](const MapNode::Ptr& n) { return n->url && isAtOrBelow(*n->url, paths); });
    const bool cut = cutOut(root_, paths);
    if (!cut && collected_.size() == before) return;
    emit changed();
    if (cut && lastTarget_) runAdvice(root_, *lastTarget_, false);
}

void DiskMapScanner::quickLook(const MapNode::Ptr& node, std::function<void()> failed) {
    if (!node || !node->url) return;
    preview_.show(*node->url, std::move(failed));
}

} // namespace tavimo
