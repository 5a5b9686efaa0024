#include "ui/resource_icon.h"

#include <QHash>

namespace kvx {

const QIcon& resourceIcon(const QString& path)
{
    // Each QIcon made from a file renders and caches its pixmaps under keys of
    // its own, so one made per window would fill the pixmap cache anew each time.
    static QHash<QString, QIcon> icons;
    auto found = icons.find(path);
    if (found == icons.end())
        found = icons.insert(path, path.isEmpty() ? QIcon() : QIcon(path));
    return *found;
}

}  // namespace kvx
