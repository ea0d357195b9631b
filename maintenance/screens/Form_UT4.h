#pragma once

#include "maintenance/screens/MaintenanceScreen.h"

namespace maintenance {
struct RepairReport;
}

// The repair screen: has the engine repair the system database after an
// interrupted write, closing SysDB around the work and opening it again, shared.
class Form_UT4 : public MaintenanceScreen {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 7;

    explicit Form_UT4(Session& session, QWidget* parent = nullptr);

    static QString labelText();
    // The completion message: for a rebuilt file, each table's rows kept and
    // lost and where the damaged original is kept.
    static QString completionText(const maintenance::RepairReport& report);

    void Command1_Click() override;

private:
    void Form_Load();
};
