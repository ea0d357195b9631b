#pragma once

#include <functional>
#include <string_view>

namespace maintenance {

// Named points between the steps of compaction and repair. A test helper
// installs a hook that ends its own process at one of them, to prove that no
// stop between two steps loses the database. Without a hook they do nothing.
using FaultHook = std::function<void(std::string_view point)>;

void setFaultHook(FaultHook hook);
void faultPoint(std::string_view point);

} // namespace maintenance
