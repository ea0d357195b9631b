/*
 * Keeps one process-wide hook in a function-local static; faultPoint calls it with the point's
 * name only when one is set.
 */
#include "maintenance/FaultPoint.h"

namespace maintenance {

namespace {
FaultHook& hook()
{
    static FaultHook installed;
    return installed;
}
} // namespace

void setFaultHook(FaultHook h)
{
    hook() = std::move(h);
}

void faultPoint(std::string_view point)
{
    if (hook())
        hook()(point);
}

} // namespace maintenance
