// The icon of a picture in the program's resources, made once and shared by
// every window and button that shows it: its rendered sizes are cached once,
// however often windows open and close.
#pragma once

#include <QIcon>
#include <QString>

namespace kvx {

// `path` is a resource path (":/bmp1003.svg"); an empty path gives no icon.
const QIcon& resourceIcon(const QString& path);

}  // namespace kvx
