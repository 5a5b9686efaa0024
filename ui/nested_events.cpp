#include "ui/nested_events.h"

#include <QCoreApplication>

namespace kvx {

namespace {

// The GUI thread alone handles events, so a plain count will do.
int depth = 0;

}  // namespace

void handleEventsInPlace()
{
    ++depth;
    QCoreApplication::processEvents();
    --depth;
}

bool handlingEventsInPlace()
{
    return depth > 0;
}

}  // namespace kvx
