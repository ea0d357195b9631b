#pragma once

#include "exchange/FoodCopier.h"

// The export: foods of the system database into an option file. 食品番号 and
// 配布元 travel as they are, エネルギーＪ stays behind, グループ１ and グループ２
// become 0.
class CopyFoodsToExternal : public FoodCopier {
public:
    CopyFoodsToExternal(db::Database& system, db::Database& external)
        : FoodCopier(Direction::ToExternal, system, external)
    {
    }
};
