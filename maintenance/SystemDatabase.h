#pragma once

class Session;

namespace maintenance {

// Opens SysDB again on whatever file is at DBPath, shared and without the
// password-protection probe, as compaction and repair leave it; a SysDB still
// open is closed first.
void reopenSystemDatabase(Session& session);

// After a failed compaction or repair whose error the user has seen: opens
// SysDB again if it is closed, so the other screens go on working on whatever
// file is now at DBPath. A file that will not open leaves SysDB closed.
void reopenAfterFailure(Session& session);

} // namespace maintenance
