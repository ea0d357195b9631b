#pragma once

#include "exchange/DishTransfer.h"
#include "exchange/screens/ExchangeScreen.h"

#include <optional>

// Dishes between the system database and an option file: each dish with its
// ingredients and recipe steps.
class Form_UT1 : public ExchangeScreen {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 2;
    static constexpr int ColCategory = 2;
    static constexpr int ColName = 3;
    static constexpr int ColId = 4;
    static constexpr int ColSource = 5;

    // Fills the system list, as the load event does.
    Form_UT1(Session& session, Progress* progress, QWidget* parent = nullptr);

    static Design dishDesign();

    void CopyDishesToExternal();
    void CopyDishesToSystem();

    // For tests: passed on to each copy's transfer.
    void setFaultHook(DishTransfer::FaultHook hook) { m_faultHook = std::move(hook); }

protected:
    void copyToOption() override { CopyDishesToExternal(); }
    void copyToSystem() override { CopyDishesToSystem(); }

private:
    void copy(DishTransfer::Direction direction);
    // Form_Input for a name the target has; nullopt when the user skips.
    std::optional<QString> askNewName(const QString& name);

    DishTransfer::FaultHook m_faultHook;
};
