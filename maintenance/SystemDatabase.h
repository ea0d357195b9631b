#pragma once

namespace maintenance {

// Opens SysDB again on whatever file is at DBPath, shared and without the
// password-protection probe, as compaction and repair leave it; a SysDB still
// open is closed first.
void reopenSystemDatabase();

} // namespace maintenance
